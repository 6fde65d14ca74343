// Fuzz target: a map's stored property block (memory form), read into a fresh map through the file database, written back and its bundles built.
#include <limits.h>

#include "fileio/deserializer_buffer.h"
#include "fileio/iapi_data.h"
#include "fileio/serializer_array.h"
#include "fuzz_support.h"
#include "game3/map.h"
#include "main/register_types.h"
#include "os/memory.h"

namespace {

fuzz::Bytes stored_form(const IRef<IAPI> &p_object) {
	SerializerArray out;
	p_object->serialize(&out, IAPI::PropertyInfo::USAGE_SERIALIZE);
	return fuzz::bytes_of(out.get_array());
}

IRef<Quorvel::Map> make() {
	return iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2, 2, 2, 8, 8)));
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	register_engine_types();
	fuzz::start_file_db();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	IRef<Quorvel::Map> map = make();
	map->set_map_name("seed");
	map->set_description("a small map");
	p_writer.seed("default", stored_form(IRef<IAPI>(map)));
	// What a stored block can carry whatever the map's own setters allow.
	IRef<IAPIData> hostile = iref_from_new<IAPIData>(memnew(IAPIData));
	hostile->set("size", Vector3(1e9f, 3, 3));
	hostile->set("cp_index", Variant("../../../etc/passwd"));
	hostile->set("floor/0", 7);
	hostile->set("item/16777215", 1);
	hostile->set("gameplay_script", "/etc/passwd");
	p_writer.repro("hostile_names", stored_form(IRef<IAPI>(hostile)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	int len = p_size > (size_t)INT_MAX ? INT_MAX : (int)p_size;
	DeserializerBuffer in(p_data, len);
	IRef<Quorvel::Map> map = make();
	map->deserialize(&in);
	SerializerArray out;
	map->serialize(&out, IAPI::PropertyInfo::USAGE_SERIALIZE);
	map->generate_bundles();
	return 0;
}
