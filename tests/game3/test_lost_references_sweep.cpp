// The count of stored references that a read found lost is its own: a read of a value that a script error unwinds (the n-th allocation of the read failing, swept over it) leaves the count where it stood, for the reader outside to answer only for its own losses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game3/map_game_run.h"
#include "game3/many_floors_level.h"
#include "game3/variant_file.h"
#include "scene/nodes/scene_node.h"
#include "support/lua_countdown.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using map_test::GameRun;
using map_test::str;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

// One read, in a fresh object each round; its answer.
struct Scenario {
	const char *what;
	std::function<Error(const TempFolder &)> read;
};

const std::vector<Scenario> SCENARIOS = {
	// The value holds a reference to an object no longer stored, then the
	// pack, whose load runs its script: the error lands after the loss.
	{ "VariantFile::load_var", [](const TempFolder &p_folder) {
		 VariantFile vf;
		 Error err = vf.load(str(p_folder / "values"));
		 return err != OK ? err : vf.load_var("both");
	 } },
};

// Runs the read in a protected call, as a script's pcall does; false when an
// error left it.
bool protected_read(lua_State *L, const std::function<void()> &p_read) {
	struct Call {
		static int run(lua_State *L) {
			(*(const std::function<void()> *)lua_touserdata(L, 1))();
			return 0;
		}
	};
	return lua_cpcall(L, Call::run, (void *)&p_read) == 0;
}

} // namespace

TEST(LostReferencesSweep, AReadThatAnErrorUnwindsLeavesTheCountOfLostReferencesAsItStood) {
	TempFolder folder;
	map_test::write_many_floors_pack(folder, 3);
	GameRun run(folder.path());
	run.store_scene("packs/many", "many_floors.lua"); // a scene whose load runs its script
	{
		ReportCapture reports;
		IRef<SceneNode> gone(memnew(SceneNode));
		ASSERT_EQ(run.store->save(IAPIRef(gone), "gone"), OK);
		IAPIRef pack = run.store->load("packs/many");
		ASSERT_FALSE(pack.is_null());
		DVector<Variant> both;
		both.push_back(Variant(IObjRef(gone)));
		both.push_back(Variant(IObjRef(pack)));
		Variant value;
		value.set_variant_array(both);
		VariantFile vf;
		vf.set("both", value);
		ASSERT_EQ(vf.save(str(folder / "values")), OK);
		run.sql("DELETE FROM objects WHERE path = '/gone'");
	}
	lua_State *L = run.state();
	test_support::LuaCountdown countdown(L);
	for (const Scenario &s : SCENARIOS) {
		SCOPED_TRACE(s.what);
		ReportCapture reports;
		Error control = s.read(folder);
		ASSERT_EQ(IAPI_LoadSession::get_lost_count(), 0) << "the control";
		int raised = 0;
		for (long n = 1; n < 100000; n++) {
			countdown.arm_allocation_failure(n);
			bool ok = protected_read(L, [&]() { s.read(folder); });
			if (!countdown.disarm()) {
				break;
			}
			raised += ok ? 0 : 1;
			ASSERT_EQ(IAPI_LoadSession::get_lost_count(), 0) << "after the error at allocation " << n;
			ASSERT_EQ(s.read(folder), control) << "the round after the error at allocation " << n;
		}
		EXPECT_GT(raised, 0) << "no error left the read";
	}
}
