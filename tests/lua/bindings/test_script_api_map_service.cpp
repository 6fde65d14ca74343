// The map service client and the named-value files from Lua: files written and read by a script, the local store and its listing run by the script, and script mistakes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "lua/lua_test_support.h"
#include "os/memory.h"
#include "support/lua_fixture.h"
#include "types/global_vars.h"

namespace {

using test_support::lua_fixture;
using lua_test::ArgumentCase;
using lua_test::LuaTest;

// Scripts leave their results in Lua globals, and the tests read them back as text, so numbers and
// booleans are compared as strings such as "0" or "true".
class ScriptMapServiceTest : public LuaTest {
protected:
	TempFolder folder;
	GlobalVars *vars = nullptr;

	void SetUp() override {
		LuaTest::SetUp();
		// Made before the assertion below: if mkdir fails, the test body is skipped but TearDown
		// still runs and deletes vars.
		vars = memnew(GlobalVars);
		vars->set("path/resources", String::utf8(folder.path().c_str()));
		ASSERT_EQ(mkdir((folder / "local").c_str(), 0700), 0);
		// The path goes unescaped into a single-quoted Lua literal, so a quote or backslash in it
		// would break this chunk.
		lua("folder = '" + folder.path() + "'");
	}
	void TearDown() override {
		// The script's objects are dropped and collected first, while both the GlobalVars and the
		// Lua state still exist; the base TearDown comes last because lua() and collect() need
		// that state.
		lua("vf = nil ms = nil");
		collect();
		memdelete(vars);
		LuaTest::TearDown();
	}
};

} // namespace

TEST_F(ScriptMapServiceTest, AScriptWritesAndReadsANamedValueFile) {
	lua(lua_fixture("lua/bindings/script_api_map_service/a_script_writes_and_reads_a_named_value_file.lua"));
	EXPECT_EQ(global("saved"), "0");
	EXPECT_EQ(global("loaded"), "0");
	EXPECT_EQ(global("name"), "Cave");
	EXPECT_EQ(global("rating"), "4");
	EXPECT_EQ(global("has"), "truefalse");
	EXPECT_EQ(global("after"), "false");
}

TEST_F(ScriptMapServiceTest, AScriptStoresARecordAndRunsTheListing) {
	test_support::ReportCapture capture;
	lua(lua_fixture("lua/bindings/script_api_map_service/a_script_stores_a_record_and_runs_the_listing.lua"));
	EXPECT_EQ(global("stored"), "0");
	EXPECT_EQ(global("refused"), "24"); // ERR_INVALID_DATA
	EXPECT_EQ(global("count"), "1");
	// The expected name holds Lua's long-string delimiters, closing pair first, and must come back
	// whole.
	EXPECT_EQ(global("name"), "a]]b[[c");
	EXPECT_EQ(global("id"), "3");
	EXPECT_EQ(global("status"), "true");
	EXPECT_EQ(global("plain"), "alice:open sesame");
}

TEST_F(ScriptMapServiceTest, AScriptStoresAMapAndLoadsItBack) {
	test_support::ReportCapture capture;
	lua(lua_fixture("lua/bindings/script_api_map_service/a_script_stores_a_map_and_loads_it_back.lua"));
	EXPECT_EQ(global("stored"), "0");
	EXPECT_EQ(global("loaded"), "0");
	EXPECT_EQ(global("missing"), "12"); // ERR_FILE_CANT_OPEN
	// The generic 1 here, against 12 above, keeps a file that cannot be opened distinct from the
	// other failures.
	EXPECT_EQ(global("into_nothing"), "1"); // FAILED
	EXPECT_EQ(global("upload_nothing"), "1");
	EXPECT_EQ(global("id"), "12");
	EXPECT_EQ(global("name"), "Twelve");
}

TEST_F(ScriptMapServiceTest, TheConstantsAreTheClassNumbers) {
	// Literal numbers rather than C++ enumerators: renumbering the enum fails here even if Lua and
	// C++ still agree.
	EXPECT_EQ(eval("Quorvel.MapServer.PLAYLIST_OWN"), "1");
	EXPECT_EQ(eval("Quorvel.MapServer.PLAYLIST_GAMES"), "8");
	EXPECT_EQ(eval("Quorvel.MapServer.REQUEST_DOWNLOAD_MAP"), "3");
	EXPECT_EQ(eval("Quorvel.MapServer.COLUMN_DOWNLOADS"), "4");
	EXPECT_EQ(eval("Quorvel.MapServer.STATUS_ERROR"), "3");
}

TEST_F(ScriptMapServiceTest, ScriptMistakesRaiseLuaErrors) {
	// Globals, not locals, because the cases below are run as chunks of their own. Deleting dead
	// leaves its Lua value reachable without its object.
	lua("ms = Quorvel.MapServer:new('127.0.0.1', 80, 'u', 'p') dead = VariantFile:new() dead:delete()");
	// Argument numbers count self: ms:request_map('x') passes ms as #1 and 'x' as #2, while
	// VariantFile.load({}, 'x'), called with a dot, has the table itself as #1.
	const ArgumentCase cases[] = {
		{ "ms:request_map('x')", "argument #2 is 'string'; 'number' expected." },
		{ "ms:load_local_map(1, 5)", "'number'" },
		{ "Quorvel.MapServer.poll(nil)", "invalid 'self' in function 'poll'" },
		{ "dead:get('a')", "object was deleted" },
		{ "VariantFile.load({}, 'x')", "argument #1 is 'table'; 'VariantFile' expected." },
	};
	for (const ArgumentCase &c : cases) {
		expect_raises(c);
	}
}
