// The life records of script-visible objects: gone objects, views and their owners, borrowed, lent, kept and in-use objects (see object_life.h).
#include "lua/bindings/object_life.h"

#include "lua/lua_manager.h"
#include "lua/lua_pending_error.h"
#include "lua/lua_value_bridge.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

const char *const LIFE = "kestrin_life"; // userdata -> record (weak keys)
const char *const LIFE_FUNCTIONS = "kestrin_life_functions";
const char *const NOT_AN_OBJECT = "not an engine object";

// The record operations, written in Lua: they only move references between
// tables. A record: owner (the value a view keeps alive), kind ("member" or
// "element" for views), views (weak set), borrowed, lent, kept_by (keeper's
// address -> how many of its slots hold the object), for_good, gone (why the
// object is gone).
// What an object keeps hangs on the object itself, by its address, not on a
// userdata of it: the engine's object may outlive every userdata naming it
// (a window the script let go of still draws with its painter), and a later
// userdata of it finds the same set. The set goes when the object is freed.
const char *const LIFE_CODE = R"lua(
local forget_box = ...
local weak_k = { __mode = 'k' }
local life = setmetatable({}, weak_k)
local for_good = {} -- what the engine keeps for as long as the state lives
local kept_sets = {} -- keeper's address -> { slot -> kept value }
local loans = {}
local F = { life = life, kept_sets = kept_sets }

local function record(u)
	local r = life[u]
	if not r then
		r = {}
		life[u] = r
	end
	return r
end

local function owner_of(o)
	if type(o) == 'table' then
		return rawget(o, '.owner')
	end
	return o
end

function F.mark(u, o, kind)
	local r = record(u)
	r.borrowed = true
	o = owner_of(o)
	if kind and type(o) == 'userdata' then
		r.owner = o
		r.kind = kind
		local ro = record(o)
		ro.views = ro.views or setmetatable({}, weak_k)
		ro.views[u] = kind
	end
end

-- The object is going (elements_only: its element views only).
local function forget(u, reason, elements_only)
	local r = life[u]
	if not r then
		if not elements_only then
			life[u] = { gone = reason }
		end
		return
	end
	local views = r.views
	if views then
		local list = {}
		for v, kind in pairs(views) do
			if not elements_only or kind == 'element' then
				list[#list + 1] = v
			end
		end
		for _, v in ipairs(list) do
			views[v] = nil
			forget_box(v)
			forget(v, 'part', false)
		end
	end
	if not elements_only then
		r.gone = r.gone or reason
	end
end
F.forget = forget

function F.changing(u)
	local r = life[u]
	if r and r.views then
		forget(u, 'part', true)
	end
end

local function let_go(kept, address)
	local r = life[kept]
	local by = r and r.kept_by
	local n = by and by[address]
	if n then
		by[address] = n > 1 and n - 1 or nil
	end
end

-- The object at the address keeps kept in its slot (nil empties the slot); no
-- address: the engine keeps it for good. Answers true when the address has a
-- set now and had none, false when its last slot was emptied.
function F.keep(address, kept, slot)
	if address == nil then
		if kept ~= nil then
			for_good[kept] = true
			record(kept).for_good = true
		end
		return nil
	end
	local set = kept_sets[address]
	local old = set and set[slot]
	if old == kept then
		return nil
	end
	if old ~= nil then
		let_go(old, address)
	end
	if kept ~= nil then
		local r = record(kept)
		r.kept_by = r.kept_by or {}
		r.kept_by[address] = (r.kept_by[address] or 0) + 1
	end
	if set then
		set[slot] = kept
		if next(set) == nil then
			kept_sets[address] = nil
			return false
		end
		return nil
	end
	if kept == nil then
		return nil
	end
	kept_sets[address] = { [slot] = kept }
	return true
end

-- The object at the address is freed: what it kept is let go. True when it kept something.
function F.release(address)
	local set = kept_sets[address]
	if not set then
		return false
	end
	kept_sets[address] = nil
	for _, kept in pairs(set) do
		let_go(kept, address)
	end
	return true
end

function F.refusal(u)
	local r = life[u]
	if not r then
		return nil
	end
	if r.lent then
		return 'the engine lent this object for one call: it cannot be deleted'
	end
	if r.borrowed then
		return 'this object belongs to the engine: it cannot be deleted'
	end
	if r.for_good or (r.kept_by and next(r.kept_by) ~= nil) then
		return 'the engine keeps this object: it cannot be deleted'
	end
	return nil
end

function F.lend(u)
	local r = record(u)
	r.lent = true
	r.borrowed = true
	loans[#loans + 1] = u
end

function F.loan_mark()
	return #loans
end

function F.end_loans(mark)
	for i = #loans, mark + 1, -1 do
		local u = loans[i]
		loans[i] = nil
		forget_box(u)
		forget(u, 'lent', false)
	end
end

return F
)lua";

// The pointer box of the userdata at the index, or null when the value is no
// userdata big enough to be one (a light userdata, a newproxy()).
void **box_of(lua_State *L, int p_index) {
	if (lua_type(L, p_index) != LUA_TUSERDATA || lua_objlen(L, p_index) < sizeof(void *)) {
		return nullptr;
	}
	return (void **)lua_touserdata(L, p_index);
}

int absolute(lua_State *L, int p_index) {
	return (p_index < 0 && p_index > LUA_REGISTRYINDEX) ? lua_gettop(L) + p_index + 1 : p_index;
}

// Pushes the userdata table (ubox) of the class named p_type, or nil.
void push_ubox(lua_State *L, const char *p_type) {
	luaL_getmetatable(L, p_type);
	if (lua_istable(L, -1)) {
		lua_pushstring(L, "tolua_ubox");
		lua_rawget(L, -2);
		lua_remove(L, -2);
		if (lua_istable(L, -1)) {
			return;
		}
	}
	lua_pop(L, 1);
	lua_pushstring(L, "tolua_ubox");
	lua_rawget(L, LUA_REGISTRYINDEX);
}

// Pushes the userdata table that holds the userdata at the index: its class's,
// or tolua++'s shared one.
void push_ubox_of(lua_State *L, int p_index) {
	if (!lua_getmetatable(L, p_index)) {
		lua_pushnil(L);
		return;
	}
	lua_pushstring(L, "tolua_ubox");
	lua_rawget(L, -2);
	lua_remove(L, -2);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_pushstring(L, "tolua_ubox");
		lua_rawget(L, LUA_REGISTRYINDEX);
	}
}

