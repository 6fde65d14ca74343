// The value bridge: pushing and reading Variants and engine objects, and the keep-alive boxes of objects that Lua holds.
#include "lua/lua_value_bridge.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <new>
#include <string>
#include <typeinfo>

#include "lua/bindings/object_life.h"
#include "lua/bindings/owned_push.h"
#include "lua/lua_manager.h"
#include "lua/lua_pending_error.h"
#include "lua/tolua_base.h"
#include "os/memory.h"
#include "types/iapi/iapi_persist.h"
#include "types/vector.h"
#include "types/reentry_guard.h"

namespace {

enum {
	// A table whose length is at most this is sized by its length alone.
	SHORT_ARRAY_MAX = 64,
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
	tolua_kestrin_push_owned(L, memnew(T(p_value)), p_type, true);
}

// The tables one conversion is inside: a table that holds itself, directly or
// through others, is met again on it. Kept on the conversion's own frame, so a
// Lua error that unwinds the conversion leaves nothing behind.
typedef ReentryStack<const void *> TablePath;

// A value converted once, and how many levels of tables it spans (0 for text).
struct Memoised {
	Variant value;
	int height = 0;
};

// One conversion's state: the tables being converted, and the values of the
// tables and long strings converted so far, so that a value met again
// converts once. The memo is a Lua table (value -> index into values) made on
// first need in a slot reserved below the conversion. A table that cannot be
// converted whole sets the refusal, and the conversion ends there.
struct Conversion {
	lua_State *L;
	TablePath path;
	int memo_slot; // stack index of the memo (nil until a value is memoised)
	bool memo_made = false;
	Vector<Memoised> values;
	ToluaVariantRefusal refusal = TOLUA_VARIANT_WHOLE;
	// The deepest level of tables reached inside the table being converted.
	int deepest = 0;
};

Variant value_at(Conversion &c, int p_index, int p_depth);

// The value converted for the table or string at the index before, and the
// levels it spans; false when it was not met yet.
bool memo_find(Conversion &c, int p_index, Variant *r_value, int *r_height = nullptr) {
	if (!c.memo_made) {
		return false;
	}
	lua_State *L = c.L;
	lua_pushvalue(L, p_index);
	lua_rawget(L, c.memo_slot);
	bool found = lua_isnumber(L, -1) != 0;
	if (found) {
		const Memoised &known = c.values[(int)lua_tonumber(L, -1)];
		*r_value = known.value;
		if (r_height) {
			*r_height = known.height;
		}
	}
	lua_pop(L, 1);
	return found;
}

void memo_store(Conversion &c, int p_index, const Variant &p_value, int p_height) {
	lua_State *L = c.L;
	if (!c.memo_made) {
		lua_newtable(L);
		lua_replace(L, c.memo_slot);
		c.memo_made = true;
	}
	if (c.values.push_back(Memoised{ p_value, p_height })) {
		return; // no room: the value is converted again when met again
	}
	lua_pushvalue(L, p_index);
	lua_pushnumber(L, (lua_Number)(c.values.size() - 1));
	lua_rawset(L, c.memo_slot);
}

// The integer key of the entry on top of a lua_next traversal within 1 .. n,
// else 0.
int key_within(lua_State *L, int p_n) {
	if (lua_type(L, -2) != LUA_TNUMBER) {
		return 0;
	}
	lua_Number k = lua_tonumber(L, -2);
	if (!(k >= 1 && k <= (lua_Number)p_n) || k != (lua_Number)(int)k) {
		return 0;
	}
	return (int)k;
}

// How many elements the array of a table gets: Lua's length n when more than
// half of the keys 1 .. n are present (every ordinary array, holes and all);
// otherwise the largest present key k for which more than half of 1 .. k are
// present, so that an array is never much longer than the entries the table
// really has. -1 when the keys cannot be gathered. A short length is taken as
// it is: its array costs little whatever the table holds.
int array_length(lua_State *L, int p_index, int p_n) {
	if (p_n <= SHORT_ARRAY_MAX) {
		return p_n;
	}
	// Counting stops as soon as more than half are known to be present.
	int present = 0;
	lua_pushnil(L);
	while (lua_next(L, p_index)) {
		present += key_within(L, p_n) > 0;
		if ((int64_t)present * 2 > (int64_t)p_n) {
			lua_pop(L, 2);
			return p_n;
		}
		lua_pop(L, 1);
	}
	// Only a key below twice the number present can have more than half of the
	// keys up to it present: mark those, then count up through them.
	int limit = present * 2 < p_n ? present * 2 : p_n;
	Vector<uint8_t> seen;
	if (seen.resize(limit + 1) != OK) {
		return -1;
	}
	for (int i = 0; i <= limit; i++) {
		seen[i] = 0;
	}
	lua_pushnil(L);
	while (lua_next(L, p_index)) {
		int k = key_within(L, limit);
		if (k > 0) {
			seen[k] = 1;
		}
		lua_pop(L, 1);
	}
	int length = 0;
	int count = 0;
	for (int k = 1; k <= limit; k++) {
		count += seen[k];
		if (seen[k] && (int64_t)count * 2 > (int64_t)k) {
			length = k;
		}
	}
	return length;
}

// Ends the conversion: the value cannot be converted whole, for the first
// reason met.
Variant refuse(Conversion &c, ToluaVariantRefusal p_refusal) {
	if (c.refusal == TOLUA_VARIANT_WHOLE) {
		c.refusal = p_refusal;
	}
	return Variant();
}

// p_depth is the number of tables the conversion is inside (those on its
// path), so this table is on level p_depth + 1.
Variant table_at(Conversion &c, int p_index, int p_depth) {
	lua_State *L = c.L;
	const void *self = lua_topointer(L, p_index);
	if (c.path.has(self)) {
		return refuse(c, TOLUA_VARIANT_HOLDS_ITSELF);
	}
	if (p_depth >= TOLUA_VARIANT_MAX_DEPTH) {
		return refuse(c, TOLUA_VARIANT_TOO_DEEP);
	}
	Variant known;
	int height = 0;
	if (memo_find(c, p_index, &known, &height)) {
		// A table met again spans as many levels here as where it was converted.
		if (p_depth + height > TOLUA_VARIANT_MAX_DEPTH) {
			return refuse(c, TOLUA_VARIANT_TOO_DEEP);
		}
		c.deepest = c.deepest > p_depth + height ? c.deepest : p_depth + height;
		return known;
	}
	size_t length = lua_objlen(L, p_index);
	int n = length > (size_t)INT32_MAX ? INT32_MAX : (int)length;
	if (n <= 0) {
		// Variant refuses an empty array (with its report) and stays NIL.
		return Variant(Variant::VARIANT_ARRAY, 0);
	}
	if (!lua_checkstack(L, 4)) {
		return Variant();
	}
	n = array_length(L, p_index, n);
	if (n <= 0) {
		return Variant();
	}
	DVector<Variant> elements;
	if (elements.resize(n) != OK) {
		return Variant();
	}
	ReentryGuard<const void *> entered(c.path, self);
	int outer_deepest = c.deepest;
	c.deepest = p_depth + 1;
	for (int i = 1; i <= n; i++) {
		lua_rawgeti(L, p_index, i);
		elements.set(i - 1, value_at(c, lua_gettop(L), p_depth + 1));
		lua_pop(L, 1);
		if (c.refusal != TOLUA_VARIANT_WHOLE) {
			return Variant();
		}
	}
	height = c.deepest - p_depth;
	c.deepest = outer_deepest > c.deepest ? outer_deepest : c.deepest;
	Variant result;
	result.set_variant_array(elements);
	if (p_depth > 0) {
		memo_store(c, p_index, result, height);
	}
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

// Strings this long or longer inside a table are converted once however often
// they appear; shorter ones cost less to convert again than to look up.
enum {
	MEMO_STRING_MIN = 32,
};

Variant string_at(Conversion &c, int p_index, int p_depth) {
	size_t size = 0;
	const char *text = lua_tolstring(c.L, p_index, &size);
	bool memoised = p_depth > 0 && size >= MEMO_STRING_MIN;
	Variant value;
	if (memoised && memo_find(c, p_index, &value)) {
		return value;
	}
	value = Variant(tolua_string_from_utf8(text));
	if (memoised) {
		memo_store(c, p_index, value, 0);
	}
	return value;
}

Variant value_at(Conversion &c, int p_index, int p_depth) {
	lua_State *L = c.L;
	switch (lua_type(L, p_index)) {
		case LUA_TBOOLEAN:
			return Variant(lua_toboolean(L, p_index) != 0);
		case LUA_TNUMBER:
			return Variant((double)lua_tonumber(L, p_index));
		case LUA_TSTRING:
			return string_at(c, p_index, p_depth);
		case LUA_TTABLE:
			return table_at(c, p_index, p_depth);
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

// The keep-alive boxes' sweep. A box's own collector lets go of its object
// only two cycles after the userdata went: the keep-alive table's weak key
// keeps the box marked in the cycle that frees the userdata, and Lua
// finalises the box only in the cycle after it became garbage. Where slots
// count, the boxes are also tracked here, their userdata weak keys, and once
// per cycle those whose userdata went let go of their objects: a dropped
// object's count falls in the cycle that frees its userdata, however old the
// object. Boxes made while a quarter of the store or more is taken are
// tracked; once half of it is, every box is (those made before are taken in
// then). Far from the limit a box goes with its own collector: tracking
// costs a creation there more than the slots it gives back sooner are worth.
// Young boxes (made in the last YOUNG_SWEEPS sweeps: most of what a script
// drops) are looked at one by one in every sweep; older ones only when a
// list of their userdata has lost one.
// The tracked userdata of each generation (weak keys): userdata -> box.
char young_userdata_key;
char old_userdata_key;
// The young boxes: box -> 2 x the sweep after which it was made + the parity
// of the last sweep that found it held (every sweep looks at the young).
char young_boxes_key;
// The old generation in two lists, the same index for one object: its
// userdata (weak values: the collector empties the place where one goes, and
// also where one is finalised or reachable only from what is, so that read
// by index the list tells cheaply that nothing went) and its box.
char old_list_key;
char old_boxes_key;
// The sweeps' record (a BoxSweep in a userdata).
char box_sweep_key;
// Sweeps a box stays young for.
const int YOUNG_SWEEPS = 8;

struct BoxSweep {
	long long number = 0; // of the last sweep
	long long young = 0; // boxes tracked in each generation
	long long old = 0; // (the length of the old lists)
	bool untracked = false; // a box was made that is not tracked
};

// True while the store has less room than three quarters of its slots:
// boxes made are tracked.
bool store_is_filling() {
	const IAPI_Persist *store = IAPI_Persist::get_singleton();
	return store && store->get_free_slot_count() * 4 < IAPI_Persist::MAX_IAPIREFS * 3;
}

// True while the store has less room than half its slots: every box is tracked.
bool store_is_pressed() {
	const IAPI_Persist *store = IAPI_Persist::get_singleton();
	return store && store->get_free_slot_count() * 2 < IAPI_Persist::MAX_IAPIREFS;
}

void push_registry_entry(lua_State *L, char *p_key) {
	lua_pushlightuserdata(L, p_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
}

BoxSweep *box_sweep_of(lua_State *L) {
	push_registry_entry(L, &box_sweep_key);
	BoxSweep *sweep = lua_type(L, -1) == LUA_TUSERDATA ? (BoxSweep *)lua_touserdata(L, -1) : nullptr;
	lua_pop(L, 1);
	return sweep;
}

// Tracks the userdata at the index and its box at p_box as old (the tables
// of the old generation at p_userdata_table, p_list and p_boxes).
void track_old(lua_State *L, int p_userdata, int p_box, int p_userdata_table, int p_list, int p_boxes,
		BoxSweep *p_sweep) {
	lua_pushvalue(L, p_userdata);
	lua_pushvalue(L, p_box);
	lua_rawset(L, p_userdata_table);
	int at = (int)++p_sweep->old;
	lua_pushvalue(L, p_userdata);
	lua_rawseti(L, p_list, at);
	lua_pushvalue(L, p_box);
	lua_rawseti(L, p_boxes, at);
}

// Tracks as old every box of the keep-alive table that is not tracked yet.
void track_untracked_boxes(lua_State *L, BoxSweep *p_sweep) {
	int top = lua_gettop(L);
	lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_IREFBOX);
	push_registry_entry(L, &young_boxes_key);
	push_registry_entry(L, &old_userdata_key);
	push_registry_entry(L, &old_boxes_key);
	push_registry_entry(L, &old_list_key);
	const int boxes = top + 1, young_boxes = top + 2, old_userdata = top + 3, old_boxes = top + 4, old_list = top + 5;
	if (!lua_istable(L, boxes) || !lua_istable(L, young_boxes) || !lua_istable(L, old_userdata) ||
			!lua_istable(L, old_boxes) || !lua_istable(L, old_list) || !lua_checkstack(L, 8)) {
		lua_settop(L, top);
		return;
	}
	p_sweep->untracked = false;
	lua_pushnil(L);
	while (lua_next(L, boxes)) {
		int box = lua_gettop(L);
		lua_pushvalue(L, box);
		lua_rawget(L, young_boxes);
		lua_pushvalue(L, box - 1);
		lua_rawget(L, old_userdata);
		bool tracked = !lua_isnil(L, -2) || lua_rawequal(L, -1, box);
		lua_settop(L, box);
		if (!tracked && lua_isuserdata(L, box)) {
			track_old(L, box - 1, box, old_userdata, old_list, old_boxes, p_sweep);
		}
		lua_pop(L, 1);
	}
	lua_settop(L, top);
}

// Tracks the box on top of the stack, of the userdata at the index, as young,
// where boxes are tracked.
void track_box(lua_State *L, int p_userdata) {
	BoxSweep *sweep = box_sweep_of(L);
	if (!sweep) {
		return;
	}
	if (!store_is_filling()) {
		sweep->untracked = true;
		return;
	}
	if (sweep->untracked && store_is_pressed()) {
		track_untracked_boxes(L, sweep);
	}
	push_registry_entry(L, &young_userdata_key);
	push_registry_entry(L, &young_boxes_key);
	if (lua_istable(L, -2) && lua_istable(L, -1)) {
		lua_pushvalue(L, -3);
		lua_pushnumber(L, (lua_Number)(sweep->number * 2 + (sweep->number & 1)));
		lua_rawset(L, -3);
		lua_pushvalue(L, p_userdata);
		lua_pushvalue(L, -4);
		lua_rawset(L, -4);
		sweep->young++;
	}
	lua_pop(L, 2);
}

// True when the old list at the index has lost an entry.
bool old_list_lost(lua_State *L, int p_list, long long p_length) {
	for (long long i = 1; i <= p_length; i++) {
		lua_rawgeti(L, p_list, (int)i);
		bool gone = lua_isnil(L, -1);
		lua_pop(L, 1);
		if (gone) {
			return true;
		}
	}
	return false;
}

// Moves the old boxes whose userdata went into the array at p_orphans (after
// its p_count), and closes up the old lists; answers the new count. A box
// whose place in the list was emptied still has its entry when its userdata
// is only being finalised (or reached from what is): it stays, listed again.
int take_old_orphans(lua_State *L, BoxSweep *p_sweep, int p_userdata, int p_list, int p_boxes, int p_orphans,
		int p_count) {
	// The boxes whose userdata left the list -> true, or the userdata that
	// still holds one.
	lua_newtable(L);
	int unlisted = lua_gettop(L);
	for (long long i = 1; i <= p_sweep->old; i++) {
		lua_rawgeti(L, p_list, (int)i);
		if (lua_isnil(L, -1)) {
			lua_rawgeti(L, p_boxes, (int)i);
			lua_pushboolean(L, 1);
			lua_rawset(L, unlisted);
		}
		lua_pop(L, 1);
	}
	lua_pushnil(L);
	while (lua_next(L, p_userdata)) {
		lua_pushvalue(L, -1);
		lua_rawget(L, unlisted);
		bool was_unlisted = !lua_isnil(L, -1);
		lua_pop(L, 1);
		if (was_unlisted) {
			lua_pushvalue(L, -2);
			lua_rawset(L, unlisted); // box -> its userdata
		} else {
			lua_pop(L, 1);
		}
	}
	long long kept = 0;
	for (long long i = 1; i <= p_sweep->old; i++) {
		lua_rawgeti(L, p_boxes, (int)i);
		int box = lua_gettop(L);
		lua_rawgeti(L, p_list, (int)i);
		if (lua_isnil(L, -1)) {
			lua_pop(L, 1);
			lua_pushvalue(L, box);
			lua_rawget(L, unlisted);
		}
		if (lua_isuserdata(L, -1)) {
			kept++;
			lua_rawseti(L, p_list, (int)kept);
			lua_rawseti(L, p_boxes, (int)kept);
		} else {
			lua_pop(L, 1);
			lua_rawseti(L, p_orphans, ++p_count);
		}
	}
	for (long long i = kept + 1; i <= p_sweep->old; i++) {
		lua_pushnil(L);
		lua_rawseti(L, p_list, (int)i);
		lua_pushnil(L);
		lua_rawseti(L, p_boxes, (int)i);
	}
	p_sweep->old = kept;
	lua_pop(L, 1);
	return p_count;
}

// Moves the young boxes at p_boxes that the last sweep did not find held
// into the array at p_orphans (after its p_count), out of the tracked;
// answers the new count. (Only existing keys change: the traversal goes on.)
int take_young_orphans(lua_State *L, int p_boxes, int p_orphans, int p_count, long long p_sweep,
		long long *r_tracked) {
	lua_pushnil(L);
	while (lua_next(L, p_boxes)) {
		long long value = (long long)lua_tonumber(L, -1);
		bool held = (value & 1) == (p_sweep & 1);
		lua_pop(L, 1);
		if (!held) {
			lua_pushvalue(L, -1);
			lua_rawseti(L, p_orphans, ++p_count);
			lua_pushvalue(L, -1);
			lua_pushnil(L);
			lua_rawset(L, p_boxes);
			(*r_tracked)--;
		}
	}
	return p_count;
}

// Marks the young boxes whose userdata stay, moving those old enough to the
// old generation (held there). Answers the entries that stay young.
long long mark_young(lua_State *L, BoxSweep *p_sweep, int p_userdata, int p_boxes, int p_old_userdata, int p_old_boxes,
		int p_old_list) {
	long long mark = p_sweep->number & 1;
	long long staying = 0;
	lua_pushnil(L);
	while (lua_next(L, p_userdata)) {
		int box = lua_gettop(L);
		lua_pushvalue(L, box);
		lua_rawget(L, p_boxes);
		long long value = lua_isnumber(L, -1) ? (long long)lua_tonumber(L, -1) : -1;
		lua_pop(L, 1);
		if (value >= 0 && value / 2 + YOUNG_SWEEPS <= p_sweep->number) {
			track_old(L, box - 1, box, p_old_userdata, p_old_list, p_old_boxes, p_sweep);
			lua_pushvalue(L, box);
			lua_pushnil(L);
			lua_rawset(L, p_boxes);
			lua_pushvalue(L, box - 1);
			lua_pushnil(L);
			lua_rawset(L, p_userdata);
			p_sweep->young--;
		} else if (value >= 0) {
			staying++;
			if ((value & 1) != mark) {
				lua_pushvalue(L, box);
				lua_pushnumber(L, (lua_Number)(value - (value & 1) + mark));
				lua_rawset(L, p_boxes);
			}
		}
		lua_pop(L, 1);
	}
	return staying;
}

// Lets go of the objects of the boxes in the array at the index.
void release_orphans(lua_State *L, int p_orphans, int p_count) {
	// Releasing may destroy an object, and its destruction may call script
	// code: an entry of its own, whose errors belong to no script call.
	// The orphans stay reachable until every handle is cleared.
	LuaPendingError::Collection collection;
	for (int i = 1; i <= p_count; i++) {
		lua_rawgeti(L, p_orphans, i);
		IObjRef *ref = lua_isuserdata(L, -1) ? (IObjRef *)tolua_tousertype(L, -1, nullptr) : nullptr;
		lua_pop(L, 1);
		// (An object in use keeps its count: its box's own collector
		// waits for the end of the operation.)
		if (ref && !ref->is_null() && !tolua_kestrin_in_use(ref)) {
			ref->clear();
		}
	}
}

// Pushes a new table with weak keys.
void push_weak_keyed_table(lua_State *L) {
	lua_newtable(L);
	lua_newtable(L);
	lua_pushstring(L, "__mode");
	lua_pushstring(L, "k");
	lua_rawset(L, -3);
	lua_setmetatable(L, -2);
}

// Empty tables of tracked boxes, in place of any there were.
void make_tracking_tables(lua_State *L) {
	for (char *key : { &young_userdata_key, &old_userdata_key }) {
		lua_pushlightuserdata(L, key);
		push_weak_keyed_table(L);
		lua_rawset(L, LUA_REGISTRYINDEX);
	}
	lua_pushlightuserdata(L, &old_list_key);
	lua_newtable(L);
	lua_newtable(L);
	lua_pushstring(L, "__mode");
	lua_pushstring(L, "v");
	lua_rawset(L, -3);
	lua_setmetatable(L, -2);
	lua_rawset(L, LUA_REGISTRYINDEX);
	for (char *key : { &young_boxes_key, &old_boxes_key }) {
		lua_pushlightuserdata(L, key);
		lua_newtable(L);
		lua_rawset(L, LUA_REGISTRYINDEX);
	}
}

// Run once per collection cycle by the sweep's cycle sentinel, after the
// collector has taken the entries of the userdata it freed out of the weak
// tables. An entry goes only with its userdata: one that Lua finalises keeps
// its key until the cycle that frees it, and so does one that a finalised
// userdata reaches, which its finaliser may keep. The boxes that no entry
// names any more let go of their objects now; each box itself is only
// garbage then, for a later cycle.
int release_orphaned_boxes(lua_State *L) {
	int top = lua_gettop(L);
	BoxSweep *sweep = box_sweep_of(L);
	push_registry_entry(L, &young_userdata_key);
	push_registry_entry(L, &young_boxes_key);
	push_registry_entry(L, &old_userdata_key);
	push_registry_entry(L, &old_boxes_key);
	push_registry_entry(L, &old_list_key);
	const int young_userdata = top + 1, young_boxes = top + 2, old_userdata = top + 3, old_boxes = top + 4,
			  old_list = top + 5;
	if (!sweep || !lua_istable(L, young_userdata) || !lua_istable(L, young_boxes) || !lua_istable(L, old_userdata) ||
			!lua_istable(L, old_boxes) || !lua_istable(L, old_list) || !lua_checkstack(L, 12) ||
			(sweep->young == 0 && sweep->old == 0 && !sweep->untracked)) {
		lua_settop(L, top);
		return 0;
	}
	if (!store_is_filling()) {
		// Far from the limit again: every box goes with its own collector,
		// and the tables (sized for what the store held) go too.
		if (sweep->young > 0 || sweep->old > 0) {
			make_tracking_tables(L);
			*sweep = BoxSweep { sweep->number, 0, 0, true };
		}
		lua_settop(L, top);
		return 0;
	}
	sweep->number++;
	if (sweep->untracked && store_is_pressed()) {
		track_untracked_boxes(L, sweep);
	}
	bool young_lost = sweep->young > 0 &&
			mark_young(L, sweep, young_userdata, young_boxes, old_userdata, old_boxes, old_list) < sweep->young;
	bool old_lost = sweep->old > 0 && old_list_lost(L, old_list, sweep->old);
	if (young_lost || old_lost) {
		lua_newtable(L);
		const int orphans = top + 6;
		int count = 0;
		if (young_lost) {
			count = take_young_orphans(L, young_boxes, orphans, count, sweep->number, &sweep->young);
		}
		if (old_lost) {
			count = take_old_orphans(L, sweep, old_userdata, old_list, old_boxes, orphans, count);
		}
		if (count > 0) {
			release_orphans(L, orphans, count);
		}
	}
	lua_settop(L, top);
	return 0;
}

// The collector of a cycle sentinel (upvalues: its metatable, the function).
int cycle_sentinel_collected(lua_State *L) {
	lua_newuserdata(L, 1);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_setmetatable(L, -2);
	lua_pop(L, 1);
	lua_pushvalue(L, lua_upvalueindex(2));
	lua_call(L, 0, 0);
	return 0;
}

// The tables and the record of the boxes' sweep and its first sentinel,
// made with the keep-alive table.
void open_box_sweep(lua_State *L) {
	lua_pushlightuserdata(L, &box_sweep_key);
	new (lua_newuserdata(L, sizeof(BoxSweep))) BoxSweep();
	lua_rawset(L, LUA_REGISTRYINDEX);
	make_tracking_tables(L);
	tolua_kestrin_start_cycle_sentinel(L, release_orphaned_boxes);
}

// True when the userdata at the index has its box, making one if needed.
bool keep_alive(lua_State *L, int p_userdata, const IObjRef &p_ref) {
	tolua_push_irefbox(L);
	lua_pushvalue(L, p_userdata);
	lua_rawget(L, -2);
	bool boxed = !lua_isnil(L, -1);
	lua_pop(L, 1);
	if (!boxed && is_registered_type(L, "IRef<IObj>")) {
		// Unboxed, the userdata would outlive the object: an error before
		// the box is listed leaves it naming nothing.
		CutOffUnlessRecorded cut((void **)lua_touserdata(L, p_userdata));
		lua_pushvalue(L, p_userdata);
		tolua_kestrin_push_owned(L, memnew(IObjRef(p_ref)), "IRef<IObj>", true);
		if (lua_type(L, -1) == LUA_TUSERDATA) {
			track_box(L, p_userdata);
			lua_rawset(L, -3);
			boxed = true;
			cut.recorded = true;
		} else {
			lua_pop(L, 2);
			cut.recorded = true; // (refused as before: the caller forgets it)
		}
	}
	lua_pop(L, 1);
	return boxed;
}

// The script type an object is pushed as; empty when nothing fits.
// True for a hook class's name, also inside a namespace ("GUI::Lua__Window").
bool is_hook_type_name(const char *p_name) {
	const char *last = p_name;
	for (const char *c = p_name; *c; c++) {
		if (c[0] == ':' && c[1] == ':') {
			last = c + 2;
		}
	}
	return strncmp(last, "Lua__", 5) == 0;
}

// tolua_kestrin_iobj_is, its yes remembered by the object's C++ type and the
// class name: the engine pushes objects of a few types many times, and a type
// that is of a class stays so (a no is asked again: before the registration
// hands over its classes every answer is no).
bool iobj_is_remembered(IObj *p_obj, const char *p_type) {
	struct Yes {
		const std::type_info *type = nullptr;
		std::string name;
	};
	static Yes known[64];
	const std::type_info &type = typeid(*p_obj);
	Yes &yes = known[(((uintptr_t)&type >> 4) ^ (strlen(p_type) * 31) ^ (unsigned char)p_type[0]) % 64];
	if (yes.type == &type && yes.name == p_type) {
		return true;
	}
	if (!tolua_kestrin_iobj_is(p_obj, p_type)) {
		return false;
	}
	yes.type = &type;
	yes.name = p_type;
	return true;
}

// True when the object may be pushed as the type: the type is registered and
// the object is of it by its C++ type (a script override of get_type or
// persist_as can answer any name).
bool fits_type(lua_State *L, IObj *p_obj, const char *p_type) {
	return p_type && is_registered_type(L, p_type) && iobj_is_remembered(p_obj, p_type);
}

CharString choose_type(lua_State *L, IObj *p_obj, const char *p_hint) {
	if (is_hook_type_name(p_hint) && fits_type(L, p_obj, p_hint)) {
		return String(p_hint).utf8();
	}
	CharString own = p_obj->get_type().utf8();
	if (fits_type(L, p_obj, own.get_data())) {
		return own;
	}
	if (p_hint[0] && fits_type(L, p_obj, p_hint)) {
		return String(p_hint).utf8();
	}
	CharString stored = p_obj->persist_as().utf8();
	if (fits_type(L, p_obj, stored.get_data())) {
		return stored;
	}
	if (is_registered_type(L, "IObj")) {
		return String("IObj").utf8();
	}
	return CharString();
}

void report_refusal(ToluaVariantRefusal p_refusal) {
	std::string report = std::string("Not converted: ") + tolua_variant_refusal_text(p_refusal) +
			"; the engine takes nil instead.";
	ERR_PRINT(report.c_str());
}

// The conversion of the value at the (absolute) index, with room for one
// value on the stack; a refusal is reported when p_report. Every argument of
// every call comes here: it is inlined into both entries, and its one named
// result is returned in place (a Variant is copied and cleared otherwise).
__attribute__((always_inline)) inline Variant convert(lua_State *L, int p_index, ToluaVariantRefusal *r_refusal,
		bool p_report) {
	LuaManager::retop restore(L);
	Conversion c;
	c.L = L;
	lua_pushnil(L); // the memo's slot
	c.memo_slot = lua_gettop(L);
	Variant value = value_at(c, p_index, 0);
	if (c.refusal != TOLUA_VARIANT_WHOLE) {
		*r_refusal = c.refusal;
		if (p_report) {
			report_refusal(c.refusal);
		}
		value = Variant(); // never a value cut short
	}
	return value;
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

static_assert(TOLUA_VARIANT_MAX_DEPTH == 100, "the refusals' texts name the limit");

const char *tolua_variant_refusal_text(ToluaVariantRefusal p_refusal) {
	switch (p_refusal) {
		case TOLUA_VARIANT_WHOLE:
			break;
		case TOLUA_VARIANT_TOO_DEEP:
			return "table nested deeper than 100 levels";
		case TOLUA_VARIANT_HOLDS_ITSELF:
			return "table holding itself, so nested deeper than 100 levels";
	}
	return "";
}

Variant tolua_toVariant_whole(lua_State *L, int p_index, ToluaVariantRefusal *r_refusal) {
	*r_refusal = TOLUA_VARIANT_WHOLE;
	if (value_missing(L, p_index) || !lua_checkstack(L, 1)) {
		return Variant();
	}
	return convert(L, absolute_index(L, p_index), r_refusal, false);
}

Variant tolua_toVariant(lua_State *L, int p_index, Variant *p_default) {
	(void)p_default;
	if (value_missing(L, p_index) || !lua_checkstack(L, 1)) {
		return Variant();
	}
	ToluaVariantRefusal refusal = TOLUA_VARIANT_WHOLE;
	return convert(L, absolute_index(L, p_index), &refusal, true);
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
			tolua_kestrin_pushusertype(L, obj, type.get_data());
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

bool tolua_iobj_held_elsewhere(lua_State *L, int p_index) {
	int index = absolute_index(L, p_index);
	LuaManager::retop restore(L);
	lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_IREFBOX);
	if (!lua_istable(L, -1)) {
		return true;
	}
	lua_pushvalue(L, index);
	lua_rawget(L, -2);
	IObjRef *box = lua_isuserdata(L, -1) ? (IObjRef *)tolua_tousertype(L, -1, nullptr) : nullptr;
	IObjShared *slot = box ? box->get_ishared() : nullptr;
	return !slot || slot->refcount > 1;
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
		// The reference may be kept by the engine: a script object's instance
		// stays whole while it is.
		ToluaBase::note_engine_hold(L, index);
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
	open_box_sweep(L);
	push_weak_keyed_table(L);
	lua_pushvalue(L, -1);
	lua_setfield(L, LUA_REGISTRYINDEX, TOLUA_IREFBOX);
}

void tolua_kestrin_start_cycle_sentinel(lua_State *L, lua_CFunction p_each_cycle) {
	lua_newuserdata(L, 1);
	lua_newtable(L);
	lua_pushstring(L, "__gc");
	lua_pushvalue(L, -2);
	lua_pushcfunction(L, p_each_cycle);
	lua_pushcclosure(L, cycle_sentinel_collected, 2);
	lua_rawset(L, -3);
	lua_setmetatable(L, -2);
	lua_pop(L, 1);
}
