// IAPI: the default reflection answers and the dependency walk.
#include "types/iapi/iapi.h"

#include "fileio/deserializer.h"
#include "fileio/serializer.h"
#include "types/iapi/dependency_walk.h"
#include "types/iapi/iapi_persist.h"
#include "types/reentry_guard.h"
#include "types/running_operation.h"
#include "types/save_load_state.h"
#include "types/script_errors.h"

IAPI::PropertyHint IAPI::get_property_hint(String p_path) const {
	(void)p_path;
	return PropertyHint();
}

Variant IAPI::call(String p_method, const List<Variant> &p_params) {
	(void)p_method;
	(void)p_params;
	return Variant();
}

void IAPI::get_method_list(List<MethodInfo> *p_list) const {
	(void)p_list;
}

namespace {

bool is_object_value(const Variant &p_value) {
	return p_value.get_type() == Variant::IOBJ || p_value.get_type() == Variant::IOBJ_OD;
}

void add_dependency(const Variant &p_value, List<int> *p_list) {
	IObjRef ref;
	if (p_value.get_type() == Variant::IOBJ) {
		ref = p_value.get_IOBJ();
	} else {
		// A copy loads, so the property's own reference stays as it was.
		IObjOnDemand on_demand = p_value.get_IOBJ_OD();
		ref = on_demand.get();
	}
	IAPIRef api(ref);
	if (api.is_null()) {
		return;
	}
	if (api->get_ID() == OBJ_INVALID_ID) {
		api->get_dependency_list(p_list);
	} else {
		p_list->push_back(api->get_ID());
	}
}

} // namespace

void walk_dependencies(IAPI *p_object, List<int> *p_list, DependencyFilter p_filter) {
	// The objects whose dependencies this save collects. Objects without an
	// id are entered, so two of them that reference each other would
	// otherwise recurse until the stack runs out.
	ReentryStack<const IAPI *> &walk = SaveLoadState::current().dependencies;
	if (walk.has(p_object)) {
		ERR_PRINT("Dependency cycle among objects without an id: not entered again.");
		return;
	}
	ReentryGuard<const IAPI *> scope(walk, p_object);
	// A save whose script code failed has failed and answers so itself: it
	// asks no more script code, not even for the property list.
	if (ScriptErrors::stop_asking()) {
		return;
	}

	List<IAPI::PropertyInfo> properties;
	p_object->get_property_list(&properties);
	for (const List<IAPI::PropertyInfo>::Iterator *it = properties.begin(); it; it = it->next()) {
		if (p_filter && !p_filter(it->get())) {
			continue;
		}
		if (ScriptErrors::stop_asking()) {
			return;
		}
		Variant value = p_object->get(it->get().path);
		if (is_object_value(value)) {
			add_dependency(value, p_list);
		} else if (value.get_type() == Variant::VARIANT_ARRAY) {
			// One level only: arrays inside the array are not entered.
			int n = value.size();
			for (int i = 0; i < n; i++) {
				Variant element = value.array_get(i);
				if (is_object_value(element)) {
					add_dependency(element, p_list);
				}
			}
		}
	}
}

void IAPI::get_dependency_list(List<int> *p_list) {
	walk_dependencies(this, p_list, nullptr);
}

Error IAPI::serialize_creation_params(Serializer *p_serializer) const {
	// As the property block (iapi_serialize.cpp).
	RunningOperation running(this);
	RunningOperation running_stream(p_serializer);
	if (ScriptErrors::stop_asking()) {
		p_serializer->add_string("");
		return OK; // as the property block does
	}
	List<PropertyInfo> properties;
	get_property_list(&properties);
	for (const List<PropertyInfo>::Iterator *it = properties.begin(); it; it = it->next()) {
		const PropertyInfo &info = it->get();
		if (!(info.usage_flags & PropertyInfo::USAGE_CREATION_PARAM)) {
			continue;
		}
		if (ScriptErrors::stop_asking()) {
			break;
		}
		p_serializer->add_string(info.path);
		Variant value = get(info.path);
		if (info.path == IAPI_InstancingCheck::INSTANCING_PARAM) {
			IAPI_InstancingCheck::note(value);
		}
		p_serializer->add_variant(value);
	}
	p_serializer->add_string("");
	return OK;
}

Error IAPI::deserialize_creation_params(Deserializer *p_deserializer, Table<String, Variant> &p_params) {
	RunningOperation running_stream(p_deserializer);
	Deserializer::BlockEnd block_end(p_deserializer);
	// The stream's own failures are not examined: a stream that fails yields
	// an empty name, which ends the block. Callers that must know ask the
	// stream, whose error also tells a name that does not decode and, where
	// the loader gave its word, bytes after the end marker.
	String name = p_deserializer->get_string();
	while (!name.empty()) {
		Variant &value = p_params[name];
		value = Variant();
		p_deserializer->get_variant(value);
		name = p_deserializer->get_string();
	}
	block_end.check();
	return OK;
}
