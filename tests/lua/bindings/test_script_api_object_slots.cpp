// Engine objects that scripts make and drop by the tens of thousands: the collector keeps the object store's slots free, a creation near the limit pays a share of a collection, a creation the full store refuses leaves nothing behind, a collection that freed nothing is not forced again until something changed or its cost is a small share of the time since, and objects that only the script's garbage holds never make any allocation fail.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "lua/lua_test_support.h"
#include "support/fake_time.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"
#include "types/iapi/iapi_persist.h"
#include "types/iapi/slot_reclaim.h"
#include "types/running_operation.h"
#include "types/script_errors.h"

namespace {

using lua_test::LuaTest;
using test_support::ReportCapture;

// Public, so that the changes in a table of cases can reach the state and the engine's handle.
class ScriptObjectSlots : public LuaTest {
public:
	// Free slots the store is shrunk to for the cases that fill it: the rules
	// under test depend on the free slots, not on the store's size, and a
	// script fills a small remainder in a fraction of the time.
	static const int SCRIPT_SHARE = 1024;

	IAPIRef engine_held; // an object the engine side holds, as engine code does
	std::vector<IAPIRef> store_taken; // the slots the test keeps from the script
	// The engine's clock while a case steers it; it goes after the state's
	// last finalisers, which no longer move it.
	std::unique_ptr<test_support::FakeTime> clock;
	using LuaTest::L;
	using LuaTest::eval;
	using LuaTest::lua;

	void TearDown() override {
		engine_held = IAPIRef();
		store_taken.clear();
		lua("held = nil ballast = nil made = nil counting_cycles = false cycle_cost_usec = nil");
		collect();
		LuaTest::TearDown();
	}

	// Makes the engine's clock one that stands still but where the case moves it.
	void steer_clock() {
		clock.reset(new test_support::FakeTime);
		lua_pushlightuserdata(L, clock.get());
		lua_pushcclosure(L, advance_clock, 1);
		lua_setglobal(L, "advance_clock");
	}
	static int advance_clock(lua_State *p_L) {
		static_cast<test_support::FakeTime *>(lua_touserdata(p_L, lua_upvalueindex(1)))->ticks +=
				(uint64_t)luaL_checknumber(p_L, 1);
		return 0;
	}
	// The global "cycles" counts the collector's cycles from here on.
	void count_cycles() { lua(test_support::lua_fixture("lua/bindings/script_api_object_slots/cycle_counter.lua")); }

	static int free_slots() { return IAPI_Persist::get_singleton()->get_free_slot_count(); }
	// Bytes the process's heap has handed out and not taken back (glibc's own count).
	static size_t heap_in_use() { return mallinfo2().uordblks; }

	// Leaves the script SCRIPT_SHARE free slots: the engine side takes the
	// rest, as engine code holding objects would.
	void shrink_store() {
		collect();
		while (free_slots() > SCRIPT_SHARE) {
			store_taken.push_back(IAPIRef(memnew(IAPIData)));
		}
	}
	// Takes every free slot with objects the script holds in "held".
	void fill() {
		shrink_store();
		lua("held = {} while true do local o = IAPIData() if o == nil then break end held[#held + 1] = o end");
		ASSERT_EQ(free_slots(), 0);
	}
	// Fills the store, then has one creation refused: its forced collections
	// find nothing to free.
	void fill_and_refuse() {
		fill();
		if (HasFatalFailure()) {
			return;
		}
		lua("assert(Node() == nil)");
	}
	// Makes p_count nodes the script holds; how many constructors answered nil.
	std::string nils_among(int p_count) {
		lua("made, nils = {}, 0 for i = 1, " + std::to_string(p_count) +
				" do local n = Node() if n == nil then nils = nils + 1 end made[i] = n end");
		return global("nils");
	}
};

} // namespace

