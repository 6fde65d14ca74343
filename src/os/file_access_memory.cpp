// A read-only file stream over a byte array held in memory.
#include "os/file_access_memory.h"

void FileAccessMemory::set_as_default() {
	ERR_FAIL();
}

Error FileAccessMemory::open(String p_path, int p_mode_flags) {
	(void)p_path;
	(void)p_mode_flags;
	return ERR_UNAVAILABLE;
}

Error FileAccessMemory::open(DVector<unsigned char> p_data, int p_mode_flags) {
	if (p_mode_flags != READ) {
		return ERR_FILE_CANT_OPEN;
	}
	close();
	if (opened) {
		return ERR_FILE_CANT_OPEN;
	}
	data = p_data;
	length = (uint32_t)data.size();
	// Locked until close, so the block can neither move nor change under the reads.
	data.read_lock();
	read_ptr = data.read();
	opened = true;
	pos = 0;
	read_past_end = false;
	return OK;
}

void FileAccessMemory::close() {
	if (!opened) {
		return;
	}
	data.read_unlock();
	data = DVector<unsigned char>();
	read_ptr = nullptr;
	opened = false;
}

bool FileAccessMemory::is_open() const {
	return opened;
}

void FileAccessMemory::seek(uint32_t p_position) {
	pos = p_position;
	read_past_end = false;
}

void FileAccessMemory::seek_end(int32_t p_position) {
	int64_t target = (int64_t)length + p_position;
	if (target < 0) {
		target = 0;
	} else if (target > (int64_t)length) {
		target = length;
	}
	pos = (uint32_t)target;
	read_past_end = false;
}

uint32_t FileAccessMemory::get_pos() {
	return pos;
}

uint32_t FileAccessMemory::get_len() {
	return length;
}

bool FileAccessMemory::eof_reached() const {
	return read_past_end;
}

uint8_t FileAccessMemory::get_8() {
	// A lock that failed leaves no pointer: nothing can be read then either.
	if (!opened || !read_ptr || pos >= length) {
		read_past_end = true;
		return 0;
	}
	return read_ptr[pos++];
}

Error FileAccessMemory::get_error() const {
	return read_past_end ? ERR_FILE_EOF : OK;
}

void FileAccessMemory::store_8(uint8_t p_byte) {
	(void)p_byte;
	ERR_FAIL();
}

bool FileAccessMemory::file_exists(String p_path) {
	(void)p_path;
	return false;
}

FileAccessMemory::~FileAccessMemory() {
	close();
}
