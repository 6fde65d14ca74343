// The menu example's file dialog through the real program under Xvfb: names typed into its name field, taken inside the base folder and refused outside it; the base folder itself has a program of its own.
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

using dialog_program::CLICK_BUTTON;
using dialog_program::Finish;
using dialog_program::PRESS_RETURN;
using dialog_program::expect_clean_end;
using dialog_program::finish;
using gui_program::MenuRun;
using namespace file_dialog_program;

struct TypedNameCase {
	const char *name;
	bool save; // the Save button opens the dialog, else Open
	const char *typed;
	Finish how;
	bool taken; // the answer is "ok" with the base, "/" and the name; else the dialog stays and Escape cancels it
};

TEST_F(FileDialogRun, TypedNamesInsideTheBaseAreTakenAndWaysOutAreRefused) {
	const std::vector<TypedNameCase> cases = {
		{ "a new name to save, Return", true, "new name.txt", PRESS_RETURN, true },
		{ "a name in a folder of the base, the Save button", true, "Zeta/inner copy.txt", CLICK_BUTTON, true },
		{ "a parent part", true, "../escaped.txt", PRESS_RETURN, false },
		{ "a parent part inside", true, "Zeta/../../escaped.txt", CLICK_BUTTON, false },
		{ "an absolute path", true, "/tmp/escaped.txt", PRESS_RETURN, false },
		{ "an existing file to open", false, "zeta.txt", CLICK_BUTTON, true },
		{ "a missing file to open", false, "missing.txt", PRESS_RETURN, false },
		{ "an absolute path to open", false, "/etc/hostname", CLICK_BUTTON, false },
	};
	MenuRun run({ "files=" + base });
	ASSERT_TRUE(run.ready) << run.output();
	for (const TypedNameCase &c : cases) {
		std::string shown;
		const char *button = c.save ? "Save" : "Load";
		ASSERT_TRUE(run.open(c.save ? "Save" : "Open", "file", &shown)) << c.name << "\n" << run.output();
		EXPECT_EQ(shown, std::string(c.save ? " save " : " open ") + base) << c.name;
		// The field is emptied by showing in save mode; in open mode it holds the first file: cleared first.
		ASSERT_TRUE(run.click(name_field(run.output(), button))) << c.name;
		ASSERT_TRUE(run.keys({ "End", "ctrl+u" })) << c.name;
		ASSERT_TRUE(run.type(c.typed)) << c.name;
		ASSERT_TRUE(finish(run, "file", c.how, button)) << c.name;
		if (!c.taken) {
			ASSERT_TRUE(run.keys({ "Escape" })) << c.name;
		}
		EXPECT_EQ(run.answer("file"), c.taken ? "ok " + base + "/" + c.typed : "cancel") << c.name << "\n" << run.output();
	}
	expect_clean_end(run, "file", (int)cases.size());
	// Choosing a name to save writes nothing.
	EXPECT_FALSE(test_support::path_exists(base + "/new name.txt"));
	EXPECT_FALSE(test_support::path_exists(std::filesystem::path(base).parent_path().string() + "/escaped.txt"));
}

} // namespace
