// The value bridge: pushing and reading Variants and engine objects, and the keep-alive boxes of objects that Lua holds.
#include "lua/lua_value_bridge.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lua/lua_manager.h"
#include "os/memory.h"
#include "types/reentry_guard.h"

namespace {

// Tables nested deeper than this convert to NIL there; so does a table met
// again inside itself.
enum {
	MAX_TABLE_DEPTH = 100,
};

// The usertypes whose values convert into a Variant, in the order they are tried.
enum RecognisedType {
	RECOGNISED_VARIANT,
	RECOGNISED_VECTOR3,
	RECOGNISED_MATRIX4,
	RECOGNISED_PLANE,
	RECOGNISED_RECT3,
	RECOGNISED_QUAT,
	RECOGNISED_COLOR,
	RECOGNISED_IMAGE,
	RECOGNISED_IOBJ_OD,
	RECOGNISED_COUNT,
};

const char *const recognised_names[RECOGNISED_COUNT] = { "Variant", "Vector3", "Matrix4", "Plane", "Rect3", "Quat",
	"Color", "Image", "IObjOnDemand" };

uint32_t name_hash(const char *p_name) {
	uint32_t h = 5381;
	for (const unsigned char *c = (const unsigned char *)p_name; *c; c++) {
		h = h * 33 + *c;
	}
	return h;
}

struct RecognisedHashes {
	uint32_t hash[RECOGNISED_COUNT];

	RecognisedHashes() {
		for (int i = 0; i < RECOGNISED_COUNT; i++) {
			hash[i] = name_hash(recognised_names[i]);
		}
	}
};

const RecognisedHashes &recognised_hashes() {
	static const RecognisedHashes hashes;
	return hashes;
}

int absolute_index(lua_State *L, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX) {
		return lua_gettop(L) + p_index + 1;
	}
	return p_index;
}

bool value_missing(lua_State *L, int p_index) {
	return lua_gettop(L) < abs(p_index);
}

// tolua++ keeps each usertype's metatable in the registry under its name.
bool is_registered_type(lua_State *L, const char *p_type) {
	lua_getfield(L, LUA_REGISTRYINDEX, p_type);
	bool registered = lua_istable(L, -1);
	lua_pop(L, 1);
	return registered;
}

template <class T>
void push_owned_copy(lua_State *L, const T &p_value, const char *p_type) {
	if (!is_registered_type(L, p_type)) {
		lua_pushnil(L);
		return;
	}
	T *copy = memnew(T(p_value));
	if (!copy) {
		lua_pushnil(L);
		return;
	}
	tolua_pushusertype_and_takeownership(L, copy, p_type);
}

// The tables one conversion is inside: a table that holds itself, directly or
// through others, becomes NIL where it recurs. Kept on the conversion's own
// frame, so a Lua error that unwinds the conversion leaves nothing behind.
typedef ReentryStack<const void *> TablePath;

Variant value_at(lua_State *L, int p_index, TablePath &r_path);

Variant table_at(lua_State *L, int p_index, TablePath &r_path) {
	const void *self = lua_topointer(L, p_index);
	if (r_path.depth() >= MAX_TABLE_DEPTH || r_path.has(self)) {
		return Variant();
	}
	size_t length = lua_objlen(L, p_index);
	int n = length > (size_t)INT32_MAX ? INT32_MAX : (int)length;
	if (n <= 0) {
		// Variant refuses an empty array (with its report) and stays NIL.
		return Variant(Variant::VARIANT_ARRAY, 0);
	}
	if (!lua_checkstack(L, 3)) {
		return Variant();
	}
	DVector<Variant> elements;
	if (elements.resize(n) != OK) {
		return Variant();
	}
	ReentryGuard<const void *> entered(r_path, self);
	for (int i = 1; i <= n; i++) {
		lua_rawgeti(L, p_index, i);
		elements.set(i - 1, value_at(L, lua_gettop(L), r_path));
		lua_pop(L, 1);
	}
	Variant result;
	result.set_variant_array(elements);
	return result;
}

