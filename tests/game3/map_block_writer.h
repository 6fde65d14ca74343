// A map's stored block written from its byte layout by the tests, in the file form or the memory form, value by value.
#ifndef MAP_BLOCK_WRITER_H
#define MAP_BLOCK_WRITER_H

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace map_test {

// Little-endian words, strings as a length and their bytes (in the memory
// form the length counts a 0 byte that ends them), values as a type byte and
// their payload.
class BlockWriter {
	std::string out;
	bool memory_form;

public:
	explicit BlockWriter(bool p_memory_form = false) :
			memory_form(p_memory_form) {}

	void u8(uint8_t p_v) { out.push_back((char)p_v); }
	void u32(uint32_t p_v) {
		for (int i = 0; i < 4; i++) {
			u8((uint8_t)(p_v >> (8 * i)));
		}
	}
	void f32(float p_v) {
		uint32_t bits;
		memcpy(&bits, &p_v, 4);
		u32(bits);
	}
	void str(const std::string &p_s) {
		u32((uint32_t)(p_s.size() + (memory_form ? 1 : 0)));
		out += p_s;
		if (memory_form) {
			u8(0);
		}
	}
	void name(const std::string &p_s) { str(p_s); }

	// Values.
	void nil() { u8(0); }
	void integer(int p_v) {
		u8(2);
		u32((uint32_t)p_v);
	}
	void text(const std::string &p_s) {
		u8(4);
		str(p_s);
	}
	void vector3(float p_x, float p_y, float p_z) {
		u8(40);
		f32(p_x);
		f32(p_y);
		f32(p_z);
	}
	// An empty array is written as nil, as a value never holds one.
	void int_array(const std::vector<int> &p_values) {
		if (p_values.empty()) {
			return nil();
		}
		u8(20);
		u32((uint32_t)p_values.size());
		for (int v : p_values) {
			u32((uint32_t)v);
		}
	}
	void string_array(const std::vector<std::string> &p_values) {
		if (p_values.empty()) {
			return nil();
		}
		u8(22);
		u32((uint32_t)p_values.size());
		for (const std::string &v : p_values) {
			str(v);
		}
	}
	// A reference to the stored object of the id.
	void stored_reference(uint32_t p_id) {
		u8(100);
		u8(1);
		u32(p_id);
	}
	void int_pair(int p_first, int p_second) {
		u8(24);
		u32(2);
		integer(p_first);
		integer(p_second);
	}

	const std::string &bytes() const { return out; }
	std::string truncated(size_t p_keep) const { return out.substr(0, p_keep); }
};

} // namespace map_test

#endif
