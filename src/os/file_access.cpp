// The file stream's shared parts: the driver factory, byte order and the scrambling key.
#include "os/file_access.h"

#include "os/memory.h"
#include "os/resource_path.h"
#include "types/typedefs.h"

// The key is part of the data format: scrambled scripts and the object files
// of the file database can be read only with the key they were made with.
// Every reader goes through unencrypt, so this is its only copy; a build may
// give its own 15 lower-case letters.
#ifndef KESTRIN_SCRAMBLE_KEY
#define KESTRIN_SCRAMBLE_KEY "qhvmtzkrcwpjxoa"
#endif

namespace {

constexpr char scramble_key[] = KESTRIN_SCRAMBLE_KEY;

constexpr bool is_lower_case_key(const char *p_key, int p_length) {
	for (int i = 0; i < p_length; i++) {
		if (p_key[i] < 'a' || p_key[i] > 'z') {
			return false;
		}
	}
	return p_key[p_length] == 0;
}

static_assert(sizeof(scramble_key) == FileAccess::SCRAMBLE_KEY_LENGTH + 1, "the scrambling key has 15 bytes");
static_assert(is_lower_case_key(scramble_key, FileAccess::SCRAMBLE_KEY_LENGTH), "the key is lower-case letters");

} // namespace

FileAccess::CreateFunc FileAccess::create_func = nullptr;

FileAccess *FileAccess::create() {
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func();
}

bool FileAccess::identify(String p_path, uint64_t &r_device, uint64_t &r_inode, String &r_birth) {
	FileAccess *file = create_func ? create_func() : nullptr;
	if (!file) {
		return false;
	}
	bool known = file->get_file_identity(p_path, r_device, r_inode, r_birth);
	memdelete(file);
	return known;
}

bool FileAccess::get_file_identity(String p_path, uint64_t &r_device, uint64_t &r_inode, String &r_birth) {
	(void)p_path;
	(void)r_device;
	(void)r_inode;
	(void)r_birth;
	return false;
}

Error FileAccess::open_replacement(String p_path) {
	return open(p_path, WRITE);
}

Error FileAccess::commit_replacement(String p_path, int64_t p_expected_length) {
	// A write that came up short anywhere, then the last buffer's flush at the close.
	Error err = get_error();
	close();
	if (err == OK) {
		err = get_error();
	}
	if (err == OK && p_expected_length >= 0) {
		// A stream that lost bytes without a word shows it as a short file.
		err = open(p_path, READ);
		if (err == OK && (int64_t)get_len() != p_expected_length) {
			err = ERR_FILE_CANT_WRITE;
		}
		close();
	}
	return err == OK ? OK : ERR_FILE_CANT_WRITE;
}

void FileAccess::abandon_replacement(String) {
	close();
}

String FileAccess::fix_path(String p_path) const {
	return resource_path_fix(p_path);
}

int FileAccess::unencrypt(int p_byte, int p_position) {
	int idx = p_position % SCRAMBLE_KEY_LENGTH;
	if (idx < 0) {
		idx += SCRAMBLE_KEY_LENGTH;
	}
	return (p_byte ^ (uint8_t)scramble_key[idx]) & 0xFF;
}

uint16_t FileAccess::get_16() {
	uint16_t a = get_8();
	uint16_t b = get_8();
	if (endian_swap) {
		return (uint16_t)((a << 8) | b);
	}
	return (uint16_t)((b << 8) | a);
}

uint32_t FileAccess::get_32() {
	uint32_t a = get_16();
	uint32_t b = get_16();
	if (endian_swap) {
		return (a << 16) | b;
	}
	return (b << 16) | a;
}

uint64_t FileAccess::get_64() {
	uint64_t a = get_32();
	uint64_t b = get_32();
	if (endian_swap) {
		return (a << 32) | b;
	}
	return (b << 32) | a;
}

void FileAccess::get_buffer(uint8_t *p_dst, int32_t p_length) {
	for (int32_t i = 0; i < p_length; i++) {
		p_dst[i] = get_8();
	}
}

void FileAccess::store_16(uint16_t p_value) {
	uint8_t low = (uint8_t)(p_value & 0xFF);
	uint8_t high = (uint8_t)(p_value >> 8);
	if (endian_swap) {
		store_8(high);
		store_8(low);
	} else {
		store_8(low);
		store_8(high);
	}
}

void FileAccess::store_32(uint32_t p_value) {
	uint16_t low = (uint16_t)(p_value & 0xFFFF);
	uint16_t high = (uint16_t)(p_value >> 16);
	if (endian_swap) {
		store_16(high);
		store_16(low);
	} else {
		store_16(low);
		store_16(high);
	}
}

void FileAccess::store_64(uint64_t p_value) {
	uint32_t low = (uint32_t)(p_value & 0xFFFFFFFFu);
	uint32_t high = (uint32_t)(p_value >> 32);
	if (endian_swap) {
		store_32(high);
		store_32(low);
	} else {
		store_32(low);
		store_32(high);
	}
}

void FileAccess::store_buffer(const uint8_t *p_src, int32_t p_length) {
	for (int32_t i = 0; i < p_length; i++) {
		store_8(p_src[i]);
	}
}
