// The file form's writer: integers in the file's byte order, little-endian floats, unterminated counted strings.
#include "fileio/serializer_file.h"

#include "fileio/byte_order.h"
#include "os/file_access.h"
#include "types/typedefs.h"

Serializer_File::Serializer_File(FileAccess *p_file) :
		file(p_file) {
	ERR_FAIL_COND(!p_file);
}

// Without a file every write is dropped; the constructor has reported it.

// Each value through the file's own write of its width, in the file's byte order.
template <class U>
void Serializer_File::store_all(const U *p_values, int p_count, void (FileAccess::*p_store)(U)) {
	if (!file) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		(file->*p_store)(p_values[i]);
	}
}

void Serializer_File::add_int8(int8_t p_value) {
	if (file) {
		file->store_8((uint8_t)p_value);
	}
}

void Serializer_File::add_uint8(uint8_t p_value) {
	if (file) {
		file->store_8(p_value);
	}
}

void Serializer_File::add_uint8_array(const uint8_t *p_values, int p_count) {
	if (file) {
		file->store_buffer(p_values, p_count);
	}
}

void Serializer_File::add_int16(int16_t p_value) {
	if (file) {
		file->store_16((uint16_t)p_value);
	}
}

void Serializer_File::add_uint16(uint16_t p_value) {
	if (file) {
		file->store_16(p_value);
	}
}

void Serializer_File::add_uint16_array(const uint16_t *p_values, int p_count) {
	store_all(p_values, p_count, &FileAccess::store_16);
}

void Serializer_File::add_int32(int32_t p_value) {
	if (file) {
		file->store_32((uint32_t)p_value);
	}
}

void Serializer_File::add_uint32(uint32_t p_value) {
	if (file) {
		file->store_32(p_value);
	}
}

void Serializer_File::add_uint32_array(const uint32_t *p_values, int p_count) {
	store_all(p_values, p_count, &FileAccess::store_32);
}

void Serializer_File::add_int64(int64_t p_value) {
	if (file) {
		file->store_64((uint64_t)p_value);
	}
}

void Serializer_File::add_uint64(uint64_t p_value) {
	if (file) {
		file->store_64(p_value);
	}
}

void Serializer_File::add_uint64_array(const uint64_t *p_values, int p_count) {
	store_all(p_values, p_count, &FileAccess::store_64);
}

// Floats and doubles ignore the file's byte-order switch: the stored form
// keeps them little-endian on every machine.
void Serializer_File::add_float(float p_value) {
	if (!file) {
		return;
	}
	uint8_t bytes[4];
	ByteOrder::encode_le(ByteOrder::float_bits(p_value), 4, bytes);
	file->store_buffer(bytes, 4);
}

void Serializer_File::add_float_array(const float *p_values, int p_count) {
	for (int i = 0; i < p_count; i++) {
		add_float(p_values[i]);
	}
}

void Serializer_File::add_double(double p_value) {
	if (!file) {
		return;
	}
	uint8_t bytes[8];
	ByteOrder::encode_le(ByteOrder::double_bits(p_value), 8, bytes);
	file->store_buffer(bytes, 8);
}

void Serializer_File::add_double_array(const double *p_values, int p_count) {
	for (int i = 0; i < p_count; i++) {
		add_double(p_values[i]);
	}
}

void Serializer_File::add_string(String p_string) {
	if (!file) {
		return;
	}
	CharString utf8 = p_string.utf8();
	int count = utf8.length();
	file->store_32((uint32_t)count);
	file->store_buffer((const uint8_t *)utf8.get_data(), count);
}