Variant recognised_value(int p_kind, void *p_value) {
	switch (p_kind) {
		case RECOGNISED_VARIANT:
			return *(Variant *)p_value;
		case RECOGNISED_VECTOR3:
			return Variant(*(Vector3 *)p_value);
		case RECOGNISED_MATRIX4:
			return Variant(*(Matrix4 *)p_value);
		case RECOGNISED_PLANE:
			return Variant(*(Plane *)p_value);
		case RECOGNISED_RECT3:
			return Variant(*(Rect3 *)p_value);
		case RECOGNISED_QUAT:
			return Variant(*(Quat *)p_value);
		case RECOGNISED_COLOR:
			return Variant(*(Color *)p_value);
		case RECOGNISED_IMAGE:
			return Variant(*(Image *)p_value);
		case RECOGNISED_IOBJ_OD:
			return Variant(*(IObjOnDemand *)p_value);
	}
	return Variant();
}

Variant userdata_at(lua_State *L, int p_index) {
	int top = lua_gettop(L);
	const char *name = tolua_typename(L, p_index);
	uint32_t hash = name_hash(name);
	const RecognisedHashes &hashes = recognised_hashes();
	int kind = -1;
	for (int i = 0; i < RECOGNISED_COUNT; i++) {
		if (hash == hashes.hash[i] && strcmp(name, recognised_names[i]) == 0) {
			kind = i;
			break;
		}
	}
	lua_settop(L, top);
	if (kind >= 0) {
		void *value = tolua_tousertype(L, p_index, nullptr);
		return value ? recognised_value(kind, value) : Variant();
	}
	tolua_Error err;
	if (tolua_isiobj(L, p_index, 0, &err)) {
		return Variant(tolua_toiobj(L, p_index, nullptr));
	}
	return Variant();
}

Variant value_at(lua_State *L, int p_index, TablePath &r_path) {
	switch (lua_type(L, p_index)) {
		case LUA_TBOOLEAN:
			return Variant(lua_toboolean(L, p_index) != 0);
		case LUA_TNUMBER:
			return Variant((double)lua_tonumber(L, p_index));
		case LUA_TSTRING:
			return Variant(tolua_string_from_utf8(lua_tostring(L, p_index)));
		case LUA_TTABLE:
			return table_at(L, p_index, r_path);
		case LUA_TUSERDATA:
			return userdata_at(L, p_index);
		default: // nil, light userdata, functions, threads
			return Variant();
	}
}

// Drops tolua++'s pointer-to-userdata entry of a userdata that will not be
// kept alive, so a later object at the same address never finds it.
void forget_userdata(lua_State *L, int p_userdata, void *p_pointer) {
	if (!lua_getmetatable(L, p_userdata)) {
		return;
	}
	lua_pushstring(L, "tolua_ubox");
	lua_rawget(L, -2);
	if (lua_istable(L, -1)) {
		lua_pushlightuserdata(L, p_pointer);
		lua_pushnil(L);
		lua_rawset(L, -3);
	}
	lua_pop(L, 2);
}

// True when the userdata at the index has its box, making one if needed.
bool keep_alive(lua_State *L, int p_userdata, const IObjRef &p_ref) {
	tolua_push_irefbox(L);
	lua_pushvalue(L, p_userdata);
	lua_rawget(L, -2);
	bool boxed = !lua_isnil(L, -1);
	lua_pop(L, 1);
	if (!boxed && is_registered_type(L, "IRef<IObj>")) {
		IObjRef *box = memnew(IObjRef(p_ref));
		if (box) {
			lua_pushvalue(L, p_userdata);
			tolua_pushusertype_and_takeownership(L, box, "IRef<IObj>");
			lua_rawset(L, -3);
			boxed = true;
		}
	}
	lua_pop(L, 1);
	return boxed;
}

