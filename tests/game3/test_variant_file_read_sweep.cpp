// A variant file's read that script code makes inside another read of the same file, unwound by a script error (the n-th allocation or finaliser of a round raising once, swept over the round): the outer read goes on from where it stood and gives the values after the object whose creation failed.
#include <gtest/gtest.h>

#include <string>

#include "game3/map_game_run.h"
#include "lua/bindings/round_sweep.h"
#include "lua/lua_iapi_factory.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using map_test::GameRun;
using test_support::TempFolder;

namespace {

std::string eval_round(lua_State *L) {
	lua_test::StdoutCapture quiet; // (a creation function's error prints its traceback)
	test_support::ReportCapture reports;
	std::string error = lua_test::run(L, "answer = round()");
	return error.empty() ? lua_test::global_text(L, "answer") : "error: " + error;
}

} // namespace

TEST(VariantFileReadSweep, AReadOfTheSameFileThatAnErrorUnwindsGivesTheOuterReadItsPositionBack) {
	TempFolder folder;
	GameRun run(folder.path());
	LuaIAPIFactory factory;
	lua_State *L = run.state();
	lua_pushstring(L, (folder.path() + "/values.vf").c_str());
	lua_setglobal(L, "path");
	ASSERT_EQ(lua_test::run(L, test_support::lua_fixture("game3/variant_file_read_sweep/a_value_whose_object_reads_the_same_file.lua")), "");
	const std::string control = eval_round(L);
	ASSERT_EQ(control, "load 0, a IAPIData 42 after");
	// Where the error lands in the making of the outer value's own object,
	// the value is not read at all.
	const std::string unread = "load 0, a nil";
	int read_on = 0;
	round_sweep::sweep(L, 3000, [&](const round_sweep::Point &p) {
		const std::string at = p.arm + " " + std::to_string(p.n);
		bool inner_failed = lua_test::global_text(L, "inner_errors") != "0";
		lua_test::run(L, "inner_errors = 0");
		if (!p.caught) {
			// The round ended with the value the file holds, never with the
			// other value's elements read in place of its own.
			EXPECT_TRUE(p.error == control || p.error == unread) << at << ": " << p.error;
			read_on += inner_failed && p.error == control;
		}
		EXPECT_EQ(eval_round(L), control) << at << ": " << p.error;
	});
	// Some rounds had the inner read unwound inside the outer one.
	EXPECT_GT(read_on, 0);
}
