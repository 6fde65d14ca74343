// ScriptLua and ScriptInstanceLua: loading a script class through require, attaching instances of it to owners, and forwarding reflection to its Lua methods.
// Sections, in order:
//   ScriptLua
//   ScriptInstanceLua
#include "lua/script_lua.h"

#include <stdint.h>

#include <tolua++.h>

#include "lua/lua_manager.h"
#include "lua/lua_protected_run.h"
#include "lua/lua_value_bridge.h"
#include "os/access_owner.h"
#include "os/memory.h"

namespace {

// instance[name] with normal indexing; run protected, since the class chain
// and the engine class's metatables may raise while indexing.
int index_value(lua_State *L) {
	lua_gettable(L, 1);
	return 1;
}

// Registry key of the one closure of index_value, so that a lookup allocates
// no closure per call.
char index_value_key;

void push_index_value(lua_State *L) {
	lua_pushlightuserdata(L, &index_value_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_isnil(L, -1)) {
		lua_pop(L, 1);
		lua_pushcfunction(L, index_value);
		lua_pushlightuserdata(L, &index_value_key);
		lua_pushvalue(L, -2);
		lua_rawset(L, LUA_REGISTRYINDEX);
	}
}

// A userdata's peer table: its environment, unless that is tolua++'s mark
// for "no peer" (the registry).
bool push_peer_table(lua_State *L, int p_index) {
	lua_getfenv(L, p_index);
	if (!lua_istable(L, -1) || lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
		lua_pop(L, 1);
		return false;
	}
	return true;
}

} // namespace

// ScriptLua -----------------------------------------------------------------

ScriptLua::ScriptLua() {
	LuaManager *manager = LuaManager::get_singleton();
	if (manager) {
		lua_state = manager->get_lua_state();
	}
}

ScriptLua::~ScriptLua() {
	release_class();
}

IAPIRef ScriptLua::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	(void)p_params;
	return iref_from_new<IAPI>(memnew(ScriptLua));
}

void ScriptLua::release_class() {
	if (lua_state && script_instance != LUA_NOREF) {
		lua_unref_unraised(lua_state, script_instance);
	}
	script_instance = LUA_NOREF;
}

void ScriptLua::clear() {
	release_class();
}

void ScriptLua::set_storage_mode(StorageMode p_mode) {
	ERR_FAIL_COND(p_mode != STORAGE_FILE && p_mode != STORAGE_BUILT_IN);
	storage_mode = p_mode;
}

void ScriptLua::set(String p_path, const Variant &p_value) {
	if (p_path == "storage_mode") {
		// Stored data may hold any number: only the two modes are taken.
		int mode = p_value.get_int();
		if (mode != STORAGE_FILE && mode != STORAGE_BUILT_IN) {
			refuse_stored();
		}
		set_storage_mode((StorageMode)mode);
	} else if (p_path == "code") {
		if (storage_mode == STORAGE_BUILT_IN) {
			parse(p_value.get_string());
		}
	} else if (p_path == "file") {
		// A built-in script only records its path: its code came with it.
		if (storage_mode == STORAGE_FILE) {
			load(p_value.get_string());
		}
		file = p_value.get_string();
	}
}

Variant ScriptLua::get(String p_path) const {
	if (p_path == "storage_mode") {
		return Variant((int)storage_mode);
	}
	if (p_path == "code") {
		return storage_mode == STORAGE_BUILT_IN ? Variant(get_script_code()) : Variant(String());
	}
	if (p_path == "file") {
		return Variant(file);
	}
	return Variant();
}

void ScriptLua::get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "storage_mode"));
	p_list->push_back(PropertyInfo(Variant::STRING, "code"));
	p_list->push_back(PropertyInfo(Variant::STRING, "file"));
}

IAPI::PropertyHint ScriptLua::get_property_hint(String p_path) const {
	if (p_path == "storage_mode") {
		return PropertyHint(PropertyHint::HINT_ENUM, "File, Built in");
	}
	if (p_path == "file") {
		return PropertyHint(PropertyHint::HINT_FILE, "*.lua");
	}
	return PropertyHint();
}

Error ScriptLua::parse(const String &p_code) {
	(void)p_code;
	return FAILED;
}

