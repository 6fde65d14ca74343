// Objects holding every kind of value nested, saved by both object databases, cut at every length and damaged in every byte: a load that answers OK gives back everything the test's own model of the saved values holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fileio/file_db_sweep.h"
#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/sql_client_sqlite.h"
#include "fileio/sqlite_db_test.h"
#include "support/damaged_copies.h"

using namespace iapi_db_test;
using test_support::DamagedCopy;
using test_support::Losses;
using test_support::ReportCapture;

namespace {

/* The model: the saved values, written down here */

struct Span {
	size_t begin = 0, end = 0;
};

struct Node;
typedef std::vector<std::pair<std::string, Node> > Pairs;

// One saved value. The layout below records where its bytes lie in the
// stored block: the whole value, and the bytes of which any value would be
// another valid value (a number's bytes, a text's letters, pixels, a
// reference's id).
struct Node {
	Variant::Type type = Variant::NIL;
	bool flag = false;
	int32_t number = 0; // INT, and the id of IOBJ by id and IOBJ_OD
	double real = 0;
	std::string text;
	std::vector<int32_t> ints;
	std::vector<double> reals;
	std::vector<std::string> texts;
	std::string bytes; // BYTE_ARRAY, and an image's pixels
	std::vector<Node> elements;
	float vector[3] = { 0, 0, 0 };
	uint8_t color[4] = { 0, 0, 0, 0 };
	std::string format; // an image's format name
	uint32_t width = 0, height = 0;
	std::string object_type; // an inline object's type
	Pairs params, props; // an inline object's creation parameters and properties
	const Pairs *target = nullptr; // the properties of the object a reference names

