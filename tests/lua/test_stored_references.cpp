// References between stored objects, from a script across runs: objects that refer to each other come back linked in a later process and keep the link when saved back, and a variant file's value whose stored object cannot be loaded is placed without it and is not saved back over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "lua/script_lua_test_support.h"
#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/test_support.h"

using script_lua_test::ScriptTest;
using script_lua_test::SQLiteStore;
using test_support::lua_fixture;
using test_support::read_file;
using test_support::ReportCapture;

namespace {

// The kind of object database and its file or folder, for the next run.
const char *const STORE_ENV = "KESTRIN_STORED_REFERENCES_STORE";

// The object database of one run, of either kind, installed as the store's
// while it lives: "sqlite" over a database file, "file" over a folder.
class RunStore {
	std::unique_ptr<SQLiteStore> sql;
	IAPI_DB_File *files = nullptr;

public:
	RunStore(const std::string &p_kind, const std::string &p_where) {
		if (p_kind == "sqlite") {
			sql.reset(new SQLiteStore(p_where));
		} else {
			std::filesystem::create_directories(p_where);
			files = memnew(IAPI_DB_File(String::utf8(p_where.c_str())));
			IAPI_Persist::get_singleton()->set_db(files);
		}
	}
	~RunStore() {
		if (files) {
			IAPI_Persist::get_singleton()->set_db(nullptr);
			memdelete(files);
		}
	}
	RunStore(const RunStore &) = delete;
	RunStore &operator=(const RunStore &) = delete;
};

// Where a case of the kind keeps its objects.
std::string store_place(const std::string &p_kind, const std::string &p_folder) {
	return p_folder + (p_kind == "sqlite" ? "/objects.db" : "/objects");
}

class StoredReferences : public ScriptTest {
protected:
	void SetUp() override {
		ScriptTest::SetUp();
		register_once("IAPIData", IAPIData::instance_func);
	}
	void TearDown() override {
		lua("lamp = nil");
		collect();
		ScriptTest::TearDown();
	}
};

class StoredLinksOfEachStore : public StoredReferences, public testing::WithParamInterface<const char *> {};

// Runs this test program once more, the next run's case only, on the store
// the first run wrote; that case must have passed.
void expect_next_run_passes(const std::string &p_kind, const std::string &p_place, const std::string &p_cwd) {
	char path[PATH_MAX];
	ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
	ASSERT_GT(n, 0);
	std::string exe(path, (size_t)n);
	test_support::ProgramRun run = test_support::run_program(exe,
			{ exe, "--gtest_filter=StoredReferences.NextRunOfTheDoorAndItsKey" }, p_cwd,
			{ { STORE_ENV, p_kind + ":" + p_place }, { "SDL_VIDEODRIVER", "dummy" }, { "SDL_AUDIODRIVER", "dummy" } });
	EXPECT_EQ(run.status, 0) << run.out;
	EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
	EXPECT_EQ(run.out.find("SKIPPED"), std::string::npos) << run.out;
}

} // namespace

// The later run of the case below, in a process of its own: the door comes
// back with its key, and the key with that very door; both are saved back.
TEST_F(StoredReferences, NextRunOfTheDoorAndItsKey) {
	const char *given = getenv(STORE_ENV);
	if (!given) {
		GTEST_SKIP() << "run by the first run only";
	}
	std::string store(given);
	size_t colon = store.find(':');
	ASSERT_NE(colon, std::string::npos) << store;
	RunStore run(store.substr(0, colon), store.substr(colon + 1));
	lua(lua_fixture("lua/stored_references/door_and_key.lua"));
	ReportCapture reports;
	EXPECT_EQ(eval("next_run()"), "door key door (the same door)");
	EXPECT_EQ(global("saved_back"), "0 0");
	EXPECT_TRUE(reports.texts().empty()) << reports.texts().front();
}

// Two runs after the one that saved them, each a new process with an empty
// store: the link comes back in the first, and what it saved back gives it
// again in the second.
TEST_P(StoredLinksOfEachStore, ObjectsThatReferToEachOtherComeBackLinkedInEveryLaterRun) {
	std::string kind = GetParam();
	std::string place = store_place(kind, resources.path());
	{
		RunStore run(kind, place);
		lua(lua_fixture("lua/stored_references/door_and_key.lua"));
		ASSERT_EQ(eval("first_run()"), "0 0 0");
	}
	expect_next_run_passes(kind, place, resources.path());
	expect_next_run_passes(kind, place, resources.path());
}

INSTANTIATE_TEST_SUITE_P(Stores, StoredLinksOfEachStore, testing::Values("sqlite", "file"));

