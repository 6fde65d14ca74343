// The file form's reader: integers in the file's byte order, little-endian floats, unterminated counted strings.
#include "fileio/deserializer_file.h"

#include <string.h>

#include "fileio/byte_order.h"
#include "os/file_access.h"
#include "types/locked_write.h"
#include "types/typedefs.h"

Deserializer_File::Deserializer_File(FileAccess *p_file) :
		file(p_file), file_len(0) {
	if (!p_file) {
		set_error(ERR_INVALID_PARAMETER);
		ERR_FAIL_COND(!p_file);
	}
	file_len = file->get_len();
}

// Without a file every read gives 0 or ""; the constructor has reported it
// and marked the stream as failed.

void Deserializer_File::end_at(uint64_t p_end) {
	if (p_end < file_len) {
		file_len = (uint32_t)p_end;
		ends_early = true;
	}
}

void Deserializer_File::check_end() {
	if (file->eof_reached() || (ends_early && file->get_pos() > file_len)) {
		set_error(ERR_FILE_CORRUPT);
	}
}

uint32_t Deserializer_File::get_bytes_left() {
	if (!file) {
		return 0;
	}
	uint32_t pos = file->get_pos();
	return pos < file_len ? file_len - pos : 0;
}

// A count the rest of the file cannot hold is refused before the first read,
// so a corrupt count neither reads on past the end nor overruns the caller's room.
bool Deserializer_File::array_fits(int p_count, int p_size) {
	if (!file || p_count <= 0) {
		return false;
	}
	uint64_t bytes = (uint64_t)p_count * (uint64_t)p_size;
	uint32_t left = get_bytes_left();
	if (bytes > left) {
		set_error(ERR_FILE_CORRUPT);
	}
	ERR_FAIL_COND_V(bytes>left, false);
	return true;
}

// One value through the file's own read of its width, in the file's byte order.
template <class U>
U Deserializer_File::read(U (FileAccess::*p_get)()) {
	if (!file) {
		return 0;
	}
	U value = (file->*p_get)();
	check_end();
	return value;
}

// The whole count is checked first; the end of the file is looked at once, after the last.
template <class U>
void Deserializer_File::read_all(U *p_values, int p_count, U (FileAccess::*p_get)()) {
	if (!array_fits(p_count, (int)sizeof(U))) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		p_values[i] = (file->*p_get)();
	}
	check_end();
}

int8_t Deserializer_File::get_int8() {
	return (int8_t)get_uint8();
}

uint8_t Deserializer_File::get_uint8() {
	return read(&FileAccess::get_8);
}

void Deserializer_File::get_uint8_array(uint8_t *p_values, int p_count) {
	if (!array_fits(p_count, 1)) {
		return;
	}
	file->get_buffer(p_values, p_count);
	check_end();
}

int16_t Deserializer_File::get_int16() {
	return (int16_t)get_uint16();
}

uint16_t Deserializer_File::get_uint16() {
	return read(&FileAccess::get_16);
}

void Deserializer_File::get_uint16_array(uint16_t *p_values, int p_count) {
	read_all(p_values, p_count, &FileAccess::get_16);
}

int32_t Deserializer_File::get_int32() {
	return (int32_t)get_uint32();
}

uint32_t Deserializer_File::get_uint32() {
	return read(&FileAccess::get_32);
}

void Deserializer_File::get_uint32_array(uint32_t *p_values, int p_count) {
	read_all(p_values, p_count, &FileAccess::get_32);
}

int64_t Deserializer_File::get_int64() {
	return (int64_t)get_uint64();
}

uint64_t Deserializer_File::get_uint64() {
	return read(&FileAccess::get_64);
}

void Deserializer_File::get_uint64_array(uint64_t *p_values, int p_count) {
	read_all(p_values, p_count, &FileAccess::get_64);
}

// Floats and doubles are little-endian whatever the file's byte-order switch.
float Deserializer_File::get_float() {
	if (!file) {
		return 0;
	}
	uint8_t bytes[4];
	file->get_buffer(bytes, 4);
	check_end();
	return ByteOrder::float_of((uint32_t)ByteOrder::decode_le(bytes, 4));
}

void Deserializer_File::get_float_array(float *p_values, int p_count) {
	if (!array_fits(p_count, 4)) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		p_values[i] = get_float();
	}
}

double Deserializer_File::get_double() {
	if (!file) {
		return 0;
	}
	uint8_t bytes[8];
	file->get_buffer(bytes, 8);
	check_end();
	return ByteOrder::double_of(ByteOrder::decode_le(bytes, 8));
}

void Deserializer_File::get_double_array(double *p_values, int p_count) {
	if (!array_fits(p_count, 8)) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		p_values[i] = get_double();
	}
}

String Deserializer_File::get_string() {
	if (!file) {
		return String();
	}
	uint32_t len = get_uint32();
	// A corrupt length would otherwise size the scratch array to it.
	uint32_t left = get_bytes_left();
	if (len > left) {
		set_error(ERR_FILE_CORRUPT);
	}
	ERR_FAIL_COND_V(len>left, "");

	int64_t room = (int64_t)len + 1;
	if (scratch.size() < room && room <= 0x7FFFFFFF) {
		scratch.resize((int)room); // a failure is reported by the array
	}
	if (scratch.size() < room) {
		set_error(ERR_OUT_OF_MEMORY);
	}
	ERR_FAIL_COND_V(scratch.size()<room, "");

	String text;
	LockedWrite<DVector<uint8_t> > locked(scratch); // (the stream may be a script's)
	uint8_t *w = scratch.write();
	if (w) {
		file->get_buffer(w, (int32_t)len);
		check_end();
		w[len] = 0;
		// The form has no terminator: a 0 among the counted bytes would end
		// the text early, the rest of its bytes skipped unread.
		if (len > 0 && memchr(w, 0, len)) {
			fail_text_bounds();
		} else if (text.parse_utf8((const char *)w)) {
			fail_text();
		}
	} else {
		set_error(ERR_OUT_OF_MEMORY);
	}
	return text;
}
