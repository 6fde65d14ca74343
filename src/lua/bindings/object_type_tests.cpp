// Which class a script's value is: the classes' table with their real C++ types, the type tests of arguments and 'self', and tolua.cast's guard.
#include "lua/bindings/object_life_private.h"

#include "lua/lua_value_bridge.h"

#include <stdlib.h>
#include <string.h>

#include <string_view>
#include <unordered_map>

using namespace object_life_detail;

namespace {

// True when the record two below the top lent its userdata: a loan is cut
// off before its record says why (a record left unfinished keeps that).
bool lent_record(lua_State *L) {
	lua_getfield(L, -2, "lent");
	bool lent = lua_toboolean(L, -1) != 0;
	lua_pop(L, 1);
	return lent;
}

// True when the metatable of the value at the index is named as the class
// p_type itself, or p_type is a const type and the value of its plain form
// (tolua++ makes every class a base of its const form), or, with p_const_too,
// the value is of p_type's const form. The first step of tolua++'s type test,
// without its lookups of strings: what passes here passes there.
bool named_as(lua_State *L, int p_index, const char *p_type, bool p_const_too) {
	if (!lua_getmetatable(L, p_index)) {
		return false;
	}
	lua_rawget(L, LUA_REGISTRYINDEX);
	bool named = false;
	if (lua_type(L, -1) == LUA_TSTRING) {
		const char *name = lua_tostring(L, -1);
		named = strcmp(name, p_type) == 0 || (strncmp(p_type, "const ", 6) == 0 && strcmp(name, p_type + 6) == 0) ||
				(p_const_too && strncmp(name, "const ", 6) == 0 && strcmp(name + 6, p_type) == 0);
	}
	lua_pop(L, 1);
	return named;
}

// True when the value at the index is an object of the class (its const form
// too), a gone object raising as in every type test.
bool is_of_class(lua_State *L, int p_index, const char *p_type, tolua_Error *r_error) {
	char type[160] = "const ";
	size_t length = strlen(p_type);
	length = length < sizeof(type) - 7 ? length : sizeof(type) - 7;
	memcpy(type + 6, p_type, length);
	type[6 + length] = 0;
	// (tolua++'s test takes no index relative to the top)
	return tolua_kestrin_isusertype(L, absolute(L, p_index), type, 0, r_error) != 0;
}

// The generated class table by type name; its texts live as long as the program.
std::unordered_map<std::string_view, const ToluaKestrinClass *> class_index;
const ToluaKestrinClass *indexed_classes = nullptr;

// No package nests classes this deep: a longer chain is a loop.
const int MOST_BASES = 64;

} // namespace

namespace object_life_detail {

[[noreturn]] void raise_gone(lua_State *L, int p_index, const char *p_reason) {
	lua_Debug ar;
	const char *function = "?";
	if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name) {
		function = ar.name;
	}
	if (p_index == 1) {
		luaL_error(L, "%s: invalid 'self' in function '%s'", p_reason, function);
	}
	luaL_error(L, "%s: argument #%d in function '%s'", p_reason, p_index, function);
	abort(); // luaL_error raises
}

const ToluaKestrinClass *class_named(const char *p_type) {
	auto found = class_index.find(std::string_view(p_type));
	return found == class_index.end() ? nullptr : found->second;
}

// The original of tolua.cast, under this key in the registry (an upvalue of
// the guard would hand it to debug.getupvalue).
char original_cast_key;

} // namespace object_life_detail

namespace {

// True when the type is of the family of the object at the index (tolua++'s
// table of bases relates them): its own class, one of its bases, or a class
// derived from it.
bool castable(lua_State *L, int p_index, const char *p_type) {
	int top = lua_gettop(L);
	const char *own = tolua_typename(L, p_index);
	bool related = strcmp(own, p_type) == 0;
	lua_pushstring(L, "tolua_super");
	lua_rawget(L, LUA_REGISTRYINDEX);
	int super = lua_gettop(L);
	if (!related && lua_istable(L, super)) {
		// super[metatable] is the set of the names of the class's bases
		lua_getmetatable(L, p_index);
		lua_rawget(L, super);
		if (lua_istable(L, -1)) {
			lua_getfield(L, -1, p_type);
			related = lua_toboolean(L, -1);
		}
		lua_settop(L, super);
		luaL_getmetatable(L, p_type);
		lua_rawget(L, super);
		if (!related && lua_istable(L, -1)) {
			lua_getfield(L, -1, own);
			related = lua_toboolean(L, -1);
		}
	}
	lua_settop(L, top);
	return related;
}

// True when the engine object at the index is really of the type (see
// tolua_kestrin_is_really); a gone object is no object of any class, and
// casts to nil.
bool really_castable(lua_State *L, int p_index, const char *p_type) {
	void **box = box_of(L, p_index);
	if (!*box || !lua_getmetatable(L, p_index)) {
		return true;
	}
	lua_rawget(L, LUA_REGISTRYINDEX);
	const char *own = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
	bool really = own && tolua_kestrin_is_really(*box, own, p_type);
	lua_pop(L, 1);
	return really;
}

} // namespace

