// The life records of script-visible objects: gone objects, views and their owners, borrowed, lent and kept objects, and the state's set-up (see object_life.h).
#include "lua/bindings/object_life_private.h"

#include <string.h>

#include <exception>
#include <vector>

#include "lua/lua_manager.h"
#include "lua/lua_protected_run.h"

using namespace object_life_detail;

namespace {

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
local forget_box, unlist = ...
local weak_k = { __mode = 'k' }
local life = setmetatable({}, weak_k)
local for_good = {} -- what the engine keeps for as long as the state lives
local kept_sets = {} -- keeper's address -> { slot -> kept value }
local loans = {} -- the lent userdata, in the order of the engine's list
local addresses = {} -- the object each of them named
local loans_top = 0 -- the highest place taken (the engine's list holds other states' too)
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
		-- (each view leaves the set once done: an error on the way leaves
		-- the rest for the next try)
		for _, v in ipairs(list) do
			forget_box(v)
			forget(v, 'part', false)
			views[v] = nil
		end
	end
	if not elements_only then
		r.gone = r.gone or reason
	end
end
F.forget = forget

-- The object of u is deleted: its views stop working, u remembers why and,
-- with and_box, names nothing any more. Each step can be done again, so a
-- try that an error stopped is finished by the next.
function F.deleted(u, and_box)
	forget(u, 'deleted', false)
	if and_box then
		forget_box(u)
	end
end

function F.changing(u)
	local r = life[u]
	if r and r.views then
		forget(u, 'part', true)
	end
end

-- The count of the slots of the keeper at the address that hold kept, less
-- one. It allocates nothing, so no error lands in it.
local function let_go(kept, address)
	local r = life[kept]
	local by = r and r.kept_by
	local n = by and by[address]
	if n then
		by[address] = n > 1 and n - 1 or nil
	end
end

-- True when a keeper holds the object of the record: a count of 0 is a place
-- a keep made ready and did not fill.
local function kept_by_someone(r)
	local by = r.kept_by
	if by then
		for _, n in pairs(by) do
			if n > 0 then
				return true
			end
		end
	end
	return false
end

-- The object at the address keeps kept in its slot (nil empties the slot); no
-- address: the engine keeps it for good. Answers whether the address has a
-- set now. The call is tried again when an error stops it, also one that
-- lands after its end (the collector's step that ends a call): each try
-- allocates first, changing nothing a reader sees, and then changes the
-- records by stores into fields that exist, which allocate nothing and call
-- nothing, so that no error lands between them. A try after one that was done
-- finds the slot holding kept and changes nothing.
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
		return set ~= nil
	end
	local by
	if kept ~= nil then
		local r = record(kept)
		by = r.kept_by
		if not by then
			by = {}
			r.kept_by = by
		end
		if by[address] == nil then
			by[address] = 0
		end
	end
	local emptied = false
	local fresh -- a set with the new slot, made whole before it is stored
	if kept == nil then
		emptied = true
		for other in pairs(set) do
			if other ~= slot then
				emptied = false
				break
			end
		end
	elseif old == nil then
		-- The store of a new key may allocate: it is the try's last step that
		-- can, and one that fails leaves the table as it was (Lua grows a
		-- table before it changes it, and runs no collector step in a store),
		-- so only the prepared places stay. (A copy of the set would cost its
		-- size at each keep: a broad phase keeping N bodies, N².)
		if set then
			set[slot] = kept
		else
			fresh = { [slot] = kept }
			kept_sets[address] = fresh
		end
	end
	-- From here on, nothing allocates or calls.
	if fresh then
		kept_sets[address] = fresh
	elseif emptied then
		kept_sets[address] = nil
	else
		set[slot] = kept
	end
	if by then
		by[address] = by[address] + 1
	end
	if old ~= nil then
		let_go(old, address)
	end
	return not emptied
end

-- The object at the address is freed: what it kept is let go. Each slot
-- leaves the set together with its count, by stores that allocate nothing,
-- so that a try an error stops (the collector steps between the loop's
-- calls) leaves the rest to the next; the set goes last.
function F.release(address)
	local set = kept_sets[address]
	if not set then
		return
	end
	for slot, kept in pairs(set) do
		set[slot] = nil
		let_go(kept, address)
	end
	kept_sets[address] = nil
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
	if r.for_good or kept_by_someone(r) then
		return 'the engine keeps this object: it cannot be deleted'
	end
	return nil
end

-- Loan number at (the engine's list of lent userdata has it at the same
-- place) is u, for the object at the address.
function F.lend(u, at, address)
	local r = record(u)
	r.lent = true
	r.borrowed = true
	addresses[at] = address
	loans[at] = u
	if at > loans_top then
		loans_top = at
	end
end

-- The loans above the mark are cut off: their records follow. Each leaves
-- the list once done, so that a try stopped by an error leaves the rest to
-- the next; what a stopped try left above a later mark goes with it.
function F.end_loans(mark)
	for i = loans_top, mark + 1, -1 do
		local u = loans[i]
		if u ~= nil then
			unlist(u, addresses[i])
			forget(u, 'lent', false)
			addresses[i] = nil
			loans[i] = nil
		end
		loans_top = i - 1
	end
end

return F
)lua";

// A try of a record that an error stops leaves the rest for the next; each
// armed error (a finaliser's, an allocation's) stops one.
const int RECORD_TRIES = 3;

// The record code's way to tolua_kestrin_unbox (the view at argument 1).
int forget_box(lua_State *L) {
	tolua_kestrin_unbox(L, 1);
	return 0;
}

// The record code's way to take the cut-off loan at argument 1 out of its
// class's table of userdata by address (argument 2, the object it named), so
// that a later object at that address gets a userdata of its own.
int unlist(lua_State *L) {
	void *object = lua_touserdata(L, 2);
	if (!object) {
		return 0;
	}
	push_ubox_of(L, 1);
	if (lua_istable(L, -1)) {
		lua_pushlightuserdata(L, object);
		lua_rawget(L, -2);
		bool same = lua_rawequal(L, -1, 1);
		lua_pop(L, 1);
		if (same) {
			lua_pushlightuserdata(L, object);
			lua_pushnil(L);
			lua_rawset(L, -3);
		}
	}
	return 0;
}

// The registry holds the text "tolua_ubox" under this key: pushed from there,
// the name of a table of userdata by address costs no allocation and no step
// of the collector, as pushing the text does.
char ubox_name_key;

// The original of collectgarbage, under this key in the registry.
char original_collectgarbage_key;

// collectgarbage: a full collection ("collect", also by default) first lets
// the script instances that only Lua holds go weak, so that it lets go of
// those the script dropped, not the one after it.
int guarded_collectgarbage(lua_State *L) {
	int option = lua_type(L, 1);
	if (option == LUA_TNONE || option == LUA_TNIL ||
			(option == LUA_TSTRING && strcmp(lua_tostring(L, 1), "collect") == 0)) {
		ToluaBase::settle_holds(L);
	}
	return call_original(L, &original_collectgarbage_key);
}

} // namespace

