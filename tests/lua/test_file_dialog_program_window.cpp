// The menu example's file dialog through the real program under Xvfb, over a real folder: the sorted listing, the filter combo and entering folders, driven by xdotool, with what the script receives read from its output lines; what comes back chosen, and typed names, have programs of their own.
#include <gtest/gtest.h>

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

TEST_F(FileDialogRun, TheListingIsSortedAndChosenEntriesComeBackAsFullPaths) {
	MenuRun run({ "files=" + base });
	ASSERT_TRUE(run.ready) << run.output();
	const std::vector<std::string> top = expected_listing(base, true);
	// The files to choose by moving the cursor down to them: names with
	// blanks, letter case, characters beyond ASCII and a line break. (A name
	// holding a backslash is listed, but the dialog takes the backslash for a
	// folder separator, as it does "/".)
	const std::vector<std::string> chosen = { "b file.txt", "é.txt", "A.txt", "photo.PNG.bak", "line\nbreak.txt" };
	for (const std::string &file : chosen) {
		std::string shown;
		ASSERT_TRUE(run.open("Open", "file", &shown)) << file << "\n" << run.output();
		EXPECT_EQ(shown, " open " + base) << file;
		EXPECT_EQ(listing_of_showing(run.output()), top) << file;
		int at = index_of(top, printed(file));
		ASSERT_GE(at, 0) << file;
		std::vector<std::string> keys = downs(at);
		keys.push_back("Return");
		ASSERT_TRUE(run.keys(keys)) << file;
		EXPECT_EQ(run.answer("file"), "ok " + printed(base + "/" + file)) << file << "\n" << run.output();
	}
	expect_clean_end(run, "file", (int)chosen.size());
}

// The filter combo offers "All" (both filters), Images, Text and "No Filter";
// its arrow opens the list, and a key there picks and closes it, leaving the
// keys to the file list again.
struct FilterCase {
	const char *name;
	std::vector<std::vector<std::string> > picks; // keys after each click on the filter arrow
	const std::vector<std::string> *applies;
	const char *file; // chosen from the listing the filter gives
};

TEST_F(FileDialogRun, TheFilterComboNarrowsTheListing) {
	const std::vector<FilterCase> cases = {
		{ "All: both filters", {}, &BOTH, "photo.PNG.bak" },
		{ "Images alone", { { "Down" } }, &IMAGES, "photo.PNG.bak" },
		{ "No Filter", { { "End" } }, &NONE, "notes.md" },
		{ "Text alone", { { "End" }, { "Up" } }, &TEXT, "zeta.txt" },
	};
	MenuRun run({ "files=" + base });
	ASSERT_TRUE(run.ready) << run.output();
	EXPECT_EQ(index_of(expected_listing(base, true, BOTH), "notes.md"), -1);
	for (const FilterCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Open", "file", &shown)) << c.name << "\n" << run.output();
		// Every showing starts from the combined filter.
		EXPECT_EQ(listing_of_showing(run.output()), expected_listing(base, true, BOTH)) << c.name;
		for (const std::vector<std::string> &keys : c.picks) {
			ASSERT_TRUE(run.click("file.arrow")) << c.name;
			ASSERT_TRUE(run.keys(keys)) << c.name;
		}
		const std::vector<std::string> listed = expected_listing(base, true, *c.applies);
		int at = index_of(listed, c.file);
		ASSERT_GE(at, 0) << c.name;
		std::vector<std::string> keys = { "Home" };
		std::vector<std::string> to_file = downs(at);
		keys.insert(keys.end(), to_file.begin(), to_file.end());
		keys.push_back("Return");
		ASSERT_TRUE(run.keys(keys)) << c.name;
		EXPECT_EQ(run.answer("file"), std::string("ok ") + base + "/" + c.file) << c.name << "\n" << run.output();
	}
	expect_clean_end(run, "file", (int)cases.size());
}

TEST_F(FileDialogRun, EnteringFoldersByTheListStaysInsideTheBase) {
	MenuRun run({ "files=" + base });
	ASSERT_TRUE(run.ready) << run.output();
	const std::vector<std::string> top = expected_listing(base, true);
	EXPECT_EQ(index_of(top, " ../"), -1) << "nothing above the base folder is offered";
	const std::string folder_name = "Ünïcode folder";
	const std::vector<std::string> inside = expected_listing(base + "/" + folder_name, false);

	std::string shown;
	ASSERT_TRUE(run.open("Open", "file", &shown)) << run.output();
	// Into the folder, then down to its file.
	std::vector<std::string> keys = downs(index_of(top, " " + folder_name + "/"));
	keys.push_back("Return");
	keys.insert(keys.end(), { "Down" });
	ASSERT_GE(index_of(inside, "naïve.txt"), 1);
	std::vector<std::string> more = downs(index_of(inside, "naïve.txt") - 1);
	keys.insert(keys.end(), more.begin(), more.end());
	keys.push_back("Return");
	ASSERT_TRUE(run.keys(keys));
	EXPECT_EQ(run.answer("file"), "ok " + base + "/" + folder_name + "/naïve.txt") << run.output();

	// Shown again, the dialog is still in that folder and lists its way back up.
	ASSERT_TRUE(run.open("Open", "file", &shown)) << run.output();
	EXPECT_EQ(shown, " open " + base + "/" + folder_name);
	EXPECT_EQ(listing_of_showing(run.output()), inside);
	keys = downs(index_of(inside, " ../"));
	keys.push_back("Return");
	ASSERT_TRUE(run.keys(keys));
	ASSERT_TRUE(run.keys({ "Escape" }));
	EXPECT_EQ(run.answer("file"), "cancel") << run.output();

	// Back at the base, where ".." is not offered: the top entry is chosen from the base listing.
	ASSERT_TRUE(run.open("Open", "file", &shown)) << run.output();
	EXPECT_EQ(shown, " open " + base);
	EXPECT_EQ(listing_of_showing(run.output()), top);
	ASSERT_TRUE(run.keys({ "Home", "Return" }));
	ASSERT_TRUE(run.keys({ "Escape" }));
	EXPECT_EQ(run.answer("file"), "cancel") << run.output();
	ASSERT_TRUE(run.open("Open", "file", &shown)) << run.output();
	EXPECT_EQ(shown, " open " + base + "/" + top[0].substr(1, top[0].size() - 2)) << "the top entry was a folder of the base";
	ASSERT_TRUE(run.keys({ "Escape" }));
	EXPECT_EQ(run.answer("file"), "cancel") << run.output();
	expect_clean_end(run, "file", 4);
}

} // namespace
