// A store deleted under a live object of it and put back from a backup at the inode the file system freed, in the real program, for a folder and an SQLite file: loads through the store put back read the backup, while the store opened again as it was gives its live object.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

// The program's output lines for the kind of store ("folder" or "sqlite").
std::vector<std::string> run(const std::string &p_kind) {
	TempFolder base;
	base.write("main.lua", "KIND = \"" + p_kind + "\"\n" + test_support::lua_fixture("startup/stores_made_anew/freed_inode.lua") +
					"\n" + test_support::lua_fixture("startup/stores_made_anew/restored.lua"));
	ProgramRun r = test_support::run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, base.path() }, base.path(),
			test_support::dummy_sdl_drivers());
	EXPECT_EQ(r.status, 0) << r.out;
	std::vector<std::string> lines;
	std::istringstream in(r.out);
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	return lines;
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

class StoresMadeAnew : public testing::TestWithParam<const char *> {};

} // namespace

// The pill of radius 5 is live; the backup holds radius 7 under its id.
TEST_P(StoresMadeAnew, TheStorePutBackReadsTheBackupNotTheDeletedStoresLiveObject) {
	std::vector<std::string> lines = run(GetParam());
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