Error ScriptLua::load(const String &p_path) {
	ERR_FAIL_COND_V(!lua_state, ERR_BUG);
	release_class();

	LuaManager::retop restore(lua_state);
	lua_pushstring(lua_state, "require");
	lua_rawget(lua_state, LUA_GLOBALSINDEX);
	ERR_FAIL_COND_V((lua_type(lua_state, (-1)) == 0), ERR_BUG);

	lua_pushstring(lua_state, p_path.ascii().get_data());
	lua_pushboolean(lua_state, 1); // a fresh environment for the script's globals
	// A chunk that raises as it runs fails the load, which answers it: the
	// error is not one the engine went on without. (The report names the
	// call as every script call's failure is named.)
	if (lua_statuscall(lua_state, 2, 1) != 0) {
		ERR_PRINT("Condition ' lua_dbcall(lua_state, 2, 1) != 0 ' failed. returned: FAILED");
		return FAILED;
	}
	ERR_FAIL_COND_V((lua_type(lua_state, (-1)) == 0), ERR_BUG);

	script_instance = luaL_ref(lua_state, LUA_REGISTRYINDEX);
	ERR_FAIL_COND_V(script_instance == (-2), FAILED);

	file = p_path;
	storage_mode = STORAGE_FILE;
	return OK;
}

IRef<ScriptInstance> ScriptLua::instance(IAPIRef p_owner) {
	ERR_FAIL_COND_V(!lua_state, IRef<ScriptInstance>());
	ERR_FAIL_COND_V(script_instance == (-2), IRef<ScriptInstance>());

	LuaManager::retop restore(lua_state);
	lua_pushstring(lua_state, "instance_script");
	lua_rawget(lua_state, LUA_GLOBALSINDEX);
	ERR_FAIL_COND_V((lua_type(lua_state, (-1)) == 0), IRef<ScriptInstance>());
	lua_rawgeti(lua_state, LUA_REGISTRYINDEX, script_instance);
	ERR_FAIL_COND_V((lua_type(lua_state, (-1)) == 0), IRef<ScriptInstance>());
	tolua_pushiobj(lua_state, p_owner, nullptr);

	ERR_FAIL_COND_V(lua_dbcall(lua_state, 2, 1), IRef<ScriptInstance>());
	ERR_FAIL_COND_V((lua_type(lua_state, (-1)) == 0), IRef<ScriptInstance>());

	IRef<ScriptLua> self(this);
	WeakRef<ScriptLua> weak_self;
	weak_self = self;
	IRef<ScriptInstanceLua> created(memnew(ScriptInstanceLua(weak_self)));
	ERR_FAIL_COND_V(created.is_null(), IRef<ScriptInstance>());

	// The owner's userdata carries the instance table as its peer; anything
	// else leaves no table to keep, and the instance is refused.
	if (!lua_istable(lua_state, -1)) {
		ERR_FAIL_COND_V(!lua_isuserdata(lua_state, -1) || !push_peer_table(lua_state, -1), IRef<ScriptInstance>());
	}
	int table_ref = luaL_ref(lua_state, LUA_REGISTRYINDEX);

	WeakRef<IAPI> weak_owner;
	weak_owner = p_owner;
	created->set_instance(lua_state, weak_owner, table_ref, file);
	return created;
}

void ScriptLua::set_storage_file(String p_file) {
	(void)p_file;
}

Error ScriptLua::construct_instance(IRef<ScriptInstanceLua> p_instance) {
	ERR_FAIL_COND_V(!p_instance || !lua_state, FAILED);
	ERR_FAIL_COND_V(script_instance == (-2), FAILED);

	LuaManager::retop restore(lua_state);
	lua_pushstring(lua_state, "construct_script");
	lua_rawget(lua_state, LUA_GLOBALSINDEX);
	ERR_FAIL_COND_V((lua_type(lua_state, (-1)) == 0), FAILED);
	lua_rawgeti(lua_state, LUA_REGISTRYINDEX, script_instance);
	ERR_FAIL_COND_V((lua_type(lua_state, (-1)) == 0), FAILED);
	ERR_FAIL_COND_V(p_instance->push_instance() != OK, FAILED);
	ERR_FAIL_COND_V(lua_dbcall(lua_state, 2, 0), FAILED);
	return OK;
}

