// Two copies of the real program on one object database: a file database that the first one holds, and an SQLite file that the sqlite3 tool holds past the wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fileio/sqlite_test_helpers.h"
#include "support/file_size_limit.h"
#include "support/lua_fixture.h"
#include "support/object_tables.h"
#include "support/run_program.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

using test_support::LiveProgram;
using test_support::lua_fixture;
using test_support::ProgramRun;
using test_support::run_engine;
using test_support::TempFolder;

namespace {

const char *const LOCAL_DATABASE = "iapi_db_type=\"local\"\nlocal_db_path=\"db\"\n";

// A game folder holding the script, after the helpers the scripts share, and the configuration.
void prepare(TempFolder &p_base, const std::string &p_script, const char *p_config) {
	p_base.write("main.lua", lua_fixture("startup/second_copies/copy_helpers.lua") + lua_fixture("startup/second_copies/" + p_script));
	p_base.write("game.cfg", p_config);
}

} // namespace

// The second copy is refused while the first holds the folder: it writes
// nothing, and its lookups and loads say that they failed rather than that
// nothing is stored. Once the first has quit, a copy reads what it saved.
TEST(SecondCopies, ASecondCopyOfAFileDatabaseIsRefusedUntilTheFirstQuits) {
	TempFolder first_base, second_base;
	first_base.make_dir("db");
	prepare(first_base, "first_copy_that_waits.lua", LOCAL_DATABASE);
	// The second copy's game folder names the same object folder.
	prepare(second_base, "second_copy.lua", ("iapi_db_type=\"local\"\nlocal_db_path=\"../" +
			first_base.path().substr(first_base.path().rfind('/') + 1) + "/db\"\n").c_str());
	std::unique_ptr<LiveProgram> first = test_support::start_engine(KESTRIN_EXECUTABLE, first_base.path(), {}, false);
	std::string saved;
	ASSERT_TRUE(first->wait_line("first saved\t", &saved)) << first->output();
	EXPECT_EQ(saved, "0\t0");

	ProgramRun second = run_engine(KESTRIN_EXECUTABLE, second_base.path(), {}, false);
	EXPECT_EQ(second.status, 0) << second.out;
	EXPECT_EQ(second.out,
			"save\t20\t-1\n"
			"get_ID\t-1\t20\n"
			"load\tnil\t20\n")
			<< "ERR_ALREADY_IN_USE (20) from each, never the -1 of an absent path";
	EXPECT_EQ(test_support::names_in_folder(first_base / "db"), (std::vector<std::string>{ "0" })) << "nothing written";

	first_base.write("go", "");
	ProgramRun first_end = first->finish();
	EXPECT_EQ(first_end.status, 0) << first_end.out;
	ProgramRun third = run_engine(KESTRIN_EXECUTABLE, second_base.path(), {}, false);
	EXPECT_EQ(third.status, 0) << third.out;
	EXPECT_EQ(third.out,
			"save\t0\t1\n"
			"get_ID\t0\t0\n"
			"load\ta\t0\n");
	EXPECT_EQ(test_support::names_in_folder(first_base / "db"), (std::vector<std::string>{ "0", "1" }));
}

// The first copy's folder is moved away and a copy put in its place, as a
// restored backup or a sync tool does, while the first still runs: its saves
// are refused, so none replaces what a second copy saves in the new folder,
// and a fresh run finds every object that a save answered OK for.
TEST(SecondCopies, AFolderReplacedWhileTheFirstCopyRunsLosesNoSave) {
	TempFolder first_base, second_base;
	first_base.make_dir("db");
	prepare(first_base, "first_copy_whose_folder_is_replaced.lua", LOCAL_DATABASE);
	const std::string shared_db = "iapi_db_type=\"local\"\nlocal_db_path=\"../" +
			first_base.path().substr(first_base.path().rfind('/') + 1) + "/db\"\n";
	prepare(second_base, "twenty_saves.lua", shared_db.c_str());
	std::unique_ptr<LiveProgram> first = test_support::start_engine(KESTRIN_EXECUTABLE, first_base.path(), {}, false);
	ASSERT_TRUE(first->wait_line("first saved", nullptr)) << first->output();
	test_support::run_tool_checked({ "mv", first_base / "db", first_base / "db.moved" });
	test_support::run_tool_checked({ "cp", "-a", first_base / "db.moved", first_base / "db" });

	ProgramRun second = run_engine(KESTRIN_EXECUTABLE, second_base.path(), {}, false);
	EXPECT_EQ(second.status, 0) << second.out;
	EXPECT_EQ(second.out, "answered\t0\t20\n") << "the folder now at the path is no one else's";
	first_base.write("go", "");
	ProgramRun first_end = first->finish();
	EXPECT_EQ(first_end.status, 0) << first_end.out;
	EXPECT_EQ(first_end.out, "first saved\nanswered\t20\t20\n") << "ERR_ALREADY_IN_USE: its folder is no longer at its path";

	std::vector<std::string> files;
	for (int id = 0; id < 23; id++) {
		files.push_back(std::to_string(id));
	}
	std::sort(files.begin(), files.end());
	EXPECT_EQ(test_support::names_in_folder(first_base / "db"), files);
	EXPECT_EQ(test_support::names_in_folder(first_base / "db.moved"), (std::vector<std::string>{ "0", "1", "2" }));
	second_base.write("main.lua", lua_fixture("startup/second_copies/count_the_objects.lua"));
	ProgramRun fresh = run_engine(KESTRIN_EXECUTABLE, second_base.path(), {}, false);
	EXPECT_EQ(fresh.status, 0) << fresh.out;
	EXPECT_EQ(fresh.out, "found\t3\t20\n");
}

