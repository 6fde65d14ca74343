// The script API seen from main scripts run by the real program: wrapper errors, overloads, ownership, script subclasses, signal slots, the variadic call, and objects saved to the SQLite object database in one run and loaded in the next.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "drivers/libc/temp_folder.h"
#include "lua/bindings/program_run.h"
#include "support/lua_fixture.h"
#include "support/object_tables.h"
#include "support/run_program.h"

namespace {

using test_support::lua_fixture;
using program_run::run_program;
using program_run::run_script;
using test_support::ProgramRun;

TEST(ScriptApiProgram, ArgumentErrorsHaveTheExactTexts) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_program/argument_errors_have_the_exact_texts.lua"));
	EXPECT_EQ(r.status, 0) << r.out;
	// tolua++ puts the script position in front; only overload 00 raises, with
	// the argument it checked.
	EXPECT_EQ(r.out, "[main.lua:2: error in function 'set'.\n     argument #2 is 'table'; 'string' expected.\n]\n"
					 "[main.lua:4: error in function 'set'.\n     argument #3 is '[no object]'; 'Variant' expected.\n]\n"
					 "[main.lua:6: invalid 'self' in function 'has']\n"
					 "[main.lua:8: error in function 'new'.\n     argument #2 is 'table'; '[no object]' expected.\n]\n");
}

TEST(ScriptApiProgram, OverloadsFallBackFromTheHighestNumber) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_program/overloads_fall_back_from_the_highest_number.lua"));
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "5\tx\t2\n0\t0,1\n");
}

// new leaves a value object to the script (it lives until delete), new_local
// and the call form hand it to the collector; a deleted object is never
// destroyed a second time when its userdata is collected. Counted engine
// objects live by their references, whatever the constructor.
TEST(ScriptApiProgram, ConstructorsGiveTheirOwnership) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_program/constructors_give_their_ownership.lua"));
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "1\nfalse\n1\t2\t3\nIAPIData\ndone\n");
}

// The engine's virtual get, set and call reach the script's functions: the
// wrappers call the engine operations, which are the hook class's. Unbound,
// an operation the engine leaves abstract raises in the script.
TEST(ScriptApiProgram, AScriptSubclassOfIAPIIsWhatTheEngineSees) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_program/a_script_subclass_of_iapi_is_what_the_engine_sees.lua"));
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "4\tbox\tm:2\nnil\npure-virtual method IAPI::get called with no lua_state.\n");
}

TEST(ScriptApiProgram, ASlotThatAlwaysRaisesLeavesLaterEmissionsAndTheStackWhole) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_program/a_slot_that_always_raises_leaves_later_emissions_and_the_stack_whole.lua"));
	EXPECT_EQ(r.status, 0) << r.out;
	std::string out = r.out;
	EXPECT_NE(out.find("slot fails for p1\n"), std::string::npos) << out;
	EXPECT_NE(out.find("slot fails for p200\n"), std::string::npos) << out;
	EXPECT_NE(out.find("stack traceback:"), std::string::npos) << out;
	EXPECT_NE(out.find("200\t200\tp1\tp200\t2\n200\t201\ttrue\n200\t201\n"), std::string::npos) << out;
}

TEST(ScriptApiProgram, TheVariadicCallPassesNumbersStringsAndBooleans) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_program/the_variadic_call_passes_numbers_strings_and_booleans.lua"));
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "m,number=1,string=s,boolean=true\nn\nfalse\n");
}

// The byte forms of the checksum: the bytes of a string (never more than it
// holds) and a digest's 16 bytes.
TEST(ScriptApiProgram, ChecksumsTakeTheBytesOfAString) {
	ProgramRun r = run_script(lua_fixture("lua/bindings/script_api_program/checksums_take_the_bytes_of_a_string.lua"));
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "900150983cd24fb0d6963f7d28e17f72\t900150983cd24fb0d6963f7d28e17f72\n"
					 "d41d8cd98f00b204e9800998ecf8427e\n"
					 "16\ttrue\ttrue\n"
					 "900150983cd24fb0d6963f7d28e17f72\ttrue\n"
					 "false\n");
}

// A script main loop that lacks one of the operations the application calls,
// and what it prints before the run stops.
struct MissingLoopCase {
	const char *missing;
	const char *printed;
};

