// The tests' own reading and writing of the named-value file layout, byte by byte, to check VariantFile against.
#ifndef VARIANT_FILE_MODEL_H
#define VARIANT_FILE_MODEL_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace vf_model {

// Type bytes of the values the model knows.
enum : uint8_t {
	T_INT = 2,
	T_STRING = 4,
	T_INT_ARRAY = 20,
	T_STRING_ARRAY = 22,
	T_BYTE_ARRAY = 23,
};

inline void put_u32(std::string &r_out, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_out += (char)((p_value >> (8 * i)) & 0xff);
	}
}

inline std::string int_value(int32_t p_value) {
	std::string out(1, (char)T_INT);
	put_u32(out, (uint32_t)p_value);
	return out;
}

// ASCII text only: its bytes are its UTF-8.
inline std::string string_value(const std::string &p_text) {
	std::string out(1, (char)T_STRING);
	put_u32(out, (uint32_t)p_text.size());
	return out + p_text;
}

inline std::string byte_array_value(const std::string &p_bytes) {
	std::string out(1, (char)T_BYTE_ARRAY);
	put_u32(out, (uint32_t)p_bytes.size());
	return out + p_bytes;
}

inline std::string string_array_value(const std::vector<std::string> &p_texts) {
	std::string out(1, (char)T_STRING_ARRAY);
	put_u32(out, (uint32_t)p_texts.size());
	for (const std::string &t : p_texts) {
		put_u32(out, (uint32_t)t.size());
		out += t;
	}
	return out;
}

inline std::string int_array_value(const std::vector<int32_t> &p_values) {
	std::string out(1, (char)T_INT_ARRAY);
	put_u32(out, (uint32_t)p_values.size());
	for (int32_t v : p_values) {
		put_u32(out, (uint32_t)v);
	}
	return out;
}

// A reader over the bytes; ok turns false once a read runs past the end.
struct Reader {
	const std::string &bytes;
	size_t pos = 0;
	bool ok = true;

	explicit Reader(const std::string &p_bytes, size_t p_pos = 0) :
			bytes(p_bytes), pos(p_pos) {}

	uint32_t u32() {
		if (pos + 4 > bytes.size()) {
			ok = false;
			return 0;
		}
		uint32_t v = 0;
		for (int i = 0; i < 4; i++) {
			v |= (uint32_t)(uint8_t)bytes[pos + i] << (8 * i);
		}
		pos += 4;
		return v;
	}
	uint8_t u8() {
		if (pos >= bytes.size()) {
			ok = false;
			return 0;
		}
		return (uint8_t)bytes[pos++];
	}
	std::string text(uint32_t p_len) {
		if (pos + p_len > bytes.size()) {
			ok = false;
			return std::string();
		}
		std::string t = bytes.substr(pos, p_len);
		pos += p_len;
		return t;
	}
};

// What a file written by VariantFile holds, read by the model.
struct Parsed {
	bool ok = false;
	std::vector<std::string> names;
	std::vector<int32_t> offsets;
	size_t after_offsets = 0; // where the first value may begin
};

inline Parsed parse_header(const std::string &p_bytes) {
	Parsed p;
	Reader r(p_bytes);
	if (r.u8() != T_STRING_ARRAY) {
		return p;
	}
	uint32_t count = r.u32();
	for (uint32_t i = 0; r.ok && i < count; i++) {
		p.names.push_back(r.text(r.u32()));
	}
	if (r.u8() != T_INT_ARRAY || r.u32() != count) {
		return p;
	}
	for (uint32_t i = 0; r.ok && i < count; i++) {
		p.offsets.push_back((int32_t)r.u32());
	}
	p.after_offsets = r.pos;
	p.ok = r.ok;
	return p;
}

// The bytes of the one value (of the model's kinds) that starts at p_pos; empty when unknown or cut.
inline std::string value_at(const std::string &p_bytes, size_t p_pos) {
	Reader r(p_bytes, p_pos);
	uint8_t type = r.u8();
	switch (type) {
		case T_INT:
			r.u32();
			break;
		case T_STRING:
		case T_BYTE_ARRAY:
			r.text(r.u32());
			break;
		default:
			return std::string();
	}
	return r.ok ? p_bytes.substr(p_pos, r.pos - p_pos) : std::string();
}

// A whole file whose values stand in the order given, not the names' order,
// with p_gap filler bytes in front of each (which VariantFile takes as damage): readers must go by the offsets.
inline std::string write_file(const std::vector<std::pair<std::string, std::string> > &p_values, int p_gap = 0) {
	std::vector<std::string> names;
	for (const auto &v : p_values) {
		names.push_back(v.first);
	}
	std::string head = string_array_value(names);
	size_t offsets_size = int_array_value(std::vector<int32_t>(names.size(), 0)).size();
	std::string body;
	std::vector<int32_t> offsets(names.size(), 0);
	// Values back to front, so the last name's value comes first.
	for (size_t k = p_values.size(); k-- > 0;) {
		body += std::string((size_t)p_gap, '\x7f');
		offsets[k] = (int32_t)(head.size() + offsets_size + body.size());
		body += p_values[k].second;
	}
	return head + int_array_value(offsets) + body;
}

} // namespace vf_model

#endif