	// Set by the layout.
	mutable std::vector<Span> free;
	mutable std::vector<Span> param_names, prop_names;
	mutable Span head; // a reference's type and mode bytes
};

Node nil() {
	return Node();
}
Node boolean(bool p_value) {
	Node n;
	n.type = Variant::BOOL;
	n.flag = p_value;
	return n;
}
Node integer(int32_t p_value) {
	Node n;
	n.type = Variant::INT;
	n.number = p_value;
	return n;
}
Node real(double p_value) {
	Node n;
	n.type = Variant::REAL;
	n.real = p_value;
	return n;
}
Node text(const std::string &p_text) {
	Node n;
	n.type = Variant::STRING;
	n.text = p_text;
	return n;
}
Node ints(const std::vector<int32_t> &p_values) {
	Node n;
	n.type = Variant::INT_ARRAY;
	n.ints = p_values;
	return n;
}
Node reals(const std::vector<double> &p_values) {
	Node n;
	n.type = Variant::REAL_ARRAY;
	n.reals = p_values;
	return n;
}
Node texts(const std::vector<std::string> &p_values) {
	Node n;
	n.type = Variant::STRING_ARRAY;
	n.texts = p_values;
	return n;
}
Node bytes(const std::string &p_values) {
	Node n;
	n.type = Variant::BYTE_ARRAY;
	n.bytes = p_values;
	return n;
}
Node list(const std::vector<Node> &p_elements) {
	Node n;
	n.type = Variant::VARIANT_ARRAY;
	n.elements = p_elements;
	return n;
}
Node vector3(float p_x, float p_y, float p_z) {
	Node n;
	n.type = Variant::VECTOR3;
	n.vector[0] = p_x;
	n.vector[1] = p_y;
	n.vector[2] = p_z;
	return n;
}
Node color(uint8_t p_r, uint8_t p_g, uint8_t p_b, uint8_t p_a) {
	Node n;
	n.type = Variant::COLOR;
	n.color[0] = p_r;
	n.color[1] = p_g;
	n.color[2] = p_b;
	n.color[3] = p_a;
	return n;
}
// An image of the named format; p_pixel_size bytes per pixel, numbered.
Node image(const std::string &p_format, uint32_t p_width, uint32_t p_height, int p_pixel_size) {
	Node n;
	n.type = Variant::IMAGE;
	n.format = p_format;
	n.width = p_width;
	n.height = p_height;
	for (uint32_t i = 0; i < p_width * p_height * (uint32_t)p_pixel_size; i++) {
		n.bytes += (char)(uint8_t)(i * 37 + 11);
	}
	return n;
}
Node object(const std::string &p_type, const Pairs &p_params, const Pairs &p_props) {
	Node n;
	n.type = Variant::IOBJ;
	n.object_type = p_type;
	n.params = p_params;
	n.props = p_props;
	return n;
}
Node reference(int p_id, const Pairs *p_target) {
	Node n;
	n.type = Variant::IOBJ;
	n.number = p_id;
	n.target = p_target;
	return n;
}
Node on_demand(int p_id) {
	Node n;
	n.type = Variant::IOBJ_OD;
	n.number = p_id;
	return n;
}

/* The model made into engine values, for the engine to save */

String ustr_of(const std::string &p_text) {
	return String::utf8(p_text.c_str());
}

Variant engine_value(const Node &p_node, const std::function<IAPIRef(int)> &p_stored);

IAPIRef engine_object(const Node &p_node, const std::function<IAPIRef(int)> &p_stored) {
	IAPIRef obj;
	if (p_node.object_type == "SizedData") {
		SizedData *sized = memnew(SizedData);
		sized->size = p_node.params.at(0).second.number;
		obj = IAPIRef(sized);
	} else {
		obj = IAPIRef(memnew(IAPIData));
	}
	for (const auto &prop : p_node.props) {
		obj->set(ustr_of(prop.first), engine_value(prop.second, p_stored));
	}
	return obj;
}

Variant engine_value(const Node &p_node, const std::function<IAPIRef(int)> &p_stored) {
	switch (p_node.type) {
		case Variant::NIL:
			return Variant();
		case Variant::BOOL:
			return Variant(p_node.flag);
		case Variant::INT:
			return Variant((int)p_node.number);
		case Variant::REAL:
			return Variant(p_node.real);
		case Variant::STRING:
			return Variant(ustr_of(p_node.text));
		case Variant::INT_ARRAY:
			return int_array(std::vector<int>(p_node.ints.begin(), p_node.ints.end()));
		case Variant::REAL_ARRAY:
			return real_array(p_node.reals);
		case Variant::STRING_ARRAY: {
			std::vector<String> values;
			for (const std::string &t : p_node.texts) {
				values.push_back(ustr_of(t));
			}
			return string_array(values);
		}
		case Variant::BYTE_ARRAY:
			return byte_array(std::vector<uint8_t>(p_node.bytes.begin(), p_node.bytes.end()));
		case Variant::VARIANT_ARRAY: {
			std::vector<Variant> values;
			for (const Node &e : p_node.elements) {
				values.push_back(engine_value(e, p_stored));
			}
			return variant_array(values);
		}
		case Variant::VECTOR3:
			return Variant(Vector3(p_node.vector[0], p_node.vector[1], p_node.vector[2]));
		case Variant::COLOR:
			return Variant(Color(p_node.color[0], p_node.color[1], p_node.color[2], p_node.color[3]));
		case Variant::IMAGE: {
			const char *const names[] = { "grayscale", "grayscale_alpha", "rgb", "rgba", "indexed", "indexed_alpha" };
			int format = 0;
			for (int i = 0; i < 6; i++) {
				if (p_node.format == names[i]) {
					format = i;
				}
			}
			return Variant(Image((int)p_node.width, (int)p_node.height, (Image::Format)format,
					test_support::to_dvector(Bytes(p_node.bytes.begin(), p_node.bytes.end()))));
		}
		case Variant::IOBJ:
			if (p_node.target) {
				return Variant(IObjRef(p_stored(p_node.number)));
			}
			return Variant(IObjRef(engine_object(p_node, p_stored)));
		case Variant::IOBJ_OD:
			return Variant(IObjOnDemand(p_node.number));
		default:
			ADD_FAILURE() << "no engine value here for type " << (int)p_node.type;
			return Variant();
	}
}

// An object's properties in the order the engine lists them, which the
// block follows (a property bag lists them in its table's order), taken
// from the object that was saved, and so for the objects inside it.
void order_as_listed(const IAPIRef &p_obj, Pairs &r_props);

void order_like(const Variant &p_value, Node &r_node) {
	if (r_node.type == Variant::VARIANT_ARRAY) {
		DVector<Variant> elements = p_value.get_variant_array();
		for (size_t i = 0; i < r_node.elements.size() && (int)i < elements.size(); i++) {
			order_like(elements.get((int)i), r_node.elements[i]);
		}
	} else if (r_node.type == Variant::IOBJ && !r_node.target) {
		order_as_listed(IAPIRef(p_value.get_IOBJ()), r_node.props);
	}
}

void order_as_listed(const IAPIRef &p_obj, Pairs &r_props) {
	ASSERT_FALSE(p_obj.is_null());
	List<IAPI::PropertyInfo> list;
	p_obj->get_property_list(&list);
	Pairs ordered;
	for (const List<IAPI::PropertyInfo>::Iterator *it = list.begin(); it; it = it->next()) {
		std::string name = str(it->get().path);
		for (const auto &prop : r_props) {
			if (prop.first == name) {
				ordered.push_back(prop);
			}
		}
	}
	ASSERT_EQ(ordered.size(), r_props.size());
	r_props = ordered;
	for (auto &prop : r_props) {
		order_like(p_obj->get(ustr_of(prop.first)), prop.second);
	}
}

// Writes the copy over the file in place. (A file truncated to nothing and
// written again is flushed to the disk at its close on some file systems,
// which a sweep of thousands of copies cannot wait for.)
void overwrite(const std::string &p_path, const std::string &p_bytes) {
	int fd = open(p_path.c_str(), O_WRONLY | O_CREAT, 0644);
	ASSERT_GE(fd, 0) << p_path;
	EXPECT_EQ(pwrite(fd, p_bytes.data(), p_bytes.size(), 0), (ssize_t)p_bytes.size());
	EXPECT_EQ(ftruncate(fd, (off_t)p_bytes.size()), 0);
	close(fd);
}

/* The layout: the byte form written here from the format */

class Layout {
	bool memory;

public:
	std::string out;