// A Lua heap of tens of megabytes makes Lua's own pacing wait that long
// between cycles; the objects' native size must bring the cycles sooner,
// so that the store never runs low (and no full collection is forced).
TEST_F(ScriptObjectSlots, TheCollectorKeepsUpWithObjectsMadeAndDropped) {
	lua("ballast = {} for i = 1, 300000 do ballast[i] = { i } end");
	collect();
	struct Kind {
		const char *label;
		const char *make;
	};
	const Kind kinds[] = {
		{ "nodes", "Node()" },
		{ "script nodes", "Lua__Node()" },
		{ "bodies", "RigidBody(SphereVolume(1), 1)" },
	};
	for (const Kind &k : kinds) {
		int lowest = free_slots();
		for (int chunk = 0; chunk < 40; chunk++) {
			lua(std::string("nils = 0 for i = 1, 1000 do if ") + k.make + " == nil then nils = nils + 1 end end");
			ASSERT_EQ(global("nils"), "0") << k.label << ", chunk " << chunk;
			lowest = std::min(lowest, free_slots());
		}
		EXPECT_GT(lowest, IAPI_Persist::MAX_IAPIREFS / 4) << k.label;
	}
}

// Objects tens of kilobytes big natively, made and dropped in a loop far
// from the store's limit: the cycles their sizes bring are spaced by what is
// live, yet what was dropped still goes within a few of them. The objects
// alive, the Lua heap and the process's heap stay as they were after the
// first thousand however long the loop runs.
TEST_F(ScriptObjectSlots, BigObjectsMadeAndDroppedInALoopStayFew) {
	collect();
	const char *makes[] = { "AudioStreamOGGVorbis()", "DummyNode()" };
	for (const char *make : makes) {
		int most_live = 0;
		int first_live = 0;
		double most_heap = 0;
		double first_heap = 0;
		size_t most_native = 0;
		size_t first_native = 0;
		for (int chunk = 0; chunk < 40; chunk++) {
			lua(std::string("for i = 1, 1000 do local o = ") + make + " end");
			int live = IAPI_Persist::MAX_IAPIREFS - free_slots();
			double heap = std::stod(eval("collectgarbage('count')"));
			most_live = std::max(most_live, live);
			most_heap = std::max(most_heap, heap);
			most_native = std::max(most_native, heap_in_use());
			if (chunk == 0) {
				first_live = live;
				first_heap = heap;
				first_native = heap_in_use();
			}
		}
		// (a cycle's garbage more, and the cycle after it: far less than the
		// 40,000 made)
		EXPECT_LT(most_live, IAPI_Persist::MAX_IAPIREFS / 4) << make;
		EXPECT_LT(most_live, std::max(first_live, 1000) * 3) << make;
		EXPECT_LT(most_heap, std::max(first_heap, 1024.0) * 3) << make;
		EXPECT_LT(most_native, first_native * 3 + (64u << 20)) << make;
		lua("collectgarbage() collectgarbage()");
	}
}

// The store full of objects a script holds: every further creation answers
// nil after the store's report, and what the constructor made is freed again.
TEST_F(ScriptObjectSlots, ACreationTheFullStoreRefusesLeavesNothingBehind) {
	ReportCapture reports;
	fill();
	if (HasFatalFailure()) {
		return;
	}
	struct Kind {
		const char *label;
		const char *make;
	};
	const Kind kinds[] = {
		{ "nodes", "Node()" },
		{ "script nodes", "Lua__Node()" },
	};
	for (const Kind &k : kinds) {
		// The same run once first, so that the heap (and the record of the
		// reports) has settled to what the refusals need.
		lua(std::string("for i = 1, 5 do assert(") + k.make + " == nil) end");
		reports.clear();
		collect();
		size_t before = heap_in_use();
		lua(std::string("refused = 0 for i = 1, 15 do if ") + k.make + " == nil then refused = refused + 1 end end");
		bool reported = false;
		for (const std::string &t : reports.texts()) {
			reported = reported || t.find("No more iapi slots left.") != std::string::npos;
		}
		reports.clear();
		collect();
		long long grown = (long long)heap_in_use() - (long long)before;
		EXPECT_EQ(global("refused"), "15") << k.label;
		EXPECT_LT(grown, 15 * 128) << k.label << ": the heap grew by " << grown << " bytes";
		EXPECT_TRUE(reported) << k.label;
	}
	lua("held = nil");
	collect();
	EXPECT_GT(free_slots(), SCRIPT_SHARE / 2);
}