namespace object_life_detail {

bool call_life_raising(lua_State *L, const char *p_name, int p_nargs, int p_nresults) {
	lua_getfield(L, LUA_REGISTRYINDEX, LIFE_FUNCTIONS);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1 + p_nargs);
		return false;
	}
	lua_getfield(L, -1, p_name);
	lua_remove(L, -2);
	lua_insert(L, -1 - p_nargs);
	lua_call(L, p_nargs, p_nresults);
	return true;
}

bool call_life_done(lua_State *L, const char *p_name, int p_nargs, int p_nresults) {
	int base = lua_gettop(L) - p_nargs;
	lua_pushnil(L); // (the first error)
	lua_insert(L, base + 1);
	const int error = base + 1;
	bool done = false;
	// (the names are the registry's and the records' keys: reading them
	// allocates nothing, and a protected call raises nothing)
	for (int attempt = 0; attempt < RECORD_TRIES && !done; attempt++) {
		lua_getfield(L, LUA_REGISTRYINDEX, LIFE_FUNCTIONS);
		if (!lua_istable(L, -1)) {
			lua_pop(L, 1);
			break;
		}
		lua_getfield(L, -1, p_name);
		lua_remove(L, -2);
		for (int i = 0; i < p_nargs; i++) {
			lua_pushvalue(L, error + 1 + i);
		}
		if (lua_pcall(L, p_nargs, p_nresults, 0) == 0) {
			done = true;
		} else if (lua_isnil(L, error)) {
			lua_replace(L, error);
		} else {
			lua_pop(L, 1);
		}
	}
	for (int i = 0; i < p_nargs; i++) {
		lua_remove(L, error + 1);
	}
	if (!done) {
		for (int i = 0; i < p_nresults; i++) {
			lua_pushnil(L);
		}
	}
	return done;
}

void push_ubox_of_raw(lua_State *L, int p_index) {
	p_index = absolute(L, p_index);
	if (!lua_getmetatable(L, p_index)) {
		lua_pushnil(L);
		return;
	}
	lua_pushlightuserdata(L, &ubox_name_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_type(L, -1) != LUA_TSTRING) {
		lua_pop(L, 2);
		lua_pushnil(L);
		return;
	}
	lua_pushvalue(L, -1);
	lua_rawget(L, -3);
	if (lua_istable(L, -1)) {
		lua_replace(L, -3);
		lua_pop(L, 1);
		return;
	}
	lua_pop(L, 1);
	lua_rawget(L, LUA_REGISTRYINDEX);
	lua_remove(L, -2);
}

} // namespace object_life_detail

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
		// (raised on: the change has not begun, and no view is left working
		// into what it changes)
		lua_pushvalue(L, p_index);
		call_life_raising(L, "changing", 1);
	}
	lua_settop(L, top);
}

