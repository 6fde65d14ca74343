// Bytes in tests: a byte vector, joining two, little-endian words, and the engine's byte arrays to and from it (or from a text).
#ifndef TEST_SUPPORT_BYTES_H
#define TEST_SUPPORT_BYTES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "types/dvector.h"

namespace test_support {

typedef std::vector<uint8_t> Bytes;

inline Bytes operator+(Bytes p_a, const Bytes &p_b) {
	p_a.insert(p_a.end(), p_b.begin(), p_b.end());
	return p_a;
}

// The value as four bytes, least significant first.
inline Bytes u32(uint32_t p_value) {
	return { (uint8_t)p_value, (uint8_t)(p_value >> 8), (uint8_t)(p_value >> 16), (uint8_t)(p_value >> 24) };
}

inline Bytes bytes_of(const DVector<uint8_t> &p_array) {
	Bytes out((size_t)p_array.size());
	p_array.read_lock();
	const uint8_t *r = p_array.read();
	for (size_t i = 0; i < out.size(); i++) {
		out[i] = r[i];
	}
	p_array.read_unlock();
	return out;
}

inline DVector<uint8_t> to_dvector(const Bytes &p_bytes) {
	DVector<uint8_t> d;
	d.resize((int)p_bytes.size());
	d.write_lock();
	uint8_t *w = d.write();
	for (size_t i = 0; i < p_bytes.size(); i++) {
		w[i] = p_bytes[i];
	}
	d.write_unlock();
	return d;
}

// The bytes of the text (a script's code, say) as an engine byte array.
inline DVector<uint8_t> text_bytes(const std::string &p_text) {
	return to_dvector(Bytes(p_text.begin(), p_text.end()));
}

} // namespace test_support

#endif
