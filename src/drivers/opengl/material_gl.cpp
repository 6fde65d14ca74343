// Material_GL: the drawing settings as named properties with their hints, the type-safe reference slots and the transparency test.
#include "drivers/opengl/material_gl.h"

#include "os/memory.h"
#include "types/typedefs.h"

namespace {

// The stored properties in the order of the property list.
enum Property {
	// Each value is the index of its row in property_rows, counted from 0, so the two lists must
	// be changed together and at the same place.
	PROP_LAYER,
	PROP_COLOR_AMBIENT,
	PROP_COLOR_DIFFUSE,
	PROP_COLOR_SPECULAR,
	PROP_COLOR_EMISSION,
	PROP_FLAGS_VISIBLE,
	PROP_FLAGS_DOUBLE_SIDED,
	PROP_FLAGS_INVERT_NORMALS,
	PROP_FLAGS_SHADED,
	PROP_FLAGS_DRAW_Z,
	PROP_FLAGS_TEST_Z,
	PROP_FLAGS_WIREFRAME,
	PROP_FLAGS_SCISSOR_ALPHA,
	PROP_VARS_TRANSPARENCY,
	PROP_VARS_SHININESS,
	PROP_VARS_LINE_THICKNESS,
	PROP_VARS_NORMALMAP_DEPTH,
	PROP_VARS_SCISSOR_ALPHA_TRESHOLD,
	PROP_TEXTURES_DIFFUSE,
	PROP_TEXTURES_SPECULAR,
	PROP_TEXTURES_REFLECTION,
	PROP_TEXTURES_NORMALMAP,
	PROP_NEXT_PASS,
	PROP_USER_DATA,
	// 24, the number of listed properties. "shader" takes the same value, so its row sits just
	// behind the listed ones.
	PROP_MAX,
	// Reached by name, never listed.
	PROP_SHADER = PROP_MAX,
	// 25, one past the last row, so it can't be mistaken for a property.
	PROP_NONE,
};

struct PropertyRow {
	const char *name;
	Variant::Type type;
};

// The size is fixed, so a forgotten row is no compile error: the rows behind it would move up by
// one, names would reach the wrong members, and the last row would be left with a null name.
const PropertyRow property_rows[PROP_MAX + 1] = {
	{ "layer", Variant::INT },
	{ "color/ambient", Variant::COLOR },
	{ "color/diffuse", Variant::COLOR },
	{ "color/specular", Variant::COLOR },
	{ "color/emission", Variant::COLOR },
	{ "flags/visible", Variant::BOOL },
	{ "flags/double_sided", Variant::BOOL },
	{ "flags/invert_normals", Variant::BOOL },
	{ "flags/shaded", Variant::BOOL },
	{ "flags/draw_z", Variant::BOOL },
	{ "flags/test_z", Variant::INT },
	{ "flags/wireframe", Variant::BOOL },
	{ "flags/scissor_alpha", Variant::BOOL },
	{ "vars/transparency", Variant::REAL },
	{ "vars/shininess", Variant::REAL },
	{ "vars/line_thickness", Variant::REAL },
	{ "vars/normalmap_depth", Variant::REAL },
	{ "vars/scissor_alpha_treshold", Variant::REAL },
	{ "textures/diffuse", Variant::IOBJ },
	{ "textures/specular", Variant::IOBJ },
	{ "textures/reflection", Variant::IOBJ },
	{ "textures/normalmap", Variant::IOBJ },
	{ "next_pass", Variant::IOBJ },
	{ "user_data", Variant::STRING },
	{ "shader", Variant::IOBJ },
};

Property find_property(const String &p_path) {
	// Runs up to and including PROP_MAX, so that "shader" is found too.
	for (int i = 0; i <= PROP_MAX; i++) {
		if (p_path == property_rows[i].name) {
			return (Property)i;
		}
	}
	return PROP_NONE;
}

bool begins_with(const String &p_path, const char *p_prefix) {
	return p_path.find(p_prefix) == 0;
}

} // namespace

IAPIRef Material_GL::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	(void)p_params;
	return iref_from_new<IAPI>(memnew(Material_GL));
}

IRef<Texture_GL> *Material_GL::texture_slot(const String &p_path) {
	// The cast to a const object picks the other overload; without it the method would call itself
	// without end. Taking const off the result is allowed, because this object is not const here.
	return const_cast<IRef<Texture_GL> *>(static_cast<const Material_GL *>(this)->texture_slot(p_path));
}