void tolua_kestrin_check_delete(lua_State *L, int p_index, bool p_in_use) {
	if (p_in_use) {
		luaL_error(L, "the engine is running an operation of this object: it cannot be deleted now");
	}
	int top = lua_gettop(L);
	lua_pushvalue(L, p_index);
	if (call_life_raising(L, "refusal", 1, 1) && lua_isstring(L, -1)) {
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
	// Every view is cut off, whatever error lands meanwhile; the error then
	// goes on to the script.
	call_life_done(L, "forget", 3, 0);
	if (!lua_isnil(L, -1)) {
		lua_error(L);
	}
	lua_settop(L, top);
}

bool tolua_kestrin_forget_deleted(lua_State *L, int p_index, bool p_and_box) {
	p_index = absolute(L, p_index);
	// (nothing here allocates before the protected tries)
	lua_pushvalue(L, p_index);
	lua_pushboolean(L, p_and_box ? 1 : 0);
	if (call_life_done(L, "deleted", 2, 0)) {
		return true;
	}
	if (!lua_isnil(L, -1)) {
		return false;
	}
	// No record code in this state: nothing records views or reasons.
	if (p_and_box) {
		tolua_kestrin_unbox(L, p_index);
	}
	return true;
}

namespace {

// The userdata lent and not cut off yet, on this thread, of every state: the
// hooks that lend them nest, so each scope's loans are the last ones. The
// record code's list holds each userdata (and so its memory) as long as it is
// here.
struct Loan {
	void **box;
	lua_State *state; // its main thread (null once the state is closed)
};
thread_local std::vector<Loan> open_loans;

int end_loan_records(lua_State *L) {
	size_t mark = *static_cast<const size_t *>(lua_touserdata(L, 1));
	lua_getfield(L, LUA_REGISTRYINDEX, LIFE_FUNCTIONS);
	if (!lua_istable(L, -1)) {
		return 0;
	}
	lua_getfield(L, -1, "end_loans");
	lua_pushinteger(L, (lua_Integer)mark);
	lua_call(L, 1, 0);
	return 0;
}

} // namespace

namespace object_life_detail {

void lend_top(lua_State *L) {
	void **box = box_of(L, -1);
	if (!box) {
		return;
	}
	CutOffUnlessRecorded cut(box);
	lua_State *main = LuaManager::get_main_thread(L);
	open_loans.reserve(open_loans.size() + 1);
	lua_pushvalue(L, -1);
	lua_pushinteger(L, (lua_Integer)open_loans.size() + 1);
	lua_pushlightuserdata(L, *box);
	if (call_life_raising(L, "lend", 3)) {
		open_loans.push_back({ box, main });
		cut.recorded = true;
	}
}

void forget_loans_of(lua_State *p_main) {
	for (Loan &loan : open_loans) {
		if (loan.state == p_main) {
			loan.state = nullptr;
		}
	}
}

} // namespace object_life_detail

ToluaKestrinLoans::ToluaKestrinLoans(lua_State *L) :
		state(L), mark(open_loans.size()), unwinding(std::uncaught_exceptions()) {
}

ToluaKestrinLoans::~ToluaKestrinLoans() {
	if (open_loans.size() <= mark) {
		return;
	}
	// No Lua call: whatever the collector does, no loan stays open.
	for (size_t i = mark; i < open_loans.size(); i++) {
		if (open_loans[i].state) {
			*open_loans[i].box = nullptr;
		}
	}
	open_loans.resize(mark);
	// An error raised meanwhile reaches the script as it unwinds: none of
	// this one's is kept then.
	bool keep_error = std::uncaught_exceptions() == unwinding;
	int top = lua_gettop(state);
	for (int attempt = 0; attempt < RECORD_TRIES; attempt++) {
		int status = lua_cpcall(state, end_loan_records, &mark);
		if (status == 0) {
			break;
		}
		if (keep_error) {
			keep_error = false;
			lua_keep_unraised_error(state, status);
		}
		lua_settop(state, top);
	}
	lua_settop(state, top);
}

void tolua_kestrin_open_life(lua_State *L) {
	int top = lua_gettop(L);
	open_deferred_collections(L);
	if (luaL_loadbuffer(L, LIFE_CODE, strlen(LIFE_CODE), "=object life") != 0) {
		lua_settop(L, top);
		return;
	}
	lua_pushcfunction(L, forget_box);
	lua_pushcfunction(L, unlist);
	if (lua_pcall(L, 2, 1, 0) != 0 || !lua_istable(L, -1)) {
		lua_settop(L, top);
		return;
	}
	lua_getfield(L, -1, "life");
	lua_setfield(L, LUA_REGISTRYINDEX, LIFE);
	lua_pushlightuserdata(L, &ubox_name_key);
	lua_pushstring(L, "tolua_ubox");
	lua_rawset(L, LUA_REGISTRYINDEX);
	lua_setfield(L, LUA_REGISTRYINDEX, LIFE_FUNCTIONS);
	watch_freed_objects(L);
	lua_settop(L, top);
	guard(L, "debug", "setmetatable", guarded_setmetatable, &original_setmetatable_key);
	guard(L, "tolua", "cast", guarded_cast, &original_cast_key);
	guard(L, "_G", "collectgarbage", guarded_collectgarbage, &original_collectgarbage_key);
	open_made_records(L);
}
