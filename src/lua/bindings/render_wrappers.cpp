// The renderer's script functions written by hand: lights and immediate primitives read from tables, every element checked before the renderer is called.
#include "lua/bindings/render_wrappers.h"

#include "lua/bindings/wrapper_support.h"
#include "render/renderer.h"
#include "types/vector.h"

using wrapper_support::cut_count;
using wrapper_support::held_length;
using wrapper_support::set_error;

namespace {

// Argument p_index as a table (p_optional: or nil / nothing); raises otherwise.
bool table_argument(lua_State *L, int p_index, bool p_optional, const char *p_function) {
	if (lua_istable(L, p_index)) {
		return true;
	}
	if (p_optional && lua_isnoneornil(L, p_index)) {
		return false;
	}
	tolua_Error err;
	set_error(&err, p_index, 0, "table");
	tolua_kestrin_argument_error(L, p_function, &err);
}

// Copies elements 1 … p_count of the table at p_table, each a value of
// p_type, into r_values; raises for one that is not.
template <class T>
void read_values(lua_State *L, int p_table, int p_count, const char *p_type, const char *p_function, T *r_values) {
	for (int i = 0; i < p_count; i++) {
		lua_rawgeti(L, p_table, i + 1);
		tolua_Error err;
		if (!tolua_kestrin_isobject(L, lua_gettop(L), p_type, TOLUA_KESTRIN_REFERENCE, &err)) {
			set_error(&err, p_table, 1, p_type);
			tolua_kestrin_argument_error(L, p_function, &err);
		}
		r_values[i] = *tolua_kestrin_toobject<T>(L, lua_gettop(L));
		lua_pop(L, 1);
	}
}

void read_numbers(lua_State *L, int p_table, int p_count, const char *p_function, float *r_values) {
	tolua_Error err;
	if (!wrapper_support::numbers_in(L, p_table, p_count, &err)) {
		tolua_kestrin_argument_error(L, p_function, &err);
	}
	for (int i = 0; i < p_count; i++) {
		r_values[i] = tolua_array_element<float>(L, p_table, i);
	}
}

void check_self(lua_State *L, const char *p_function) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "Renderer", TOLUA_KESTRIN_NIL_OK, &err)) {
		tolua_kestrin_argument_error(L, p_function, &err);
	}
}

// Every light of the table is checked (raising before any counted reference
// exists, so an error leaks none); the references then live in this scope only.
void set_lights(lua_State *L, Renderer *p_self, int p_count) {
	const char *function = "render_set_lights";
	for (int i = 0; i < p_count; i++) {
		lua_rawgeti(L, 2, i + 1);
		tolua_Error err;
		if (!tolua_kestrin_isobject(L, lua_gettop(L), "Light", TOLUA_KESTRIN_REFERENCE, &err)) {
			set_error(&err, 2, 1, "Light");
			tolua_kestrin_argument_error(L, function, &err);
		}
		lua_pop(L, 1);
	}
	Vector<IRef<Light>> lights;
	if (p_count > 0 && lights.resize(p_count)) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		lua_rawgeti(L, 2, i + 1);
		lights[i] = tolua_toIRef(L, lua_gettop(L), nullptr);
		lua_pop(L, 1);
	}
	p_self->render_set_lights(p_count > 0 ? &lights[0] : nullptr, p_count);
}

} // namespace

int tolua_kestrin_Renderer_render_set_lights00(lua_State *tolua_S) {
	lua_State *L = tolua_S;
	const char *function = "render_set_lights";
	check_self(L, function);
	table_argument(L, 2, false, function);
	tolua_Error err;
	if (!tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
		tolua_kestrin_argument_error(L, function, &err);
	}
	Renderer *self = tolua_kestrin_self<Renderer>(L, function);
	set_lights(L, self, cut_count(L, 3, held_length(L, 2)));
	return tolua_kestrin_return_holding(L, 0);
}

int tolua_kestrin_Renderer_render_primitive00(lua_State *tolua_S) {
	lua_State *L = tolua_S;
	const char *function = "render_primitive";
	check_self(L, function);
	tolua_Error err;
	if (!tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 8, &err)) {
		tolua_kestrin_argument_error(L, function, &err);
	}
	lua_Number wanted = lua_tonumber(L, 2);
	if (!(wanted >= 1 && wanted <= 4)) {
		set_error(&err, 2, 0, "number of points from 1 to 4");
		tolua_kestrin_argument_error(L, function, &err);
	}
	int points = (int)wanted;
	Vector3 vertices[4];
	Vector3 normals[4];
	Color colors[4];
	float uvs[8];
	table_argument(L, 3, false, function);
	if ((int)lua_objlen(L, 3) < points) {
		set_error(&err, 3, 1, "const Vector3");
		tolua_kestrin_argument_error(L, function, &err);
	}
	read_values(L, 3, points, "const Vector3", function, vertices);
	bool has_normals = table_argument(L, 4, true, function);
	if (has_normals) {
		read_values(L, 4, points, "const Vector3", function, normals);
	}
	bool has_colors = table_argument(L, 6, true, function);
	if (has_colors) {
		read_values(L, 6, points, "const Color", function, colors);
	}
	bool has_uvs = table_argument(L, 7, true, function);
	if (has_uvs) {
		read_numbers(L, 7, points * 2, function, uvs);
	}
	Renderer *self = tolua_kestrin_self<Renderer>(L, function);
	// The third array is ignored by every renderer: it is never passed on.
	self->render_primitive(points, vertices, has_normals ? normals : nullptr, nullptr, has_colors ? colors : nullptr,
			has_uvs ? uvs : nullptr);
	return tolua_kestrin_return(L, 0);
}