namespace object_life_detail {

// tolua.cast, for engine objects only, to a class of their family that they
// are: an up-cast, or a down-cast that the object's C++ type proves, goes on
// as before (a gone object still casts to nil); a light userdata (an
// address), a userdata of another library, a class outside the family or one
// the object is not is refused. A table stands for the object at the end of
// its chain of wrappers (tolua_kestrin_wrapped_object): that object is
// checked, and tolua++'s cast is handed that object itself, so that it reads
// no table again.
int guarded_cast(lua_State *L) {
	lua_settop(L, 2);
	if (lua_istable(L, 1) && !tolua_kestrin_wrapped_object(L, 1, false)) {
		// (tolua++'s cast answers nil for a table that names no object)
		lua_pushnil(L);
		lua_replace(L, 1);
	}
	if (lua_isuserdata(L, 1) && lua_isstring(L, 2)) {
		if (!box_of(L, 1) || !has_engine_metatable(L, 1)) {
			luaL_error(L, "tolua.cast: argument #1 is not an engine object");
		}
		const char *type = lua_tostring(L, 2);
		luaL_getmetatable(L, type);
		bool known = is_engine_metatable(L, -1);
		lua_pop(L, 1);
		if (!known) {
			luaL_error(L, "tolua.cast: '%s' is no engine type", type);
		}
		if (!castable(L, 1, type) || !really_castable(L, 1, type)) {
			luaL_error(L, "tolua.cast: an object of class '%s' cannot be cast to '%s'", tolua_typename(L, 1), type);
		}
	}
	lua_settop(L, 2);
	return call_original(L, &original_cast_key);
}

} // namespace object_life_detail

void tolua_kestrin_set_classes(const ToluaKestrinClass *p_classes, int p_count) {
	if (p_classes == indexed_classes) {
		return;
	}
	class_index.clear();
	for (int i = 0; i < p_count; i++) {
		class_index[std::string_view(p_classes[i].type)] = &p_classes[i];
	}
	indexed_classes = p_classes;
}

bool tolua_kestrin_iobj_is(IObj *p_object, const char *p_type) {
	const ToluaKestrinClass *c = class_named(plain_type(p_type));
	return c && c->is_from_iobj && p_object && c->is_from_iobj(p_object);
}

bool tolua_kestrin_is_really(void *p_object, const char *p_known_as, const char *p_type) {
	const char *known = plain_type(p_known_as);
	const char *type = plain_type(p_type);
	if (strcmp(known, type) == 0) {
		return true;
	}
	// An up-cast: the type is one of the known class's bases.
	const ToluaKestrinClass *c = class_named(known);
	for (int i = 0; c && i < MOST_BASES; i++) {
		if (strcmp(c->base, type) == 0) {
			return true;
		}
		c = class_named(c->base);
	}
	// A down-cast: the classes between the known one and the type, each
	// proven from its base, from the known class down.
	const ToluaKestrinClass *chain[MOST_BASES];
	int count = 0;
	bool reached = false;
	for (c = class_named(type); c && count < MOST_BASES && !reached; c = class_named(c->base)) {
		chain[count++] = c;
		reached = strcmp(c->base, known) == 0;
	}
	if (!reached || !p_object) {
		return false;
	}
	for (int i = count - 1; i >= 0; i--) {
		if (!chain[i]->is_from_base || !chain[i]->is_from_base(p_object)) {
			return false;
		}
	}
	return true;
}

void tolua_kestrin_check_alive(lua_State *L, int p_index, int p_argument) {
	const char *gone = tolua_kestrin_gone_reason(L, absolute(L, p_index));
	if (gone) {
		raise_gone(L, p_argument, gone);
	}
}