String ScriptLua::get_script_code() const {
	if (code.empty() && !file.empty()) {
		FileAccessRef f(FileAccess::create());
		if (!f || f->open(file, FileAccess::READ) != OK) {
			return code;
		}
		uint32_t len = f->get_len();
		// One character per byte, as the bytes stand (no UTF-8 decoding).
		String::CharType *text = nullptr;
		if (len > 0 && len < UINT32_MAX / sizeof(String::CharType)) {
			text = (String::CharType *)Memory::alloc_static((uint32_t)(len * sizeof(String::CharType)), "ScriptLua code");
		}
		if (text) {
			for (uint32_t i = 0; i < len; i++) {
				text[i] = (String::CharType)f->get_8();
			}
			code = String(text, (int)len);
			Memory::free_static(text);
		}
	}
	return code;
}

// ScriptInstanceLua -----------------------------------------------------------

ScriptInstanceLua::ScriptInstanceLua(const WeakRef<ScriptLua> &p_script) :
		script(p_script) {
}

ScriptInstanceLua::~ScriptInstanceLua() {
	clear();
}

void ScriptInstanceLua::set_instance(lua_State *p_state, const WeakRef<IAPI> &p_owner, int p_instance, const String &p_file) {
	if (lua_state && !owner.is_null()) {
		clear();
	}
	lua_state = p_state;
	owner = p_owner;
	instance = p_instance;
	file = p_file;
}

Error ScriptInstanceLua::push_instance() const {
	ERR_FAIL_COND_V(!lua_state, FAILED);
	// Room for the value and the lookups that follow it.
	if (!lua_checkstack(lua_state, 6)) {
		return FAILED;
	}
	IAPI *alive_owner = owner.ptr();
	if (alive_owner) {
		tolua_pushiobj(lua_state, IAPIRef(alive_owner), nullptr);
		if (instance != LUA_NOREF) {
			// A new userdata of the owner has no peer yet: attach it on every push.
			lua_rawgeti(lua_state, LUA_REGISTRYINDEX, instance);
			ERR_FAIL_COND_V(lua_setfenv(lua_state, -2) == 0, FAILED);
		}
	} else {
		ERR_FAIL_COND_V(instance == (-2), FAILED);
		lua_rawgeti(lua_state, LUA_REGISTRYINDEX, instance);
	}
	if (lua_isnil(lua_state, -1)) {
		lua_pop(lua_state, 1);
		return FAILED;
	}
	return OK;
}

// With the instance's value on top: looks the method up on it and, when it is
// a script function, leaves the function and the value (as self) on top.
// False for nil, native functions (the engine's bindings) and a lookup that
// raised.
bool ScriptInstanceLua::push_script_method(const char *p_method) const {
	push_index_value(lua_state);
	lua_pushvalue(lua_state, -2);
	lua_pushstring(lua_state, p_method);
	if (lua_dbcall(lua_state, 2, 1) != 0) {
		return false;
	}
	if (!lua_isfunction(lua_state, -1) || lua_iscfunction(lua_state, -1)) {
		return false;
	}
	lua_insert(lua_state, -2);
	return true;
}

Error ScriptInstanceLua::construct() {
	IRef<ScriptInstanceLua> self(this);
	Error err = FAILED;
	ScriptLua *alive_script = script.ptr();
	if (alive_script) {
		err = alive_script->construct_instance(self);
	}
	ERR_FAIL_COND_V(err != OK, err);
	return OK;
}

void ScriptInstanceLua::clear() {
	if (lua_state && instance != LUA_NOREF) {
		// Run by the destructor too: an error (a finaliser's, out of memory)
		// stops here and never unwinds it.
		lua_run_protected(
				lua_state, [](lua_State *p_state, void *p_self) {
					if (static_cast<ScriptInstanceLua *>(p_self)->push_instance() == OK) {
						LuaManager::finalize(p_state, -1);
					}
				},
				this);
		lua_unref_unraised(lua_state, instance);
		instance = LUA_NOREF;
		owner = WeakRef<IAPI>();
	}
	file = "";
	lua_state = nullptr;
}