// Its error ends the run at the first call without an override (nothing
// after it in the frame, no finish) and the program with status 1.
TEST(ScriptApiProgram, AMainLoopWithoutAnOperationEndsTheProgramWithItsError) {
	const MissingLoopCase cases[] = {
		{ "init", "" },
		{ "iteration", "init\n" },
	};
	for (const MissingLoopCase &c : cases) {
		ProgramRun r = run_script(lua_fixture(
				"lua/bindings/script_api_program/a_main_loop_without_an_operation_ends_the_program_with_its_error.lua",
				{ { "missing", c.missing } }));
		EXPECT_EQ(r.status, 1) << c.missing << "\n" << r.out;
		std::string report = "pure-virtual method MainLoop::" + std::string(c.missing) + " not implemented.\n";
		EXPECT_EQ(r.out.substr(0, r.out.find("stack traceback")), c.printed + report) << c.missing;
		EXPECT_EQ(r.out.find("after the run"), std::string::npos) << c.missing;
	}
}

TEST(ScriptApiProgram, TheExampleUsesTheScriptAPI) {
	ProgramRun r = run_program(std::string(KESTRIN_SOURCE_DIR) + "/examples/hello");
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_NE(r.out.find("greeting = hello, count = 3\nproperty greeting: String\nproperty count: real_t\n"), std::string::npos)
			<< r.out;
}

TEST(ScriptApiProgram, AnObjectSavedToTheSQLiteDatabaseLoadsInTheNextRun) {
	TempFolder base;
	ASSERT_TRUE(test_support::make_object_database(base / "sqlite.db"));
	// Start-up opens the database the configuration names: "sqlite.db" here.
	base.write("main.lua", lua_fixture("lua/bindings/script_api_program/an_object_saved_to_the_sqlite_database_loads_in_the_next_run.lua"));
	// The first argument after the base folder is the script's arg[1].
	ProgramRun saved = run_program(base.path(), { "save" });
	EXPECT_EQ(saved.status, 0) << saved.out;
	EXPECT_EQ(saved.out, "0\n");
	ProgramRun loaded = run_program(base.path(), { "load" });
	EXPECT_EQ(loaded.status, 0) << loaded.out;
	EXPECT_EQ(loaded.out, "IAPIData\tlighthouse\t42.5\ttrue\t1, 2, 3\n");
}

// The stored row of an object, as the database file holds it.
std::string stored_row(const std::string &p_db, const std::string &p_path) {
	sqlite3 *db = nullptr;
	std::string row;
	if (sqlite3_open(p_db.c_str(), &db) != SQLITE_OK) {
		return row;
	}
	sqlite3_stmt *statement = nullptr;
	if (sqlite3_prepare_v2(db, "SELECT type, data FROM objects WHERE path=?", -1, &statement, nullptr) == SQLITE_OK) {
		sqlite3_bind_text(statement, 1, p_path.c_str(), -1, SQLITE_TRANSIENT);
		if (sqlite3_step(statement) == SQLITE_ROW) {
			row = std::string((const char *)sqlite3_column_text(statement, 0)) + "|";
			row.append((const char *)sqlite3_column_blob(statement, 1), (size_t)sqlite3_column_bytes(statement, 1));
		}
		sqlite3_finalize(statement);
	}
	sqlite3_close(db);
	return row;
}

// The engine's own serialisation of a script subclass asks the script for its
// property list and values. (The script opens the configured database again
// itself, as a script may.)
TEST(ScriptApiProgram, TheObjectStoreSavesWhatAScriptSubclassAnswers) {
	TempFolder base;
	ASSERT_TRUE(test_support::make_object_database(base / "sqlite.db"));
	base.write("main.lua", lua_fixture("lua/bindings/script_api_program/the_object_store_saves_what_a_script_subclass_answers.lua"));
	ProgramRun r = run_program(base.path());
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "0\n");
	std::string row = stored_row(base / "sqlite.db", "/box");
	EXPECT_EQ(row.substr(0, 4), "Box|") << row;
	EXPECT_NE(row.find("size"), std::string::npos);
	EXPECT_NE(row.find("name"), std::string::npos);
	EXPECT_NE(row.find("box"), std::string::npos);
}

} // namespace
