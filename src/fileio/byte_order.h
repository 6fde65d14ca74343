// The little-endian byte codec the byte streams share: how a value becomes its stored bytes, and back.
#ifndef FILEIO_BYTE_ORDER_H
#define FILEIO_BYTE_ORDER_H

#include <stdint.h>
#include <string.h>

// The stored forms keep multi-byte values least significant byte first on
// every machine, and floats and doubles as their IEEE 754 bits.
namespace ByteOrder {

// The low p_bytes (1 to 8) bytes of the value, least significant first.
inline void encode_le(uint64_t p_value, int p_bytes, uint8_t *r_bytes) {
	for (int i = 0; i < p_bytes; i++) {
		r_bytes[i] = (uint8_t)(p_value >> (8 * i));
	}
}

// The value of p_count (1 to 8) bytes, least significant first.
inline uint64_t decode_le(const uint8_t *p_bytes, int p_count) {
	uint64_t value = 0;
	for (int i = p_count - 1; i >= 0; i--) {
		value = (value << 8) | p_bytes[i];
	}
	return value;
}

inline uint32_t float_bits(float p_value) {
	uint32_t bits;
	memcpy(&bits, &p_value, 4);
	return bits;
}

inline uint64_t double_bits(double p_value) {
	uint64_t bits;
	memcpy(&bits, &p_value, 8);
	return bits;
}

inline float float_of(uint32_t p_bits) {
	float value;
	memcpy(&value, &p_bits, 4);
	return value;
}

inline double double_of(uint64_t p_bits) {
	double value;
	memcpy(&value, &p_bits, 8);
	return value;
}

} // namespace ByteOrder

#endif
