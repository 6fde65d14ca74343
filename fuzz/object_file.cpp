// Fuzz target: the "CXID" object files of the file object database, read through IAPI_DB_File and the object store.
#include <filesystem>

#include "fileio/iapi_db_file.h"
#include "fuzz_support.h"
#include "os/memory.h"
#include "types/iapi/iapi_persist.h"

namespace {

// The fuzzed file is stored under this id, beside the well-formed object 0
// that its references by id can load.
const int INPUT_ID = 1;

std::string objects_dir() {
	return fuzz::scratch_dir() + "/objects";
}

// The object's file as the database writes it, descrambled.
fuzz::Bytes saved_file(IAPIRef p_object, const String &p_path) {
	return fuzz::saved_object_file(p_object, p_path, objects_dir());
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	std::filesystem::create_directories(objects_dir());
	fuzz::FileDB db(objects_dir());
	IAPIRef stored = fuzz::bag_of(fuzz::sample_values());
	if (IAPI_Persist::get_singleton()->save(stored, "/stored") != OK || stored->get_ID() != fuzz::STORED_ID) {
		fprintf(stderr, "cannot store object 0\n");
		abort();
	}
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	fuzz::FileDB db(objects_dir());
	std::vector<Variant> values = fuzz::sample_values();
	p_writer.seed("every_kind", saved_file(fuzz::bag_of(values), "/every_kind"));
	p_writer.seed("empty_bag", saved_file(fuzz::bag_of(std::vector<Variant>()), "/empty"));
	p_writer.seed("references_by_id", saved_file(fuzz::bag_of(std::vector<Variant>(1, fuzz::stored_references(3))), "/refs"));
	std::vector<Variant> inner(1, Variant(fuzz::bag_of(values)));
	p_writer.seed("inline_object", saved_file(fuzz::bag_of(inner), "/inline"));
	// A name that is no UTF-8, and an end marker before the file's end.
	fuzz::Bytes two = saved_file(fuzz::bag_of({ Variant(3), Variant("Cavern") }), "/two");
	p_writer.seed("name_not_utf8", fuzz::undecodable_name(two, "v0", false));
	p_writer.seed("end_marker_early", fuzz::early_end_marker(two, "v0", false));
	// A 0 before a name's counted end.
	p_writer.seed("zero_in_name", fuzz::zero_in_name(two, "v0", false));
	p_writer.repro("references_past_the_object_slots",
			saved_file(fuzz::bag_of(std::vector<Variant>(1, fuzz::stored_references(32800))), "/many_refs"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (!fuzz::write_object_file(objects_dir(), INPUT_ID, p_data, p_size)) {
		return 0;
	}
	// Opened anew for each input: the directory scan reads every file's path.
	fuzz::FileDB db(objects_dir());
	String path = db->get_path(INPUT_ID);
	db->get_ID(path);
	Table<String, Variant> params;
	db->get_creation_params(INPUT_ID, params);
	IAPIRef loaded = IAPI_Persist::get_singleton()->load(INPUT_ID);
	return 0;
}
