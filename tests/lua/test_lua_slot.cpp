// LuaSlot: copies share one registry reference, released with the last of them; bound into a signal connection it calls the Lua callable on each emission.
#include <gtest/gtest.h>

#include "lua/lua_slot.h"
#include "lua/lua_test_support.h"
#include "types/signals/signals.h"

using lua_test::LuaTest;
using lua_test::StdoutCapture;

namespace {

// True while the registry entry of the reference holds the global of that name.
bool registry_holds(lua_State *L, int p_ref, const char *p_global) {
	lua_rawgeti(L, LUA_REGISTRYINDEX, p_ref);
	lua_getglobal(L, p_global);
	// The nil test keeps an absent entry and an unset global from counting as a match.
	bool same = lua_rawequal(L, -1, -2) && !lua_isnil(L, -1);
	lua_pop(L, 2);
	return same;
}

// The slot takes its own registry reference, so the value can be popped before returning.
LuaSlot slot_of_global(lua_State *L, const char *p_global) {
	lua_getglobal(L, p_global);
	LuaSlot slot(L, -1);
	lua_pop(L, 1);
	return slot;
}

// Calls the slot's value with the signal's argument, as the signal handler does.
struct Receiver : public SignalTarget {
	// The slot arrives by value, so this call holds a share of the reference while the Lua
	// function runs.
	void on_value(int p_value, LuaSlot p_slot) {
		lua_State *L = p_slot.get_state();
		int top = lua_gettop(L);
		// The callable must be on the stack before its argument, and the argument count given to
		// lua_dbcall must match what is pushed after it.
		p_slot.push_call();
		lua_pushnumber(L, p_value);
		lua_dbcall(L, 1, 0, "print_traceback");
		// Restores the height whatever the call left behind, so repeated emissions do not grow the
		// stack.
		lua_settop(L, top);
	}
};

} // namespace

TEST_F(LuaTest, ASlotReferencesTheValueAndLeavesTheStack) {
	lua("target = {}");
	lua_getglobal(L, "target");
	LuaSlot slot;
	int ref = slot.init(L, -1);
	// init neither pops the value nor leaves anything extra; the caller still has to remove it.
	EXPECT_EQ(lua_gettop(L), 1);
	EXPECT_EQ(slot.get_reference(), ref);
	EXPECT_FALSE(slot.is_empty());
	EXPECT_TRUE(registry_holds(L, ref, "target"));
	slot.push_call();
	EXPECT_TRUE(lua_rawequal(L, -1, -2));
}

TEST_F(LuaTest, ThreeCopiesShareOneEntryUntilTheLastGoes) {
	lua("target = {}");
	// The slots are on the heap so that the test decides when each share ends, with the entry
	// checked before and after the last delete.
	LuaSlot *first = new LuaSlot(slot_of_global(L, "target"));
	int ref = first->get_reference();
	LuaSlot *second = new LuaSlot(*first);
	LuaSlot *third = new LuaSlot;
	*third = *second;
	EXPECT_EQ(second->get_reference(), ref);
	EXPECT_EQ(third->get_reference(), ref);
	delete first;
	delete second;
	EXPECT_TRUE(registry_holds(L, ref, "target"));
	delete third;
	EXPECT_FALSE(registry_holds(L, ref, "target"));
}

TEST_F(LuaTest, EmptySlotsCopyAsEmptyAndReleaseWhatTheyReplace) {
	LuaSlot empty;
	LuaSlot copy(empty);
	EXPECT_TRUE(copy.is_empty());
	EXPECT_EQ(copy.get_reference(), LUA_NOREF);

	lua("target = {}");
	LuaSlot holding = slot_of_global(L, "target");
	// The number is kept aside because the slot no longer reports it once it has been emptied.
	int ref = holding.get_reference();
	holding = empty;
	EXPECT_TRUE(holding.is_empty());
	EXPECT_FALSE(registry_holds(L, ref, "target"));
}

TEST_F(LuaTest, InitOnAHoldingSlotReleasesTheOldValueFirst) {
	lua("old_target = {} new_target = {}");
	LuaSlot slot = slot_of_global(L, "old_target");
	int old_ref = slot.get_reference();
	lua_getglobal(L, "new_target");
	int new_ref = slot.init(L, -1);
	lua_pop(L, 1);
	// Lua may hand the released number out again at once, making both numbers equal. The check
	// still works, because it compares the value stored there and not the number.
	EXPECT_FALSE(registry_holds(L, old_ref, "old_target"));
	EXPECT_TRUE(registry_holds(L, new_ref, "new_target"));
}

TEST_F(LuaTest, AssigningASlotToItselfOrItsShareKeepsTheReference) {
	lua("target = {}");
	LuaSlot slot = slot_of_global(L, "target");
	LuaSlot share(slot);
	int ref = slot.get_reference();
	LuaSlot &same = slot;
	slot = same;
	slot = share;
	slot.reference(share);
	// Dropping the share leaves slot as the only holder. Had one of the assignments above emptied
	// the slot or counted a share too few, the entry would be gone now.
	share = LuaSlot();
	EXPECT_TRUE(registry_holds(L, ref, "target"));
}

TEST_F(LuaTest, ASlotMadeInACoroutineUsesTheMainThread) {
	lua("target = {}");
	// The new thread sits on the main stack, which keeps it alive until the pop below. After that
	// the slot must not depend on it, so it has to keep the main state.
	lua_State *co = lua_newthread(L);
	lua_getglobal(co, "target");
	LuaSlot slot(co, -1);
	EXPECT_EQ(slot.get_state(), L);
	lua_pop(L, 1);
	lua_gc(L, LUA_GCCOLLECT, 0); // the coroutine's thread may go
	slot.push_call();
	lua_getglobal(L, "target");
	EXPECT_TRUE(lua_rawequal(L, -1, -2));
}

TEST_F(LuaTest, ASlotBoundIntoASignalCallsItsValueOnEveryEmission) {
	lua("received = {} function on_value(v) received[#received + 1] = v end");
	Receiver receiver;
	Signal<Method1<int> > signal;
	int id;
	int ref;
	{
		// The local slot dies at the end of this block, which leaves the copy bound into the
		// connection as the only holder.
		LuaSlot slot = slot_of_global(L, "on_value");
		ref = slot.get_reference();
		// Binding the slot as the last argument turns the two-argument method into one that takes
		// just the int the signal sends.
		id = signal.connect(Method1<int>(Method2<int, LuaSlot>(&receiver, &Receiver::on_value), slot));
	}
	ASSERT_GE(id, 0);
	EXPECT_TRUE(registry_holds(L, ref, "on_value")) << "the connection holds the reference";
	signal.call(4);
	signal.call(5);
	EXPECT_EQ(eval("table.concat(received, ',')"), "4,5");
	// Disconnecting destroys the bound copy, the last share, and so releases the registry entry.
	signal.disconnect(id);
	EXPECT_FALSE(registry_holds(L, ref, "on_value"));
}

TEST_F(LuaTest, AnErrorInASlotIsPrintedAndTheEmissionGoesOn) {
	lua("function fails(v) error('slot failed with ' .. v) end");
	Receiver receiver;
	Signal<Method1<int> > signal;
	signal.connect(Method1<int>(Method2<int, LuaSlot>(&receiver, &Receiver::on_value), slot_of_global(L, "fails")));
	StdoutCapture out;
	// The Lua error must not escape as an exception or a jump: the call returns normally, and only
	// the printed text tells of the failure.
	signal.call(3);
	EXPECT_NE(out.text().find("slot failed with 3"), std::string::npos);
}
