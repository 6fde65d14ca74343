// ScriptLua, the persistent Lua script resource holding one script class, and ScriptInstanceLua, that class attached to one owner object.
#ifndef SCRIPT_LUA_H
#define SCRIPT_LUA_H

#include <lua.hpp>

#include "types/iapi/iapi.h"
#include "types/iapi/iref.h"
#include "types/iapi/script.h"
#include "types/iapi/script_instance.h"
#include "types/table.h"

class ScriptInstanceLua;

// The class is what the script returns when it runs (a class of the script
// class library), loaded through the script-side require. Stored as the
// properties "storage_mode", "code" and "file"; a restored file-mode script
// loads its class again from the file. Main thread only.
class ScriptLua : public Script {
	IOBJ_TYPE(ScriptLua, Script);

	lua_State *lua_state = nullptr; // the manager's state; null without a manager
	int script_instance = LUA_NOREF; // registry reference to the class
	String file;
	mutable String code; // built-in mode only; read from the file on first use
	StorageMode storage_mode = STORAGE_FILE;

	void release_class();

public:
	// Creation function of the persistent type "ScriptLua": a new, empty
	// script; the arguments are not read.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;

	// Compiling text is not supported: always FAILED, nothing changes.
	Error parse(const String &p_code) override;
	// Runs the script through require (in a fresh environment, once per name
	// while it stays cached) and keeps what it returns as the class. Any class
	// held before is released first, so a failed load leaves none. OK, or
	// ERR_BUG / FAILED after a report; the Lua stack is left as it was.
	Error load(const String &p_path) override;
	// A new instance of the class for the owner, allocated but not yet
	// constructed (the caller calls its construct next). With an owner, the
	// instance's table becomes the peer table of the owner's userdata; without
	// one it is a plain table of the class. Empty after a report on failure.
	// The script must already be held by a counted reference: the instance
	// keeps a weak one to it.
	IRef<ScriptInstance> instance(IAPIRef p_owner = IAPIRef()) override;
	String get_file() const override { return file; }
	// A number that is neither mode is reported and changes nothing.
	void set_storage_mode(StorageMode p_mode) override;
	StorageMode get_storage_mode() const override { return storage_mode; }
	// Has no effect: the file is the one given to load.
	void set_storage_file(String p_file) override;

	// Runs the class's construction on an allocated instance (the script-side
	// construct_script). OK, or FAILED after a report.
	Error construct_instance(IRef<ScriptInstanceLua> p_instance);
	// The script text: the code held, or else the file's bytes, one character
	// per byte, kept from then on. Empty when the file cannot be opened.
	String get_script_code() const;
	// Releases the class.
	void clear();

	ScriptLua();
	~ScriptLua() override;
};

// The instance's Lua value is the owner's userdata, carrying the instance
// table as its peer, while the owner lives, and the bare instance table
// afterwards. It keeps neither the script nor the owner alive. Reflection is
// forwarded to the class's Lua methods "_get", "_set", "_call",
// "_get_property_list", "_get_property_hint" and "_get_method_list"; a missing
// method (or one that only the engine's bindings answer) gives the neutral
// value without a report. Main thread only.
class ScriptInstanceLua : public ScriptInstance {
	IOBJ_TYPE(ScriptInstanceLua, ScriptInstance);

	lua_State *lua_state = nullptr; // null while detached
	String file;
	int instance = LUA_NOREF; // registry reference to the instance table, owned
	WeakRef<ScriptLua> script;
	WeakRef<IAPI> owner;

	bool push_script_method(const char *p_method) const;

public:
	// Attaches the instance: the state, the owner, the registry reference
	// (handed over to the instance) and the script's path. An instance
	// attached to a live owner is cleared first.
	void set_instance(lua_State *p_state, const WeakRef<IAPI> &p_owner, int p_instance, const String &p_file);
	// Pushes the instance's Lua value (the owner's userdata with the instance
	// table attached as its peer again, or the bare table): OK with one value
	// more on the stack, FAILED (reported unless the value was nil) otherwise.
	Error push_instance() const;
	// Finalises the Lua value (the class chain's __finalize__ hooks) and detaches.
	void clear();

	Error construct() override;

	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) const override;

	explicit ScriptInstanceLua(const WeakRef<ScriptLua> &p_script);
	~ScriptInstanceLua() override;
};

#endif