	explicit Layout(bool p_memory) :
			memory(p_memory) {}

	void u8(uint8_t p_value) { out += (char)p_value; }
	void u32(uint32_t p_value) {
		for (int i = 0; i < 4; i++) {
			out += (char)(uint8_t)(p_value >> (8 * i));
		}
	}
	void f64(double p_value) {
		uint64_t bits;
		memcpy(&bits, &p_value, 8);
		for (int i = 0; i < 8; i++) {
			out += (char)(uint8_t)(bits >> (8 * i));
		}
	}
	void f32(float p_value) {
		uint32_t bits;
		memcpy(&bits, &p_value, 4);
		u32(bits);
	}
	// The memory form counts a 0 that ends the text; the file form has none.
	Span string(const std::string &p_text) {
		u32((uint32_t)p_text.size() + (memory ? 1 : 0));
		Span letters{ out.size(), out.size() + p_text.size() };
		out += p_text;
		if (memory) {
			out += '\0';
		}
		return letters;
	}
	// Names and values, then the empty name.
	void pairs(const Pairs &p_pairs, std::vector<Span> &r_names) {
		r_names.clear();
		for (const auto &pair : p_pairs) {
			Span name{ out.size(), 0 };
			string(pair.first);
			name.end = out.size();
			r_names.push_back(name);
			value(pair.second);
		}
		string("");
	}
	void block(const std::string &p_type, const Pairs &p_props, std::vector<Span> &r_names) {
		string(p_type);
		pairs(p_props, r_names);
	}
	void value(const Node &p_node) {
		std::vector<Span> &free = p_node.free;
		free.clear();
		u8((uint8_t)p_node.type);
		size_t at = out.size();
		switch (p_node.type) {
			case Variant::NIL:
				break;
			case Variant::BOOL:
				u8(p_node.flag ? 1 : 0);
				free.push_back({ at, out.size() });
				break;
			case Variant::INT:
				u32((uint32_t)p_node.number);
				free.push_back({ at, out.size() });
				break;
			case Variant::REAL:
				f64(p_node.real);
				free.push_back({ at, out.size() });
				break;
			case Variant::STRING:
				free.push_back(string(p_node.text));
				break;
			case Variant::INT_ARRAY:
				u32((uint32_t)p_node.ints.size());
				at = out.size();
				for (int32_t v : p_node.ints) {
					u32((uint32_t)v);
				}
				free.push_back({ at, out.size() });
				break;
			case Variant::REAL_ARRAY:
				u32((uint32_t)p_node.reals.size());
				at = out.size();
				for (double v : p_node.reals) {
					f64(v);
				}
				free.push_back({ at, out.size() });
				break;
			case Variant::STRING_ARRAY:
				u32((uint32_t)p_node.texts.size());
				for (const std::string &t : p_node.texts) {
					free.push_back(string(t));
				}
				break;
			case Variant::BYTE_ARRAY:
				u32((uint32_t)p_node.bytes.size());
				free.push_back({ out.size(), out.size() + p_node.bytes.size() });
				out += p_node.bytes;
				break;
			case Variant::VARIANT_ARRAY:
				u32((uint32_t)p_node.elements.size());
				for (const Node &e : p_node.elements) {
					value(e);
				}
				break;
			case Variant::VECTOR3:
				for (float f : p_node.vector) {
					f32(f);
				}
				free.push_back({ at, out.size() });
				break;
			case Variant::COLOR:
				for (uint8_t c : p_node.color) {
					u8(c);
				}
				free.push_back({ at, out.size() });
				break;
			case Variant::IMAGE:
				string(p_node.format);
				u32(p_node.width);
				u32(p_node.height);
				u32((uint32_t)p_node.bytes.size());
				free.push_back({ out.size(), out.size() + p_node.bytes.size() });
				out += p_node.bytes;
				break;
			case Variant::IOBJ:
			case Variant::IOBJ_OD:
				if (p_node.type == Variant::IOBJ_OD || p_node.target) {
					p_node.head = { at - 1, at + 1 };
					u8(1);
					at = out.size();
					u32((uint32_t)p_node.number);
					free.push_back({ at, out.size() });
					break;
				}
				if (p_node.object_type.empty()) {
					u8(0); // a null reference
					break;
				}
				u8(2);
				string(p_node.object_type);
				pairs(p_node.params, p_node.param_names);
				block(p_node.object_type, p_node.props, p_node.prop_names);
				break;
			default:
				ADD_FAILURE() << "no layout here for type " << (int)p_node.type;
		}
	}
};

/* What a load gave back, against the model */

bool touches_any(const DamagedCopy &p_damage, const std::vector<Span> &p_spans) {
	for (const Span &s : p_spans) {
		if (p_damage.touches(s.begin, s.end)) {
			return true;
		}
	}
	return false;
}

std::string as_std(const String &p_text) {
	return str(p_text);
}

std::string lost_in_pairs(const Pairs &p_pairs, const std::vector<Span> &p_names, const DamagedCopy &p_damage, const std::function<Variant(const String &)> &p_get, const std::string &p_path);

// Why p_got is less than p_node held, or "". Where the damage lay in bytes
// of which any value is another valid value, only the kind must be kept.
std::string lost(const Node &p_node, const Variant &p_got, const DamagedCopy &p_damage, const std::string &p_path) {
	if (touches_any(p_damage, p_node.free)) {
		if (p_node.type == Variant::IOBJ && p_node.target) {
			return ""; // the id may name another stored object, or none
		}
		return p_got.get_type() == p_node.type ? "" : p_path + " changes its type";
	}
	if ((p_node.target || p_node.type == Variant::IOBJ_OD) && p_damage.touches(p_node.head.begin, p_node.head.end)) {
		// A reference by id and one on demand (written or read as an IOBJ
		// of mode 3) are other valid forms of the same id.
		int id = p_got.get_type() == Variant::IOBJ_OD ? p_got.get_IOBJ_OD().get_ID()
				: p_got.get_type() == Variant::IOBJ && !IAPIRef(p_got.get_IOBJ()).is_null() ? IAPIRef(p_got.get_IOBJ())->get_ID()
																							: -2;
		return id == p_node.number ? "" : p_path + " no longer names object " + std::to_string(p_node.number);
	}
	if (p_got.get_type() != p_node.type) {
		return p_path + " reads as type " + std::to_string((int)p_got.get_type());
	}
	const std::string differs = p_path + " differs";
	switch (p_node.type) {
		case Variant::NIL:
			return "";
		case Variant::BOOL:
			return p_got.get_bool() == p_node.flag ? "" : differs;
		case Variant::INT:
			return p_got.get_int() == p_node.number ? "" : differs;
		case Variant::REAL:
			return p_got.get_real() == p_node.real ? "" : differs;
		case Variant::STRING:
			return as_std(p_got.get_string()) == p_node.text ? "" : p_path + " reads \"" + as_std(p_got.get_string()) + "\"";
		case Variant::INT_ARRAY: {
			DVector<int> a = p_got.get_int_array();
			if (a.size() != (int)p_node.ints.size()) {
				return p_path + " holds " + std::to_string(a.size()) + " elements";
			}
			for (int i = 0; i < a.size(); i++) {
				if (a.get(i) != p_node.ints[i]) {
					return differs;
				}
			}
			return "";
		}
		case Variant::REAL_ARRAY: {
			DVector<double> a = p_got.get_real_array();
			if (a.size() != (int)p_node.reals.size()) {
				return p_path + " holds " + std::to_string(a.size()) + " elements";
			}
			for (int i = 0; i < a.size(); i++) {
				if (a.get(i) != p_node.reals[i]) {
					return differs;
				}
			}
			return "";
		}
		case Variant::STRING_ARRAY: {
			DVector<String> a = p_got.get_string_array();
			if (a.size() != (int)p_node.texts.size()) {
				return p_path + " holds " + std::to_string(a.size()) + " elements";
			}
			for (int i = 0; i < a.size(); i++) {
				if (as_std(a.get(i)) != p_node.texts[i]) {
					return p_path + "[" + std::to_string(i) + "] reads \"" + as_std(a.get(i)) + "\"";
				}
			}
			return "";
		}
		case Variant::BYTE_ARRAY: {
			Bytes got = test_support::bytes_of(p_got.get_byte_array());
			return std::string(got.begin(), got.end()) == p_node.bytes ? "" : p_path + " holds " + std::to_string(got.size()) + " bytes";
		}
		case Variant::VARIANT_ARRAY: {
			DVector<Variant> a = p_got.get_variant_array();
			if (a.size() != (int)p_node.elements.size()) {
				return p_path + " holds " + std::to_string(a.size()) + " elements";
			}
			for (int i = 0; i < a.size(); i++) {
				std::string why = lost(p_node.elements[i], a.get(i), p_damage, p_path + "[" + std::to_string(i) + "]");
				if (!why.empty()) {
					return why;
				}
			}
			return "";
		}
		case Variant::VECTOR3: {
			Vector3 v = p_got.get_vector3();
			return v.x == p_node.vector[0] && v.y == p_node.vector[1] && v.z == p_node.vector[2] ? "" : differs;
		}
		case Variant::COLOR: {
			Color c = p_got.get_color();
			return c.r == p_node.color[0] && c.g == p_node.color[1] && c.b == p_node.color[2] && c.a == p_node.color[3] ? "" : differs;
		}
		case Variant::IMAGE: {
			Image image = p_got.get_image();
			const char *const names[] = { "grayscale", "grayscale_alpha", "rgb", "rgba", "indexed", "indexed_alpha" };
			int format = (int)image.get_format();
			std::string name = format >= 0 && format < 6 ? names[format] : "?";
			Bytes pixels = test_support::bytes_of(image.get_data());
			if (name != p_node.format || (uint32_t)image.get_width() != p_node.width || (uint32_t)image.get_height() != p_node.height ||
					std::string(pixels.begin(), pixels.end()) != p_node.bytes) {
				return p_path + " reads as a " + std::to_string(image.get_width()) + "x" + std::to_string(image.get_height()) + " " + name +
						" image of " + std::to_string(pixels.size()) + " bytes";
			}
			return "";
		}
		case Variant::IOBJ: {
			IAPIRef obj = IAPIRef(p_got.get_IOBJ());
			if (obj.is_null()) {
				return p_path + " is a null reference";
			}
			auto get = [&obj](const String &p_name) {
				ReportCapture reports; // a property bag reports a name it lacks
				return obj->get(p_name);
			};
			if (p_node.target) {
				if (obj->get_ID() != p_node.number) {
					return p_path + " names object " + std::to_string(obj->get_ID());
				}
				std::vector<Span> no_names(p_node.target->size());
				return lost_in_pairs(*p_node.target, no_names, p_damage, get, p_path);
			}
			std::string why = lost_in_pairs(p_node.params, p_node.param_names, p_damage, get, p_path);
			return why.empty() ? lost_in_pairs(p_node.props, p_node.prop_names, p_damage, get, p_path) : why;
		}
		case Variant::IOBJ_OD:
			return p_got.get_IOBJ_OD().get_ID() == p_node.number ? "" : differs;
		default:
			return p_path + ": no comparison here";
	}
}

// A name the damage touched may be lost or renamed: it loses only its value.
std::string lost_in_pairs(const Pairs &p_pairs, const std::vector<Span> &p_names, const DamagedCopy &p_damage, const std::function<Variant(const String &)> &p_get, const std::string &p_path) {
	for (size_t i = 0; i < p_pairs.size(); i++) {
		if (i < p_names.size() && p_damage.touches(p_names[i].begin, p_names[i].end)) {
			continue;
		}
		const std::string &name = p_pairs[i].first;
		std::string why = lost(p_pairs[i].second, p_get(ustr_of(name)), p_damage, p_path + "." + name);
		if (!why.empty()) {
			return why;
		}
	}
	return "";
}

/* Another valid file: what was loaded, laid out again */

const Pairs no_pairs;

// The model of a loaded value, for laying it out again; false for a kind
// the layout here does not write.
bool model_of(const Variant &p_value, Node &r_node);

bool pairs_of(const IAPIRef &p_obj, unsigned int p_usage, Pairs &r_pairs) {
	List<IAPI::PropertyInfo> list;
	p_obj->get_property_list(&list);
	for (const List<IAPI::PropertyInfo>::Iterator *it = list.begin(); it; it = it->next()) {
		if (!(it->get().usage_flags & p_usage) || it->get().path.empty()) {
			continue;
		}
		Node n;
		if (!model_of(p_obj->get(it->get().path), n)) {
			return false;
		}
		r_pairs.push_back({ str(it->get().path), n });
	}
	return true;
}

bool model_of(const Variant &p_value, Node &r_node) {
	Node &n = r_node;
	n.type = p_value.get_type();
	switch (n.type) {
		case Variant::NIL:
			return true;
		case Variant::BOOL:
			n.flag = p_value.get_bool();
			return true;
		case Variant::INT:
			n.number = p_value.get_int();
			return true;
		case Variant::REAL:
			n.real = p_value.get_real();
			return true;
		case Variant::STRING:
			n.text = str(p_value.get_string());
			return true;
		case Variant::INT_ARRAY: {
			DVector<int> a = p_value.get_int_array();
			for (int i = 0; i < a.size(); i++) {
				n.ints.push_back(a.get(i));
			}
			return true;
		}
		case Variant::REAL_ARRAY: {
			DVector<double> a = p_value.get_real_array();
			for (int i = 0; i < a.size(); i++) {
				n.reals.push_back(a.get(i));
			}
			return true;
		}
		case Variant::STRING_ARRAY: {
			DVector<String> a = p_value.get_string_array();
			for (int i = 0; i < a.size(); i++) {
				n.texts.push_back(str(a.get(i)));
			}
			return true;
		}
		case Variant::BYTE_ARRAY: {
			Bytes b = test_support::bytes_of(p_value.get_byte_array());
			n.bytes.assign(b.begin(), b.end());
			return true;
		}
		case Variant::VARIANT_ARRAY: {
			DVector<Variant> a = p_value.get_variant_array();
			for (int i = 0; i < a.size(); i++) {
				Node e;
				if (!model_of(a.get(i), e)) {
					return false;
				}
				n.elements.push_back(e);
			}
			return true;
		}
		case Variant::VECTOR3: {
			Vector3 v = p_value.get_vector3();
			n.vector[0] = v.x;
			n.vector[1] = v.y;
			n.vector[2] = v.z;
			return true;
		}
		case Variant::COLOR: {
			Color c = p_value.get_color();
			n.color[0] = c.r;
			n.color[1] = c.g;
			n.color[2] = c.b;
			n.color[3] = c.a;
			return true;
		}
		case Variant::IMAGE: {
			Image image = p_value.get_image();
			const char *const names[] = { "grayscale", "grayscale_alpha", "rgb", "rgba", "indexed", "indexed_alpha" };
			if (image.empty() || (int)image.get_format() < 0 || (int)image.get_format() >= 6) {
				return false; // "empty": not laid out here
			}
			n.format = names[(int)image.get_format()];
			n.width = (uint32_t)image.get_width();
			n.height = (uint32_t)image.get_height();
			Bytes b = test_support::bytes_of(image.get_data());
			n.bytes.assign(b.begin(), b.end());
			return true;
		}
		case Variant::IOBJ: {
			IAPIRef obj = IAPIRef(p_value.get_IOBJ());
			if (obj.is_null()) {
				return true; // a null reference
			}
			if (obj->get_ID() != -1) {
				n.number = obj->get_ID();
				n.target = &no_pairs;
				return true;
			}
			n.object_type = str(obj->persist_as());
			return pairs_of(obj, IAPI::PropertyInfo::USAGE_CREATION_PARAM, n.params) && pairs_of(obj, IAPI::PropertyInfo::USAGE_SERIALIZE, n.props);
		}
		case Variant::IOBJ_OD:
			n.number = p_value.get_IOBJ_OD().get_ID();
			return true;
		default:
			return false;
	}
}

// Whether p_bytes, from p_at on, are exactly the property block of the
// loaded object laid out here: the damage made another valid block (a
// count that takes in the fields after it whole, a type byte whose new
// payload ends where a field ends), which the reader read as it stands.
// The loaded names are put in the order the saved block held them (a
// property bag does not list them in the order they were set), and so in
// the objects inside them; names the saved block lacks go last.
void order_saved(Pairs &r_loaded, const Pairs &p_saved);

void order_saved(Node &r_loaded, const Node &p_saved) {
	if (r_loaded.type != p_saved.type) {
		return;
	}
	for (size_t i = 0; i < r_loaded.elements.size() && i < p_saved.elements.size(); i++) {
		order_saved(r_loaded.elements[i], p_saved.elements[i]);
	}
	if (r_loaded.type == Variant::IOBJ && !r_loaded.target && !p_saved.target) {
		order_saved(r_loaded.props, p_saved.props);
	}
}

void order_saved(Pairs &r_loaded, const Pairs &p_saved) {
	Pairs ordered;
	std::vector<bool> taken(r_loaded.size(), false);
	for (const auto &saved : p_saved) {
		for (size_t i = 0; i < r_loaded.size(); i++) {
			if (!taken[i] && r_loaded[i].first == saved.first) {
				order_saved(r_loaded[i].second, saved.second);
				ordered.push_back(r_loaded[i]);
				taken[i] = true;
			}
		}
	}
	for (size_t i = 0; i < r_loaded.size(); i++) {
		if (!taken[i]) {
			ordered.push_back(r_loaded[i]);
		}
	}
	r_loaded = ordered;
}

bool is_block_of(const IAPIRef &p_obj, const Pairs &p_saved, const std::string &p_type, unsigned int p_usage, bool p_memory, const std::string &p_bytes, size_t p_at) {
	Pairs props;
	if (!pairs_of(p_obj, p_usage, props)) {
		return false;
	}
	order_saved(props, p_saved);
	Layout again(p_memory);
	std::vector<Span> names;
	again.block(p_type, props, names);
	return p_bytes.size() >= p_at && p_bytes.compare(p_at, std::string::npos, again.out) == 0;
}

/* The seeds */

// The file form of a VariantFile holding a = 5 and b = "five": the names and
// positions in front, then each value at its position.
std::string variant_file_bytes() {
	Layout header(false);
	header.u8(Variant::STRING_ARRAY);
	header.u32(2);
	header.string("a");
	header.string("b");
	header.u8(Variant::INT_ARRAY);
	header.u32(2);
	Layout values(false);
	values.value(integer(5));
	size_t second = values.out.size();
	values.value(text("five"));
	uint32_t first_at = (uint32_t)header.out.size() + 8;
	header.u32(first_at);
	header.u32(first_at + (uint32_t)second);
	return header.out + values.out;
}

// Two stored objects that the seed refers to, and the seed: every kind of
// value, nested (arrays of values in arrays inside inline objects inside the
// object), references by id and on demand.
struct Seeds {
	Pairs first = {
		{ "name", text("first") },
		{ "when", real(12.5) },
		{ "tags", texts({ "x", "y\xC3\xA9" }) },
	};
	Pairs second = {
		{ "name", text("second") },
		{ "raw", bytes(std::string("\x01\x00\x02", 3)) },
	};
	int first_id = -1, second_id = -1;