// Pushes the userdata table of the objects whose metatable is at the index.
void push_ubox_of_metatable(lua_State *L, int p_index) {
	lua_pushstring(L, "tolua_ubox");
	lua_rawget(L, p_index);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_pushstring(L, "tolua_ubox");
		lua_rawget(L, LUA_REGISTRYINDEX);
	}
}

// True when the value at the index has the metatable at p_metatable.
bool has_metatable(lua_State *L, int p_index, int p_metatable) {
	if (!lua_getmetatable(L, p_index)) {
		return false;
	}
	bool same = lua_rawequal(L, -1, p_metatable) != 0;
	lua_pop(L, 1);
	return same;
}

// True when the userdata at the absolute index is of the type by tolua++'s
// table of bases (its metatable's entry names the type), as tolua++ decides
// whether a userdata it already has keeps its class.
bool is_of_type_name(lua_State *L, int p_index, const char *p_type) {
	int top = lua_gettop(L);
	bool is = false;
	if (lua_getmetatable(L, p_index)) {
		lua_pushstring(L, "tolua_super");
		lua_rawget(L, LUA_REGISTRYINDEX);
		if (lua_istable(L, -1)) {
			lua_pushvalue(L, top + 1);
			lua_rawget(L, -2);
			if (lua_istable(L, -1)) {
				lua_pushstring(L, p_type);
				lua_rawget(L, -2);
				is = lua_toboolean(L, -1) != 0;
			}
		}
	}
	lua_settop(L, top);
	return is;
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

// Pushes the userdata tolua++ already has for the object as that class, or nil.
void push_known(lua_State *L, void *p_object, const char *p_type) {
	push_ubox(L, p_type);
	if (!lua_istable(L, -1)) {
		return;
	}
	lua_pushlightuserdata(L, p_object);
	lua_rawget(L, -2);
	lua_remove(L, -2);
	void **box = box_of(L, -1);
	if (!box || *box != p_object) {
		lua_pop(L, 1);
		lua_pushnil(L);
	}
}

// The record code's way to tolua_kestrin_unbox (the view at argument 1).
int forget_box(lua_State *L) {
	tolua_kestrin_unbox(L, 1);
	return 0;
}

// Calls the record function p_name with the p_nargs values on top; its
// results are dropped. Protected: a hook may call it, and no error of this
// bookkeeping may unwind engine code.
bool call_life(lua_State *L, const char *p_name, int p_nargs, int p_nresults = 0) {
	lua_getfield(L, LUA_REGISTRYINDEX, LIFE_FUNCTIONS);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1 + p_nargs);
		return false;
	}
	lua_getfield(L, -1, p_name);
	lua_remove(L, -2);
	lua_insert(L, -1 - p_nargs);
	if (lua_pcall(L, p_nargs, p_nresults, 0) != 0) {
		lua_pop(L, 1);
		return false;
	}
	return true;
}

// Pushes the record of the value at the index, or nil.
void push_record(lua_State *L, int p_index) {
	p_index = absolute(L, p_index);
	lua_getfield(L, LUA_REGISTRYINDEX, LIFE);
	if (!lua_istable(L, -1)) {
		return;
	}
	lua_pushvalue(L, p_index);
	lua_rawget(L, -2);
	lua_remove(L, -2);
}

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

// Pushes the object's userdata (nil for no object); true when the userdata
// is made now, so that no record speaks of it yet.
bool push_new_box(lua_State *L, void *p_object, const char *p_type) {
	if (!p_object) {
		lua_pushnil(L);
		return false;
	}
	push_known(L, p_object, p_type);
	bool known = !lua_isnil(L, -1);
	lua_pop(L, 1);
	tolua_kestrin_pushusertype(L, p_object, p_type);
	return !known && lua_type(L, -1) == LUA_TUSERDATA;
}

// Marks the userdata on top as the engine's; with an owner (a userdata, or an
// array accessor's table) it is a view of the given kind into that owner.
void mark_top(lua_State *L, int p_owner, const char *p_kind) {
	int result = lua_gettop(L);
	lua_pushvalue(L, result);
	if (p_owner > 0) {
		lua_pushvalue(L, p_owner);
		lua_pushstring(L, p_kind);
		call_life(L, "mark", 3);
	} else {
		call_life(L, "mark", 1);
	}
	lua_settop(L, result);
}

// True when the value at the index is a metatable tolua++ made for a type
// (the registry names it).
bool is_engine_metatable(lua_State *L, int p_index) {
	if (!lua_istable(L, p_index)) {
		return false;
	}
	lua_pushvalue(L, p_index);
	lua_rawget(L, LUA_REGISTRYINDEX);
	bool named = lua_type(L, -1) == LUA_TSTRING;
	lua_pop(L, 1);
	return named;
}

bool has_engine_metatable(lua_State *L, int p_index) {
	if (!lua_getmetatable(L, p_index)) {
		return false;
	}
	bool engine = is_engine_metatable(L, -1);
	lua_pop(L, 1);
	return engine;
}

// The originals of the functions guarded below, under these keys in the
// registry (an upvalue of the guard would hand them to debug.getupvalue).
char original_setmetatable_key;
char original_cast_key;

// Calls the original stored under the key with the arguments of this call.
int call_original(lua_State *L, char *p_key) {
	lua_pushlightuserdata(L, p_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

// debug.setmetatable. The class of an engine object is its metatable: every
// type test, tolua++'s own events and collector included, reads it. So an
// engine object keeps its metatable, and no value but a table (which no type
// test takes for an object) gets a class's metatable.
int guarded_setmetatable(lua_State *L) {
	if (!lua_istable(L, 1)) {
		if (has_engine_metatable(L, 1)) {
			luaL_error(L, "debug.setmetatable: the metatable of an engine object cannot be changed");
		}
		if (is_engine_metatable(L, 2)) {
			luaL_error(L, "debug.setmetatable: the metatable of an engine class can only be given to a table");
		}
	}
	return call_original(L, &original_setmetatable_key);
}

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

// No script wraps an object in this many instances: a longer chain names none.
const int MOST_WRAPPERS = 32;

// True when the value at the absolute index p_value is the same as one of
// those from p_first up to it.
bool is_one_of(lua_State *L, int p_value, int p_first) {
	for (int i = p_first; i < p_value; i++) {
		if (lua_rawequal(L, i, p_value)) {
			return true;
		}
	}
	return false;
}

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

// Replaces p_library.p_name by the guard, keeping the original under the key.
void guard(lua_State *L, const char *p_library, const char *p_name, lua_CFunction p_guard, char *p_key) {
	int top = lua_gettop(L);
	lua_getglobal(L, p_library);
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, p_name);
		if (lua_isfunction(L, -1)) {
			lua_pushlightuserdata(L, p_key);
			lua_insert(L, -2);
			lua_rawset(L, LUA_REGISTRYINDEX);
			lua_pushcfunction(L, p_guard);
			lua_setfield(L, -2, p_name);
		}
	}
	lua_settop(L, top);
}

