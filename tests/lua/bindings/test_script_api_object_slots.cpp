// Engine objects that scripts make and drop by the tens of thousands: the collector keeps the object store's slots free, a creation the full store refuses leaves nothing behind, and a collection that freed nothing is not forced again until something changed.
#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/iapi_data.h"
#include "lua/lua_test_support.h"
#include "types/iapi/iapi_persist.h"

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
	using LuaTest::L;
	using LuaTest::lua;

	void TearDown() override {
		engine_held = IAPIRef();
		store_taken.clear();
		lua("held = nil ballast = nil made = nil");
		collect();
		LuaTest::TearDown();
	}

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
// other while nothing changed: garbage that any full collection would
// finalize is still there after many refusals.
TEST_F(ScriptObjectSlots, ARefusalAfterAFruitlessCollectionCollectsNothingAgain) {
	ReportCapture reports;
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