const char *tolua_kestrin_gone_reason(lua_State *L, int p_index) {
	void **box = box_of(L, p_index);
	if (!box || *box) {
		return nullptr;
	}
	const char *text = "object was deleted";
	push_record(L, p_index);
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "gone");
		const char *gone = lua_tostring(L, -1);
		if (gone && strcmp(gone, "part") == 0) {
			text = "object was deleted (it was part of an object that was deleted or changed)";
		} else if ((gone && strcmp(gone, "lent") == 0) || (!gone && lent_record(L))) {
			text = "object was deleted (the engine lent it for one call only)";
		}
		lua_pop(L, 1);
	}
	lua_pop(L, 1);
	return text;
}

int tolua_kestrin_isusertype(lua_State *L, int p_index, const char *p_type, int p_default, tolua_Error *r_error) {
	// Most objects are of the very class tested (or its plain form): named so,
	// and alive, they pass without tolua++'s search of the bases.
	if (lua_type(L, p_index) == LUA_TUSERDATA && named_as(L, p_index, p_type, false)) {
		void **box = box_of(L, p_index);
		if (box && *box) {
			return 1;
		}
	} else if (!tolua_isusertype(L, p_index, p_type, p_default, r_error)) {
		return 0;
	}
	tolua_kestrin_check_alive(L, p_index, absolute(L, p_index));
	return 1;
}

int tolua_kestrin_isVariant(lua_State *L, int p_index, int p_default, tolua_Error *r_error) {
	if (!tolua_isVariant(L, p_index, p_default, r_error)) {
		return 0;
	}
	tolua_kestrin_check_alive(L, p_index, absolute(L, p_index));
	return 1;
}

int tolua_kestrin_isnil(lua_State *L, int p_index, const char *p_type, tolua_Error *r_error) {
	if (!lua_isnoneornil(L, p_index)) {
		return 0;
	}
	r_error->index = p_index;
	r_error->array = 0;
	r_error->type = p_type;
	return 1;
}

void *tolua_kestrin_member_self(lua_State *L, const char *p_type, const char *p_variable) {
	void **box = box_of(L, 1);
	if (box && *box && named_as(L, 1, p_type, true)) {
		return *box;
	}
	tolua_Error err;
	// (tolua++'s test takes nil for a null pointer)
	if (lua_isnoneornil(L, 1) || !is_of_class(L, 1, p_type, &err)) {
		// (tolua++ names only what has a metatable of its own)
		const char *given = box_of(L, 1) && has_engine_metatable(L, 1) ? tolua_typename(L, 1) : luaL_typename(L, 1);
		luaL_error(L, "invalid 'self' in accessing variable '%s': argument #1 is '%s'; '%s' expected.", p_variable, given,
				p_type);
	}
	return tolua_kestrin_tousertype(L, 1, nullptr);
}

int tolua_kestrin_isobject(lua_State *L, int p_index, const char *p_type, int p_parameter, tolua_Error *r_error) {
	p_index = absolute(L, p_index);
	if (p_parameter == TOLUA_KESTRIN_NOT_NIL && tolua_kestrin_isnil(L, p_index, p_type, r_error)) {
		return 0;
	}
	if (p_parameter == TOLUA_KESTRIN_REFERENCE && tolua_isvaluenil(L, p_index, r_error)) {
		return 0;
	}
	return tolua_kestrin_isusertype(L, p_index, p_type, p_parameter == TOLUA_KESTRIN_OPTIONAL, r_error);
}

void *tolua_kestrin_array_self(lua_State *L, const char *p_type, const char *p_name) {
	int top = lua_gettop(L);
	void *self = nullptr;
	if (lua_istable(L, 1)) {
		lua_pushstring(L, ".self");
		lua_rawget(L, 1);
		self = lua_touserdata(L, -1);
		lua_pushstring(L, ".owner");
		lua_rawget(L, 1);
		// (the owner's class is tested too: a script can hand the accessor a
		// table of its own, naming an object of another class)
		tolua_Error err;
		void **box = box_of(L, -1);
		bool alive = box && *box == self && is_of_class(L, -1, p_type, &err);
		if (!alive && self) {
			// The first element read: the owner's userdata, while it is there.
			lua_pop(L, 1);
			push_known(L, self, p_type);
			if (!lua_isnil(L, -1) && is_of_class(L, -1, p_type, &err)) {
				lua_pushstring(L, ".owner");
				lua_pushvalue(L, -2);
				lua_rawset(L, 1);
				alive = true;
			}
		}
		if (!alive) {
			self = nullptr;
		}
	}
	lua_settop(L, top);
	if (!self) {
		luaL_error(L, "object was deleted: in accessing array '%s'", p_name);
	}
	return self;
}
