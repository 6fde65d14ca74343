// A live object of a shared type is the answer of a load only through a database on the store it was loaded from, in the real program: another store's object under the same id (cut short, or whole) reads from its own file or row, a load into a given instance and a save into another store leave each store's objects its own, and every other name of the first store finds its live object again; and a store deleted under a live object of it and put back from a backup at the inode the file system freed reads the backup, never that live object.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::lines_of;
using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

// The values the stores hold, as the script saves them: a's "obj" and "cut",
// b's "obj" (b's "cut" is cut short).
const int A_OBJ = 1, B_OBJ = 2, A_CUT = 3;
// The value of an object made by the script to be loaded into.
const int MADE = 0;

struct StoreCase {
	const char *name;
	const char *kind; // the script's KIND
	const char *type; // the script's TYPE
	// Whether a load into a given instance sets the value: the pill's radius is
	// a creation parameter, read only when a load makes the object.
	bool given_instance_takes_the_value;
	// Other names of store a, made by the test, that the script opens it by.
	std::vector<std::string> reopenings;
};

void PrintTo(const StoreCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

const StoreCase CASES[] = {
	{ "FoldersPill", "folder", "PillVolume", false, { "a", "a_link" } },
	{ "FoldersAnimation", "folder", "Animation", true, { "a", "a_link" } },
	{ "SQLitePill", "sqlite", "PillVolume", false, { "a", "a_link", "a_hard" } },
	{ "SQLiteAnimation", "sqlite", "Animation", true, { "a", "a_link", "a_hard" } },
};

// What show() prints for a load that gave an object.
std::string shown(int p_value, bool p_kept, int p_error = 0) {
	return std::to_string(p_value) + (p_kept ? " kept\t" : " other\t") + std::to_string(p_error);
}

// What follows the label on its first line, or "(no line)".
std::string after(const std::vector<std::string> &p_lines, const std::string &p_label) {
	for (const std::string &line : p_lines) {
		if (line.rfind(p_label + "\t", 0) == 0) {
			return line.substr(p_label.size() + 1);
		}
	}
	return "(no line)";
}

// The program's output lines for the case: run once per case and kept, since
// each test of the case reads a part of the same run.
const std::vector<std::string> &run(const StoreCase &p_case) {
	static std::map<std::string, std::vector<std::string> > runs;
	std::map<std::string, std::vector<std::string> >::iterator done = runs.find(p_case.name);
	if (done != runs.end()) {
		return done->second;
	}
	TempFolder base;
	if (std::string(p_case.kind) == "folder") {
		base.make_dir("a");
		base.make_dir("b");
		std::filesystem::create_directory_symlink("a", base / "a_link");
	} else {
		// An empty file is an empty SQLite database: there to be linked to.
		base.write("a.db", "");
		base.write("b.db", "");
		std::filesystem::create_symlink("a.db", base / "a_link.db");
		std::filesystem::create_hard_link(base / "a.db", base / "a_hard.db");
	}
	std::string reopenings;
	for (const std::string &name : p_case.reopenings) {
		reopenings += (reopenings.empty() ? "\"" : ", \"") + name + "\"";
	}
	base.write("main.lua", std::string("KIND = \"") + p_case.kind + "\"\nTYPE = \"" + p_case.type + "\"\n" +
					test_support::lua_fixture("startup/objects_of_their_own_store/stores.lua",
							{ { "reopenings", reopenings } }));
	ProgramRun r = test_support::run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, base.path() }, base.path(),
			test_support::dummy_sdl_drivers());
	EXPECT_EQ(r.status, 0) << r.out;
	return runs[p_case.name] = lines_of(r.out);
}

typedef testing::TestWithParam<StoreCase> ObjectsOfTheirOwnStore;

} // namespace

// b's object cut short answers as it does alone, whether a's object of the
// same id was dropped (one collection between) or still lives.
TEST_P(ObjectsOfTheirOwnStore, ACutObjectAnswersAsAloneAfterAnotherStoresObjectOfItsId) {
	const std::vector<std::string> &lines = run(GetParam());
	ASSERT_EQ(after(lines, "same ids"), "true");
	std::string alone = after(lines, "b cut alone");
	ASSERT_EQ(alone.rfind("none\t", 0), 0u) << alone;
	EXPECT_NE(alone, "none\t0") << "a cut object is an error";
	EXPECT_EQ(after(lines, "a cut"), shown(A_CUT, false));
	EXPECT_EQ(after(lines, "b cut after a's dropped"), alone);
	EXPECT_EQ(after(lines, "b cut while a's lives"), alone);
}

