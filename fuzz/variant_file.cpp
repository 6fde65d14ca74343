// Fuzz target: the file form of values and of property blocks (object files, saved games), read by Deserializer_File from a real file.
#include "drivers/libc/file_access_posix.h"
#include "fileio/deserializer_file.h"
#include "fileio/iapi_data.h"
#include "fileio/serializer_file.h"
#include "fuzz_support.h"
#include "os/memory.h"

namespace {

std::string input_path() {
	return fuzz::scratch_dir() + "/input";
}

fuzz::Bytes block_form(const IAPIRef &p_object) {
	{
		FileAccessPosix f;
		if (f.open(String::utf8(input_path().c_str()), FileAccess::WRITE) != OK) {
			return fuzz::Bytes();
		}
		Serializer_File out(&f);
		p_object->serialize(&out, IAPI::PropertyInfo::USAGE_SERIALIZE);
		f.close();
	}
	return fuzz::read_file(input_path());
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	fuzz::start_file_db();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	fuzz::write_value_seeds(p_writer, fuzz::file_form);
	p_writer.seed("block_serialize", block_form(fuzz::bag_of(fuzz::sample_values())));
	// A 0 inside a name, and an image narrower than its pixels.
	p_writer.seed("zero_in_name", fuzz::zero_in_name(block_form(fuzz::bag_of(fuzz::sample_values())), "v0", false));
	p_writer.seed("narrowed_image", fuzz::narrowed_image_form(fuzz::file_form, false));
	p_writer.repro("references_past_the_object_slots", fuzz::stored_references_form(fuzz::file_form, 32800));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (!fuzz::write_file(input_path(), p_data, p_size)) {
		return 0;
	}
	String path = String::utf8(input_path().c_str());
	{
		FileAccessPosix f;
		if (f.open(path, FileAccess::READ) == OK) {
			Deserializer_File in(&f);
			Variant value;
			value.deserialize(&in);
			f.close();
		}
	}
	{
		// The same bytes as an object's property block.
		FileAccessPosix f;
		if (f.open(path, FileAccess::READ) == OK) {
			Deserializer_File in(&f);
			IRef<IAPIData> bag(memnew(IAPIData));
			bag->deserialize(&in);
			f.close();
		}
	}
	return 0;
}