// The script type an object is pushed as; empty when nothing fits.
CharString choose_type(lua_State *L, IObj *p_obj, const char *p_hint) {
	if (strncmp(p_hint, "Lua__", 5) == 0 && is_registered_type(L, p_hint)) {
		return String(p_hint).utf8();
	}
	CharString own = p_obj->get_type().utf8();
	if (is_registered_type(L, own.get_data())) {
		return own;
	}
	if (p_hint[0] && is_registered_type(L, p_hint)) {
		return String(p_hint).utf8();
	}
	CharString stored = p_obj->persist_as().utf8();
	if (is_registered_type(L, stored.get_data())) {
		return stored;
	}
	if (is_registered_type(L, "IObj")) {
		return String("IObj").utf8();
	}
	return CharString();
}

} // namespace

String tolua_string_from_utf8(const char *p_text) {
	if (!p_text) {
		return String();
	}
	String decoded;
	if (!decoded.parse_utf8(p_text)) {
		return decoded;
	}
	// Not UTF-8: one character per byte, each byte's unsigned value.
	size_t length = strlen(p_text);
	if (length >= (size_t)String::MAX_LENGTH) {
		return String();
	}
	String::CharType *chars = (String::CharType *)Memory::alloc_static((uint32_t)((length + 1) * sizeof(String::CharType)), "");
	ERR_FAIL_COND_V(!chars, String());
	for (size_t i = 0; i < length; i++) {
		chars[i] = (String::CharType)(unsigned char)p_text[i];
	}
	chars[length] = 0;
	String bytes(chars);
	Memory::free_static(chars);
	return bytes;
}

void tolua_pushVariant(lua_State *L, const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::NIL:
			lua_pushnil(L);
			break;
		case Variant::BOOL:
			lua_pushboolean(L, p_value.get_bool());
			break;
		case Variant::INT:
			lua_pushnumber(L, (lua_Number)p_value.get_int());
			break;
		case Variant::REAL:
			lua_pushnumber(L, (lua_Number)p_value.get_real());
			break;
		case Variant::STRING: {
			CharString text = p_value.get_string().utf8();
			lua_pushlstring(L, text.get_data(), (size_t)text.length());
		} break;
		case Variant::VECTOR3:
			push_owned_copy(L, p_value.get_vector3(), "Vector3");
			break;
		case Variant::MATRIX4:
			push_owned_copy(L, p_value.get_matrix4(), "Matrix4");
			break;
		case Variant::PLANE:
			push_owned_copy(L, p_value.get_plane(), "Plane");
			break;
		case Variant::RECT3:
			push_owned_copy(L, p_value.get_rect3(), "Rect3");
			break;
		case Variant::QUAT:
			push_owned_copy(L, p_value.get_quat(), "Quat");
			break;
		case Variant::COLOR:
			push_owned_copy(L, p_value.get_color(), "Color");
			break;
		case Variant::IMAGE:
			push_owned_copy(L, p_value.get_image(), "Image");
			break;
		case Variant::IOBJ_OD:
			push_owned_copy(L, p_value.get_IOBJ_OD(), "IObjOnDemand");
			break;
		case Variant::IOBJ:
			tolua_pushiobj(L, p_value.get_IOBJ(), "");
			break;
		default: // the arrays: scripts read them through the Variant usertype
			push_owned_copy(L, p_value, "Variant");
			break;
	}
}

Variant tolua_toVariant(lua_State *L, int p_index, Variant *p_default) {
	(void)p_default;
	if (value_missing(L, p_index)) {
		return Variant();
	}
	int index = absolute_index(L, p_index);
	LuaManager::retop restore(L);
	TablePath path;
	return value_at(L, index, path);
}