// The classes' bases and real types ----------------------------------------

// The generated class table by type name; its texts live as long as the program.
std::unordered_map<std::string_view, const ToluaKestrinClass *> class_index;
const ToluaKestrinClass *indexed_classes = nullptr;

// No package nests classes this deep: a longer chain is a loop.
const int MOST_BASES = 64;

const ToluaKestrinClass *class_named(const char *p_type) {
	auto found = class_index.find(std::string_view(p_type));
	return found == class_index.end() ? nullptr : found->second;
}

// A type name without its const form's prefix.
const char *plain_type(const char *p_type) {
	return strncmp(p_type, "const ", 6) == 0 ? p_type + 6 : p_type;
}

// Collections that wait ---------------------------------------------------

// The holder of an object whose collection waits (tolua_kestrin_collect_later).
// The object comes first, so that its collector reads the holder as it reads
// a pointer box.
struct DeferredCollection {
	void *object;
	lua_CFunction collector;
};

// The registry key of the holders' metatable.
char deferred_metatable_key;

// The collector of a holder: the object's own collector is run again on it,
// protected (the object's destruction may call scripts), as an entry of its
// own: an override's error in it belongs to no script call. Afterwards the
// holder names nothing: a collector that waits again made a new holder.
int collect_deferred(lua_State *L) {
	if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) < sizeof(DeferredCollection)) {
		return 0;
	}
	DeferredCollection *held = (DeferredCollection *)lua_touserdata(L, 1);
	if (!held->object || !held->collector) {
		return 0;
	}
	lua_settop(L, 1);
	lua_pushcfunction(L, held->collector);
	lua_pushvalue(L, 1);
	{
		LuaPendingError::Collection collection;
		if (lua_pcall(L, 1, 0, 0) != 0) {
			lua_pop(L, 1);
		}
	}
	held->object = nullptr;
	return 0;
}

// Guarded class events and collectors ------------------------------------------

// tolua++'s class events and the classes' collectors read their first argument
// as a pointer box of an engine class, and a collector deletes what it names.
// Every such function in an engine class's metatable is replaced by a guard that
// lets only an engine object through (a table too, for the events: tolua++
// takes a class table or a script instance there), and, for the collector
// event and the collector, only one that Lua is collecting; a collector also
// only one Lua owns, of its class, that the engine does not keep. The
// collector event runs the collector the object's class had at registration,
// whatever a script has put into the metatable since.
// After a collector the userdata names nothing and Lua owns nothing at that
// address: nothing can free the object twice or reach it freed.
//
// The member events, the collector event and the collector run on every member
// access and every collection: their guards are made for the metatable they sit
// in, and its own objects (all that the interpreter and the collector event
// hand them) pass on one comparison. Such a guard carries the original's
// upvalues first, so that the original runs in the guard's own frame, then
// those of GuardUpvalue.
enum GuardKind {
	GUARD_EVENT,
	GUARD_COLLECTION_EVENT, // "__gc": tolua++'s, which calls the object's class's collector
	GUARD_COLLECTOR, // ".collector"
};

// The upvalues of a guard made for one metatable, after the original's.
enum GuardUpvalue {
	UPVALUE_RECORD = 1, // the EventGuard
	UPVALUE_METATABLE,
	UPVALUE_UBOX, // the metatable's table of userdata by address
	UPVALUE_OWNED, // tolua++'s table of the objects Lua owns (address -> metatable)
	UPVALUE_LIFE, // the life records
	UPVALUE_COLLECTORS, // each class's collector at registration (metatable -> its guard)
	GUARD_UPVALUES = UPVALUE_COLLECTORS,
};

struct EventGuard {
	lua_CFunction original;
	int kind;
	bool tolua_event; // the original is tolua++'s collector event
	char name[24]; // the field, for the error
};

// The userdata whose collection the guard of tolua++'s collector event runs
// now, having found Lua collecting it and owning it as a class it is of: the
// collector's guard need not look that up again in the large tables of every
// object (which the event's guard also clears of it afterwards).
const void *collecting_now = nullptr;
// tolua++'s collector event, the function it keeps in the registry.
lua_CFunction tolua_gc_event = nullptr;
// The registry key of the table of each class's collector at registration.
char collectors_key;

// True when the value at the index is an engine object: a pointer box whose
// metatable is an engine class's.
bool is_engine_object(lua_State *L, int p_index) {
	return box_of(L, p_index) && has_engine_metatable(L, p_index);
}

// True when the pointer box at the index names an object but is not listed in
// the table of userdata by address at p_ubox: Lua takes a userdata it collects
// out of that weak table before its collector runs, and every live one is there.
bool unlisted(lua_State *L, int p_index, int p_ubox) {
	void **box = box_of(L, p_index);
	if (!box || !*box || !lua_istable(L, p_ubox)) {
		return false;
	}
	lua_pushlightuserdata(L, *box);
	lua_rawget(L, p_ubox);
	bool listed = lua_rawequal(L, -1, p_index) != 0;
	lua_settop(L, -2);
	return !listed;
}

// True when the class of the metatable at p_a is the one at p_b or derives
// from it (tolua++'s table of bases says so). Both are absolute or upvalue
// indices.
bool is_a(lua_State *L, int p_a, int p_b) {
	if (lua_rawequal(L, p_a, p_b)) {
		return true;
	}
	int top = lua_gettop(L);
	bool related = false;
	lua_pushvalue(L, p_b);
	lua_rawget(L, LUA_REGISTRYINDEX); // the name of b's class
	lua_pushstring(L, "tolua_super");
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_type(L, top + 1) == LUA_TSTRING && lua_istable(L, top + 2)) {
		lua_pushvalue(L, p_a);
		lua_rawget(L, top + 2);
		if (lua_istable(L, -1)) {
			lua_pushvalue(L, top + 1);
			lua_rawget(L, -2);
			related = lua_toboolean(L, -1) != 0;
		}
	}
	lua_settop(L, top);
	return related;
}

// The type name tolua++ gives the metatable at the index (kept by the
// registry), or null.
const char *metatable_name(lua_State *L, int p_metatable) {
	lua_pushvalue(L, p_metatable);
	lua_rawget(L, LUA_REGISTRYINDEX);
	const char *name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
	lua_pop(L, 1);
	return name;
}

