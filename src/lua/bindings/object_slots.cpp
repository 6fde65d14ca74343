// Pacing Lua's collector by the native size of script-made objects and by the room left in the object store, and reclaiming slots before a creation or any other allocation is refused (see object_slots.h).
#include "lua/bindings/object_slots.h"
#include "lua/bindings/store_reclaim.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "lua/lua_error_text.h"
#include "lua/lua_pending_error.h"
#include "lua/lua_running_thread.h"
#include "lua/lua_value_bridge.h"
#include "lua/tolua_base.h"
#include "os/time.h"
#include "types/iapi/iapi_persist.h"
#include "types/iapi/iref.h"
#include "types/iapi/slot_reclaim.h"
#include "types/scoped_value.h"

namespace {

// Free slots below which a constructor first collects: the object and what
// its construction registers.
const int ROOM = 16;
// Lua heap growth after which a collection that could not make room is tried
// again although no slot was released: at least this, or a quarter of the
// heap it left, so that forced collections stay a share of what the script
// allocates however big its heap.
const int RETRY_GROWTH_KILOBYTES = 1024;
// A collection that could not make room is tried again once the time since
// it is more than this many times what it cost: a store full of live objects
// spends a tenth of its time at most collecting, and objects a script drops
// meanwhile come back after about ten times that cost.
const uint64_t RETRY_AFTER_COSTS = 10;
// Cycles a creation pays for, over the room the store has (in halves): a
// dropped object's slot comes back as the cycle that finds it dropped ends
// (see the keep-alive boxes' sweep), or the next one for an object dropped
// after that cycle's marking, so the room must last about a cycle and a half.
const int PAID_HALF_CYCLES = 3;
// Free slots under which the creations pay no share: the full collection
// made when they run low gives back every object dropped before it, and a
// step here would be lost work (a full collection starts its cycle anew).
const int PACED_ROOM = 1024;
// The steps of one creation go in chunks of about this share of a cycle: a
// step stops at a cycle's end, which is counted, and the rest of the share
// goes on into the next cycle.
const int CHUNKS_PER_CYCLE = 32;

// Native bytes made since the collector was last stepped for them; it is
// stepped in whole kilobytes, as lua_gc counts.
size_t pending_bytes = 0;

// How many times a slot of the store has been taken: the slots taken since
// an earlier look are the difference.
unsigned long long allocation_count(const IAPI_Persist *p_store) {
	return p_store->get_release_count() +
			(unsigned long long)(IAPI_Persist::MAX_IAPIREFS - p_store->get_free_slot_count());
}

// The engine's clock; the process's monotonic clock where no time service stands.
uint64_t now_usec() {
	const Time *time = Time::get_singleton();
	if (time) {
		return time->get_ticks_usec();
	}
	return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(
			std::chrono::steady_clock::now().time_since_epoch())
			.count();
}

// What the collector's cycles cost and when they ended, as the creations'
// steps and the forced collections saw them, for one state.
struct CyclePace {
	const void *state = nullptr; // the registry of the state it learnt in
	// Step kilobytes the last cycle seen took from its start to its end, per
	// kilobyte of the heap it left, in 1/1024: a cycle's work grows with the
	// heap, but by how much depends on what the heap holds. 0 until seen.
	long long cycle_per_heap = 0;
	long long stepped_kilobytes = 0; // since the last cycle end seen
	bool from_cycle_end = false; // stepped_kilobytes counts from a cycle's end
	// The store's allocation count at the last cycle end; invalid while half
	// the store or more is free (nothing is paced then).
	unsigned long long allocations_at_end = 0;
	bool ends_valid = false;
};
CyclePace pace;

CyclePace &pace_of(lua_State *L) {
	const void *state = lua_topointer(L, LUA_REGISTRYINDEX);
	if (pace.state != state) {
		pace = CyclePace();
		pace.state = state;
	}
	return pace;
}

void cycle_ended(lua_State *L, CyclePace &p_pace, const IAPI_Persist *p_store, bool p_stepped) {
	if (p_stepped && p_pace.from_cycle_end) {
		p_pace.cycle_per_heap = p_pace.stepped_kilobytes * 1024 / (lua_gc(L, LUA_GCCOUNT, 0) + 1) + 1;
	}
	p_pace.stepped_kilobytes = 0;
	p_pace.from_cycle_end = true;
	if (p_store) {
		p_pace.allocations_at_end = allocation_count(p_store);
	}
}

// Step kilobytes a cycle is expected to take: as the last one seen took for
// the heap's size now, or the heap's size before one was seen (more than a
// cycle takes: the first creations pay too much rather than too little);
// at least what was stepped since the last end without reaching the next.
long long expected_cycle_kilobytes(lua_State *L, const CyclePace &p_pace) {
	long long heap = lua_gc(L, LUA_GCCOUNT, 0) + 1;
	long long expected = p_pace.cycle_per_heap > 0 ? heap * p_pace.cycle_per_heap / 1024 + 1 : heap;
	return std::max(expected, p_pace.stepped_kilobytes);
}

void step_collector(lua_State *L, const IAPI_Persist *p_store, long long p_kilobytes) {
	CyclePace &cycles = pace_of(L);
	long long chunk = expected_cycle_kilobytes(L, cycles) / CHUNKS_PER_CYCLE + 1;
	while (p_kilobytes > 0) {
		int kilobytes = (int)std::min(std::min(p_kilobytes, chunk), (long long)(1 << 30));
		p_kilobytes -= kilobytes;
		cycles.stepped_kilobytes += kilobytes;
		if (lua_gc(L, LUA_GCSTEP, kilobytes)) {
			cycle_ended(L, cycles, p_store, true);
		}
	}
}

// Once half the store is taken, each new object also pays its share of the
// cycles that bring dropped objects' slots back: the cycles their return
// takes, over the room the store has for objects meanwhile (its free slots
// and those taken since the last cycle end, which come back by the next if
// they were dropped). Objects the script keeps make that room grow, and the
// share shrink.
long long pressure_kilobytes(lua_State *L, IAPI_Persist *p_store, int p_free_slots) {
	CyclePace &cycles = pace_of(L);
	unsigned long long allocations = allocation_count(p_store);
	if (!cycles.ends_valid) {
		// Counting starts here: what was taken before is not in flight.
		cycles.allocations_at_end = allocations;
		cycles.ends_valid = true;
	}
	// (At most twice the free slots: the room of a store that the script
	// fills with objects it keeps, when the cycle end seen is old.)
	unsigned long long in_flight = std::min<unsigned long long>(allocations - cycles.allocations_at_end,
			2ULL * (unsigned long long)p_free_slots);
	// (The room is PACED_ROOM or more: a share is always below one cycle.)
	long long room = (long long)p_free_slots + (long long)in_flight;
	return expected_cycle_kilobytes(L, cycles) * PAID_HALF_CYCLES / (room * 2) + 1;
}

// What the last forced collections left when they could not make room.
// While a slot is free, the creations go on (where there are more than
// PACED_ROOM, their steps make room, see pressure_kilobytes); the store full,
// one collects again. At a full store, until an object is made, a slot is
// released (by the collector's own running, a delete or the engine letting
// go), the heap has grown or the retry is due, another would find the same
// garbage: a creation then costs a check, not a collection of the whole heap.
struct ShortCollection {
	const void *state = nullptr; // the registry of the state it ran in; null when none stands
	unsigned long long releases = 0; // the store's release count after it
	unsigned long long allocations = 0; // and its allocation count: objects made since may have been dropped
	int heap_kilobytes = 0; // the Lua heap it left
	uint64_t ended_usec = 0;
	uint64_t cost_usec = 0;
	uint32_t clock = 0; // Time::get_changes() of the clock that timed it
};
ShortCollection short_collection;

bool is_short_here(lua_State *L) {
	return short_collection.state == lua_topointer(L, LUA_REGISTRYINDEX);
}

bool nothing_changed_since_short(lua_State *L, const IAPI_Persist *p_store) {
	if (short_collection.releases != p_store->get_release_count() ||
			short_collection.allocations != allocation_count(p_store)) {
		return false;
	}
	int growth = lua_gc(L, LUA_GCCOUNT, 0) - short_collection.heap_kilobytes;
	return growth < RETRY_GROWTH_KILOBYTES || growth < short_collection.heap_kilobytes / 4;
}

// True once the short collection's cost is a small share of the time since it.
bool retry_is_due() {
	uint64_t now = now_usec();
	if (short_collection.clock != Time::get_changes()) {
		// Another clock: the time since counts from now on it.
		short_collection.clock = Time::get_changes();
		short_collection.ended_usec = now;
		return false;
	}
	return now - short_collection.ended_usec > RETRY_AFTER_COSTS * short_collection.cost_usec;
}

// Native bytes pace the collector as Lua's own allocations do: after a cycle
// ends, none is stepped until those made since reach the state's pause share
// of what is live (the Lua heap the cycle left and the native bytes of the
// objects the store still holds of those it held two cycle ends before),
// or the objects made reach that share of those, then each is stepped
// again. A creation near the store's limit pauses nothing. Without the
// pause the steps of big objects start each cycle as the last ends, and
// every cycle walks every live object: N objects kept would cost N^2.
struct NativePause {
	const void *state = nullptr; // the registry of the state it runs for
	bool pausing = false; // between a cycle's end seen and the next cycle's steps
	long long made_since_end = 0; // native bytes made while pausing
	long long allowance = 0; // what the pause lets be made
	// Objects made while pausing, and how many it lets be made: at most half
	// the free slots above the store's middle, so that the cycle after it
	// ends before the store runs low.
	long long objects_since_end = 0;
	long long object_allowance = 0;
	// The store's allocation count at the last two cycle ends seen: an
	// object still held that was there two ends ago is live (a dropped one's
	// slot comes back a cycle after its userdata goes, so the slots held at
	// an end also count the garbage of the last two cycles).
	unsigned long long allocations_at_ends[2] = { 0, 0 };
	// Native bytes of every object made and their count: an average
	// object's size, by which the store's live objects are estimated.
	unsigned long long made_bytes = 0;
	unsigned long long made_objects = 0;
};
NativePause native_pause;

NativePause &native_pause_of(lua_State *L) {
	const void *state = lua_topointer(L, LUA_REGISTRYINDEX);
	if (native_pause.state != state) {
		native_pause = NativePause();
		native_pause.state = state;
	}
	return native_pause;
}

// The state's pause, in percent of what is live (lua_gc only sets it: the
// old value comes back and is put back).
int collector_pause(lua_State *L) {
	int pause = lua_gc(L, LUA_GCSETPAUSE, 200);
	lua_gc(L, LUA_GCSETPAUSE, pause);
	return pause;
}

void pause_after_cycle(lua_State *L, NativePause &p_pause, const IAPI_Persist *p_store) {
	long long live = (long long)lua_gc(L, LUA_GCCOUNT, 0) * 1024;
	int free_slots = p_store ? p_store->get_free_slot_count() : IAPI_Persist::MAX_IAPIREFS;
	long long objects = 0;
	if (p_store) {
		unsigned long long allocations = allocation_count(p_store);
		unsigned long long recent = allocations - p_pause.allocations_at_ends[0];
		objects = std::max((long long)(IAPI_Persist::MAX_IAPIREFS - free_slots) - (long long)recent, 0LL);
		p_pause.allocations_at_ends[0] = p_pause.allocations_at_ends[1];
		p_pause.allocations_at_ends[1] = allocations;
	}
	if (p_pause.made_objects > 0) {
		live += (long long)(p_pause.made_bytes / p_pause.made_objects) * objects;
	}
	// (as Lua's own threshold: a cycle starts at pause percent of what is live)
	long long share = std::max(collector_pause(L) - 100, 0);
	p_pause.allowance = live / 100 * share;
	p_pause.made_since_end = 0;
	p_pause.object_allowance = std::min(objects * share / 100,
			(long long)(free_slots - IAPI_Persist::MAX_IAPIREFS / 2) / 2);
	p_pause.objects_since_end = 0;
	p_pause.pausing = p_pause.allowance > 0 && p_pause.object_allowance > 0;
}

void pace_collector(lua_State *L, size_t p_size) {
	NativePause &native = native_pause_of(L);
	native.made_bytes += p_size;
	native.made_objects++;
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	int free_slots = store ? store->get_free_slot_count() : IAPI_Persist::MAX_IAPIREFS;
	if (free_slots >= ROOM) {
		// Room was made since: the next time the store runs low, a forced
		// collection may make it again.
		short_collection.state = nullptr;
	}
	bool far_from_limit = free_slots * 2 >= IAPI_Persist::MAX_IAPIREFS;
	if (far_from_limit && native.pausing) {
		// (what the pause lets be made is never stepped, as Lua's own pause)
		native.made_since_end += (long long)p_size;
		native.objects_since_end++;
		if (native.made_since_end < native.allowance && native.objects_since_end < native.object_allowance) {
			return;
		}
		native.pausing = false;
	}
	pending_bytes += p_size;
	long long kilobytes = (long long)(pending_bytes >> 10);
	pending_bytes &= 1023;
	if (far_from_limit || free_slots < PACED_ROOM) {
		// Nothing is paced far from the limit (Lua's own pacing runs most of a
		// cycle there, and what the creations step in it tells nothing of what
		// a cycle takes), nor near it (see PACED_ROOM).
		pace.ends_valid = false;
		pace.from_cycle_end = false;
		// (Far from it, a cycle these steps end is followed by a pause; one
		// that Lua's own steps end is not seen: the steps go on into the next
		// cycle and pause after it, a cycle more at most per pause.)
		if (kilobytes > 0 && lua_gc(L, LUA_GCSTEP, (int)std::min(kilobytes, (long long)(1 << 30))) &&
				far_from_limit) {
			pause_after_cycle(L, native, store);
		}
		return;
	}
	kilobytes += pressure_kilobytes(L, store, free_slots);
	step_collector(L, store, kilobytes);
}

// The state whose garbage the object store may collect when it runs low,
// and the one thread that may run it; null when none stands.
lua_State *store_state = nullptr;
std::thread::id store_thread;
// True while a collection for room runs: an allocation by what it runs (a
// finaliser that makes an object) takes a slot of the reserve instead of
// collecting again inside it.
bool collecting_for_room = false;

int collect_fully(lua_State *L) {
	// (script instances that only Lua holds go weak first: see settle_holds)
	ToluaBase::settle_holds(L);
	lua_gc(L, LUA_GCCOLLECT, 0);
	return 0;
}

int collect_step(lua_State *L) {
	lua_gc(L, LUA_GCSTEP, 0);
	return 0;
}

// The store's collections run inside engine code: a finaliser that raises
// ends the collection, never unwinds the engine's frames. No script code
// started it, so its error reaches none: it is printed and dropped.
// True when it ran to its end.
bool protected_collection(lua_State *L, lua_CFunction p_collection) {
	if (lua_cpcall(L, p_collection, nullptr) != 0) {
		String text = "A finaliser failed in a collection for object slots: " + LuaErrorText::message_on_top(L);
		ERR_PRINT(text.utf8().get_data());
		lua_pop(L, 1);
		return false;
	}
	return true;
}

bool unprotected_collection(lua_State *L, lua_CFunction p_collection) {
	p_collection(L);
	return true;
}

// Full collections to free slots when fewer than ROOM are. One gives back
// every object dropped before it that the store made near its limit (see the
// keep-alive boxes' sweep); an older one comes back in the next (its
// userdata goes in the first, its keep-alive box in the second), and so do
// objects that a finalised userdata still reached. So another runs, up to
// three, while fewer than half of ROOM are free: more would rarely find more.
// After ones that could not make room, none while a slot is free, nor at a
// full store while nothing changed and the retry is not due: only the
// collector's usual step then when p_step_when_full.
void collect_for_room(lua_State *L, IAPI_Persist *p_store, bool (*p_run)(lua_State *, lua_CFunction),
		bool p_step_when_full) {
	if (is_short_here(L)) {
		if (p_store->get_free_slot_count() > 0) {
			return;
		}
		if (nothing_changed_since_short(L, p_store) && !retry_is_due()) {
			if (p_step_when_full) {
				// This allocation is refused: the step lets objects that the
				// script drops while it only meets refusals come back as slots
				// (and their release re-arms the collection).
				p_run(L, collect_step);
			}
			return;
		}
	}
	uint64_t started = now_usec();
	CyclePace &cycles = pace_of(L);
	// A finaliser that raises ends a collection early: that one does not
	// count, up to three more.
	for (int pass = 0, runs = 0; pass < 3 && runs < 6 && (pass == 0 || p_store->get_free_slot_count() < ROOM / 2);
			runs++) {
		if (p_run(L, collect_fully)) {
			pass++;
			cycle_ended(L, cycles, p_store, false);
		}
	}
	if (p_store->get_free_slot_count() < ROOM) {
		short_collection.state = lua_topointer(L, LUA_REGISTRYINDEX);
		short_collection.releases = p_store->get_release_count();
		short_collection.allocations = allocation_count(p_store);
		short_collection.heap_kilobytes = lua_gc(L, LUA_GCCOUNT, 0);
		short_collection.ended_usec = now_usec();
		short_collection.cost_usec = short_collection.ended_usec - started;
		short_collection.clock = Time::get_changes();
	} else {
		short_collection.state = nullptr;
	}
}

// The object store's hook: it runs low on the state's own thread, outside
// any collection (the engine's collectors, or one for room, run meanwhile).
// The collection is a call into Lua that no script call or operation made.
void reclaim_store_slots() {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	// (protected, on the thread that runs now: see LuaRunningThread)
	lua_State *L = LuaRunningThread::of(store_state);
	if (!store || !L || collecting_for_room || LuaPendingError::Collection::is_running() ||
			std::this_thread::get_id() != store_thread || store->get_free_slot_count() >= ROOM) {
		return;
	}
	ScopedValue<bool> collecting(collecting_for_room, true);
	LuaPendingError::Collection collection;
	collect_for_room(L, store, protected_collection, true);
}

// The registry key of the userdata whose collector lets the store go when
// its state closes.
char state_end_key;

int state_end_collected(lua_State *L) {
	tolua_kestrin_unhook_store(L);
	return 0;
}

bool is_hooked_state(lua_State *L) {
	return store_state && lua_topointer(store_state, LUA_REGISTRYINDEX) == lua_topointer(L, LUA_REGISTRYINDEX);
}

} // namespace

