// The menu example's file dialog through the real program under Xvfb: its base folder, which a path typed into its path field cannot leave, and which comes from the argument or the environment.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lua/dialog_program_support.h"
#include "lua/file_dialog_program_support.h"
#include "lua/gui_program_support.h"
#include "support/run_program.h"

namespace {

using dialog_program::expect_clean_end;
using gui_program::MenuRun;
using namespace file_dialog_program;

TEST_F(FileDialogRun, APathTypedIntoThePathFieldOutsideTheBaseIsRefused) {
	MenuRun run({ "files=" + base });
	ASSERT_TRUE(run.ready) << run.output();
	const std::vector<std::string> top = expected_listing(base, true);
	for (const char *path : { "/", "..", "/tmp" }) {
		std::string shown;
		ASSERT_TRUE(run.open("Open", "file", &shown)) << path << "\n" << run.output();
		ASSERT_TRUE(run.click("file.focus1")) << path; // the path field comes first
		ASSERT_TRUE(run.keys({ "End", "ctrl+u" })) << path;
		ASSERT_TRUE(run.type(path)) << path;
		// The listing stays at the base: the file chosen next is the base's.
		std::vector<std::string> keys = { "Return", "Tab" };
		std::vector<std::string> to_file = downs(index_of(top, "zeta.txt"));
		keys.push_back("Home");
		keys.insert(keys.end(), to_file.begin(), to_file.end());
		keys.push_back("Return");
		ASSERT_TRUE(run.keys(keys)) << path;
		EXPECT_EQ(run.answer("file"), "ok " + base + "/zeta.txt") << path << "\n" << run.output();
	}
	expect_clean_end(run, "file", 3);
}

struct BaseFolderCase {
	const char *name;
	std::vector<std::string> args;
	std::vector<std::pair<std::string, std::string> > env;
	bool given; // the folder made by the test is the one browsed
	const char *missing; // a folder the example reports it cannot enter, or null
};

TEST_F(FileDialogRun, TheBaseFolderComesFromTheArgumentOrTheEnvironment) {
	const std::string menu = std::filesystem::canonical(std::string(KESTRIN_SOURCE_DIR) + "/examples/menu").string();
	const std::string gone = base + "/no such folder";
	const std::vector<BaseFolderCase> cases = {
		{ "argument", { "files=" + base }, {}, true, nullptr },
		{ "environment", {}, { { "KESTRIN_MENU_FILES", base } }, true, nullptr },
		{ "the argument wins", { "files=" + base }, { { "KESTRIN_MENU_FILES", "/" } }, true, nullptr },
		{ "neither: the program's folder", {}, { { "KESTRIN_MENU_FILES", "" } }, false, nullptr },
		{ "a missing folder", { "files=" + gone }, {}, false, "no such folder" },
	};
	for (const BaseFolderCase &c : cases) {
		MenuRun run(c.args, c.env);
		ASSERT_TRUE(run.ready) << c.name << "\n" << run.output();
		std::string shown;
		ASSERT_TRUE(run.open("Open", "file", &shown)) << c.name << "\n" << run.output();
		EXPECT_EQ(shown, " open " + (c.given ? base : menu)) << c.name;
		if (c.given) {
			EXPECT_EQ(listing_of_showing(run.output()), expected_listing(base, true)) << c.name;
		}
		std::string note = test_support::line_after(run.output(), "no folder ");
		EXPECT_EQ(note, c.missing ? gone + "; the file dialog shows " + menu : std::string()) << c.name;
		ASSERT_TRUE(run.keys({ "Escape" })) << c.name;
		EXPECT_EQ(run.answer("file"), "cancel") << c.name;
		expect_clean_end(run, "file", 1);
	}
}

} // namespace