// True when the collector of the class whose metatable is at p_collector may
// destroy an object of the class whose metatable is at p_object: the class
// itself (either form), or a subclass that deleting through the collector's
// class destroys whole.
bool collects_as(lua_State *L, int p_object, int p_collector) {
	if (!is_a(L, p_object, p_collector)) {
		return false;
	}
	const char *object = metatable_name(L, p_object);
	const char *collector = metatable_name(L, p_collector);
	if (!object || !collector) {
		return false;
	}
	if (strcmp(plain_type(object), plain_type(collector)) == 0) {
		return true;
	}
	const ToluaKestrinClass *c = class_named(plain_type(collector));
	return c && c->destroys_derived;
}

// True when the engine keeps the object whose life record is at p_record
// (nil for none): a script gave it to the engine, which holds it while its
// keeper lives, or for good.
bool kept_by_engine(lua_State *L, int p_record) {
	if (!lua_istable(L, p_record)) {
		return false;
	}
	int top = lua_gettop(L);
	lua_getfield(L, p_record, "for_good");
	bool kept = lua_toboolean(L, -1) != 0;
	lua_getfield(L, p_record, "kept_by");
	if (!kept && lua_istable(L, -1)) {
		lua_pushnil(L);
		kept = lua_next(L, -2) != 0;
	}
	lua_settop(L, top);
	return kept;
}

// Runs the collector of the object at index 1 (the life record known: true
// when it has one), as an entry of its own; then the userdata names nothing
// and the object's views end.
void run_collector(lua_State *L, lua_CFunction p_collector, void **p_box, bool p_recorded) {
	lua_settop(L, 1);
	const void *outer = collecting_now;
	collecting_now = nullptr;
	{
		LuaPendingError::Collection collection;
		p_collector(L);
	}
	collecting_now = outer;
	lua_settop(L, 1);
	*p_box = nullptr;
	if (p_recorded) {
		tolua_kestrin_forget_life(L, 1);
	}
}

// What tolua++'s collector event does for the engine object at index 1 (its
// metatable at p_metatable) that Lua is collecting, under the guard of a
// metatable (upvalues after the original's p_upvalues): when Lua owns it as a
// class it is of, the collector its class had at registration runs (a script
// may have put another class's collector, or none, into the metatable since:
// tolua++ would run that, or free() the object), and Lua owns nothing at that
// address afterwards. A collector without upvalues (every class's) runs right
// here, as its guard would run it on the object handed over.
int collect_owned(lua_State *L, void **p_box, int p_metatable, int p_upvalues) {
	void *object = *p_box;
	lua_pushlightuserdata(L, object);
	lua_rawget(L, lua_upvalueindex(p_upvalues + UPVALUE_OWNED));
	if (!lua_istable(L, -1) || !is_a(L, p_metatable, lua_gettop(L))) {
		return 0;
	}
	lua_pushvalue(L, p_metatable);
	lua_rawget(L, lua_upvalueindex(p_upvalues + UPVALUE_COLLECTORS));
	int collector = lua_gettop(L);
	const void *outer = collecting_now;
	collecting_now = p_box;
	if (lua_type(L, collector) == LUA_TUSERDATA) {
		const EventGuard *record = (const EventGuard *)lua_touserdata(L, collector);
		lua_pushvalue(L, 1);
		lua_rawget(L, lua_upvalueindex(p_upvalues + UPVALUE_LIFE));
		int life = lua_gettop(L);
		if (!kept_by_engine(L, life)) {
			run_collector(L, record->original, p_box, lua_istable(L, life));
		}
	} else {
		if (!lua_isfunction(L, collector)) {
			lua_pop(L, 1);
			lua_pushcfunction(L, tolua_default_collect); // (a class without a collector, as tolua++ does)
		}
		lua_pushvalue(L, 1);
		LuaPendingError::Collection collection;
		if (lua_pcall(L, 1, 0, 0) != 0) {
			lua_pop(L, 1);
		}
	}
	collecting_now = outer;
	*p_box = nullptr; // (whatever the collector did: Lua lets go of the userdata)
	lua_pushlightuserdata(L, object);
	lua_pushnil(L);
	lua_rawset(L, lua_upvalueindex(p_upvalues + UPVALUE_OWNED));
	return 0;
}

// The guard of the collector event or a collector made for one metatable
// (upvalues after the original's p_upvalues: see GuardUpvalue). A collector
// runs on the object only when Lua is collecting it (it left its table of
// userdata by address), owns it as an object of a class it is of, the object
// is of the collector's class, and the engine does not keep it;
// then the userdata names nothing, Lua owns nothing at that address any more,
// and the object's views end. Each runs as an entry of its own.
int guarded_collection(lua_State *L, const EventGuard *p_guard, int p_upvalues) {
	void **box = box_of(L, 1);
	if (!box || !*box) {
		return 0; // (no pointer box, or an object freed already)
	}
	lua_settop(L, 1);
	if (!lua_getmetatable(L, 1)) {
		return 0;
	}
	const int metatable = 2, ubox = 3, owned_as = 4, record = 5;
	bool own = lua_rawequal(L, metatable, lua_upvalueindex(p_upvalues + UPVALUE_METATABLE)) != 0;
	if (own) {
		lua_pushvalue(L, lua_upvalueindex(p_upvalues + UPVALUE_UBOX));
	} else if (is_engine_metatable(L, metatable)) {
		push_ubox_of_metatable(L, metatable);
	} else {
		return 0;
	}
	void *object = *box;
	bool handed = p_guard->kind == GUARD_COLLECTOR && collecting_now == (const void *)box;
	if (!handed && !unlisted(L, 1, ubox)) {
		return 0; // (alive: a script calling it)
	}
	if (p_guard->kind == GUARD_COLLECTION_EVENT && p_guard->tolua_event) {
		return collect_owned(L, box, metatable, p_upvalues);
	}
	if (p_guard->kind == GUARD_COLLECTOR) {
		if (handed) {
			lua_pushnil(L); // (owned as its class: the collector event's guard checked)
		} else {
			lua_pushlightuserdata(L, object);
			lua_rawget(L, lua_upvalueindex(p_upvalues + UPVALUE_OWNED));
		}
		lua_pushvalue(L, 1);
		lua_rawget(L, lua_upvalueindex(p_upvalues + UPVALUE_LIFE));
		if ((!handed && (!lua_istable(L, owned_as) || !is_a(L, metatable, owned_as))) ||
				(!own && !collects_as(L, metatable, lua_upvalueindex(p_upvalues + UPVALUE_METATABLE))) ||
				kept_by_engine(L, record)) {
			return 0;
		}
	}
	if (p_guard->kind != GUARD_COLLECTOR) {
		lua_settop(L, 1);
		LuaPendingError::Collection collection;
		return p_guard->original(L);
	}
	run_collector(L, p_guard->original, box, lua_istable(L, record));
	if (!handed) {
		lua_pushlightuserdata(L, object);
		lua_pushnil(L);
		lua_rawset(L, lua_upvalueindex(p_upvalues + UPVALUE_OWNED));
	}
	return 0;
}