// (Nothing while a collection for room runs: the creation is a finaliser's,
// and takes a slot of the reserve.)
void tolua_kestrin_room_for_object(lua_State *L) {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (!store || collecting_for_room || store->get_free_slot_count() >= ROOM) {
		return;
	}
	// Where the store's hook collects for this state, the allocation that
	// follows takes the step of a refusal there.
	collect_for_room(L, store, unprotected_collection, !is_hooked_state(L));
}

void tolua_kestrin_hook_store(lua_State *L) {
	lua_pushlightuserdata(L, &state_end_key);
	lua_newuserdata(L, 1);
	lua_newtable(L);
	lua_pushcfunction(L, state_end_collected);
	lua_setfield(L, -2, "__gc");
	lua_setmetatable(L, -2);
	lua_rawset(L, LUA_REGISTRYINDEX);
	lua_pushthread(L);
	store_state = lua_tothread(L, -1);
	lua_pop(L, 1);
	store_thread = std::this_thread::get_id();
	short_collection.state = nullptr;
	SlotReclaim::hook = reclaim_store_slots;
}

void tolua_kestrin_unhook_store(lua_State *L) {
	if (!is_hooked_state(L)) {
		return;
	}
	SlotReclaim::hook = nullptr;
	store_state = nullptr;
	short_collection.state = nullptr;
}

void tolua_kestrin_push_made(lua_State *L, IObj *p_object, size_t p_size, const char *p_type) {
	IObjRef held = iref_from_new(p_object);
	if (held.is_null()) {
		lua_pushnil(L);
		return;
	}
	tolua_pushiobj(L, held, p_type);
	// A finaliser's object, made while a collection for room runs, steps no
	// collector inside it.
	if (!collecting_for_room) {
		pace_collector(L, p_size);
	}
}
