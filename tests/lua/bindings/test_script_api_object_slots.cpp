// Engine objects that scripts make and drop by the tens of thousands: the collector keeps the object store's slots free, and a creation the full store refuses leaves nothing behind.
#include <gtest/gtest.h>

#include <malloc.h>

#include <string>

#include "lua/lua_test_support.h"
#include "types/iapi/iapi_persist.h"

namespace {

using lua_test::LuaTest;
using test_support::ReportCapture;

class ScriptObjectSlots : public LuaTest {
protected:
	void TearDown() override {
		lua("held = nil ballast = nil");
		collect();
		LuaTest::TearDown();
	}

	static int free_slots() { return IAPI_Persist::get_singleton()->get_free_slot_count(); }
	// Bytes the process's heap has handed out and not taken back (glibc's own count).
	static size_t heap_in_use() { return mallinfo2().uordblks; }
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
	lua("held = {} while true do local o = IAPIData() if o == nil then break end held[#held + 1] = o end");
	ASSERT_EQ(free_slots(), 0);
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
	EXPECT_GT(free_slots(), IAPI_Persist::MAX_IAPIREFS / 2);
}