// The checks of a guard for a first argument of any metatable; then the
// original, in this frame (p_in_frame: the frame holds the original's upvalues)
// or called with its own.
int guarded_call(lua_State *L, const EventGuard *p_guard, bool p_in_frame) {
	if (p_guard->kind != GUARD_EVENT) {
		return 0; // (every collection guard is made for its metatable: see push_guard)
	}
	if (lua_isuserdata(L, 1) && !is_engine_object(L, 1)) {
		luaL_error(L, "%s: argument #1 is not an engine object", p_guard->name);
	}
	if (p_in_frame) {
		return p_guard->original(L);
	}
	lua_pushlightuserdata(L, (void *)p_guard);
	lua_rawget(L, LUA_REGISTRYINDEX);
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

// The guard of a function that several metatables share; upvalue: the record.
// (The registry keeps the original under the record.)
int guarded_event(lua_State *L) {
	return guarded_call(L, (const EventGuard *)lua_touserdata(L, lua_upvalueindex(1)), false);
}

// The guard made for one metatable of an original with N upvalues; upvalues:
// the original's, then those of GuardUpvalue.
template <int N>
int guarded_in_metatable(lua_State *L) {
	const EventGuard *guard = (const EventGuard *)lua_touserdata(L, lua_upvalueindex(N + UPVALUE_RECORD));
	if (guard->kind != GUARD_EVENT) {
		return guarded_collection(L, guard, N);
	}
	if (lua_getmetatable(L, 1)) {
		bool own = lua_rawequal(L, -1, lua_upvalueindex(N + UPVALUE_METATABLE)) != 0;
		lua_settop(L, -2);
		if (own) {
			return guard->original(L);
		}
	}
	return guarded_call(L, guard, true);
}

// tolua++'s member events, the same C functions in every class's metatable:
// their guards call them without reading the record.
enum MemberEvent {
	MEMBER_INDEX,
	MEMBER_NEWINDEX,
};
lua_CFunction member_originals[2] = {};

// The guard of a member event made for one metatable, whose original is the
// member event's (member_originals); upvalues as guarded_in_metatable<0>'s.
template <int EVENT>
int guarded_member(lua_State *L) {
	if (lua_getmetatable(L, 1)) {
		bool own = lua_rawequal(L, -1, lua_upvalueindex(UPVALUE_METATABLE)) != 0;
		lua_settop(L, -2);
		if (own) {
			return member_originals[EVENT](L);
		}
	}
	return guarded_call(L, (const EventGuard *)lua_touserdata(L, lua_upvalueindex(UPVALUE_RECORD)), true);
}

// The guard for one metatable of the field's original without upvalues: a
// member event's own where the original is the one every class has.
lua_CFunction member_guard(const char *p_field, lua_CFunction p_original) {
	int event = strcmp(p_field, "__index") == 0 ? MEMBER_INDEX : strcmp(p_field, "__newindex") == 0 ? MEMBER_NEWINDEX : -1;
	if (event < 0) {
		return nullptr;
	}
	if (!member_originals[event]) {
		member_originals[event] = p_original;
	}
	if (member_originals[event] != p_original) {
		return nullptr;
	}
	return event == MEMBER_INDEX ? guarded_member<MEMBER_INDEX> : guarded_member<MEMBER_NEWINDEX>;
}

const lua_CFunction IN_METATABLE[] = { guarded_in_metatable<0>, guarded_in_metatable<1>, guarded_in_metatable<2>,
	guarded_in_metatable<3> };
const int MOST_UPVALUES = 3;

bool is_guard(lua_CFunction p_function) {
	for (lua_CFunction f : IN_METATABLE) {
		if (p_function == f) {
			return true;
		}
	}
	return p_function == guarded_event || p_function == guarded_member<MEMBER_INDEX> ||
			p_function == guarded_member<MEMBER_NEWINDEX>;
}

// True for a field of a class metatable whose C function is guarded: the
// events ("__index", "__gc" ...) and the collector.
bool guarded_field(const char *p_key) {
	return (p_key[0] == '_' && p_key[1] == '_') || strcmp(p_key, ".collector") == 0;
}

// True for the fields whose guards are made per metatable.
bool guarded_per_metatable(const char *p_key) {
	return strcmp(p_key, "__index") == 0 || strcmp(p_key, "__newindex") == 0 || strcmp(p_key, "__gc") == 0 ||
			strcmp(p_key, ".collector") == 0;
}

// Pushes the inner table memo[the field named at p_field] (made when missing),
// the key of the function at p_function and the inner table's value for it.
// tolua++ pushes each class's events anew, so a C function without upvalues is
// known by its address.
void push_memo_entry(lua_State *L, int p_memo, int p_field, int p_function, bool p_by_address) {
	lua_pushvalue(L, p_field);
	lua_rawget(L, p_memo);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_pushvalue(L, p_field);
		lua_pushvalue(L, -2);
		lua_rawset(L, p_memo);
	}
	if (p_by_address) {
		lua_pushlightuserdata(L, (void *)lua_tocfunction(L, p_function));
	} else {
		lua_pushvalue(L, p_function);
	}
	lua_pushvalue(L, -1);
	lua_rawget(L, -3);
}

// The tables a guard made for one metatable keeps besides its metatable's own:
// tolua++'s table of owned objects, the life records and the classes' collectors.
struct GuardTables {
	int owned;
	int life;
	int collectors;
};

