// Fuzz target: PNG files read by ImageLoader_PNG from a real file, as images load from the resources folder.
#include "drivers/libc/file_access_posix.h"
#include "fileio/image_loader_png.h"
#include "fuzz_support.h"

namespace {

std::string input_path() {
	return fuzz::scratch_dir() + "/input.png";
}

void load(const fuzz::Bytes &p_bytes) {
	if (!fuzz::write_file(input_path(), p_bytes)) {
		return;
	}
	FileAccessPosix file;
	Image image;
	image_loader_png->load_image(String::utf8(input_path().c_str()), &image, &file);
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	fuzz::write_png_seeds(p_writer);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::Bytes raw(p_data, p_data + p_size);
	load(raw);
	fuzz::Bytes fixed = fuzz::png_with_right_crcs(p_data, p_size);
	if (fixed != raw) {
		load(fixed);
	}
	return 0;
}