// A refused creation after forced collections that freed nothing forces no
// other while nothing changed, the clock included: garbage that any full
// collection would finalize is still there after many refusals.
TEST_F(ScriptObjectSlots, ARefusalAfterAFruitlessCollectionCollectsNothingAgain) {
	ReportCapture reports;
	steer_clock();
	fill_and_refuse();
	lua("finalized = false do local p = newproxy(true) getmetatable(p).__gc = function() finalized = true end end");
	lua("for i = 1, 50 do assert(Node() == nil) end");
	EXPECT_EQ(eval("finalized"), "false");
	collect();
	EXPECT_EQ(eval("finalized"), "true");
}

// After a fruitless collection at a full store, whatever frees a slot or
// grows the heap makes the next creation collect again: the objects the
// script dropped meanwhile come back, and none of the creations after it
// answers nil.
TEST_F(ScriptObjectSlots, AnyReleaseOrHeapGrowthLetsTheNextCreationCollectAgain) {
	ReportCapture reports;
	struct Case {
		const char *label;
		std::function<void(ScriptObjectSlots *)> change;
	};
	const Case cases[] = {
		{ "a slot freed by the collector's own running",
				[](ScriptObjectSlots *t) {
					for (int i = 0; i < 1000000 && t->free_slots() == 0; i++) {
						lua_gc(t->L, LUA_GCSTEP, 0);
					}
				} },
		{ "an explicit delete", [](ScriptObjectSlots *t) { t->lua("held[#held]:delete() held[#held] = nil"); } },
		{ "a release by the engine", [](ScriptObjectSlots *t) { t->engine_held = IAPIRef(); } },
		{ "the Lua heap grown",
				[](ScriptObjectSlots *t) {
					t->lua("ballast = {} local goal = collectgarbage('count') * 1.3 + 1100 "
						   "while collectgarbage('count') < goal do ballast[#ballast + 1] = { 1, 2, 3, 4 } end");
				} },
	};
	for (const Case &c : cases) {
		engine_held = IAPIRef(memnew(IAPIData));
		fill_and_refuse();
		if (HasFatalFailure()) {
			return;
		}
		// Dropped, but only a collection frees their slots.
		lua("for i = 1, 300 do held[i] = false end");
		c.change(this);
		EXPECT_EQ(nils_among(200), "0") << c.label;
		engine_held = IAPIRef();
		lua("held = nil made = nil ballast = nil");
		collect();
	}
}

// A script that meets only refusals, and drops objects meanwhile without
// allocating, still gets their slots back: each refusal steps the collector.
TEST_F(ScriptObjectSlots, DroppedObjectsComeBackToAScriptThatOnlyMeetsRefusals) {
	ReportCapture reports;
	fill_and_refuse();
	lua("for i = 1, 300 do held[i] = false end");
	lua("tries = 0 repeat tries = tries + 1 until Node() ~= nil or tries == 1000000");
	EXPECT_NE(global("tries"), "1000000");
	EXPECT_EQ(nils_among(200), "0");
	lua("made = nil");
}

// Objects made and dropped one at a time while the script holds all but a
// few of its slots, or a thousand: every one gets a slot, and each pays a
// share of a collection, not a whole one (the cycles counted from the
// script, whoever runs them).
TEST_F(ScriptObjectSlots, TemporariesNearTheLimitPayAShareOfACollectionEach) {
	struct Case {
		int left_free;
		int made;
		int most_cycles;
	};
	const Case cases[] = {
		{ 15, 300, 150 },
		{ 1000, 3000, 30 },
	};
	for (const Case &c : cases) {
		std::string label = std::to_string(c.made) + " at " + std::to_string(c.left_free) + " free";
		shrink_store();
		lua("held = {} for i = 1, " + std::to_string(free_slots() - c.left_free) + " do held[i] = IAPIData() end");
		ASSERT_EQ(free_slots(), c.left_free) << label;
		count_cycles();
		lua("nils = 0 for i = 1, " + std::to_string(c.made) + " do if Node() == nil then nils = nils + 1 end end");
		EXPECT_EQ(global("nils"), "0") << label;
		EXPECT_LE(std::stoi(global("cycles")), c.most_cycles) << label;
		lua("counting_cycles = false held = nil");
		collect();
		store_taken.clear();
	}
}

