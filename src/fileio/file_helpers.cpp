// Whole-file reads and writes in one call, as text or as a byte array, through the default file driver.
#include "fileio/file_helpers.h"

#include "os/access_owner.h"
#include "types/typedefs.h"

String FileHelpers::read_file_to_string(String p_path) {
	String ret;
	FileAccessRef owner(FileAccess::create());
	FileAccess *fa = owner.get();
	ERR_FAIL_COND_V(!fa, ret);
	if (fa->open(p_path, FileAccess::READ) != OK) {
		ERR_FAIL_V("");
	}
	uint32_t len = fa->get_len();
	for (uint32_t read = 0; read < len; read++) {
		uint8_t byte = fa->get_8();
		if (byte != 0) {
			ret += (String::CharType)byte;
		}
	}
	return ret;
}

Error FileHelpers::write_string_to_file(String p_path, String p_text) {
	FileAccessRef owner(FileAccess::create());
	FileAccess *fa = owner.get();
	ERR_FAIL_COND_V(!fa, FAILED);
	if (fa->open(p_path, FileAccess::WRITE) != OK) {
		ERR_FAIL_V(FAILED);
	}
	CharString utf8 = p_text.utf8();
	fa->store_buffer((const uint8_t *)utf8.get_data(), utf8.length());
	fa->close(); // the last bytes reach the disk here, or fail to
	return fa->get_error();
}

Error FileHelpers::read_file_to_buffer(String p_path, DVector<uint8_t> &r_dest) {
	FileAccessRef owner(FileAccess::create());
	FileAccess *fa = owner.get();
	ERR_FAIL_COND_V(!fa, FAILED);
	if (fa->open(p_path, FileAccess::READ) != OK) {
		ERR_FAIL_V(FAILED);
	}
	uint32_t len = fa->get_len();
	// The array's sizes are signed 32-bit: a larger file cannot be held.
	ERR_FAIL_COND_V(len > 0x7FFFFFFF, ERR_OUT_OF_MEMORY);
	Error err = r_dest.resize((int)len);
	ERR_FAIL_COND_V(err != OK, err);
	if (len > 0) {
		r_dest.write_lock();
		uint8_t *dst = r_dest.write();
		if (dst) {
			fa->get_buffer(dst, (int32_t)len);
		}
		r_dest.write_unlock();
		ERR_FAIL_COND_V(!dst, ERR_OUT_OF_MEMORY);
	}
	return fa->get_error();
}

Error FileHelpers::write_buffer_to_file(String p_path, const DVector<uint8_t> &p_data) {
	FileAccessRef owner(FileAccess::create());
	FileAccess *fa = owner.get();
	ERR_FAIL_COND_V(!fa, FAILED);
	if (fa->open(p_path, FileAccess::WRITE) != OK) {
		ERR_FAIL_V(FAILED);
	}
	int len = p_data.size();
	if (len > 0) {
		p_data.read_lock();
		fa->store_buffer(p_data.read(), len);
		p_data.read_unlock();
	}
	fa->close(); // the last bytes reach the disk here, or fail to
	return fa->get_error();
}