// Each store's load of one id gives its own object; the kept one of a is
// found again through every database on a, and through none other.
TEST_P(ObjectsOfTheirOwnStore, EachStoreGivesItsOwnObjectAndALiveOneIsFoundAgain) {
	const StoreCase &c = GetParam();
	const std::vector<std::string> &lines = run(c);
	EXPECT_EQ(after(lines, "a obj"), shown(A_OBJ, false));
	EXPECT_EQ(after(lines, "b obj while a's lives"), shown(B_OBJ, false));
	EXPECT_EQ(after(lines, "a obj again"), shown(A_OBJ, true));
	for (const std::string &name : c.reopenings) {
		EXPECT_EQ(after(lines, "a obj through " + name), shown(A_OBJ, true)) << name;
	}
}

// An instance given to a load is filled from b and takes no place of a's; a's
// kept object filled from b is a's no more, and a's next load reads a's own.
TEST_P(ObjectsOfTheirOwnStore, ALoadIntoAGivenInstanceLeavesEachStoreItsOwn) {
	const StoreCase &c = GetParam();
	const std::vector<std::string> &lines = run(c);
	EXPECT_EQ(after(lines, "b obj into a new instance"), shown(c.given_instance_takes_the_value ? B_OBJ : MADE, true));
	EXPECT_EQ(after(lines, "a obj after the load into an instance"), shown(A_OBJ, true));
	EXPECT_EQ(after(lines, "b obj into a's kept"), shown(c.given_instance_takes_the_value ? B_OBJ : A_OBJ, true));
	EXPECT_EQ(after(lines, "a obj after b's filled the kept one"), shown(A_OBJ, false));
}

// a's live object saved into b: b's load reads what b now stores, not b's
// live object of the id saved over, nor a's; a's load still gives a's.
TEST_P(ObjectsOfTheirOwnStore, ASaveIntoAnotherStoreLeavesEachStoreItsOwn) {
	const std::vector<std::string> &lines = run(GetParam());
	EXPECT_EQ(after(lines, "save a's into b"), "0");
	EXPECT_EQ(after(lines, "b obj after the save"), shown(A_OBJ, false));
	EXPECT_EQ(after(lines, "b's live object"), "not loaded");
	EXPECT_EQ(after(lines, "a obj after the save"), shown(A_OBJ, true));
}

INSTANTIATE_TEST_SUITE_P(Stores, ObjectsOfTheirOwnStore, testing::ValuesIn(CASES),
		[](const testing::TestParamInfo<StoreCase> &p_info) { return std::string(p_info.param.name); });

namespace {

// The program's output lines for a store of the kind ("folder" or "sqlite")
// deleted under its live pill and put back from its backup.
std::vector<std::string> run_restored(const std::string &p_kind) {
	TempFolder base;
	base.write("main.lua", "KIND = \"" + p_kind + "\"\n" + test_support::lua_fixture("startup/stores_made_anew/freed_inode.lua") +
					"\n" + test_support::lua_fixture("startup/stores_made_anew/restored.lua"));
	ProgramRun r = test_support::run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, base.path() }, base.path(),
			test_support::dummy_sdl_drivers());
	EXPECT_EQ(r.status, 0) << r.out;
	return lines_of(r.out);
}

typedef testing::TestWithParam<const char *> StoresMadeAnew;

} // namespace

// The pill of radius 5 is live; the backup holds radius 7 under its id. The
// store opened again as it was gives the live pill; the store put back, at
// the deleted one's inode, reads its own.
TEST_P(StoresMadeAnew, TheStorePutBackReadsTheBackupNotTheDeletedStoresLiveObject) {
	std::vector<std::string> lines = run_restored(GetParam());
	EXPECT_EQ(after(lines, "backup"), "0");
	EXPECT_EQ(after(lines, "saves"), "0");
	EXPECT_EQ(after(lines, "live"), "5 loaded\t0");
	EXPECT_EQ(after(lines, "opened again"), "5 live\t0") << "the store as it was";
	std::string inode = after(lines, "same inode");
	RecordProperty("same_inode", inode);
	EXPECT_EQ(after(lines, "put back"), "7 loaded\t0") << "same inode: " << inode;
	EXPECT_EQ(after(lines, "put back, again"), "7 loaded\t0") << "same inode: " << inode;
}

INSTANTIATE_TEST_SUITE_P(Stores, StoresMadeAnew, testing::Values("folder", "sqlite"),
		[](const testing::TestParamInfo<const char *> &p_info) { return std::string(p_info.param); });