// Near the limit what a script drops comes back in the one collection that
// finds it dropped, however it was made: the slot is not kept for the two
// collections after it that its keep-alive box would take to go.
TEST_F(ScriptObjectSlots, NearTheLimitADroppedObjectComesBackInOneCollection) {
	lua("class('Marker', Node) function Marker:__parent_args__() end");
	struct Kind {
		const char *label;
		const char *make;
	};
	const Kind kinds[] = {
		{ "nodes", "Node()" },
		{ "data", "IAPIData()" },
		{ "bodies and their volumes", "RigidBody(SphereVolume(1), 1)" },
		{ "script nodes", "Lua__Node()" },
		{ "script instances of an engine class", "Marker:new()" },
	};
	for (const Kind &k : kinds) {
		shrink_store();
		int before = free_slots();
		lua(std::string("made = {} for i = 1, 100 do made[i] = ") + k.make + " end");
		ASSERT_LE(free_slots(), before - 100) << k.label;
		lua("made = nil");
		lua_gc(L, LUA_GCCOLLECT, 0);
		EXPECT_EQ(free_slots(), before) << k.label;
		store_taken.clear();
	}
}

// Near the limit as far from it: what a finaliser or a weak table still
// reaches after the script dropped it stays whole, and a weak table lets go
// of a key when its object goes. Then all of it comes back.
TEST_F(ScriptObjectSlots, WhatAFinaliserOrAWeakTableReachesStaysWhole) {
	for (bool near_the_limit : { false, true }) {
		const char *label = near_the_limit ? "near the limit" : "far from it";
		if (near_the_limit) {
			shrink_store();
		}
		int before = free_slots();
		{
			lua_test::StdoutCapture out;
			lua(test_support::lua_fixture("lua/bindings/script_api_object_slots/what_finalisers_and_weak_tables_reach.lua"));
			EXPECT_EQ(out.text(), "kept by a finaliser; read by its finaliser; read by its finaliser\n") << label;
		}
		lua("saved = nil kept_child = nil seen = nil");
		collect();
		EXPECT_EQ(free_slots(), before) << label;
		store_taken.clear();
	}
}

// Near the limit: an object that no script holds any more, collected while
// the engine runs one of its operations, keeps its count until the operation
// has ended, and goes at a later collection.
TEST_F(ScriptObjectSlots, AnObjectTheEngineRunsKeepsItsSlotUntilItsOperationEnds) {
	shrink_store();
	int before = free_slots();
	lua("running = IAPIData()");
	const IObj *object = lua_test::global_iobj(L, "running").ptr();
	{
		RunningOperation running(object);
		lua("running = nil");
		lua_gc(L, LUA_GCCOLLECT, 0);
		lua_gc(L, LUA_GCCOLLECT, 0);
		EXPECT_EQ(free_slots(), before - 1);
	}
	collect();
	EXPECT_EQ(free_slots(), before);
}

// Near the limit: an object that no script holds any more, collected while
// the engine runs one of its hooks, keeps its count until the hook has ended
// and goes at a later collection, as far from the limit.
TEST_F(ScriptObjectSlots, AnObjectTheEngineRunsGoesAfterItsHookNearTheLimit) {
	struct Case {
		const char *file;
		const char *printed;
	};
	const Case cases[] = {
		{ "body_collected_by_its_own_force_override_in_a_step", "bodies 1, then 0, freed 1\n" },
		{ "body_collected_while_the_engine_looks_up_its_override", "bodies 1, then 0, freed 1\n" },
	};
	for (const Case &c : cases) {
		shrink_store();
		int before = free_slots();
		{
			lua_test::StdoutCapture out;
			lua(test_support::lua_fixture(std::string("lua/bindings/script_mistakes/") + c.file + ".lua"));
			EXPECT_EQ(out.text(), c.printed) << c.file;
		}
		collect();
		EXPECT_EQ(free_slots(), before) << c.file;
		store_taken.clear();
	}
}

