// IAPI's property block: the persist_as name, then name and value of every property the usage mask selects, then "".
#include "types/iapi/iapi.h"

#include "fileio/deserializer.h"
#include "fileio/serializer.h"
#include "fileio/variant_serialize.h"
#include "types/running_operation.h"
#include "types/scoped_value.h"
#include "types/save_load_state.h"
#include "types/script_errors.h"

Error IAPI::serialize(Serializer *p_serializer, unsigned int p_usage) const {
	// A script's serialize that hands the block back to the engine goes on
	// with the save that called it.
	SaveLoadState::Continuation continued(p_serializer);
	ReentryGuard<const void *> stream(SaveLoadState::current().streams, p_serializer);
	uint32_t refusals = VariantSerialize::get_write_refusals();
	VariantSerialize::ObjectScope scope(this);
	// Getters (a script's among them, or of an object a value holds) may try
	// to delete this object or the stream under the walk.
	RunningOperation running(this);
	RunningOperation running_stream(p_serializer);
	// A save or load whose script code failed has failed, and answers so
	// itself: the block asks no more of that code (the property list may be
	// script code too) and ends where it is.
	if (ScriptErrors::stop_asking()) {
		p_serializer->add_string("");
		return OK;
	}
	List<PropertyInfo> properties;
	get_property_list(&properties);

	p_serializer->add_string(persist_as());
	// Once script code that the block's writes called has failed (a stream's
	// override, a getter), the block has failed: no more properties are asked
	// for, so a script that writes the object through the stream again inside
	// those calls ends instead of recursing once per property.
	for (const List<PropertyInfo>::Iterator *it = properties.begin(); it && !ScriptErrors::stop_asking(); it = it->next()) {
		const String &path = it->get().path;
		ERR_CONTINUE(path=="");
		if (!(it->get().usage_flags & p_usage)) {
			continue;
		}
		p_serializer->add_string(path);
		p_serializer->add_variant(get(path));
	}
	p_serializer->add_string("");

	// A value the writers refused was written as an empty one: the block is
	// well formed but not the object's whole state.
	if (VariantSerialize::get_write_refusals() != refusals) {
		return ERR_INVALID_DATA;
	}
	return OK;
}

void IAPI::refuse_stored() {
	SaveLoadState::current().refused_sets++;
}

bool IAPI::is_setting_stored() const {
	return SaveLoadState::current().stored_set == this;
}

bool IAPI::check_stored_index(const String &p_index, int p_count) {
	int index = -1;
	if (p_index.to_plain_int(index) && index < p_count) {
		return true;
	}
	refuse_stored();
	return false;
}

Error IAPI::deserialize(Deserializer *p_deserializer) {
	// As in serialize, for the setters and the objects the values make.
	SaveLoadState::Continuation continued(p_deserializer);
	ReentryGuard<const void *> stream(SaveLoadState::current().streams, p_deserializer);
	RunningOperation running(this);
	RunningOperation running_stream(p_deserializer);
	Deserializer::BlockEnd block_end(p_deserializer);
	// The stored type name is not compared with the object's own.
	p_deserializer->get_string();
	String name = p_deserializer->get_string();
	// A failed read ends the block: nothing after it has a meaning, and the
	// properties set so far stay set.
	bool refused = false;
	while (p_deserializer->get_error() == OK && !name.empty()) {
		Variant value;
		p_deserializer->get_variant(value);
		if (p_deserializer->get_error() != OK) {
			break;
		}
		uint32_t refusals = SaveLoadState::current().refused_sets;
		{
			// A Lua error out of the setter unwinds this too.
			ScopedValue<const IAPI *> stored(SaveLoadState::current().stored_set, this);
			set(name, value);
		}
		refused = refused || SaveLoadState::current().refused_sets != refusals;
		name = p_deserializer->get_string();
	}
	block_end.check();
	if (refused) {
		// The block names what the object lacks (a track its creation
		// parameters did not make, a mode outside its kinds): the data is
		// damaged. The rest was read, so that the stream stands at the block's
		// end and what the object could take stays as a reader that keeps a
		// partial object expects.
		p_deserializer->set_error(ERR_INVALID_DATA);
	}
	return p_deserializer->get_error();
}
