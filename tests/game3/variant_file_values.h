// The damage sweeps' own model of nested values: the values as the tests hold them, their making into Variants, a reading of the file form guided by the model that finds where each part lies, and the check of a loaded value against the model.
#ifndef VARIANT_FILE_VALUES_H
#define VARIANT_FILE_VALUES_H

#include <stdint.h>
#include <string.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fileio/iapi_data.h"
#include "os/memory.h"
#include "types/color.h"
#include "types/image/image.h"
#include "types/math/vector3.h"
#include "types/variant.h"

namespace vf_values {

// One value of the model. A record is an object stored inline (an IAPIData
// of the listed fields); an image is RGBA.
struct M {
	enum Kind { NIL, BOOL, INT, REAL, TEXT, INTS, REALS, TEXTS, BYTES, LIST, VECTOR3, COLOR, IMAGE, RECORD } kind = NIL;
	int64_t number = 0; // BOOL, INT
	double real = 0;
	std::string text; // TEXT's UTF-8, BYTES, IMAGE's pixels
	std::vector<int32_t> ints;
	std::vector<double> reals;
	std::vector<std::string> texts;
	std::vector<M> items; // LIST
	std::vector<std::pair<std::string, M> > fields; // RECORD
	float vec[3] = { 0, 0, 0 };
	uint8_t rgba[4] = { 0, 0, 0, 0 };
	int width = 0, height = 0; // IMAGE
};

inline M nil() {
	return M();
}
inline M boolean(bool p_value) {
	M m;
	m.kind = M::BOOL;
	m.number = p_value;
	return m;
}
inline M integer(int32_t p_value) {
	M m;
	m.kind = M::INT;
	m.number = p_value;
	return m;
}
inline M real(double p_value) {
	M m;
	m.kind = M::REAL;
	m.real = p_value;
	return m;
}
inline M text(const std::string &p_utf8) {
	M m;
	m.kind = M::TEXT;
	m.text = p_utf8;
	return m;
}
inline M ints(const std::vector<int32_t> &p_values) {
	M m;
	m.kind = M::INTS;
	m.ints = p_values;
	return m;
}
inline M reals(const std::vector<double> &p_values) {
	M m;
	m.kind = M::REALS;
	m.reals = p_values;
	return m;
}
inline M texts(const std::vector<std::string> &p_values) {
	M m;
	m.kind = M::TEXTS;
	m.texts = p_values;
	return m;
}
inline M bytes(const std::string &p_bytes) {
	M m;
	m.kind = M::BYTES;
	m.text = p_bytes;
	return m;
}
inline M list(const std::vector<M> &p_items) {
	M m;
	m.kind = M::LIST;
	m.items = p_items;
	return m;
}
inline M vector3(float p_x, float p_y, float p_z) {
	M m;
	m.kind = M::VECTOR3;
	m.vec[0] = p_x;
	m.vec[1] = p_y;
	m.vec[2] = p_z;
	return m;
}
inline M color(uint8_t p_r, uint8_t p_g, uint8_t p_b, uint8_t p_a) {
	M m;
	m.kind = M::COLOR;
	m.rgba[0] = p_r;
	m.rgba[1] = p_g;
	m.rgba[2] = p_b;
	m.rgba[3] = p_a;
	return m;
}
// p_count bytes that differ from their neighbours, numbered from p_seed:
// the pixels of an image, the bytes of a byte array.
inline std::string pixels(int p_count, int p_seed) {
	std::string out;
	for (int i = 0; i < p_count; i++) {
		out += (char)(uint8_t)(p_seed + 37 * i);
	}
	return out;
}
inline M image(int p_width, int p_height, const std::string &p_rgba) {
	M m;
	m.kind = M::IMAGE;
	m.width = p_width;
	m.height = p_height;
	m.text = p_rgba;
	return m;
}
inline M record(const std::vector<std::pair<std::string, M> > &p_fields) {
	M m;
	m.kind = M::RECORD;
	m.fields = p_fields;
	return m;
}

inline String ustr(const std::string &p_utf8) {
	return String::utf8(p_utf8.c_str());
}

inline std::string utf8_of(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

template <class T>
DVector<T> dvector(const std::vector<T> &p_values) {
	DVector<T> out;
	out.resize((int)p_values.size());
	for (size_t i = 0; i < p_values.size(); i++) {
		out.set((int)i, p_values[i]);
	}
	return out;
}

inline DVector<uint8_t> dbytes(const std::string &p_bytes) {
	return dvector(std::vector<uint8_t>(p_bytes.begin(), p_bytes.end()));
}

// The engine's value for the model's.
inline Variant to_variant(const M &p_m) {
	Variant out;
	switch (p_m.kind) {
		case M::NIL:
			break;
		case M::BOOL:
			out = Variant(p_m.number != 0);
			break;
		case M::INT:
			out = Variant((int)p_m.number);
			break;
		case M::REAL:
			out = Variant(p_m.real);
			break;
		case M::TEXT:
			out = Variant(ustr(p_m.text));
			break;
		case M::INTS:
			out.set_int_array(dvector(std::vector<int>(p_m.ints.begin(), p_m.ints.end())));
			break;
		case M::REALS:
			out.set_real_array(dvector(p_m.reals));
			break;
		case M::TEXTS: {
			std::vector<String> all;
			for (const std::string &t : p_m.texts) {
				all.push_back(ustr(t));
			}
			out.set_string_array(dvector(all));
		} break;
		case M::BYTES:
			out.set_byte_array(dbytes(p_m.text));
			break;
		case M::LIST: {
			std::vector<Variant> all;
			for (const M &item : p_m.items) {
				all.push_back(to_variant(item));
			}
			out.set_variant_array(dvector(all));
		} break;
		case M::VECTOR3:
			out = Variant(Vector3(p_m.vec[0], p_m.vec[1], p_m.vec[2]));
			break;
		case M::COLOR:
			out = Variant(Color(p_m.rgba[0], p_m.rgba[1], p_m.rgba[2], p_m.rgba[3]));
			break;
		case M::IMAGE:
			out = Variant(Image(p_m.width, p_m.height, Image::FORMAT_RGBA, dbytes(p_m.text)));
			break;
		case M::RECORD: {
			IAPIRef data(memnew(IAPIData));
			for (const auto &field : p_m.fields) {
				data->set(ustr(field.first), to_variant(field.second));
			}
			out = Variant(data);
		} break;
	}
	return out;
}

// What a damaged byte may change, by where it lies.
enum Part {
	NAME_LETTERS, // a name's bytes: the named value may move to another name
	LEAF_TYPE, // the type byte of a plain value: it may read as another value
	NUMBER, // a number's bytes (or one element's)
	TEXT_LETTERS, // a text's bytes: it must read as exactly the bytes there
	CONTENT, // a byte array's or an image's data: read as the bytes there
	IMAGE_SIZE, // an image's width, height or data size
	IGNORED, // a stored type name that the reader does not compare
	FORMAT_NAME, // an image format's or a type's name: no other reads
};

// One part of a file, at [begin, end), of the value at path.
struct Span {
	size_t begin, end;
	Part part;
	std::string path; // "/name", "/name/field", "/name#2" for an element
};

// The model's reading of the file form (what Serializer_File writes), guided
// by the model: it checks that the bytes hold the model's value and records
// where every part of it lies. Any mismatch is named in error.
class Layout {
	const std::string &bytes;
	size_t base; // where the file's bytes start in what is read
	bool memory_form; // a text's count holds the 0 that ends it

public:
	std::vector<Span> spans;
	std::string error;

	Layout(const std::string &p_bytes, size_t p_base, bool p_memory_form = false) :
			bytes(p_bytes), base(p_base), memory_form(p_memory_form) {}

	void fail(const std::string &p_why, size_t p_at) {
		if (error.empty()) {
			error = p_why + " at " + std::to_string(p_at - base);
		}
	}
	bool have(size_t p_at, size_t p_count) {
		if (p_at + p_count > bytes.size()) {
			fail("the bytes end", p_at);
			return false;
		}
		return true;
	}
	uint32_t u32(size_t &r_at) {
		if (!have(r_at, 4)) {
			return 0;
		}
		uint32_t v = 0;
		for (int i = 0; i < 4; i++) {
			v |= (uint32_t)(uint8_t)bytes[r_at + i] << (8 * i);
		}
		r_at += 4;
		return v;
	}
	uint8_t u8(size_t &r_at) {
		if (!have(r_at, 1)) {
			return 0;
		}
		return (uint8_t)bytes[r_at++];
	}
	void expect_u8(size_t &r_at, uint8_t p_want, const std::string &p_what) {
		size_t at = r_at;
		if (u8(r_at) != p_want) {
			fail(p_what, at);
		}
	}
	// A counted text (no 0 after it in the file form, one 0 counted after it
	// in the memory form), its letters marked as p_part; a name's length too
	// (another length reads as another name).
	std::string string(size_t &r_at, Part p_part, const std::string &p_path) {
		size_t from = r_at;
		uint32_t len = u32(r_at);
		if (!have(r_at, len)) {
			return std::string();
		}
		uint32_t letters = len;
		if (memory_form) {
			if (len == 0 || bytes[r_at + len - 1] != 0) {
				fail(p_path + ": a text without its 0", r_at);
				return std::string();
			}
			letters = len - 1;
		}
		spans.push_back({ p_part == NAME_LETTERS ? from : r_at, r_at + letters, p_part, p_path });
		std::string out = bytes.substr(r_at, letters);
		r_at += len;
		return out;
	}
	void numbers(size_t &r_at, size_t p_width, const std::string &p_path) {
		if (have(r_at, p_width)) {
			spans.push_back({ r_at, r_at + p_width, NUMBER, p_path });
			r_at += p_width;
		}
	}
	static uint64_t bits_of(double p_real) {
		uint64_t bits;
		memcpy(&bits, &p_real, 8);
		return bits;
	}
	uint64_t u64(size_t &r_at) {
		uint64_t lo = u32(r_at);
		uint64_t hi = u32(r_at);
		return lo | (hi << 32);
	}

	// One value in its byte form at r_at, which must be p_m.
	void value(size_t &r_at, const M &p_m, const std::string &p_path) {
		if (!error.empty()) {
			return;
		}
		static const uint8_t type_of[] = { Variant::NIL, Variant::BOOL, Variant::INT, Variant::REAL, Variant::STRING, Variant::INT_ARRAY,
			Variant::REAL_ARRAY, Variant::STRING_ARRAY, Variant::BYTE_ARRAY, Variant::VARIANT_ARRAY, Variant::VECTOR3, Variant::COLOR,
			Variant::IMAGE, Variant::IOBJ };
		bool leaf = p_m.kind != M::LIST && p_m.kind != M::RECORD;
		if (leaf && have(r_at, 1)) {
			spans.push_back({ r_at, r_at + 1, LEAF_TYPE, p_path });
		}
		expect_u8(r_at, type_of[p_m.kind], p_path + ": not its type");
		size_t at = r_at;
		switch (p_m.kind) {
			case M::NIL:
				break;
			case M::BOOL:
				if (u8(at) != (uint8_t)p_m.number) {
					fail(p_path + ": another bool", r_at);
				}
				numbers(r_at, 1, p_path);
				break;
			case M::INT:
				if (u32(at) != (uint32_t)p_m.number) {
					fail(p_path + ": another int", r_at);
				}
				numbers(r_at, 4, p_path);
				break;
			case M::REAL:
				if (u64(at) != bits_of(p_m.real)) {
					fail(p_path + ": another real", r_at);
				}
				numbers(r_at, 8, p_path);
				break;
			case M::TEXT:
				if (string(r_at, TEXT_LETTERS, p_path) != p_m.text) {
					fail(p_path + ": another text", at);
				}
				break;
			case M::INTS:
				if (u32(r_at) != p_m.ints.size()) {
					fail(p_path + ": another count", at);
				}
				for (size_t i = 0; i < p_m.ints.size() && error.empty(); i++) {
					size_t e = r_at;
					if (u32(e) != (uint32_t)p_m.ints[i]) {
						fail(p_path + ": another element", r_at);
					}
					numbers(r_at, 4, p_path + "#" + std::to_string(i));
				}
				break;
			case M::REALS:
				if (u32(r_at) != p_m.reals.size()) {
					fail(p_path + ": another count", at);
				}
				for (size_t i = 0; i < p_m.reals.size() && error.empty(); i++) {
					size_t e = r_at;
					if (u64(e) != bits_of(p_m.reals[i])) {
						fail(p_path + ": another element", r_at);
					}
					numbers(r_at, 8, p_path + "#" + std::to_string(i));
				}
				break;
			case M::TEXTS:
				if (u32(r_at) != p_m.texts.size()) {
					fail(p_path + ": another count", at);
				}
				for (size_t i = 0; i < p_m.texts.size() && error.empty(); i++) {
					size_t e = r_at;
					if (string(r_at, TEXT_LETTERS, p_path + "#" + std::to_string(i)) != p_m.texts[i]) {
						fail(p_path + ": another element", e);
					}
				}
				break;
			case M::BYTES: {
				uint32_t n = u32(r_at);
				if (n != p_m.text.size() || !have(r_at, n) || bytes.compare(r_at, n, p_m.text) != 0) {
					fail(p_path + ": other bytes", at);
					return;
				}
				spans.push_back({ r_at, r_at + n, CONTENT, p_path });
				r_at += n;
			} break;
			case M::LIST:
				if (u32(r_at) != p_m.items.size()) {
					fail(p_path + ": another count", at);
				}
				for (size_t i = 0; i < p_m.items.size(); i++) {
					value(r_at, p_m.items[i], p_path + "#" + std::to_string(i));
				}
				break;
			case M::VECTOR3: {
				for (int i = 0; i < 3; i++) {
					uint32_t want;
					memcpy(&want, &p_m.vec[i], 4);
					if (u32(at) != want) {
						fail(p_path + ": another vector", r_at);
					}
				}
				numbers(r_at, 12, p_path);
			} break;
			case M::COLOR:
				if (have(r_at, 4) && bytes.compare(r_at, 4, std::string((const char *)p_m.rgba, 4)) != 0) {
					fail(p_path + ": another colour", r_at);
				}
				numbers(r_at, 4, p_path);
				break;
			case M::IMAGE: {
				if (string(r_at, FORMAT_NAME, p_path) != "rgba") {
					fail(p_path + ": not RGBA", at);
				}
				size_t sizes = r_at;
				uint32_t w = u32(r_at), h = u32(r_at), n = u32(r_at);
				spans.push_back({ sizes, r_at, IMAGE_SIZE, p_path });
				if ((int)w != p_m.width || (int)h != p_m.height || n != p_m.text.size() || !have(r_at, n) || bytes.compare(r_at, n, p_m.text) != 0) {
					fail(p_path + ": another image", sizes);
					return;
				}
				spans.push_back({ r_at, r_at + n, CONTENT, p_path });
				r_at += n;
			} break;
			case M::RECORD: {
				expect_u8(r_at, 2, p_path + ": not inline");
				if (string(r_at, FORMAT_NAME, p_path) != "IAPIData") {
					fail(p_path + ": not an IAPIData", at);
				}
				// No creation parameters: their block is its end marker alone.
				size_t params = r_at;
				if (!string(r_at, IGNORED, p_path).empty()) {
					fail(p_path + ": creation parameters", params);
				}
				spans.pop_back();
				string(r_at, IGNORED, p_path); // the block's own type name is not compared
				std::set<std::string> seen;
				while (error.empty()) {
					size_t name_at = r_at;
					std::string name = string(r_at, NAME_LETTERS, p_path + "/");
					if (name.empty()) {
						spans.pop_back();
						break;
					}
					spans.back().path = p_path + "/" + name;
					const M *field = nullptr;
					for (const auto &f : p_m.fields) {
						if (f.first == name) {
							field = &f.second;
						}
					}
					if (!field || seen.count(name)) {
						fail(p_path + ": a field not in the model: " + name, name_at);
						return;
					}
					seen.insert(name);
					value(r_at, *field, p_path + "/" + name);
				}
				if (seen.size() != p_m.fields.size()) {
					fail(p_path + ": fields missing", r_at);
				}
			} break;
		}
	}

	// A whole variant file: names, offsets, then the values back to back
	// in the names' order.
	void file(const std::vector<std::pair<std::string, M> > &p_values, size_t p_end) {
		size_t at = base;
		expect_u8(at, Variant::STRING_ARRAY, "names");
		uint32_t count = u32(at);
		if (count != p_values.size()) {
			fail("another count of names", at);
		}
		std::vector<std::string> names;
		for (uint32_t i = 0; i < count && error.empty(); i++) {
			names.push_back(string(at, NAME_LETTERS, ""));
			spans.back().path = "/" + names.back();
		}
		expect_u8(at, Variant::INT_ARRAY, "offsets");
		if (u32(at) != count) {
			fail("another count of offsets", at);
		}
		std::vector<uint32_t> offsets;
		for (uint32_t i = 0; i < count && error.empty(); i++) {
			// Another position moves the name onto other bytes.
			spans.push_back({ at, at + 4, NUMBER, "/" + names[i] });
			offsets.push_back(u32(at));
		}
		for (uint32_t i = 0; i < count && error.empty(); i++) {
			if (offsets[i] != at - base) {
				fail("a value not where the last one ended", at);
			}
			const M *m = nullptr;
			for (const auto &v : p_values) {
				if (v.first == names[i]) {
					m = &v.second;
				}
			}
			if (!m) {
				fail("a name not in the model", at);
				return;
			}
			value(at, *m, "/" + names[i]);
		}
		if (error.empty() && at != p_end) {
			fail("bytes after the last value", at);
		}
	}
};

// What one damaged byte lets differ from the model, from the parts it lies in.
struct Leeway {
	std::set<std::string> gone; // moved to another name (and what that name held)
	std::set<std::string> free; // any value
	std::map<std::string, std::pair<size_t, size_t> > read_there; // exactly the damaged copy's bytes there
	bool image_size = false; // an image's sizes (a mismatch is caught by the stream readers)
	bool zero_in_text = false; // a 0 set into a counted text (caught by the stream readers)
};

inline std::string parent_of(const std::string &p_path) {
	size_t slash = p_path.rfind('/');
	return slash == std::string::npos ? std::string() : p_path.substr(0, slash);
}

// p_bytes: the damaged copy; p_begin: where the damaged byte is (a cut has none).
inline Leeway leeway_of(const std::vector<Span> &p_spans, const std::string &p_bytes, size_t p_at, bool p_cut) {
	Leeway l;
	if (p_cut) {
		return l;
	}
	for (const Span &s : p_spans) {
		if (p_at < s.begin || p_at >= s.end) {
			continue;
		}
		bool zero = p_bytes[p_at] == 0;
		switch (s.part) {
			case NAME_LETTERS:
				if (zero && p_at >= s.begin + 4) {
					l.zero_in_text = true;
					break;
				}
				l.gone.insert(s.path);
				// Renamed onto another name of the same record or file, whose value it replaces.
				l.gone.insert(parent_of(s.path) + "/" + p_bytes.substr(s.begin, s.end - s.begin));
				break;
			case LEAF_TYPE:
			case NUMBER:
				l.free.insert(s.path);
				break;
			case TEXT_LETTERS:
				l.zero_in_text = l.zero_in_text || zero;
				l.read_there[s.path] = { s.begin, s.end };
				break;
			case CONTENT:
				l.read_there[s.path] = { s.begin, s.end };
				break;
			case IMAGE_SIZE:
				l.image_size = true;
				break;
			case FORMAT_NAME:
				l.zero_in_text = l.zero_in_text || zero;
				break;
			case IGNORED:
				break;
		}
	}
	return l;
}

// Why p_got is not the model's p_want (with the leeway), or "".
inline std::string differs(const Variant &p_got, const M &p_want, const std::string &p_path, const Leeway &p_l, const std::string &p_bytes);

inline std::string element_path(const std::string &p_path, size_t p_i) {
	return p_path + "#" + std::to_string(p_i);
}

inline std::string differs(const Variant &p_got, const M &p_want, const std::string &p_path, const Leeway &p_l, const std::string &p_bytes) {
	if (p_l.gone.count(p_path) || p_l.free.count(p_path)) {
		return "";
	}
	auto there = p_l.read_there.find(p_path);
	std::string want_text = p_want.text;
	if (there != p_l.read_there.end()) {
		want_text = p_bytes.substr(there->second.first, there->second.second - there->second.first);
	}
	static const Variant::Type type_of[] = { Variant::NIL, Variant::BOOL, Variant::INT, Variant::REAL, Variant::STRING, Variant::INT_ARRAY,
		Variant::REAL_ARRAY, Variant::STRING_ARRAY, Variant::BYTE_ARRAY, Variant::VARIANT_ARRAY, Variant::VECTOR3, Variant::COLOR,
		Variant::IMAGE, Variant::IOBJ };
	Variant::Type want_type = type_of[p_want.kind];
	// A Variant holds no empty array: an empty one reads as nil.
	bool empty_array = (p_want.kind == M::INTS && p_want.ints.empty()) || (p_want.kind == M::REALS && p_want.reals.empty()) ||
			(p_want.kind == M::TEXTS && p_want.texts.empty()) || (p_want.kind == M::BYTES && p_want.text.empty()) ||
			(p_want.kind == M::LIST && p_want.items.empty());
	if (p_got.get_type() != want_type && !(empty_array && p_got.get_type() == Variant::NIL)) {
		return p_path + " reads as type " + std::to_string((int)p_got.get_type());
	}
	switch (p_want.kind) {
		case M::NIL:
			return "";
		case M::BOOL:
			return p_got.get_bool() == (p_want.number != 0) ? "" : p_path + " is another bool";
		case M::INT:
			return p_got.get_int() == (int)p_want.number ? "" : p_path + " is another int";
		case M::REAL:
			return Layout::bits_of(p_got.get_real()) == Layout::bits_of(p_want.real) ? "" : p_path + " is another real";
		case M::TEXT:
			return utf8_of(p_got.get_string()) == want_text ? "" : p_path + " reads \"" + utf8_of(p_got.get_string()) + "\"";
		case M::INTS:
			if (p_got.size() != (int)p_want.ints.size()) {
				return p_path + " holds " + std::to_string(p_got.size()) + " ints";
			}
			for (size_t i = 0; i < p_want.ints.size(); i++) {
				if (!p_l.free.count(element_path(p_path, i)) && p_got.array_get_int((int)i) != p_want.ints[i]) {
					return element_path(p_path, i) + " is another int";
				}
			}
			return "";
		case M::REALS:
			if (p_got.size() != (int)p_want.reals.size()) {
				return p_path + " holds " + std::to_string(p_got.size()) + " reals";
			}
			for (size_t i = 0; i < p_want.reals.size(); i++) {
				if (!p_l.free.count(element_path(p_path, i)) && Layout::bits_of(p_got.array_get_real((int)i)) != Layout::bits_of(p_want.reals[i])) {
					return element_path(p_path, i) + " is another real";
				}
			}
			return "";
		case M::TEXTS:
			if (p_got.size() != (int)p_want.texts.size()) {
				return p_path + " holds " + std::to_string(p_got.size()) + " texts";
			}
			for (size_t i = 0; i < p_want.texts.size(); i++) {
				std::string want = p_want.texts[i];
				auto at = p_l.read_there.find(element_path(p_path, i));
				if (at != p_l.read_there.end()) {
					want = p_bytes.substr(at->second.first, at->second.second - at->second.first);
				}
				std::string got = utf8_of(p_got.array_get_string((int)i));
				if (got != want) {
					return element_path(p_path, i) + " reads \"" + got + "\"";
				}
			}
			return "";
		case M::BYTES: {
			std::string got;
			for (int i = 0; i < p_got.size(); i++) {
				got += (char)p_got.array_get_byte(i);
			}
			return got == want_text ? "" : p_path + " holds other bytes (" + std::to_string(got.size()) + ")";
		}
		case M::LIST: {
			if (p_got.size() != (int)p_want.items.size()) {
				return p_path + " holds " + std::to_string(p_got.size()) + " items";
			}
			for (size_t i = 0; i < p_want.items.size(); i++) {
				std::string d = differs(p_got.array_get((int)i), p_want.items[i], element_path(p_path, i), p_l, p_bytes);
				if (!d.empty()) {
					return d;
				}
			}
			return "";
		}
		case M::VECTOR3: {
			Vector3 v = p_got.get_vector3();
			float got[3] = { v.x, v.y, v.z };
			return memcmp(got, p_want.vec, sizeof(got)) == 0 ? "" : p_path + " is another vector";
		}
		case M::COLOR: {
			Color c = p_got.get_color();
			uint8_t got[4] = { c.r, c.g, c.b, c.a };
			return memcmp(got, p_want.rgba, 4) == 0 ? "" : p_path + " is another colour";
		}
		case M::IMAGE: {
			Image img = p_got.get_image();
			DVector<uint8_t> data = img.get_data();
			std::string got;
			for (int i = 0; i < data.size(); i++) {
				got += (char)data.get(i);
			}
			if (img.get_width() != p_want.width || img.get_height() != p_want.height || img.get_format() != Image::FORMAT_RGBA || got != want_text) {
				return p_path + " is a " + std::to_string(img.get_width()) + "x" + std::to_string(img.get_height()) + " image";
			}
			return "";
		}
		case M::RECORD: {
			IAPIRef data = p_got.get_IOBJ();
			if (data.is_null()) {
				return p_path + " is a null object";
			}
			List<IAPI::PropertyInfo> listed;
			data->get_property_list(&listed);
			std::set<std::string> held;
			for (const List<IAPI::PropertyInfo>::Iterator *it = listed.begin(); it; it = it->next()) {
				held.insert(utf8_of(it->get().path));
			}
			for (const auto &field : p_want.fields) {
				std::string path = p_path + "/" + field.first;
				if (p_l.gone.count(path)) {
					continue;
				}
				if (!held.count(field.first)) {
					return path + " is lost";
				}
				std::string d = differs(data->get(ustr(field.first)), field.second, path, p_l, p_bytes);
				if (!d.empty()) {
					return d;
				}
			}
			return "";
		}
	}
	return "";
}

// The tests' own strict reading of a variant file's bytes, with no model:
// what a reader that takes nothing but whole values would make of a copy.
class Strict {
	const std::string &b;
	bool memory_form = false;

	bool u32(size_t &r_at, size_t p_end, uint32_t &r_v) {
		if (r_at + 4 > p_end) {
			return false;
		}
		r_v = 0;
		for (int i = 0; i < 4; i++) {
			r_v |= (uint32_t)(uint8_t)b[r_at + i] << (8 * i);
		}
		r_at += 4;
		return true;
	}
	bool skip(size_t &r_at, size_t p_end, uint64_t p_n) {
		if (r_at + p_n > p_end) {
			return false;
		}
		r_at += (size_t)p_n;
		return true;
	}
	bool text(size_t &r_at, size_t p_end, std::string *r_text = nullptr) {
		uint32_t n;
		if (!u32(r_at, p_end, n) || r_at + n > p_end) {
			return false;
		}
		std::string t = b.substr(r_at, n);
		// The memory form's count holds one 0, its last byte.
		if (memory_form && (n == 0 || t.find('\0') != n - 1)) {
			zero_in_text = true;
		} else if (memory_form) {
			t.resize(n - 1);
		} else if (t.find('\0') != std::string::npos) {
			zero_in_text = true;
		}
		if (r_text) {
			*r_text = t;
		}
		r_at += n;
		return true;
	}

public:
	// A property block's names and values up to its end marker.
	bool block(size_t &r_at, size_t p_end, int p_depth) {
		std::string name;
		while (true) {
			if (!text(r_at, p_end, &name)) {
				return false;
			}
			if (name.empty()) {
				return true;
			}
			if (!value(r_at, p_end, p_depth + 1)) {
				return false;
			}
		}
	}

	bool zero_in_text = false, image_size = false;

	explicit Strict(const std::string &p_bytes, bool p_memory_form = false) :
			b(p_bytes), memory_form(p_memory_form) {}

	// An object's stored block: its type name, then its names and values.
	bool object_block(size_t &r_at, size_t p_end) { return text(r_at, p_end) && block(r_at, p_end, 0); }

	bool value(size_t &r_at, size_t p_end, int p_depth) {
		if (p_depth > 100 || r_at >= p_end) {
			return false;
		}
		uint8_t type = (uint8_t)b[r_at++];
		uint32_t n = 0;
		switch (type) {
			case Variant::NIL:
				return true;
			case Variant::BOOL:
				return skip(r_at, p_end, 1);
			case Variant::INT:
				return skip(r_at, p_end, 4);
			case Variant::REAL:
				return skip(r_at, p_end, 8);
			case Variant::STRING:
				return text(r_at, p_end);
			case Variant::INT_ARRAY:
				return u32(r_at, p_end, n) && skip(r_at, p_end, 4ull * n);
			case Variant::REAL_ARRAY:
				return u32(r_at, p_end, n) && skip(r_at, p_end, 8ull * n);
			case Variant::BYTE_ARRAY:
				return u32(r_at, p_end, n) && skip(r_at, p_end, n);
			case Variant::STRING_ARRAY:
				if (!u32(r_at, p_end, n)) {
					return false;
				}
				for (uint32_t i = 0; i < n; i++) {
					if (!text(r_at, p_end)) {
						return false;
					}
				}
				return true;
			case Variant::VARIANT_ARRAY:
				if (!u32(r_at, p_end, n)) {
					return false;
				}
				for (uint32_t i = 0; i < n; i++) {
					if (!value(r_at, p_end, p_depth + 1)) {
						return false;
					}
				}
				return true;
			case Variant::VECTOR3:
				return skip(r_at, p_end, 12);
			case Variant::MATRIX4:
				return skip(r_at, p_end, 128);
			case Variant::PLANE:
			case Variant::QUAT:
				return skip(r_at, p_end, 32);
			case Variant::RECT3:
				return skip(r_at, p_end, 24);
			case Variant::COLOR:
				return skip(r_at, p_end, 4);
			case Variant::IMAGE: {
				std::string format;
				if (!text(r_at, p_end, &format)) {
					return false;
				}
				if (format == "empty") {
					return true;
				}
				static const std::map<std::string, int> per_pixel = { { "grayscale", 1 }, { "grayscale_alpha", 2 }, { "rgb", 3 }, { "rgba", 4 } };
				uint32_t w, h;
				if (!u32(r_at, p_end, w) || !u32(r_at, p_end, h) || !u32(r_at, p_end, n) || !skip(r_at, p_end, n)) {
					return false;
				}
				auto pp = per_pixel.find(format);
				if (pp == per_pixel.end() || (uint64_t)w * h * pp->second != n) {
					image_size = true; // (the indexed formats do not occur here)
				}
				return true;
			}
			case Variant::IOBJ:
			case Variant::IOBJ_OD: {
				if (r_at >= p_end) {
					return false;
				}
				uint8_t mode = (uint8_t)b[r_at++];
				if (mode == 0) {
					return true;
				}
				if (mode == 1) {
					return skip(r_at, p_end, 4);
				}
				std::string made;
				// Only the records' type is made here.
				return mode == 2 && type == Variant::IOBJ && text(r_at, p_end, &made) && made == "IAPIData" && block(r_at, p_end, p_depth) &&
						text(r_at, p_end) && block(r_at, p_end, p_depth);
			}
			default:
				return false;
		}
	}

	// Whether every value of the file reads whole to where the next begins.
	bool file() {
		size_t at = 0, end = b.size();
		uint32_t count, offsets_count;
		if (end < 1 || (uint8_t)b[at++] != Variant::STRING_ARRAY || !u32(at, end, count)) {
			return false;
		}
		std::set<std::string> names;
		for (uint32_t i = 0; i < count; i++) {
			std::string name;
			if (!text(at, end, &name)) {
				return false;
			}
			names.insert(name);
		}
		if (at >= end || (uint8_t)b[at++] != Variant::INT_ARRAY || !u32(at, end, offsets_count) || offsets_count != count) {
			return false;
		}
		std::set<uint32_t> starts;
		for (uint32_t i = 0; i < count; i++) {
			uint32_t o;
			if (!u32(at, end, o) || o >= end) {
				return false;
			}
			starts.insert(o);
		}
		if (starts.size() != count || names.size() != count || at != (starts.empty() ? end : *starts.begin())) {
			return false;
		}
		for (auto it = starts.begin(); it != starts.end(); ++it) {
			auto next = std::next(it);
			size_t stop = next == starts.end() ? end : *next;
			size_t pos = *it;
			if (!value(pos, stop, 0) || pos != stop) {
				return false;
			}
		}
		return true;
	}
};

} // namespace vf_values

#endif
