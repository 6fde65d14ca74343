// The memory form's writer: little-endian values and 0-terminated counted strings appended to a byte array.
#include "fileio/serializer_array.h"

#include <string.h>

#include <typeinfo>

#include "fileio/byte_order.h"
#include "types/typedefs.h"

void SerializerArray::append(const uint8_t *p_bytes, int p_count) {
	if (p_count <= 0) {
		return;
	}
	int size = array.size();
	ERR_FAIL_COND((int64_t)size + p_count > 0x7FFFFFFF);
	if (array.resize(size + p_count)) {
		return; // reported by the array (block too large, out of memory)
	}
	array.write_lock();
	uint8_t *w = array.write();
	if (w) {
		memcpy(w + size, p_bytes, (size_t)p_count);
	}
	array.write_unlock();
}

// A subclass may change the primitives, and its arrays must pass through them.
bool SerializerArray::is_plain_writer() const {
	return typeid(*this) == typeid(SerializerArray);
}

// The values' bytes, least significant first, in one write of the whole array.
template <class U>
void SerializerArray::append_all_le(const U *p_values, int p_count) {
	if (p_count <= 0) {
		return;
	}
	int size = array.size();
	const int64_t bytes = (int64_t)p_count * (int64_t)sizeof(U);
	ERR_FAIL_COND((int64_t)size + bytes > 0x7FFFFFFF);
	if (array.resize(size + (int)bytes)) {
		return;
	}
	array.write_lock();
	uint8_t *w = array.write();
	if (w) {
		w += size;
		for (int i = 0; i < p_count; i++) {
			uint64_t v;
			if (sizeof(U) == 4) {
				uint32_t bits;
				memcpy(&bits, &p_values[i], 4);
				v = bits;
			} else if (sizeof(U) == 8) {
				memcpy(&v, &p_values[i], 8);
			} else {
				uint16_t bits;
				memcpy(&bits, &p_values[i], 2);
				v = bits;
			}
			ByteOrder::encode_le(v, (int)sizeof(U), w);
			w += sizeof(U);
		}
	}
	array.write_unlock();
}

// A subclass's own single writes see every element; the plain writer writes them all at once.
template <class U>
void SerializerArray::add_all(const U *p_values, int p_count, void (SerializerArray::*p_add)(U)) {
	if (!is_plain_writer()) {
		for (int i = 0; i < p_count; i++) {
			(this->*p_add)(p_values[i]);
		}
		return;
	}
	append_all_le(p_values, p_count);
}

void SerializerArray::append_le(uint64_t p_value, int p_bytes) {
	uint8_t bytes[8];
	ByteOrder::encode_le(p_value, p_bytes, bytes);
	append(bytes, p_bytes);
}

void SerializerArray::add_int8(int8_t p_value) {
	append_le((uint8_t)p_value, 1);
}

void SerializerArray::add_uint8(uint8_t p_value) {
	append_le(p_value, 1);
}

void SerializerArray::add_uint8_array(const uint8_t *p_values, int p_count) {
	append(p_values, p_count);
}

void SerializerArray::add_int16(int16_t p_value) {
	append_le((uint16_t)p_value, 2);
}

void SerializerArray::add_uint16(uint16_t p_value) {
	append_le(p_value, 2);
}

void SerializerArray::add_uint16_array(const uint16_t *p_values, int p_count) {
	add_all(p_values, p_count, &SerializerArray::add_uint16);
}

void SerializerArray::add_int32(int32_t p_value) {
	append_le((uint32_t)p_value, 4);
}

void SerializerArray::add_uint32(uint32_t p_value) {
	append_le(p_value, 4);
}

void SerializerArray::add_uint32_array(const uint32_t *p_values, int p_count) {
	add_all(p_values, p_count, &SerializerArray::add_uint32);
}

void SerializerArray::add_int64(int64_t p_value) {
	append_le((uint64_t)p_value, 8);
}

void SerializerArray::add_uint64(uint64_t p_value) {
	append_le(p_value, 8);
}

void SerializerArray::add_uint64_array(const uint64_t *p_values, int p_count) {
	add_all(p_values, p_count, &SerializerArray::add_uint64);
}

void SerializerArray::add_float(float p_value) {
	append_le(ByteOrder::float_bits(p_value), 4);
}

void SerializerArray::add_float_array(const float *p_values, int p_count) {
	add_all(p_values, p_count, &SerializerArray::add_float);
}

void SerializerArray::add_double(double p_value) {
	append_le(ByteOrder::double_bits(p_value), 8);
}

void SerializerArray::add_double_array(const double *p_values, int p_count) {
	add_all(p_values, p_count, &SerializerArray::add_double);
}

void SerializerArray::add_string(String p_string) {
	CharString utf8 = p_string.utf8();
	int count = utf8.length() + 1; // the terminator is part of the stored text
	add_uint32((uint32_t)count);
	append((const uint8_t *)utf8.get_data(), count);
}