Variant ScriptInstanceLua::get(String p_path) const {
	ERR_FAIL_COND_V(!lua_state || instance == (-2), Variant());
	LuaManager::retop restore(lua_state);
	ERR_FAIL_COND_V(push_instance() != OK, Variant());
	if (!push_script_method("_get")) {
		return Variant();
	}
	tolua_pushstring(lua_state, p_path.utf8().get_data());
	ERR_FAIL_COND_V(lua_dbcall(lua_state, 2, 1) != 0, Variant());
	return tolua_toVariant(lua_state, -1);
}

void ScriptInstanceLua::set(String p_path, const Variant &p_value) {
	ERR_FAIL_COND(!lua_state || instance == (-2));
	LuaManager::retop restore(lua_state);
	ERR_FAIL_COND(push_instance() != OK);
	if (!push_script_method("_set")) {
		return;
	}
	tolua_pushstring(lua_state, p_path.utf8().get_data());
	tolua_pushVariant(lua_state, p_value);
	ERR_FAIL_COND(lua_dbcall(lua_state, 3, 0) != 0);
}

Variant ScriptInstanceLua::call(String p_method, const List<Variant> &p_params) {
	ERR_FAIL_COND_V(!lua_state || instance == (-2), Variant());
	ERR_FAIL_COND_V(lua_checkstack(lua_state, 6 + p_params.size()) == 0, Variant());
	LuaManager::retop restore(lua_state);
	ERR_FAIL_COND_V(push_instance() != OK, Variant());
	if (!push_script_method("_call")) {
		return Variant();
	}
	tolua_pushstring(lua_state, p_method.utf8().get_data());
	for (const List<Variant>::Iterator *it = p_params.begin(); it; it = it->next()) {
		tolua_pushVariant(lua_state, it->get());
	}
	ERR_FAIL_COND_V(lua_dbcall(lua_state, 2+p_params.size(), 1) != 0, Variant());
	return tolua_toVariant(lua_state, -1);
}

void ScriptInstanceLua::get_property_list(List<PropertyInfo> *p_list) const {
	ERR_FAIL_COND(!lua_state || instance == (-2));
	LuaManager::retop restore(lua_state);
	ERR_FAIL_COND(push_instance() != OK);
	if (!push_script_method("_get_property_list")) {
		return;
	}
	// The caller's list, not owned by Lua: no collector runs for it.
	tolua_pushusertype(lua_state, (void *)p_list, "List<IAPI::PropertyInfo>");
	ERR_FAIL_COND(lua_dbcall(lua_state, 2, 0) != 0);
}

IAPI::PropertyHint ScriptInstanceLua::get_property_hint(String p_path) const {
	ERR_FAIL_COND_V(!lua_state || instance == (-2), IAPI::PropertyHint());
	LuaManager::retop restore(lua_state);
	ERR_FAIL_COND_V(push_instance() != OK, IAPI::PropertyHint());
	if (!push_script_method("_get_property_hint")) {
		return IAPI::PropertyHint();
	}
	tolua_pushstring(lua_state, p_path.utf8().get_data());
	ERR_FAIL_COND_V(lua_dbcall(lua_state, 2, 1) != 0, IAPI::PropertyHint());
	// tolua++ pushes while it checks: the result is named by its absolute index.
	int result = lua_gettop(lua_state);
	tolua_Error err;
	if (lua_isuserdata(lua_state, result) && tolua_isusertype(lua_state, result, "const IAPI::PropertyHint", 0, &err)) {
		const IAPI::PropertyHint *hint = (const IAPI::PropertyHint *)tolua_tousertype(lua_state, result, nullptr);
		if (hint) {
			return *hint;
		}
	}
	return IAPI::PropertyHint();
}

void ScriptInstanceLua::get_method_list(List<MethodInfo> *p_list) const {
	ERR_FAIL_COND(!lua_state || instance == (-2));
	LuaManager::retop restore(lua_state);
	ERR_FAIL_COND(push_instance() != OK);
	if (!push_script_method("_get_method_list")) {
		return;
	}
	tolua_pushusertype(lua_state, (void *)p_list, "List<IAPI::MethodInfo>");
	ERR_FAIL_COND(lua_dbcall(lua_state, 2, 0) != 0);
}