	Pairs seed_props() const {
		Node deep = list({ text("deep"), ints({ 5 }), list({ real(1.5), nil(), bytes(std::string("\x00\x7F\xFF", 3)) }) });
		Node holder = object("IAPIData", {}, {
													 { "vfile", bytes(variant_file_bytes()) },
													 { "n", integer(9) },
											 });
		Node inner = object("SizedData", { { "size", integer(2) } }, {
																		 { "list", list({ list({ bytes("abc"), image("grayscale_alpha", 1, 2, 2) }), holder }) },
																		 { "ref", reference(first_id, &first) },
																		 { "od", on_demand(second_id) },
																		 { "names", texts({ "", "z" }) },
																 });
		return {
			{ "title", text("H\xC3\xB6hle") },
			{ "count", integer(7) },
			{ "ratio", real(0.25) },
			{ "flag", boolean(true) },
			{ "reals", reals({ 0.5, -1.25 }) },
			{ "ints", ints({ 1, -2, 300000 }) },
			{ "names", texts({ "a", "", "c\xC3\xA9" }) },
			{ "raw", bytes(std::string("\x00\xFF\x07\x00", 4)) },
			{ "image", image("rgba", 2, 2, 4) },
			{ "pos", vector3(1.5f, -2, 3) },
			{ "tint", color(10, 20, 30, 40) },
			{ "list", list({ integer(1), deep, object("IAPIData", {}, { { "name", text("inner") }, { "tags", texts({ "p", "q" }) } }) }) },
			{ "inner", inner },
			{ "ref", reference(second_id, &second) },
		};
	}
};

// One stored object, its model and its block as laid out here.
struct Stored {
	int id = -1;
	std::string type;
	Pairs params, props;
	std::vector<Span> param_names, prop_names;
	std::string params_bytes, data_bytes;
	size_t data_at = 0; // where the data block begins in its file