const IRef<Texture_GL> *Material_GL::texture_slot(const String &p_path) const {
	// Chosen by name and not by position, since Textures holds reflection before specular while
	// the property list has them the other way round.
	switch (find_property(p_path)) {
		case PROP_TEXTURES_DIFFUSE:
			return &textures.diffuse;
		case PROP_TEXTURES_SPECULAR:
			return &textures.specular;
		case PROP_TEXTURES_REFLECTION:
			return &textures.reflection;
		case PROP_TEXTURES_NORMALMAP:
			return &textures.normalmap;
		default:
			return nullptr;
	}
}

// A null p_from gives false. Link A to B, then offer A as the next pass of B: the walk from A
// visits A, then B, which is the target, and set_next_pass refuses. A material offered as its own
// next pass is found at the first step.
bool Material_GL::pass_chain_reaches(const Material_GL *p_from, const Material_GL *p_target) {
	// Every chain ends: set refuses the link that would close a loop, so the
	// walk over an existing chain never comes round.
	for (const Material_GL *m = p_from; m; m = m->next_pass.is_null() ? nullptr : m->next_pass.ptr()) {
		if (m == p_target) {
			return true;
		}
	}
	return false;
}

void Material_GL::set_next_pass(const Variant &p_value) {
	// A value without an object is the way to remove the pass.
	IRef<IObj> object = p_value.get_IOBJ();
	if (object.is_null()) {
		next_pass.clear();
		return;
	}
	IRef<Material_GL> pass = object;
	if (pass.is_null()) {
		return; // of another class: reported by the conversion
	}
	// A pass that leads back here would make drawing (and releasing) go round for ever.
	ERR_FAIL_COND(pass_chain_reaches(pass.ptr(), this));
	// On either refusal above, the former link stays in place.
	next_pass = pass;
}

void Material_GL::set(String p_path, const Variant &p_value) {
	// Each property's case returns by itself, so only PROP_NONE leaves the switch and reaches the
	// report below. A new property needs a case here and in get as well as its row in the table.
	Property property = find_property(p_path);
	switch (property) {
		case PROP_LAYER:
			layer = p_value.get_int();
			return;
		case PROP_COLOR_AMBIENT:
			ambient = p_value.get_color();
			return;
		case PROP_COLOR_DIFFUSE:
			diffuse = p_value.get_color();
			return;
		case PROP_COLOR_SPECULAR:
			specular = p_value.get_color();
			return;
		case PROP_COLOR_EMISSION:
			emission = p_value.get_color();
			return;
		case PROP_FLAGS_VISIBLE:
			visible = p_value.get_bool();
			return;
		case PROP_FLAGS_DOUBLE_SIDED:
			double_sided = p_value.get_bool();
			return;
		case PROP_FLAGS_INVERT_NORMALS:
			invert_normals = p_value.get_bool();
			return;
		case PROP_FLAGS_SHADED:
			shaded = p_value.get_bool();
			return;
		case PROP_FLAGS_DRAW_Z:
			draw_z = p_value.get_bool();
			return;
		case PROP_FLAGS_TEST_Z:
			test_z = p_value.get_int();
			return;
		case PROP_FLAGS_WIREFRAME:
			wireframe = p_value.get_bool();
			return;
		case PROP_FLAGS_SCISSOR_ALPHA:
			scissor_alpha = p_value.get_bool();
			return;
		case PROP_VARS_TRANSPARENCY:
			transparency = (float)p_value.get_real();
			return;
		case PROP_VARS_SHININESS:
			shininess = (float)p_value.get_real();
			return;
		case PROP_VARS_LINE_THICKNESS:
			line_thickness = (float)p_value.get_real();
			return;
		case PROP_VARS_NORMALMAP_DEPTH:
			normalmap_depth = (float)p_value.get_real();
			return;
		case PROP_VARS_SCISSOR_ALPHA_TRESHOLD:
			scissor_alpha_treshold = (float)p_value.get_real();
			return;
		case PROP_TEXTURES_DIFFUSE:
		case PROP_TEXTURES_SPECULAR:
		case PROP_TEXTURES_REFLECTION:
		case PROP_TEXTURES_NORMALMAP:
			// The checked assignment reports an object of another class and keeps the slot.
			*texture_slot(p_path) = p_value.get_IOBJ();
			return;
		case PROP_NEXT_PASS:
			set_next_pass(p_value);
			return;
		case PROP_SHADER:
			shader = p_value.get_IOBJ();
			return;
		case PROP_USER_DATA:
			user_data = p_value.get_string();
			return;
		case PROP_NONE:
			break;
	}
	// The text is a temporary that lasts to the end of this statement, so the pointer from
	// get_data must not be kept beyond it.
	ERR_PRINT((String("Path: ") + p_path + " not found").utf8().get_data());
	ERR_FAIL();
}

