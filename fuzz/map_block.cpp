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
	// Grids and items as a block carries them, for the reader to walk:
	// rows with their cell counts and packed words, item keys with their
	// name positions and turns (no pack resolves them here).
	IRef<IAPIData> filled = iref_from_new<IAPIData>(memnew(IAPIData));
	filled->set("size", Vector3(8, 2, 8));
	DVector<int> grid;
	for (int v : { 1, 2, 0x00000001, 0x03000112, 5, 1, 0x07000017 }) {
		grid.push_back(v);
	}
	Variant grid_value;
	grid_value.set_int_array(grid);
	filled->set("floor/0", grid_value);
	filled->set("floor/1", grid_value);
	DVector<Variant> item;
	item.push_back(Variant(0));
	item.push_back(Variant(2));
	Variant item_value;
	item_value.set_variant_array(item);
	filled->set("item/66049", item_value);
	filled->set("item/66049/properties", item_value);
	p_writer.seed("grids_and_items", stored_form(IRef<IAPI>(filled)));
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