// The store full of objects the script holds, a refusal whose collections
// freed nothing, then the script drops 100 and asks for one object a frame
// (a frame of the engine's clock; each cycle of the collector takes 10 ms of
// it). The collection is tried again once it costs a small share of the time
// since: not before five times its cost has passed, and the first object
// comes within 100 asks, although the collector's own steps at each refusal
// would take thousands to find the dropped objects in this heap.
TEST_F(ScriptObjectSlots, ObjectsDroppedAtAFullStoreComeBackWithinAFewFrames) {
	ReportCapture reports;
	const uint64_t frame_usec = 16667;
	steer_clock();
	count_cycles();
	lua("cycle_cost_usec = 10000 ballast = {} for i = 1, 50000 do ballast[i] = { i } end");
	collect();
	fill_and_refuse();
	if (HasFatalFailure()) {
		return;
	}
	// What the collections that found nothing to free took: three cycles.
	const uint64_t fruitless_cost = 3 * 10000;
	lua("for i = 1, 100 do held[#held] = nil end");
	int ask = 0;
	bool came = false;
	while (!came && ask < 100) {
		clock->ticks += frame_usec;
		ask++;
		came = eval("Node() ~= nil") == "true";
	}
	EXPECT_TRUE(came) << "no object in " << ask << " asks";
	EXPECT_GT(ask * frame_usec, 5 * fruitless_cost) << "the collection was tried again at ask " << ask;
	EXPECT_EQ(nils_among(99), "0");
}

// A dropped object of a script class (a hook class's instance) comes back in
// the one collection that finds it dropped, near the limit as far from it:
// also one the engine held until just before, and a hook object that no
// instance binds to its own userdata, or that is bound to a table.
TEST_F(ScriptObjectSlots, ADroppedScriptObjectComesBackInOneCollectionAnywhere) {
	// (An instance bound to its own userdata gives its hook class a collector.)
	lua("class('Mine', Lua__IAPIData) do local first = Mine:new() end collectgarbage('collect')");
	lua("keeper = IAPIData()");
	struct Kind {
		const char *label;
		const char *make;
	};
	const Kind kinds[] = {
		{ "a script class's instance", "Mine:new()" },
		{ "one the engine held until just before",
				"(function() local m = Mine:new() keeper:set('x', m) keeper:set('x', nil) return m end)()" },
		{ "a hook object bound to nothing", "Lua__IAPIData()" },
		{ "a hook object bound to a table",
				"(function() local o = Lua__IAPIData() o:tolua__set_instance({}) return o end)()" },
	};
	for (bool near_the_limit : { false, true }) {
		for (const Kind &k : kinds) {
			std::string label = std::string(k.label) + (near_the_limit ? ", near the limit" : ", far from it");
			if (near_the_limit) {
				shrink_store();
			}
			collect();
			int before = free_slots();
			lua(std::string("made = ") + k.make);
			ASSERT_EQ(free_slots(), before - 1) << label;
			lua("made = nil collectgarbage('collect')");
			EXPECT_EQ(free_slots(), before) << label;
			store_taken.clear();
		}
	}
	lua("keeper = nil");
}

// The store full of objects the script has held for many collections, and a
// refusal whose collections freed nothing; then the script drops the 100
// oldest and asks for objects. Asked for one a frame, the first comes within
// 100 asks, as after a drop of the newest (above). Asked for over and over
// while no time passes, so that only each refusal's collector step runs, it
// comes as the first cycle after the drop ends.
TEST_F(ScriptObjectSlots, OldObjectsDroppedAtAFullStoreComeBackSoon) {
	ReportCapture reports;
	struct Case {
		const char *label;
		uint64_t frame_usec;
		int most_asks;
		int most_cycles;
	};
	const Case cases[] = {
		{ "one ask a frame", 16667, 100, 100 },
		{ "asks without a frame between", 0, 1000000, 1 },
	};
	steer_clock();
	for (const Case &c : cases) {
		fill_and_refuse();
		if (HasFatalFailure()) {
			return;
		}
		for (int i = 0; i < 12; i++) {
			lua_gc(L, LUA_GCCOLLECT, 0);
		}
		count_cycles();
		lua("for i = 1, 100 do held[i] = false end");
		int ask = 0;
		bool came = false;
		while (!came && ask < c.most_asks) {
			clock->ticks += c.frame_usec;
			ask++;
			came = eval("Node() ~= nil") == "true";
		}
		EXPECT_TRUE(came) << c.label << ": no object in " << ask << " asks";
		EXPECT_LE(std::stoi(global("cycles")), c.most_cycles) << c.label << ", at ask " << ask;
		EXPECT_EQ(nils_among(99), "0") << c.label;
		lua("counting_cycles = false held = nil made = nil");
		collect();
		store_taken.clear();
	}
}