Variant Material_GL::get(String p_path) const {
	switch (find_property(p_path)) {
		case PROP_LAYER:
			return Variant(layer);
		case PROP_COLOR_AMBIENT:
			return Variant(ambient);
		case PROP_COLOR_DIFFUSE:
			return Variant(diffuse);
		case PROP_COLOR_SPECULAR:
			return Variant(specular);
		case PROP_COLOR_EMISSION:
			return Variant(emission);
		case PROP_FLAGS_VISIBLE:
			return Variant(visible);
		case PROP_FLAGS_DOUBLE_SIDED:
			return Variant(double_sided);
		case PROP_FLAGS_INVERT_NORMALS:
			return Variant(invert_normals);
		case PROP_FLAGS_SHADED:
			return Variant(shaded);
		case PROP_FLAGS_DRAW_Z:
			return Variant(draw_z);
		case PROP_FLAGS_TEST_Z:
			return Variant(test_z);
		case PROP_FLAGS_WIREFRAME:
			return Variant(wireframe);
		case PROP_FLAGS_SCISSOR_ALPHA:
			return Variant(scissor_alpha);
		case PROP_VARS_TRANSPARENCY:
			return Variant(transparency);
		case PROP_VARS_SHININESS:
			return Variant(shininess);
		case PROP_VARS_LINE_THICKNESS:
			return Variant(line_thickness);
		case PROP_VARS_NORMALMAP_DEPTH:
			return Variant(normalmap_depth);
		case PROP_VARS_SCISSOR_ALPHA_TRESHOLD:
			return Variant(scissor_alpha_treshold);
		case PROP_TEXTURES_DIFFUSE:
		case PROP_TEXTURES_SPECULAR:
		case PROP_TEXTURES_REFLECTION:
		case PROP_TEXTURES_NORMALMAP:
			// The slot is not null here, because these four cases are the ones texture_slot knows.
			// A fifth texture added here but not there would dereference null.
			return Variant(*texture_slot(p_path));
		case PROP_NEXT_PASS:
			return Variant(next_pass);
		case PROP_SHADER:
			return Variant(shader);
		case PROP_USER_DATA:
			return Variant(user_data);
		case PROP_NONE:
			break;
	}
	ERR_PRINT((String("Unexisting property ") + p_path).utf8().get_data());
	ERR_FAIL_V(Variant());
}

void Material_GL::get_property_list(List<PropertyInfo> *p_list) const {
	// Stops before PROP_MAX, which leaves "shader" out of the list.
	for (int i = 0; i < PROP_MAX; i++) {
		p_list->push_back(PropertyInfo(property_rows[i].type, property_rows[i].name));
	}
}

IAPI::PropertyHint Material_GL::get_property_hint(String p_path) const {
	// Tested in this order: the longer "vars/" name before the other four.
	if (p_path == "layer") {
		return PropertyHint(PropertyHint::HINT_RANGE, "-1000,1000,1");
	}
	if (begins_with(p_path, "vars/line_thickness")) {
		return PropertyHint(PropertyHint::HINT_RANGE, "0,16,0.1");
	}
	// Tested by prefix alone, so a name that is no property, such as "vars/x", gets this hint too.
	if (begins_with(p_path, "vars/")) {
		return PropertyHint(PropertyHint::HINT_RANGE, "0,1,0.0001");
	}
	if (begins_with(p_path, "textures/")) {
		return PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Texture");
	}
	if (p_path == "next_pass") {
		return PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Material");
	}
	// Counted by position from 0, the default test_z of 2 falls on "Less".
	if (p_path == "flags/test_z") {
		return PropertyHint(PropertyHint::HINT_ENUM, "None,Never,Less,Equal,Less or equal,Greater,Not equal,Greater or equal,Always");
	}
	return PropertyHint();
}

int Material_GL::get_layer() const {
	return layer;
}

// With scissor_alpha set the answer is false whatever the rest holds. Otherwise a transparency of
// 0.3 gives true without a look at the texture, and at 0 the diffuse texture decides. The alpha of
// the material's colours plays no part.
bool Material_GL::has_alpha() const {
	// The alpha test replaces blending.
	if (scissor_alpha) {
		return false;
	}
	// A negative value, which set does not refuse, is treated like 0.
	if (transparency > 0) {
		return true;
	}
	// Guards the call below, as a material starts without textures.
	if (textures.diffuse.is_null()) {
		return false;
	}
	return textures.diffuse->has_alpha();
}

bool Material_GL::has_scissor_enabled() const {
	return scissor_alpha;
}

// Writes the same member as the "user_data" property, so the text is stored with the material.
void Material_GL::set_user_data(String p_text) {
	user_data = p_text;
}

String Material_GL::get_user_data() const {
	return user_data;
}