int tolua_isVariant(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error) {
	if (p_default_allowed && value_missing(L, p_index)) {
		return 1;
	}
	int index = absolute_index(L, p_index);
	LuaManager::retop restore(L);
	switch (lua_type(L, index)) {
		case LUA_TNIL:
		case LUA_TBOOLEAN:
		case LUA_TNUMBER:
		case LUA_TSTRING:
		case LUA_TTABLE:
			return 1;
		case LUA_TUSERDATA: {
			if (tolua_isusertype(L, index, "Variant", 0, r_error) || tolua_isiobj(L, index, 0, r_error)) {
				return 1;
			}
			// A type the Variant class converts from has a function "." + its name there.
			lua_getfield(L, LUA_REGISTRYINDEX, "Variant");
			if (lua_istable(L, -1)) {
				int variant_class = lua_gettop(L);
				lua_pushstring(L, ".");
				tolua_typename(L, index);
				lua_concat(L, 2);
				lua_rawget(L, variant_class);
				if (!lua_isnil(L, -1)) {
					return 1;
				}
			}
		} break;
		default:
			break;
	}
	r_error->index = p_index;
	r_error->array = 0;
	r_error->type = "Variant";
	return 0;
}

void tolua_pushiobj(lua_State *L, const IObjRef &p_ref, const char *p_hint) {
	if (p_ref.is_null()) {
		lua_pushnil(L);
		return;
	}
	IObj *obj = p_ref.ptr();
	int base = lua_gettop(L);
	{
		CharString type = choose_type(L, obj, p_hint ? p_hint : "");
		if (type.length() > 0) {
			tolua_pushusertype(L, obj, type.get_data());
		}
	}
	if (lua_gettop(L) != base + 1) {
		lua_settop(L, base);
		lua_pushnil(L);
		return;
	}
	if (!keep_alive(L, base + 1, p_ref)) {
		// Without its box the userdata could outlive the object: refuse it.
		forget_userdata(L, base + 1, obj);
		lua_settop(L, base);
		lua_pushnil(L);
		return;
	}
	lua_settop(L, base + 1);
}

void tolua_pushiobj_noref(lua_State *L, IObj *p_obj, const char *p_hint) {
	if (!p_obj) {
		lua_pushnil(L);
		return;
	}
	IObjRef held(p_obj);
	tolua_pushiobj(L, held, p_hint);
}

IObjRef tolua_toiobj(lua_State *L, int p_index, IObj *p_default) {
	if (value_missing(L, p_index)) {
		return IObjRef(p_default);
	}
	int index = absolute_index(L, p_index);
	if (lua_type(L, index) != LUA_TUSERDATA) {
		return IObjRef();
	}
	LuaManager::retop restore(L);
	tolua_Error err;
	if (tolua_isusertype(L, index, "IRef<IObj>", 0, &err)) {
		IObjRef *box = (IObjRef *)tolua_tousertype(L, index, nullptr);
		return box ? *box : IObjRef();
	}
	if (tolua_isusertype(L, index, "IObj", 0, &err)) {
		return IObjRef((IObj *)tolua_tousertype(L, index, nullptr));
	}
	return IObjRef();
}

int tolua_isiobj(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error) {
	if (p_default_allowed && value_missing(L, p_index)) {
		return 1;
	}
	LuaManager::retop restore(L);
	if (lua_isnil(L, p_index)) {
		return 1;
	}
	if (tolua_isusertype(L, p_index, "IObj", 0, r_error)) {
		return 1;
	}
	return tolua_isusertype(L, p_index, "IRef<IObj>", 0, r_error);
}

void tolua_push_irefbox(lua_State *L) {
	lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_IREFBOX);
	if (lua_istable(L, -1)) {
		return;
	}
	lua_pop(L, 1);
	lua_newtable(L);
	lua_newtable(L);
	lua_pushstring(L, "__mode");
	lua_pushstring(L, "k");
	lua_rawset(L, -3);
	lua_setmetatable(L, -2);
	lua_pushvalue(L, -1);
	lua_setfield(L, LUA_REGISTRYINDEX, TOLUA_IREFBOX);
}
