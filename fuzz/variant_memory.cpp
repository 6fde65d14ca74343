// Fuzz target: the memory form of values and of property blocks (SQL rows, uploads), read by DeserializerBuffer.
#include <limits.h>

#include "fileio/deserializer_buffer.h"
#include "fileio/iapi_data.h"
#include "fileio/serializer_array.h"
#include "fuzz_support.h"
#include "os/memory.h"

namespace {

fuzz::Bytes block_form(const IAPIRef &p_object, unsigned int p_usage) {
	SerializerArray out;
	p_object->serialize(&out, p_usage);
	return fuzz::bytes_of(out.get_array());
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	fuzz::start_file_db();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	fuzz::write_value_seeds(p_writer, fuzz::memory_form);
	IAPIRef bag = fuzz::bag_of(fuzz::sample_values());
	p_writer.seed("block_database", block_form(bag, IAPI::PropertyInfo::USAGE_DATABASE));
	p_writer.seed("block_serialize", block_form(bag, IAPI::PropertyInfo::USAGE_SERIALIZE));
	// A 0 before a name's counted end, and an image narrower than its pixels.
	p_writer.seed("zero_in_name", fuzz::zero_in_name(block_form(bag, IAPI::PropertyInfo::USAGE_SERIALIZE), "v0", true));
	p_writer.seed("narrowed_image", fuzz::narrowed_image_form(fuzz::memory_form, true));
	// Each reference loads the stored object anew: more of them than there are
	// object slots.
	p_writer.repro("references_past_the_object_slots", fuzz::stored_references_form(fuzz::memory_form, 32800));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	int len = p_size > (size_t)INT_MAX ? INT_MAX : (int)p_size;
	{
		DeserializerBuffer in(p_data, len);
		Variant value;
		value.deserialize(&in);
	}
	{
		// The same bytes as an object's property block.
		DeserializerBuffer in(p_data, len);
		IRef<IAPIData> bag(memnew(IAPIData));
		bag->deserialize(&in);
	}
	return 0;
}
