// Helpers of the material tests: a property value as comparable text, and every stored property set away from its default.
#ifndef MATERIAL_TEST_HELPERS_H
#define MATERIAL_TEST_HELPERS_H

#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "drivers/opengl/material_gl.h"
#include "support/text.h"

namespace material_test {

// The value's type number and its value as text: a colour as its four bytes,
// a number exactly, an object by its address (or "none").
inline std::string describe(const Variant &p_value) {
	char text[128];
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "nil";
		case Variant::BOOL:
			return p_value.get_bool() ? "bool:true" : "bool:false";
		case Variant::INT:
			snprintf(text, sizeof(text), "int:%d", p_value.get_int());
			return text;
		case Variant::REAL:
			snprintf(text, sizeof(text), "real:%.9g", p_value.get_real());
			return text;
		case Variant::STRING:
			return "string:" + test_support::str(p_value.get_string());
		case Variant::COLOR: {
			Color c = p_value.get_color();
			snprintf(text, sizeof(text), "color:%d,%d,%d,%d", c.r, c.g, c.b, c.a);
			return text;
		}
		case Variant::IOBJ: {
			IObjRef obj = p_value.get_IOBJ();
			if (obj.is_null()) {
				return "iobj:none";
			}
			snprintf(text, sizeof(text), "iobj:%p", (void *)obj.ptr());
			return text;
		}
		default:
			snprintf(text, sizeof(text), "type %d", (int)p_value.get_type());
			return text;
	}
}

// The twenty-four stored properties in their listed order with their defaults.
inline std::vector<std::pair<std::string, std::string> > default_values() {
	return {
		{ "layer", "int:0" },
		{ "color/ambient", "color:40,40,40,255" },
		{ "color/diffuse", "color:180,180,180,255" },
		{ "color/specular", "color:40,40,40,255" },
		{ "color/emission", "color:0,0,0,255" },
		{ "flags/visible", "bool:true" },
		{ "flags/double_sided", "bool:false" },
		{ "flags/invert_normals", "bool:false" },
		{ "flags/shaded", "bool:true" },
		{ "flags/draw_z", "bool:true" },
		{ "flags/test_z", "int:2" },
		{ "flags/wireframe", "bool:false" },
		{ "flags/scissor_alpha", "bool:false" },
		{ "vars/transparency", "real:0" },
		{ "vars/shininess", "real:0.200000003" }, // 0.2 as a float
		{ "vars/line_thickness", "real:1" },
		{ "vars/normalmap_depth", "real:0.699999988" }, // 0.7 as a float
		{ "vars/scissor_alpha_treshold", "real:0" },
		{ "textures/diffuse", "iobj:none" },
		{ "textures/specular", "iobj:none" },
		{ "textures/reflection", "iobj:none" },
		{ "textures/normalmap", "iobj:none" },
		{ "next_pass", "iobj:none" },
		{ "user_data", "string:" },
	};
}

// Values other than the defaults for every stored property but the object
// slots, each a value of the property's own type.
inline std::vector<std::pair<std::string, Variant> > changed_plain_values() {
	return {
		{ "layer", Variant(-7) },
		{ "color/ambient", Variant(Color(1, 2, 3, 4)) },
		{ "color/diffuse", Variant(Color(250, 128, 0, 17)) },
		{ "color/specular", Variant(Color(9, 99, 199, 255)) },
		{ "color/emission", Variant(Color(255, 255, 255, 0)) },
		{ "flags/visible", Variant(false) },
		{ "flags/double_sided", Variant(true) },
		{ "flags/invert_normals", Variant(true) },
		{ "flags/shaded", Variant(false) },
		{ "flags/draw_z", Variant(false) },
		{ "flags/test_z", Variant(7) },
		{ "flags/wireframe", Variant(true) },
		{ "flags/scissor_alpha", Variant(true) },
		{ "vars/transparency", Variant(0.25) },
		{ "vars/shininess", Variant(0.8125) },
		{ "vars/line_thickness", Variant(3.5) },
		{ "vars/normalmap_depth", Variant(0.125) },
		{ "vars/scissor_alpha_treshold", Variant(0.5) },
		{ "user_data", Variant(String::utf8("hall \xC3\xA9 north")) },
	};
}

// Every listed property as "name=value" lines, in list order.
inline std::string describe_all(const IAPI &p_material) {
	List<IAPI::PropertyInfo> list;
	p_material.get_property_list(&list);
	std::string out;
	for (int i = 0; i < list.size(); i++) {
		String path = list[i].path;
		out += test_support::str(path) + "=" + describe(p_material.get(path)) + "\n";
	}
	return out;
}

} // namespace material_test

#endif