// load_db run again on another folder: the file database it replaced goes
// once no script holds it, and with it the program's hold on its folder, so
// that a second copy is no longer refused there.
TEST(SecondCopies, ADatabaseThatLoadDbReplacedLetsGoOfItsFolderOnceNothingHoldsIt) {
	TempFolder base;
	for (const char *name : { "db", "db2", "db3", "db4" }) {
		base.make_dir(name);
	}
	prepare(base, "load_db_on_other_folders.lua", LOCAL_DATABASE);
	// What util-linux flock finds: whether another program holds the folder.
	auto held = [&](const char *p_folder) {
		ProcessResult result;
		test_support::run_tool({ "flock", "-n", base / p_folder, "true" }, "", &result);
		return result != PROCESS_SUCCEEDED;
	};
	std::unique_ptr<LiveProgram> program = test_support::start_engine(KESTRIN_EXECUTABLE, base.path(), {}, false);
	std::string answered;
	ASSERT_TRUE(program->wait_line("the replaced one still answers\t", &answered)) << program->output();
	EXPECT_EQ(answered, "0\t0");
	ASSERT_TRUE(program->wait_line("replaced while held", nullptr)) << program->output();
	EXPECT_TRUE(held("db")) << "a script holds the database it replaced";
	EXPECT_TRUE(held("db2"));
	base.write("replaced while held", "");
	ASSERT_TRUE(program->wait_line("let go", nullptr)) << program->output();
	EXPECT_FALSE(held("db")) << "collected with the script's last hold on it";
	EXPECT_TRUE(held("db2"));
	base.write("let go", "");
	ASSERT_TRUE(program->wait_line("replaced while nothing holds it", nullptr)) << program->output();
	EXPECT_FALSE(held("db2")) << "let go at once";
	EXPECT_TRUE(held("db3"));
	base.write("replaced while nothing holds it", "");
	ASSERT_TRUE(program->wait_line("saved while its database was replaced\t", &answered)) << program->output();
	EXPECT_EQ(answered, "0\t0") << "the save goes on in the database it began in";
	ASSERT_TRUE(program->wait_line("collected after its save", nullptr)) << program->output();
	EXPECT_FALSE(held("db3"));
	EXPECT_TRUE(held("db4"));
	base.write("collected after its save", "");
	ProgramRun end = program->finish();
	EXPECT_EQ(end.status, 0) << end.out;
	EXPECT_EQ(test_support::names_in_folder(base / "db"), (std::vector<std::string>{ "0" }));
	EXPECT_EQ(test_support::names_in_folder(base / "db3"), (std::vector<std::string>{ "0" }));
	EXPECT_EQ(test_support::names_in_folder(base / "db4"), (std::vector<std::string>{}));
}

// In one program, a file database opened on the folder of the store's own
// shares it: each finds what the other saved, under ids of their own.
TEST(SecondCopies, AFileDatabaseBesideTheStoresSharesItsFolder) {
	TempFolder base;
	base.make_dir("db");
	prepare(base, "database_beside_the_stores.lua", LOCAL_DATABASE);
	ProgramRun run = run_engine(KESTRIN_EXECUTABLE, base.path(), {}, false);
	EXPECT_EQ(run.status, 0) << run.out;
	EXPECT_EQ(run.out,
			"beside saved\t0\t0\n"
			"the store finds\t0\n"
			"the store saved\t0\t1\n"
			"beside finds\t1\n"
			"loads\tc\td\n");
	EXPECT_EQ(test_support::names_in_folder(base / "db"), (std::vector<std::string>{ "0", "1" }));
}

// The sqlite3 tool holds the store's SQLite file past the wait: the slot's
// load fails, the script tells it from an empty slot, and no second quest is
// stored. Once the tool lets go the slot goes on from the stored quest.
TEST(SecondCopies, ASlotHeldPastTheWaitIsNotTakenForAnEmptyOne) {
	TempFolder base;
	prepare(base, "quest_slot.lua", "");
	ASSERT_TRUE(test_support::make_object_database(base / "sqlite.db"));
	ProgramRun first = run_engine(KESTRIN_EXECUTABLE, base.path(), {}, false);
	EXPECT_EQ(first.status, 0) << first.out;
	EXPECT_EQ(first.out, "saved\t0\t1\n");
	{
		sqlite_test::ToolHoldingLock holder(base / "sqlite.db");
		ASSERT_TRUE(holder.is_holding());
		ProgramRun held = run_engine(KESTRIN_EXECUTABLE, base.path(), {}, false);
		EXPECT_EQ(held.status, 0) << held.out;
		EXPECT_EQ(held.out, "the slot could not be read\t19\n") << "ERROR_QUERY_FAILED, not ERR_DOES_NOT_EXIST";
	}
	ProgramRun after = run_engine(KESTRIN_EXECUTABLE, base.path(), {}, false);
	EXPECT_EQ(after.out, "saved\t0\t2\n");
	EXPECT_EQ(test_support::sqlite3_tool(base / "sqlite.db", "SELECT path FROM objects;"), "/slot1/quest\n");
}