// Pushes the guard of the function at p_function, stored under the field named
// at p_field of the metatable at p_metatable (whose userdata table is at
// p_ubox). Records are shared through the
// memo table at p_records (one per original and field), and so are the guards
// not made per metatable, through the one at p_shared.
void push_guard(lua_State *L, int p_function, int p_field, int p_metatable, int p_ubox, int p_records, int p_shared,
		const GuardTables &p_tables) {
	int top = lua_gettop(L);
	const char *field = lua_tostring(L, p_field);
	lua_Debug ar;
	lua_pushvalue(L, p_function);
	lua_getinfo(L, ">u", &ar);
	int upvalues = ar.nups;
	bool by_address = upvalues == 0;
	bool per_metatable = upvalues <= MOST_UPVALUES && guarded_per_metatable(field) && lua_istable(L, p_ubox);
	if (!per_metatable) {
		push_memo_entry(L, p_shared, p_field, p_function, by_address);
		if (lua_isfunction(L, -1)) {
			lua_replace(L, top + 1);
			lua_settop(L, top + 1);
			return;
		}
		lua_settop(L, top);
	}
	push_memo_entry(L, p_records, p_field, p_function, by_address); // inner key record
	if (!lua_isuserdata(L, -1)) {
		lua_pop(L, 1);
		EventGuard *guard = (EventGuard *)lua_newuserdata(L, sizeof(EventGuard));
		guard->original = lua_tocfunction(L, p_function);
		guard->tolua_event = lua_tocfunction(L, p_function) == tolua_gc_event;
		guard->kind = strcmp(field, "__gc") == 0 ? GUARD_COLLECTION_EVENT
				: strcmp(field, ".collector") == 0 ? GUARD_COLLECTOR
												   : GUARD_EVENT;
		size_t n = strlen(field) < sizeof(guard->name) - 1 ? strlen(field) : sizeof(guard->name) - 1;
		memcpy(guard->name, field, n);
		guard->name[n] = 0;
		// (the closures keep the record; the registry keeps the original, for
		// the shared guards that call it)
		lua_pushlightuserdata(L, guard);
		lua_pushvalue(L, p_function);
		lua_rawset(L, LUA_REGISTRYINDEX);
		lua_pushvalue(L, -2);
		lua_pushvalue(L, -2);
		lua_rawset(L, -5);
	}
	int record = lua_gettop(L);
	if (per_metatable) {
		for (int i = 1; i <= upvalues; i++) {
			lua_getupvalue(L, p_function, i);
		}
		lua_pushvalue(L, record);
		lua_pushvalue(L, p_metatable);
		lua_pushvalue(L, p_ubox);
		lua_pushvalue(L, p_tables.owned);
		lua_pushvalue(L, p_tables.life);
		lua_pushvalue(L, p_tables.collectors);
		lua_CFunction member = upvalues == 0 ? member_guard(field, lua_tocfunction(L, p_function)) : nullptr;
		lua_pushcclosure(L, member ? member : IN_METATABLE[upvalues], upvalues + GUARD_UPVALUES);
	} else {
		lua_pushvalue(L, record);
		lua_pushcclosure(L, guarded_event, 1);
		push_memo_entry(L, p_shared, p_field, p_function, by_address);
		lua_pop(L, 1);
		lua_pushvalue(L, -3);
		lua_rawset(L, -3);
		lua_pop(L, 1);
	}
	lua_replace(L, top + 1);
	lua_settop(L, top + 1);
}

} // namespace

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

void tolua_kestrin_pushusertype(lua_State *L, void *p_object, const char *p_type) {
	if (!p_object) {
		lua_pushnil(L);
		return;
	}
	luaL_getmetatable(L, p_type);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_pushnil(L);
		return;
	}
	int type_metatable = lua_gettop(L);
	push_ubox_of_metatable(L, type_metatable);
	int ubox = type_metatable + 1;
	lua_pushlightuserdata(L, p_object);
	lua_rawget(L, ubox);
	void **listed = box_of(L, -1);
	if (!listed || *listed != p_object) {
		// No userdata yet (or what a script put in the table, which names
		// nothing): a new one, made as tolua++ makes it (listed by address,
		// the type's metatable, no peer), without tolua++'s second lookup.
		lua_pop(L, 1);
		*(void **)lua_newuserdata(L, sizeof(void *)) = p_object;
		lua_pushlightuserdata(L, p_object);
		lua_pushvalue(L, -2);
		lua_rawset(L, ubox);
		lua_pushvalue(L, type_metatable);
		lua_setmetatable(L, -2);
		lua_pushvalue(L, TOLUA_NOPEER);
		lua_setfenv(L, -2);
	} else if (!has_metatable(L, lua_gettop(L), type_metatable) && !is_of_type_name(L, lua_gettop(L), p_type)) {
		// The userdata the object has is of a class that is not the asked
		// type or derived from it: it is given the asked type, as tolua++
		// gives it (a more derived class the engine knows the object as;
		// also a type tolua++ cannot relate to others).
		lua_pushvalue(L, type_metatable);
		lua_setmetatable(L, -2);
	}
	lua_replace(L, type_metatable);
	lua_settop(L, type_metatable);
}

