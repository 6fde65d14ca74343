// The menu example's file dialog through the real program under Xvfb, over a real folder: what comes back chosen (several marked files, a folder, the file on a clicked row of a list of eight rows or more), driven by xdotool, with what the script receives read from its output lines.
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
#include "support/temp_folder.h"

namespace {

using dialog_program::CLICK_BUTTON;
using dialog_program::Finish;
using dialog_program::PRESS_RETURN;
using dialog_program::expect_clean_end;
using dialog_program::finish;
using gui_program::MenuRun;
using namespace file_dialog_program;

// Several files: Space marks the entry under the cursor, Return (or the
// button) confirms; the answer lists each marked entry behind the folder, a
// folder in its listed form. A folder: the one being browsed when confirmed.
struct MarkCase {
	const char *name;
	std::vector<std::string> marked; // entries of the listing, in listing order
	Finish how;
};

TEST_F(FileDialogRun, SeveralFilesComeBackInListingOrder) {
	const std::vector<MarkCase> cases = {
		{ "two files, Return", { "A.txt", "b file.txt" }, PRESS_RETURN },
		{ "a folder and a file beyond ASCII, the button", { " Zeta/", "é.txt" }, CLICK_BUTTON },
		{ "one file, Return", { "zeta.txt" }, PRESS_RETURN },
	};
	MenuRun run({ "files=" + base });
	ASSERT_TRUE(run.ready) << run.output();
	const std::vector<std::string> top = expected_listing(base, true);
	for (const MarkCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Several", "file", &shown)) << c.name << "\n" << run.output();
		EXPECT_EQ(shown, " several " + base) << c.name;
		EXPECT_EQ(listing_of_showing(run.output()), top) << c.name;
		std::vector<std::string> keys = { "Home" };
		std::string want = "ok " + std::to_string(c.marked.size()) + " ";
		int cursor = 0;
		for (size_t i = 0; i < c.marked.size(); i++) {
			int at = index_of(top, c.marked[i]);
			ASSERT_GE(at, cursor) << c.name << ": " << c.marked[i];
			std::vector<std::string> to = downs(at - cursor);
			keys.insert(keys.end(), to.begin(), to.end());
			keys.push_back("space");
			cursor = at;
			want += (i ? "|" : "") + base + "/" + c.marked[i];
		}
		ASSERT_TRUE(run.keys(keys)) << c.name;
		// Return confirms from a file under the cursor: the last marked entry is one.
		ASSERT_TRUE(finish(run, "file", c.how, "Load")) << c.name;
		EXPECT_EQ(run.answer("file"), want) << c.name << "\n" << run.output();
	}
	expect_clean_end(run, "file", (int)cases.size());
}

TEST_F(FileDialogRun, AFolderIsTheOneBrowsedWhenConfirmed) {
	MenuRun run({ "files=" + base });
	ASSERT_TRUE(run.ready) << run.output();
	std::vector<std::string> folders;
	for (const std::string &e : expected_listing(base, true)) {
		if (e[0] == ' ') {
			folders.push_back(e);
		}
	}
	std::string shown;
	// At the base: the base itself, whatever entry is under the cursor.
	ASSERT_TRUE(run.open("Folder", "file", &shown)) << run.output();
	EXPECT_EQ(shown, " folder " + base);
	EXPECT_EQ(listing_of_showing(run.output()), folders) << "folders only";
	ASSERT_TRUE(run.keys({ "Down" }));
	ASSERT_TRUE(run.click("file.button.Load"));
	EXPECT_EQ(run.answer("file"), "ok " + base) << run.output();
	// Into Zeta with Return, then confirmed there.
	ASSERT_TRUE(run.open("Folder", "file", &shown)) << run.output();
	std::vector<std::string> keys = downs(index_of(folders, " Zeta/"));
	keys.push_back("Return");
	ASSERT_TRUE(run.keys(keys));
	ASSERT_TRUE(run.click("file.button.Load"));
	EXPECT_EQ(run.answer("file"), "ok " + base + "/Zeta") << run.output();
	expect_clean_end(run, "file", 2);
}

// The number on the last line that begins with the prefix; -1 when none does.
int last_number_after(const std::string &p_out, const std::string &p_prefix) {
	std::istringstream in(p_out);
	std::string line;
	int n = -1;
	while (std::getline(in, line)) {
		if (line.compare(0, p_prefix.size(), p_prefix) == 0) {
			n = std::atoi(line.c_str() + p_prefix.size());
		}
	}
	return n;
}

// The list's rows in the default skin: the built-in font's line height 16
// plus the list's spacing of 2, inside its box's 2-pixel margins.
const int LIST_LINE = 16 + 2, LIST_MARGIN = 2;

// In Open and Save the listing has room for at least eight rows, as many as
// the list's height holds, and a click on a row, the eighth and the last
// shown among them, picks the file drawn there.
TEST(GuiDialogsProgramWindow, TheFileListShowsEightRowsOrMoreAndAClickPicksTheRowThere) {
	test_support::TempFolder folder;
	const std::string base = std::filesystem::canonical(folder.path()).string();
	const int FILES = 14;
	std::vector<std::string> names;
	for (int i = 1; i <= FILES; i++) {
		char name[32];
		snprintf(name, sizeof(name), "row %02d.txt", i);
		names.push_back(name);
		test_support::write_file(base + "/" + name, "x");
	}
	MenuRun run({ "files=" + base });
	ASSERT_TRUE(run.ready) << run.output();
	std::string shown;
	ASSERT_TRUE(run.open("Save", "file", &shown)) << run.output();
	gui_program::Place list = gui_program::place_of(run.output(), "file.list");
	ASSERT_TRUE(list.found) << run.output();
	const int rows = last_number_after(run.output(), "lines file.list ");
	EXPECT_EQ(rows, (list.h - 2 * LIST_MARGIN) / LIST_LINE) << "list height " << list.h;
	EXPECT_GE(rows, 8) << "list height " << list.h;
	ASSERT_TRUE(run.keys({ "Escape" }));
	EXPECT_EQ(run.answer("file"), "cancel");
	int showings = 1;
	for (int row : { 0, 7, rows - 1 }) {
		ASSERT_TRUE(row >= 0 && row < FILES) << row;
		ASSERT_TRUE(run.open("Open", "file", &shown)) << row << "\n" << run.output();
		list = gui_program::place_of(run.output(), "file.list");
		ASSERT_TRUE(run.click_list_at(list.centre_x(), list.y + LIST_MARGIN + row * LIST_LINE + LIST_LINE / 2)) << row;
		ASSERT_TRUE(run.click("file.button.Load")) << row;
		EXPECT_EQ(run.answer("file"), "ok " + base + "/" + names[row]) << "row " << row << "\n" << run.output();
		showings++;
	}
	expect_clean_end(run, "file", showings);
}

} // namespace
