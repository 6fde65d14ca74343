// The memory form's reader: little-endian values and 0-terminated counted strings from a caller's block.
#include "fileio/deserializer_buffer.h"

#include <string.h>

#include <typeinfo>

#include "fileio/byte_order.h"
#include "types/typedefs.h"

// A read that fails its check also marks the stream as failed, so that a
// layered reader can tell a truncated input from a whole one.
#define READ_FAIL_COND_V(m_cond, m_retval)  \
	if (m_cond) {                           \
		set_error(get_truncation_error()); \
	}                                       \
	ERR_FAIL_COND_V(m_cond, m_retval)

DeserializerBuffer::DeserializerBuffer(const uint8_t *p_buffer, int p_len) :
		buffer(p_buffer), buffer_len(p_len) {
	if (p_len <= 0) {
		buffer = nullptr;
		buffer_len = 0;
		ERR_FAIL_COND(p_len<=0);
	}
	if (!p_buffer) {
		buffer_len = 0;
		ERR_FAIL_COND(!p_buffer);
	}
}

// Only after the caller has checked that p_bytes remain.
uint64_t DeserializerBuffer::take(int p_bytes) {
	uint64_t value = ByteOrder::decode_le(buffer, p_bytes);
	buffer += p_bytes;
	buffer_len -= p_bytes;
	return value;
}

// The products are formed in 64 bits: a hostile count times the element size
// must not wrap around to a small number and pass.
bool DeserializerBuffer::array_fits(int p_count, int p_size) {
	if ((int64_t)buffer_len < (int64_t)p_count * p_size) {
		set_error(get_truncation_error());
		switch (p_size) {
			case 1:
				ERR_PRINT("Condition ' buffer_len<p_count ' failed.");
				break;
			case 2:
				ERR_PRINT("Condition ' buffer_len< (p_count*2) ' failed.");
				break;
			case 4:
				ERR_PRINT("Condition ' buffer_len<(4*p_count) ' failed.");
				break;
			default:
				ERR_PRINT("Condition ' buffer_len<(8*p_count) ' failed.");
				break;
		}
		return false;
	}
	if (p_count < 0) {
		set_error(get_truncation_error());
		ERR_PRINT("Condition ' p_count<0 ' failed.");
		return false;
	}
	return true;
}

bool DeserializerBuffer::take_whole(void *p_values, int p_count, int p_size) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	// The stored order is the machine's: the bits as they stand, unless a
	// subclass changes the single reads.
	if (typeid(*this) != typeid(DeserializerBuffer)) {
		return false;
	}
	if (p_count > 0) {
		memcpy(p_values, buffer, (size_t)p_count * p_size);
	}
	buffer += (size_t)p_count * p_size;
	buffer_len -= p_count * p_size;
	return true;
#else
	(void)p_values;
	(void)p_count;
	(void)p_size;
	return false;
#endif
}

int8_t DeserializerBuffer::get_int8() {
	READ_FAIL_COND_V(buffer_len<1, 0);
	return (int8_t)take(1);
}

uint8_t DeserializerBuffer::get_uint8() {
	READ_FAIL_COND_V(buffer_len<1, 0);
	return (uint8_t)take(1);
}

void DeserializerBuffer::get_uint8_array(uint8_t *p_values, int p_count) {
	if (!array_fits(p_count, 1)) {
		return;
	}
	if (p_count > 0) {
		memcpy(p_values, buffer, (size_t)p_count);
	}
	buffer += p_count;
	buffer_len -= p_count;
}

int16_t DeserializerBuffer::get_int16() {
	READ_FAIL_COND_V(buffer_len<2, 0);
	return (int16_t)take(2);
}

uint16_t DeserializerBuffer::get_uint16() {
	READ_FAIL_COND_V(buffer_len<2, 0);
	return (uint16_t)take(2);
}

void DeserializerBuffer::get_uint16_array(uint16_t *p_values, int p_count) {
	if (!array_fits(p_count, 2)) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		p_values[i] = get_uint16();
	}
}

int32_t DeserializerBuffer::get_int32() {
	READ_FAIL_COND_V(buffer_len<4, 0);
	return (int32_t)take(4);
}

uint32_t DeserializerBuffer::get_uint32() {
	READ_FAIL_COND_V(buffer_len<4, 0);
	return (uint32_t)take(4);
}

void DeserializerBuffer::get_uint32_array(uint32_t *p_values, int p_count) {
	if (!array_fits(p_count, 4) || take_whole(p_values, p_count, 4)) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		p_values[i] = get_uint32();
	}
}

int64_t DeserializerBuffer::get_int64() {
	READ_FAIL_COND_V(buffer_len<8, 0);
	return (int64_t)take(8);
}

uint64_t DeserializerBuffer::get_uint64() {
	READ_FAIL_COND_V(buffer_len<8, 0);
	return take(8);
}

void DeserializerBuffer::get_uint64_array(uint64_t *p_values, int p_count) {
	if (!array_fits(p_count, 8)) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		p_values[i] = get_uint64();
	}
}

float DeserializerBuffer::get_float() {
	READ_FAIL_COND_V(buffer_len<4, 0);
	return ByteOrder::float_of((uint32_t)take(4));
}

void DeserializerBuffer::get_float_array(float *p_values, int p_count) {
	if (!array_fits(p_count, 4)) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		p_values[i] = get_float();
	}
}

double DeserializerBuffer::get_double() {
	READ_FAIL_COND_V(buffer_len<8, 0);
	return ByteOrder::double_of(take(8));
}

void DeserializerBuffer::get_double_array(double *p_values, int p_count) {
	if (!array_fits(p_count, 8) || take_whole(p_values, p_count, 8)) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		p_values[i] = get_double();
	}
}

String DeserializerBuffer::get_string() {
	READ_FAIL_COND_V(buffer_len<4, "");
	int64_t len = get_uint32();
	READ_FAIL_COND_V(buffer_len<len, "");

	// The count holds the text's bytes and the one 0 that ends them: a 0
	// before the last counted byte, or none in its place, is damage (the
	// bytes after it would be skipped unread).
	String text;
	if (len == 0 || memchr(buffer, 0, (size_t)len) != buffer + len - 1) {
		fail_text_bounds();
	} else if (text.parse_utf8((const char *)buffer)) {
		fail_text();
	}
	buffer += len;
	buffer_len -= (int)len;
	return text;
}