void tolua_kestrin_unbox(lua_State *L, int p_index) {
	p_index = absolute(L, p_index);
	void **box = box_of(L, p_index);
	if (!box || !*box) {
		return;
	}
	int top = lua_gettop(L);
	push_ubox_of(L, p_index);
	if (lua_istable(L, -1)) {
		lua_pushlightuserdata(L, *box);
		lua_rawget(L, -2);
		bool same = lua_rawequal(L, -1, p_index);
		lua_pop(L, 1);
		if (same) {
			lua_pushlightuserdata(L, *box);
			lua_pushnil(L);
			lua_rawset(L, -3);
		}
	}
	lua_settop(L, top);
	*box = nullptr;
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
		} else if (gone && strcmp(gone, "lent") == 0) {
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

bool tolua_kestrin_wrapped_object(lua_State *L, int p_index, bool p_raw) {
	p_index = absolute(L, p_index);
	if (!lua_istable(L, p_index)) {
		return lua_isuserdata(L, p_index) != 0;
	}
	// The tables read so far stay on the stack, for the test of a loop.
	if (!lua_checkstack(L, MOST_WRAPPERS + 2)) {
		return false;
	}
	int top = lua_gettop(L);
	lua_pushvalue(L, p_index);
	bool found = false;
	for (int depth = 0; depth < MOST_WRAPPERS; depth++) {
		lua_pushliteral(L, ".c_instance");
		if (p_raw) {
			lua_rawget(L, -2);
		} else {
			lua_gettable(L, -2);
		}
		if (lua_isuserdata(L, -1)) {
			found = true;
			break;
		}
		if (!lua_istable(L, -1) || is_one_of(L, lua_gettop(L), top + 1)) {
			break;
		}
	}
	if (found) {
		lua_replace(L, p_index);
	}
	lua_settop(L, top);
	return found;
}

void *tolua_kestrin_tousertype(lua_State *L, int p_index, void *p_default) {
	void **box = box_of(L, p_index);
	if (box && *box) {
		return *box; // (what tolua_tousertype reads)
	}
	p_index = absolute(L, p_index);
	// A script instance stands for its engine object, as in tolua++'s own
	// type test, which puts the object in its place.
	if (lua_istable(L, p_index) && !tolua_kestrin_wrapped_object(L, p_index, false)) {
		return nullptr;
	}
	if (lua_isuserdata(L, p_index) && !box_of(L, p_index)) {
		// (tolua++ would read a pointer out of it)
		raise_gone(L, p_index, NOT_AN_OBJECT);
	}
	tolua_kestrin_check_alive(L, p_index, p_index);
	return tolua_tousertype(L, p_index, p_default);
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

void tolua_kestrin_push_result(lua_State *L, void *p_object, const char *p_type, int p_mode) {
	if (p_mode == TOLUA_KESTRIN_GIVEN) {
		tolua_kestrin_pushusertype(L, p_object, p_type);
		return;
	}
	if (push_new_box(L, p_object, p_type)) {
		bool view = p_mode == TOLUA_KESTRIN_ELEMENT_VIEW && lua_type(L, 1) == LUA_TUSERDATA;
		mark_top(L, view ? 1 : 0, "element");
	}
}

void tolua_kestrin_push_member(lua_State *L, void *p_object, const char *p_type, int p_owner) {
	if (push_new_box(L, p_object, p_type)) {
		mark_top(L, p_owner, "member");
	}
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

void tolua_kestrin_changing(lua_State *L, int p_index) {
	if (lua_type(L, p_index) != LUA_TUSERDATA) {
		return;
	}
	int top = lua_gettop(L);
	push_record(L, p_index);
	bool has_views = false;
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "views");
		has_views = lua_istable(L, -1);
	}
	lua_settop(L, top);
	if (has_views) {
		lua_pushvalue(L, p_index);
		call_life(L, "changing", 1);
	}
	lua_settop(L, top);
}

namespace {

// Keepers ----------------------------------------------------------------------

// The main states whose records hear of freed objects: each one opened here,
// until tolua_kestrin_close_life. States are otherwise never closed.
std::vector<lua_State *> &life_states() {
	static std::vector<lua_State *> states;
	return states;
}

// True on the thread the states run on.
thread_local bool on_life_thread = false;

// The addresses that have a kept set in some state, and in how many. Most
// objects freed keep nothing: a count per few bits of the address answers
// most of them before the table is asked.
std::unordered_map<const void *, int> keeper_addresses;
uint32_t keeper_filter[64];

unsigned filter_bucket(const void *p_object) {
	return (unsigned)(((uintptr_t)p_object * UINT64_C(0x9E3779B97F4A7C15)) >> 58);
}

void note_keeper(const void *p_object, bool p_has_set) {
	if (p_has_set) {
		keeper_addresses[p_object]++;
		keeper_filter[filter_bucket(p_object)]++;
		return;
	}
	auto found = keeper_addresses.find(p_object);
	if (found == keeper_addresses.end()) {
		return;
	}
	if (--found->second == 0) {
		keeper_addresses.erase(found);
	}
	keeper_filter[filter_bucket(p_object)]--;
}

// Lets go of what the object at the address kept in the state.
void release_kept(lua_State *L, const void *p_object) {
	int top = lua_gettop(L);
	lua_pushlightuserdata(L, (void *)p_object);
	if (call_life(L, "release", 1, 1) && lua_toboolean(L, -1)) {
		note_keeper(p_object, false);
	}
	lua_settop(L, top);
}

// Lets go of every set of the state.
void release_all_kept(lua_State *L) {
	int top = lua_gettop(L);
	lua_getfield(L, LUA_REGISTRYINDEX, LIFE_FUNCTIONS);
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "kept_sets");
	}
	if (!lua_istable(L, -1)) {
		lua_settop(L, top);
		return;
	}
	int sets = lua_gettop(L);
	lua_newtable(L);
	int keepers = lua_gettop(L);
	int count = 0;
	lua_pushnil(L);
	while (lua_next(L, sets)) {
		lua_pop(L, 1);
		lua_pushvalue(L, -1);
		lua_rawseti(L, keepers, ++count);
	}
	for (int i = 1; i <= count; i++) {
		lua_rawgeti(L, keepers, i);
		release_kept(L, lua_touserdata(L, -1));
		lua_pop(L, 1);
	}
	lua_settop(L, top);
}

} // namespace

void tolua_kestrin_keep(lua_State *L, int p_keeper, int p_kept, const char *p_slot) {
	int top = lua_gettop(L);
	p_kept = absolute(L, p_kept);
	const void *object = nullptr;
	if (p_keeper > 0 && lua_type(L, p_keeper) == LUA_TUSERDATA) {
		void **box = box_of(L, p_keeper);
		if (!box || !*box) {
			return; // (no object to keep anything)
		}
		object = *box;
	} else if (p_keeper > 0 && !lua_istable(L, p_keeper)) {
		return; // no keeper was made (a constructor answered nil): nothing is kept
	}
	// (no keeper, or a class table for a static function's: the engine for good)
	if (object) {
		lua_pushlightuserdata(L, (void *)object);
	} else {
		lua_pushnil(L);
	}
	if (lua_type(L, p_kept) == LUA_TUSERDATA) {
		lua_pushvalue(L, p_kept);
	} else {
		lua_pushnil(L);
	}
	lua_pushstring(L, p_slot);
	if (call_life(L, "keep", 3, 1) && lua_isboolean(L, -1)) {
		note_keeper(object, lua_toboolean(L, -1) != 0);
	}
	lua_settop(L, top);
}

void tolua_kestrin_object_freed(const void *p_object) {
	// (An object freed on another thread leaves its set, which the next
	// object at its address takes over and lets go with it: the states are
	// the main thread's. The engine's keepers are all freed there.)
	if (!on_life_thread || keeper_filter[filter_bucket(p_object)] == 0 || !p_object ||
			keeper_addresses.find(p_object) == keeper_addresses.end()) {
		return;
	}
	for (lua_State *L : life_states()) {
		release_kept(L, p_object);
	}
}

void tolua_kestrin_close_life(lua_State *L) {
	lua_State *main = LuaManager::get_main_thread(L);
	std::vector<lua_State *> &states = life_states();
	if (std::find(states.begin(), states.end(), main) == states.end()) {
		return;
	}
	states.erase(std::remove(states.begin(), states.end(), main), states.end());
	// Every set is let go: closing the state then frees what the script made,
	// as its keepers go with it.
	release_all_kept(L);
}

void tolua_kestrin_check_delete(lua_State *L, int p_index, bool p_in_use) {
	if (p_in_use) {
		luaL_error(L, "the engine is running an operation of this object: it cannot be deleted now");
	}
	int top = lua_gettop(L);
	lua_pushvalue(L, p_index);
	if (call_life(L, "refusal", 1, 1) && lua_isstring(L, -1)) {
		lua_pushstring(L, lua_tostring(L, -1));
		lua_error(L);
	}
	lua_settop(L, top);
}