	void lay_out(bool p_memory, size_t p_params_at, size_t p_data_at) {
		Layout params_layout(p_memory), data_layout(p_memory);
		params_layout.out.assign(p_params_at, '\0');
		params_layout.pairs(params, param_names);
		params_bytes = params_layout.out.substr(p_params_at);
		data_layout.out.assign(p_data_at, '\0');
		data_layout.block(type, props, prop_names);
		data_bytes = data_layout.out.substr(p_data_at);
		data_at = p_data_at;
	}
	// Why the loaded object is less than the model, or "".
	std::string lost_in(const IAPIRef &p_obj, const DamagedCopy &p_damage) const {
		auto get = [&p_obj](const String &p_name) {
			ReportCapture reports;
			return p_obj->get(p_name);
		};
		std::string why = lost_in_pairs(params, param_names, p_damage, get, "");
		return why.empty() ? lost_in_pairs(props, prop_names, p_damage, get, "") : why;
	}
};

// The three objects saved into the store's database in turn, the two that
// the seed refers to first; each model is ordered as the engine lists it.
std::vector<Stored> save_seeds(IAPI_Persist *p_store, Seeds &r_seeds) {
	std::vector<IAPIRef> saved;
	auto stored = [&saved](int p_id) {
		for (const IAPIRef &obj : saved) {
			if (obj->get_ID() == p_id) {
				return obj;
			}
		}
		ADD_FAILURE() << "no stored object " << p_id;
		return IAPIRef();
	};
	std::vector<Stored> out;
	auto save = [&](const std::string &p_path, const std::string &p_type, const Pairs &p_params, const Pairs &p_props) {
		Node node = object(p_type, p_params, p_props);
		IAPIRef obj = engine_object(node, stored);
		order_as_listed(obj, node.props);
		EXPECT_EQ(p_store->save(obj, ustr_of(p_path)), OK) << p_path;
		saved.push_back(obj);
		Stored s;
		s.id = obj->get_ID();
		s.type = p_type;
		s.params = node.params;
		s.props = node.props;
		out.push_back(s);
		return s.id;
	};
	r_seeds.first_id = save("refs/first", "IAPIData", {}, r_seeds.first);
	r_seeds.second_id = save("refs/second", "IAPIData", {}, r_seeds.second);
	// The references' models follow the engine's order too.
	r_seeds.first = out[0].props;
	r_seeds.second = out[1].props;
	save("levels/seed", "SizedData", { { "size", integer(3) } }, r_seeds.seed_props());
	return out;
}

std::string hex_of(const std::string &p_bytes) {
	return hex(Bytes(p_bytes.begin(), p_bytes.end()));
}

/* The file database */

uint32_t u32_at(const std::string &p_bytes, size_t p_at) {
	uint32_t v = 0;
	for (int i = 3; i >= 0; i--) {
		v = (v << 8) | (uint8_t)p_bytes[p_at + i];
	}
	return v;
}

class DamagedValuesFileDB : public FileDBTest {
protected:
	// The object file as it reads descrambled, its blocks checked against
	// the layout: the header (path, type, dependencies) as the file has it,
	// then the parameters' length and block, the data's length and block.
	std::string laid_out_file(Stored &r_stored) {
		std::string file = scramble(test_support::read_file(object_path(r_stored.id)));
		size_t at = 4;
		at += 4 + u32_at(file, at); // the path
		at += 4 + u32_at(file, at); // the type
		at += 4 + 4 * (size_t)u32_at(file, at); // the dependencies
		r_stored.lay_out(false, 0, 0); // for the parameters' length
		r_stored.lay_out(false, at + 4, at + 4 + r_stored.params_bytes.size() + 4);
		std::string expected = file.substr(0, at) + u32_text(r_stored.params_bytes.size()) + r_stored.params_bytes +
				u32_text(r_stored.data_bytes.size()) + r_stored.data_bytes;
		EXPECT_EQ(hex_of(file), hex_of(expected)) << "object " << r_stored.id << " as laid out here";
		return file;
	}
	static std::string u32_text(size_t p_value) {
		Layout l(false);
		l.u32((uint32_t)p_value);
		return l.out;
	}
};

TEST_F(DamagedValuesFileDB, EveryCutOrDamagedObjectFileLoadsWholeOrNotAtAll) {
	Seeds seeds;
	std::vector<Stored> stored = save_seeds(store, seeds);
	ASSERT_EQ(stored.size(), 3u);
	for (Stored &s : stored) {
		SCOPED_TRACE("object " + std::to_string(s.id));
		std::string whole = laid_out_file(s);
		{
			IAPIRef back = store->load(s.id);
			ASSERT_FALSE(back.is_null());
			EXPECT_EQ(s.lost_in(back, DamagedCopy{ "whole", whole, 0, 0 }), "");
		}
		Losses losses;
		for (const DamagedCopy &copy : test_support::damaged_copies_everywhere(whole)) {
			overwrite(object_path(s.id), scramble(copy.bytes));
			IAPIRef back;
			{
				ReportCapture reports;
				back = store->load(s.id);
			}
			Error err = back.is_null() ? store->get_load_error() : OK;
			if (err == OK && back.is_null()) {
				err = FAILED;
			}
			std::string why = err == OK ? s.lost_in(back, copy) : "";
			if (!why.empty() && copy.begin >= s.data_at && is_block_of(back, s.props, s.type, IAPI::PropertyInfo::USAGE_SERIALIZE, false, copy.bytes, s.data_at)) {
				why = ""; // another valid file
			}
			losses.check(copy, err, why);
		}
		overwrite(object_path(s.id), scramble(whole));
		EXPECT_TRUE(losses.found.empty()) << losses.text();
	}
}

/* The SQL database */

class DamagedValuesSqlDB : public SQLiteDBTest {};

TEST_F(DamagedValuesSqlDB, EveryCutOrDamagedBlobLoadsWholeOrNotAtAll) {
	Seeds seeds;
	std::vector<Stored> stored = save_seeds(store, seeds);
	ASSERT_EQ(stored.size(), 3u);
	sqlite3 *connection = nullptr;
	ASSERT_EQ(sqlite3_open(db_file.c_str(), &connection), SQLITE_OK);
	sqlite3_exec(connection, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY", nullptr, nullptr, nullptr);
	auto put = [&](const char *p_column, int p_id, const std::string &p_bytes) {
		sqlite3_stmt *update = nullptr;
		std::string sql = std::string("UPDATE objects SET ") + p_column + "=? WHERE id=?";
		ASSERT_EQ(sqlite3_prepare_v2(connection, sql.c_str(), -1, &update, nullptr), SQLITE_OK);
		sqlite3_bind_blob(update, 1, p_bytes.data(), (int)p_bytes.size(), SQLITE_TRANSIENT);
		sqlite3_bind_int(update, 2, p_id);
		EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
		sqlite3_finalize(update);
	};
	for (Stored &s : stored) {
		SCOPED_TRACE("object " + std::to_string(s.id));
		s.lay_out(true, 0, 0);
		EXPECT_EQ(tool("SELECT hex(data), hex(creation_params) FROM objects WHERE id=" + std::to_string(s.id)),
				hex_of(s.data_bytes) + "|" + hex_of(s.params_bytes) + "\n")
				<< "as laid out here";
		{
			IAPIRef back = store->load(s.id);
			ASSERT_FALSE(back.is_null());
			EXPECT_EQ(s.lost_in(back, DamagedCopy{ "whole", "", 0, 0 }), "");
		}
		struct Column {
			const char *name;
			const std::string &whole;
		} columns[] = { { "data", s.data_bytes }, { "creation_params", s.params_bytes } };
		for (const Column &column : columns) {
			// Damage in the other column's bytes is told apart by its offsets:
			// the parameters are laid out at 0 as well, so only one column's
			// spans are looked at per sweep.
			Stored other = s;
			if (std::string(column.name) == "data") {
				other.params.clear();
			} else {
				other.props.clear();
			}
			Losses losses;
			for (const DamagedCopy &copy : test_support::damaged_copies_everywhere(column.whole)) {
				put(column.name, s.id, copy.bytes);
				IAPIRef back;
				{
					ReportCapture reports;
					back = store->load(s.id);
				}
				Error err = back.is_null() ? FAILED : OK;
				std::string why = err == OK ? other.lost_in(back, copy) : "";
				if (why.empty() && err == OK) {
					// The other column's values are all there, untouched.
					Stored untouched = s;
					if (std::string(column.name) == "data") {
						untouched.props.clear();
					} else {
						untouched.params.clear();
					}
					why = untouched.lost_in(back, DamagedCopy{ "none", "", 0, 0 });
				}
				if (!why.empty() && std::string(column.name) == "data" && is_block_of(back, s.props, s.type, IAPI::PropertyInfo::USAGE_DATABASE, true, copy.bytes, 0)) {
					why = ""; // another valid block
				}
				losses.check(copy, err, why);
			}
			put(column.name, s.id, column.whole);
			EXPECT_TRUE(losses.found.empty()) << column.name << ": " << losses.text();
		}
	}
	sqlite3_close(connection);
}

} // namespace
