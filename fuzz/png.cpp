// Fuzz target: PNG bytes read by ImageLoader_PNG from a real file (as images load from the resources folder) and from an open memory file, and by PNG_MemCompress::uncompress.
#include "drivers/libc/file_access_posix.h"
#include "fileio/image_loader_png.h"
#include "fileio/png_mem_compress.h"
#include "fuzz_support.h"
#include "os/file_access_memory.h"

namespace {

std::string input_path() {
	return fuzz::scratch_dir() + "/input.png";
}

void load_from_file(const fuzz::Bytes &p_bytes) {
	if (!fuzz::write_file(input_path(), p_bytes)) {
		return;
	}
	FileAccessPosix file;
	Image image;
	image_loader_png->load_image(String::utf8(input_path().c_str()), &image, &file);
}

void load_from_memory(const fuzz::Bytes &p_bytes) {
	DVector<uint8_t> bytes = fuzz::byte_array(p_bytes.data(), p_bytes.size());
	{
		// An open stream and an empty path: the loader reads from its position.
		FileAccessMemory file;
		if (file.open(bytes, FileAccess::READ) == OK) {
			Image image;
			image_loader_png->load_image("", &image, &file);
			file.close();
		}
	}
	Image image = PNG_MemCompress::uncompress(bytes);
}

void load(const fuzz::Bytes &p_bytes) {
	load_from_file(p_bytes);
	load_from_memory(p_bytes);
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