void tolua_kestrin_forget_life(lua_State *L, int p_index) {
	int top = lua_gettop(L);
	lua_pushvalue(L, p_index);
	lua_pushstring(L, "deleted");
	lua_pushboolean(L, 0);
	call_life(L, "forget", 3);
	lua_settop(L, top);
}

void tolua_kestrin_push_lent(lua_State *L, void *p_object, const char *p_type) {
	if (push_new_box(L, p_object, p_type)) {
		lua_pushvalue(L, -1);
		call_life(L, "lend", 1);
	}
}

ToluaKestrinLoans::ToluaKestrinLoans(lua_State *L) :
		state(L), mark(0) {
	if (call_life(L, "loan_mark", 0, 1)) {
		mark = (int)lua_tointeger(L, -1);
		lua_pop(L, 1);
	}
}

ToluaKestrinLoans::~ToluaKestrinLoans() {
	int top = lua_gettop(state);
	lua_pushinteger(state, mark);
	call_life(state, "end_loans", 1);
	lua_settop(state, top);
}

bool tolua_kestrin_collect_later(lua_State *L, bool p_in_use, lua_CFunction p_collector) {
	if (!p_in_use) {
		return false;
	}
	void **box = box_of(L, 1);
	if (!box || !*box || !lua_checkstack(L, 3)) {
		return true; // (nothing that can wait: the object is left rather than freed in use)
	}
	lua_pushlightuserdata(L, &deferred_metatable_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		return true;
	}
	DeferredCollection *held = (DeferredCollection *)lua_newuserdata(L, sizeof(DeferredCollection));
	held->object = *box;
	held->collector = p_collector;
	lua_insert(L, -2);
	lua_setmetatable(L, -2);
	lua_pop(L, 1); // unreferenced: the holder goes in a later cycle
	*box = nullptr;
	return true;
}

bool tolua_kestrin_being_collected(lua_State *L, int p_index) {
	p_index = absolute(L, p_index);
	if (!box_of(L, p_index) || !has_engine_metatable(L, p_index)) {
		return false;
	}
	int top = lua_gettop(L);
	push_ubox_of(L, p_index);
	bool collected = unlisted(L, p_index, top + 1);
	lua_settop(L, top);
	return collected;
}

void tolua_kestrin_guard_events(lua_State *L) {
	int top = lua_gettop(L);
	lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc_event");
	tolua_gc_event = lua_tocfunction(L, -1);
	lua_pop(L, 1);
	lua_newtable(L);
	int records = lua_gettop(L);
	lua_newtable(L);
	int shared = lua_gettop(L);
	GuardTables tables;
	for (const char *name : { "tolua_gc", LIFE }) {
		lua_getfield(L, LUA_REGISTRYINDEX, name);
		if (!lua_istable(L, -1)) {
			lua_pop(L, 1);
			lua_newtable(L); // (one that names nothing: no collector frees then)
		}
	}
	tables.owned = lua_gettop(L) - 1;
	tables.life = lua_gettop(L);
	lua_newtable(L);
	tables.collectors = lua_gettop(L);
	lua_pushlightuserdata(L, &collectors_key);
	lua_pushvalue(L, tables.collectors);
	lua_rawset(L, LUA_REGISTRYINDEX);
	// Each engine class's metatable is in the registry under its type name (and
	// names it there).
	lua_newtable(L);
	int metatables = lua_gettop(L);
	lua_pushnil(L);
	while (lua_next(L, LUA_REGISTRYINDEX)) {
		if (lua_type(L, -2) == LUA_TSTRING && is_engine_metatable(L, -1)) {
			lua_pushvalue(L, -1);
			lua_pushboolean(L, 1);
			lua_rawset(L, metatables);
		}
		lua_pop(L, 1);
	}
	lua_pushnil(L);
	while (lua_next(L, metatables)) {
		lua_pop(L, 1);
		int mt = lua_gettop(L);
		push_ubox_of_metatable(L, mt);
		lua_pushnil(L);
		while (lua_next(L, mt)) {
			// (only existing fields change: the traversal goes on)
			if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1) && !is_guard(lua_tocfunction(L, -1)) &&
					guarded_field(lua_tostring(L, -2))) {
				int function = lua_gettop(L);
				lua_pushvalue(L, function - 1);
				push_guard(L, function, function - 1, mt, mt + 1, records, shared, tables);
				lua_rawset(L, mt);
			}
			lua_pop(L, 1);
		}
		lua_pop(L, 1); // the userdata table: the metatable is the key again
		// (the record of a collector without upvalues, which its metatable's
		// collector event runs itself; any other collector as it is)
		lua_pushvalue(L, mt);
		lua_pushstring(L, ".collector");
		lua_rawget(L, mt);
		if (lua_tocfunction(L, -1) == IN_METATABLE[0]) {
			lua_getupvalue(L, -1, UPVALUE_RECORD);
			lua_remove(L, -2);
		}
		lua_rawset(L, tables.collectors);
	}
	lua_settop(L, top);
}

void tolua_kestrin_open_life(lua_State *L) {
	int top = lua_gettop(L);
	lua_pushlightuserdata(L, &deferred_metatable_key);
	lua_newtable(L);
	lua_pushcfunction(L, collect_deferred);
	lua_setfield(L, -2, "__gc");
	lua_rawset(L, LUA_REGISTRYINDEX);
	if (luaL_loadbuffer(L, LIFE_CODE, strlen(LIFE_CODE), "=object life") != 0) {
		lua_settop(L, top);
		return;
	}
	lua_pushcfunction(L, forget_box);
	if (lua_pcall(L, 1, 1, 0) != 0 || !lua_istable(L, -1)) {
		lua_settop(L, top);
		return;
	}
	lua_getfield(L, -1, "life");
	lua_setfield(L, LUA_REGISTRYINDEX, LIFE);
	lua_setfield(L, LUA_REGISTRYINDEX, LIFE_FUNCTIONS);
	lua_State *main = LuaManager::get_main_thread(L);
	std::vector<lua_State *> &states = life_states();
	if (std::find(states.begin(), states.end(), main) == states.end()) {
		states.push_back(main);
	}
	on_life_thread = true;
	// (a counted object is freed by its last reference, wherever that is)
	IRefBase::freed_hook = &tolua_kestrin_object_freed;
	lua_settop(L, top);
	guard(L, "debug", "setmetatable", guarded_setmetatable, &original_setmetatable_key);
	guard(L, "tolua", "cast", guarded_cast, &original_cast_key);
}