namespace {

// A class that a newer program stores and this one cannot make. The store
// saves only what it can make again, so the first run, the newer program,
// makes it; the later run's creation function makes none.
class Lantern : public IAPIData {
	IOBJ_TYPE(Lantern, IAPIData);

public:
	static bool known; // whether the running program is the newer one
	static IAPIRef instance_func(const String &, const Table<String, Variant> &) {
		return known ? iref_from_new<IAPI>(memnew(Lantern)) : IAPIRef();
	}
};
bool Lantern::known = false;

// Why the stored lamp cannot be loaded in the later run.
enum Loss {
	GONE, // its row or its object file was removed
	UNKNOWN_CLASS, // stored as a class this program cannot make
	DAMAGED, // its stored properties are cut short
};

struct LostLampCase {
	const char *kind;
	Loss loss;
	const char *name;
};

void PrintTo(const LostLampCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

const LostLampCase lost_lamp_cases[] = {
	{ "sqlite", GONE, "sqlite_row_gone" },
	{ "sqlite", UNKNOWN_CLASS, "sqlite_class_lacked" },
	{ "sqlite", DAMAGED, "sqlite_data_damaged" },
	{ "file", GONE, "file_gone" },
	{ "file", UNKNOWN_CLASS, "file_class_lacked" },
	{ "file", DAMAGED, "file_damaged" },
};

// Runs an SQL statement on the database file with the sqlite3 tool, as
// another program would change it between two runs.
void sqlite3(const std::string &p_file, const std::string &p_sql) {
	test_support::ProgramRun run = test_support::run_program("/usr/bin/sqlite3", { "sqlite3", p_file, p_sql }, "/", {});
	ASSERT_EQ(run.status, 0) << p_sql << "\n" << run.out;
}

class LostLamp : public StoredReferences, public testing::WithParamInterface<LostLampCase> {
protected:
	// Stores the lamp, of its own class or of Lantern, and gives it to the
	// script as the global lamp; its id.
	int store_lamp(bool p_unknown_class) {
		register_once("Lantern", Lantern::instance_func);
		Lantern::known = p_unknown_class;
		IAPIRef lamp(p_unknown_class ? memnew(Lantern) : memnew(IAPIData));
		lamp->set("light", 5);
		EXPECT_EQ(IAPI_Persist::get_singleton()->save(lamp, "obj/lamp"), OK);
		give("lamp", lamp, "IAPIData");
		return lamp->get_ID();
	}
	// Makes the stored lamp unloadable, as the case says.
	void lose(const LostLampCase &p_case, const std::string &p_place, int p_id) {
		std::string id = std::to_string(p_id);
		bool sql = std::string(p_case.kind) == "sqlite";
		if (p_case.loss == GONE) {
			if (sql) {
				sqlite3(p_place, "DELETE FROM objects WHERE id=" + id);
			} else {
				ASSERT_TRUE(std::filesystem::remove(p_place + "/" + id));
			}
		} else if (p_case.loss == DAMAGED) {
			if (sql) {
				sqlite3(p_place, "UPDATE objects SET data=x'0700' WHERE id=" + id);
			} else {
				std::string file = p_place + "/" + id;
				std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);
			}
		}
	}
	// The first run: the case's store gets the lamp and the file of values
	// that refer to it; then the lamp is lost as the case says.
	void store_then_lose(const LostLampCase &p_case, const std::string &p_place, const std::string &p_file) {
		lua(lua_fixture("lua/stored_references/lost_lamp.lua"));
		int id;
		{
			RunStore run(p_case.kind, p_place);
			id = store_lamp(p_case.loss == UNKNOWN_CLASS);
			ASSERT_EQ(eval("first_run('" + p_file + "')"), "0 0");
			lua("lamp = nil");
			collect();
		}
		Lantern::known = false;
		lose(p_case, p_place, id);
	}
};

} // namespace

// The variant file places the rest of what it holds and says, once, that a
// stored object it refers to is lost; a save back is refused and leaves the
// file whole until the lost values are set anew. The object database's own
// load of a holder gives null for the lamp and loads the rest.
TEST_P(LostLamp, AVariantFileValueWhoseStoredObjectCannotBeLoadedIsPlacedWithoutItAndNotSavedBack) {
	const LostLampCase &c = GetParam();
	std::string place = store_place(c.kind, resources.path());
	std::string file = resources.path() + "/values.bin";
	store_then_lose(c, place, file);
	ASSERT_FALSE(HasFatalFailure());

	RunStore run(c.kind, place);
	std::string answers;
	std::vector<std::string> texts;
	{
		ReportCapture reports;
		answers = eval("next_run('" + file + "')");
		texts = reports.texts();
	}
	EXPECT_EQ(answers, "load 0, lamp nil, shelf nil 7, wick 3, save 24, then 0");
	int lost_reports = 0;
	for (const std::string &t : texts) {
		lost_reports += t.find("cannot be loaded whole") != std::string::npos;
	}
	// One for the lamp and one for the shelf, each read once.
	EXPECT_EQ(lost_reports, 2);
	EXPECT_NE(std::find(texts.begin(), texts.end(),
					  "The value \"lamp\" cannot be loaded whole: 1 stored object that it refers to could not be loaded, "
					  "and read as null."),
			texts.end());

	{
		ReportCapture reports; // the store's own reports of the lamp it cannot load
		EXPECT_EQ(eval("holder_run()"), "lamp nil, wick 3");
	}
}

// The refused save back leaves the file as the first run wrote it.
TEST_P(LostLamp, TheRefusedSaveBackLeavesTheFileAsItWas) {
	const LostLampCase &c = GetParam();
	std::string place = store_place(c.kind, resources.path());
	std::string file = resources.path() + "/values.bin";
	store_then_lose(c, place, file);
	ASSERT_FALSE(HasFatalFailure());
	std::string written = read_file(file);

	RunStore run(c.kind, place);
	ReportCapture reports;
	lua("local vf = VariantFile() vf:load('" + file + "') vf:get('lamp') answer = vf:save('" + file + "')");
	EXPECT_EQ(global("answer"), "24");
	EXPECT_EQ(read_file(file), written);
}

INSTANTIATE_TEST_SUITE_P(Losses, LostLamp, testing::ValuesIn(lost_lamp_cases),
		[](const testing::TestParamInfo<LostLampCase> &p_info) { return std::string(p_info.param.name); });