namespace {

// How many of the reports are the store's refusal.
int refusals(const ReportCapture &p_reports) {
	std::vector<std::string> texts = p_reports.texts();
	return (int)std::count(texts.begin(), texts.end(), "No more iapi slots left.");
}

// A file object database of the case's own holding one object under
// "stored", and a script global "store" for the object store.
class ScriptGarbageSlots : public ScriptObjectSlots {
protected:
	test_support::TempFolder folder;
	IAPI_DB_File *db = nullptr;

	void SetUp() override {
		ScriptObjectSlots::SetUp();
		register_once("IAPIData", IAPIData::instance_func);
		IAPI_Persist *store = IAPI_Persist::get_singleton();
		db = memnew(IAPI_DB_File(String(folder.path().c_str())));
		store->set_db(db);
		ASSERT_EQ(store->save(IAPIRef(memnew(IAPIData)), "stored"), OK);
		lua("store = IAPI_Persist:get_singleton()");
	}
	void TearDown() override {
		lua("store = nil proxies = nil made_in_finalisers = nil collectgarbage('restart')");
		ScriptObjectSlots::TearDown();
		IAPI_Persist::get_singleton()->set_db(nullptr);
		memdelete(db);
	}

	// The store's slots all taken but RESERVE_SLOTS - 1, by objects that only
	// the script's garbage holds; the collector stopped, so that only a
	// collection the store asks for frees them.
	void garbage_down_to_the_reserve() {
		shrink_store();
		lua("collectgarbage('stop') held = {}");
		lua("for i = 1, " + std::to_string(free_slots() - SlotReclaim::RESERVE_SLOTS) +
				" do held[i] = IAPIData() end");
		lua("held = nil");
		// The last one taken by the engine: no allocation has met the reserve yet.
		store_taken.push_back(IAPIRef(memnew(IAPIData)));
		ASSERT_EQ(free_slots(), SlotReclaim::RESERVE_SLOTS - 1);
	}
};

// A script that loads or makes an object by type name many more times than
// the store has slots and drops each one, with the collector stopped: the
// store collects the garbage that holds them as it runs low, and no
// allocation answers nil.
TEST_F(ScriptGarbageSlots, DroppedObjectsNeverMakeAnAllocationFail) {
	struct Kind {
		const char *label;
		const char *make;
	};
	const Kind kinds[] = {
		{ "loads", "store:load('stored')" },
		{ "creations by type name", "store:instance_type('IAPIData')" },
	};
	ReportCapture reports;
	for (const Kind &k : kinds) {
		collect();
		lua(std::string("collectgarbage('stop') nils = 0 for i = 1, ") +
				std::to_string(IAPI_Persist::MAX_IAPIREFS + 2000) + " do if " + k.make +
				" == nil then nils = nils + 1 end end collectgarbage('restart')");
		EXPECT_EQ(global("nils"), "0") << k.label;
	}
	EXPECT_EQ(refusals(reports), 0);
}

// An allocation that meets the reserve collects the script's garbage first,
// on the script's thread, wherever it comes from; on another thread it runs
// no Lua and takes a slot of the reserve. A finaliser that raises in that
// collection ends it without reaching the engine, is printed, and counts as
// no error of the operation that allocated.
TEST_F(ScriptGarbageSlots, AnAllocationAtTheReserveCollectsTheScriptsGarbageOnItsThread) {
	struct Case {
		const char *label;
		std::function<bool(ScriptGarbageSlots *)> allocate; // true when it got an object
		bool collects;
	};
	const Case cases[] = {
		{ "a script's load", [](ScriptGarbageSlots *t) { return t->eval("store:load('stored') ~= nil") == "true"; },
				true },
		{ "a script's creation by type name",
				[](ScriptGarbageSlots *t) { return t->eval("store:instance_type('IAPIData') ~= nil") == "true"; }, true },
		{ "the engine's own creation", [](ScriptGarbageSlots *) { return !IAPIRef(memnew(IAPIData)).is_null(); }, true },
		{ "a creation on another thread",
				[](ScriptGarbageSlots *) {
					bool made = false;
					std::thread other([&made]() { made = !IAPIRef(memnew(IAPIData)).is_null(); });
					other.join();
					return made;
				},
				false },
	};
	for (const Case &c : cases) {
		garbage_down_to_the_reserve();
		if (HasFatalFailure()) {
			return;
		}
		// Finalisers the collection would run: one that counts, one that raises.
		lua("finalised = 0 do local p = newproxy(true) getmetatable(p).__gc = function() finalised = finalised + 1 end end");
		// (It raises only within the allocation: an error in a collection that
		// nothing protects would end the program.)
		lua("do local p = newproxy(true) getmetatable(p).__gc = function() if raising then error('a finaliser fails') end end end");
		uint64_t script_errors = ScriptErrors::count();
		lua("raising = true");
		int failed_finalisers = 0;
		{
			ReportCapture reports;
			EXPECT_TRUE(c.allocate(this)) << c.label;
			for (const std::string &text : reports.texts()) {
				failed_finalisers += text.find("a finaliser fails") != std::string::npos;
			}
		}
		lua("raising = false");
		EXPECT_EQ(ScriptErrors::count(), script_errors) << c.label;
		if (c.collects) {
			// Its error reaches no script: printed, once, and dropped.
			EXPECT_EQ(failed_finalisers, 1) << c.label;
			EXPECT_GT(free_slots(), ScriptObjectSlots::SCRIPT_SHARE / 2) << c.label;
			EXPECT_EQ(global("finalised"), "1") << c.label;
		} else {
			EXPECT_LT(free_slots(), SlotReclaim::RESERVE_SLOTS) << c.label;
			EXPECT_EQ(global("finalised"), "0") << c.label;
		}
		store_taken.clear();
		lua("collectgarbage('restart')");
		collect();
	}
}

// Finalisers that make and load objects while the store collects for room
// get slots of the reserve, and collect nothing inside that collection: the
// allocation that asked for it gets its object, and so does each of them.
TEST_F(ScriptGarbageSlots, AFinaliserThatAllocatesDuringTheCollectionGetsASlot) {
	garbage_down_to_the_reserve();
	if (HasFatalFailure()) {
		return;
	}
	lua(R"(
made_in_finalisers = {}
for i = 1, 4 do
	local p = newproxy(true)
	-- (Run by whichever collection meets it: the fixture's own at the end
	-- too, when nothing collected before.)
	getmetatable(p).__gc = function()
		local made = made_in_finalisers or {}
		local ok, err = pcall(function()
			made[#made + 1] = IAPIData() ~= nil
			made[#made + 1] = IAPI_Persist:get_singleton():load('stored') ~= nil
		end)
		if not ok then finaliser_error = tostring(err) end
	end
end)");
	ReportCapture reports;
	EXPECT_EQ(eval("store:load('stored') ~= nil"), "true");
	EXPECT_EQ(eval("#made_in_finalisers"), "8");
	EXPECT_EQ(global("finaliser_error"), "(nil)");
	EXPECT_EQ(eval("table.concat((function() local t = {} for i, v in ipairs(made_in_finalisers) do t[i] = tostring(v) end return t end)(), ',')"),
			"true,true,true,true,true,true,true,true");
	EXPECT_EQ(refusals(reports), 0);
	EXPECT_GT(free_slots(), ScriptObjectSlots::SCRIPT_SHARE / 2);
}

// A store full of objects that the script holds still refuses a load, after
// its report, with nil.
TEST_F(ScriptGarbageSlots, AStoreFullOfLiveObjectsStillRefusesALoad) {
	ReportCapture reports;
	fill();
	if (HasFatalFailure()) {
		return;
	}
	EXPECT_EQ(eval("store:load('stored') == nil"), "true");
	EXPECT_EQ(eval("store:instance_type('IAPIData') == nil"), "true");
	EXPECT_GE(refusals(reports), 2);
	EXPECT_EQ(free_slots(), 0);
}


// At a full store an object the script made long before, far from the limit
// or near it, comes back in the one collection that finds it dropped, as the
// newest does: the next creation by type name gets its slot.
TEST_F(ScriptGarbageSlots, AtAFullStoreAnObjectMadeLongAgoComesBackInOneCollection) {
	ReportCapture reports;
	struct Case {
		const char *label;
		const char *drop;
		int aging_collections; // full collections between the fill and the drop
	};
	const Case cases[] = {
		{ "the first, made far from the limit", "early[1] = nil", 12 },
		{ "the first made near the limit", "held[1] = false", 12 },
		{ "one in the middle", "held[math.floor(#held / 2)] = false", 12 },
		{ "the newest, made long ago", "held[#held] = nil", 12 },
		{ "the newest, just made", "held[#held] = nil", 0 },
	};
	for (const Case &c : cases) {
		collect();
		lua("early = {} for i = 1, 10 do early[i] = IAPIData() end");
		fill();
		if (HasFatalFailure()) {
			return;
		}
		for (int i = 0; i < c.aging_collections; i++) {
			lua_gc(L, LUA_GCCOLLECT, 0);
		}
		lua(c.drop);
		lua("collectgarbage('collect')");
		EXPECT_EQ(free_slots(), 1) << c.label;
		EXPECT_EQ(eval("store:instance_type('IAPIData') ~= nil"), "true") << c.label;
		lua("held = nil early = nil");
		collect();
		store_taken.clear();
	}
}

// Script objects whose predelete raises, dropped far from the limit, before
// the script stops its collector: the creations that follow still collect
// them, each predelete runs and its error is printed (and reaches none of
// the creations), and their slots come back.
TEST_F(ScriptGarbageSlots, DroppedObjectsWhosePredeleteRaisesGoWithTheirErrorsPrinted) {
	struct Kind {
		const char *label;
		const char *make;
	};
	const Kind kinds[] = {
		{ "constructors", "IAPIData()" },
		{ "creations by type name", "store:instance_type('IAPIData')" },
		{ "loads", "store:load('stored')" },
	};
	ReportCapture reports;
	for (const Kind &k : kinds) {
		collect();
		lua_test::StdoutCapture out;
		lua(test_support::lua_fixture("lua/bindings/script_api_object_slots/predelete_raising_objects.lua",
				{ { "make", k.make }, { "creations", std::to_string(IAPI_Persist::MAX_IAPIREFS + 7233) } }));
		std::string printed = out.text();
		int errors = 0;
		for (size_t at = printed.find("predelete fails"); at != std::string::npos;
				at = printed.find("predelete fails", at + 1)) {
			errors++;
		}
		EXPECT_EQ(global("nils"), "0") << k.label;
		EXPECT_EQ(global("failed"), "0") << k.label;
		EXPECT_EQ(global("predeletes"), "50") << k.label;
		EXPECT_EQ(errors, 50) << k.label;
		lua("collectgarbage('restart')");
	}
}

} // namespace

namespace {

class ScriptStateClose : public LuaTest {};

} // namespace

// Closing a state runs the collector of every userdata its script still
// held, with no collection first: each lets go of its object, so a node the
// script held (through its keep-alive box) gives its slot back, as the
// state's own signal handler is deleted.
TEST_F(ScriptStateClose, ClosingTheStateLetsGoOfWhatItsScriptHeld) {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	int free_before = store->get_free_slot_count();
	lua("held = Node() kept = { Node(), Node() }");
	EXPECT_EQ(store->get_free_slot_count(), free_before - 3);
	tolua_kestrin_gui_close(L);
	delete manager;
	manager = nullptr;
	lua_close(L);
	L = nullptr;
	EXPECT_EQ(store->get_free_slot_count(), free_before);
}
