// The menu example's dialogs through the real program under Xvfb: each opened from the menu by a click, driven by xdotool (keys on the colour sliders, typed names and numbers, a combo box's list, list keys in the file dialog over a real folder, OK, Cancel, Escape, a click outside, the close button), and what the script receives read from its output lines.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lua/gui_program_support.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gui_program::MenuRun;
using gui_program::count_lines;

// How a dialog is left.
enum Finish {
	CLICK_BUTTON, // one of its buttons, by text
	CLICK_CLOSE, // the close button of its title row
	CLICK_OUTSIDE, // a click on the menu's backdrop, outside the dialog
	PRESS_ESCAPE,
	PRESS_RETURN,
	KEYS_ONLY, // the keys of the case end it
};

bool finish(MenuRun &p_run, const std::string &p_dialog, Finish p_finish, const std::string &p_button = std::string()) {
	switch (p_finish) {
		case CLICK_BUTTON:
			return p_run.click(p_dialog + ".button." + p_button);
		case CLICK_CLOSE:
			return p_run.click(p_dialog + ".close");
		case CLICK_OUTSIDE:
			// The corner of the menu window: its backdrop, away from the centred dialogs and the menu.
			return p_run.click_at(3, 3);
		case PRESS_ESCAPE:
			return p_run.keys({ "Escape" });
		case PRESS_RETURN:
			return p_run.keys({ "Return" });
		case KEYS_ONLY:
			return true;
	}
	return false;
}

// Ends the run with Escape: the example ended well, each showing gave one
// answer, and the Escapes that closed dialogs did not end the program.
void expect_clean_end(MenuRun &p_run, const std::string &p_dialog, int p_showings) {
	test_support::ProgramRun end = p_run.quit();
	EXPECT_EQ(end.status, 0) << end.out;
	EXPECT_EQ(count_lines(end.out, p_dialog + " "), p_showings) << end.out;
	EXPECT_EQ(count_lines(end.out, "Escape"), 1) << end.out;
}

struct MessageCase {
	const char *name;
	Finish how;
	const char *answer;
};

TEST(GuiDialogsProgramWindow, TheMessageBoxAnswersOkCancelOrClosed) {
	const std::vector<MessageCase> cases = {
		{ "OK button", CLICK_BUTTON, "ok" },
		{ "Escape", PRESS_ESCAPE, "cancel" },
		{ "click outside", CLICK_OUTSIDE, "cancel" },
		{ "close button", CLICK_CLOSE, "closed" },
		{ "OK again after closing", CLICK_BUTTON, "ok" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	for (const MessageCase &c : cases) {
		std::string details;
		ASSERT_TRUE(run.open("Message", "message", &details)) << c.name << "\n" << run.output();
		ASSERT_TRUE(finish(run, "message", c.how, "OK")) << c.name;
		EXPECT_EQ(run.answer("message"), c.answer) << c.name << "\n" << run.output();
	}
	expect_clean_end(run, "message", (int)cases.size());
}

// The colour picker dialog as a user meets it: the focus starts on the red
// slider; Tab moves on to green, blue, OK and Cancel; arrows step the focused
// slider by one, Home and End jump to 0 and 255; Return presses a focused
// button. OK keeps the colour, any other way out keeps the one before.
struct ColourModel {
	int rgb[3];
	int focus = 0; // 0 to 2: a slider; 3: OK; 4: Cancel

	void press(const std::string &p_key) {
		if (p_key == "Tab") {
			focus++;
			return;
		}
		if (focus > 2) {
			return;
		}
		int &v = rgb[focus];
		if (p_key == "Right") {
			v = std::min(255, v + 1);
		} else if (p_key == "Left") {
			v = std::max(0, v - 1);
		} else if (p_key == "Home") {
			v = 0;
		} else if (p_key == "End") {
			v = 255;
		}
	}
};

struct ColourCase {
	const char *name;
	std::vector<std::string> keys;
	Finish how;
	const char *button;
	bool keeps; // the answer is "ok" with the colour chosen
	const char *answer; // otherwise
};

std::string colour_text(const int p_rgb[3]) {
	return std::to_string(p_rgb[0]) + " " + std::to_string(p_rgb[1]) + " " + std::to_string(p_rgb[2]) + " 255";
}

TEST(GuiDialogsProgramWindow, TheColourDialogReturnsTheChosenColourOnOkOnly) {
	const std::vector<ColourCase> cases = {
		{ "arrows, End and Home, then OK", { "Right", "Right", "Right", "Tab", "End", "Tab", "Home" }, CLICK_BUTTON, "OK", true, "" },
		{ "changes then Cancel", { "Left", "Left", "Left", "Left", "Left", "Tab", "Home" }, CLICK_BUTTON, "Cancel", false, "cancel" },
		{ "changes then Escape", { "End", "Tab", "Tab", "End" }, PRESS_ESCAPE, "", false, "cancel" },
		{ "changes then a click outside", { "Home" }, CLICK_OUTSIDE, "", false, "cancel" },
		{ "changes then the close button", { "Tab", "Home" }, CLICK_CLOSE, "", false, "closed" },
		{ "keys only, Return on OK", { "Left", "Left", "Tab", "Right", "Tab", "End", "Tab", "Return" }, KEYS_ONLY, "", true, "" },
		{ "keys only, Return on Cancel", { "Home", "Tab", "Tab", "Tab", "Tab", "Return" }, KEYS_ONLY, "", false, "cancel" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	ColourModel kept{ { -1, -1, -1 } };
	for (const ColourCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Colour", "colour", &shown)) << c.name << "\n" << run.output();
		if (kept.rgb[0] < 0) {
			// The first showing gives the example's starting colour.
			std::istringstream in(shown);
			int a = 0;
			ASSERT_TRUE(in >> kept.rgb[0] >> kept.rgb[1] >> kept.rgb[2] >> a) << shown;
			EXPECT_EQ(a, 255);
		}
		EXPECT_EQ(shown, " " + colour_text(kept.rgb)) << c.name << ": the dialog starts from the last colour kept";
		ColourModel m = kept;
		m.focus = 0;
		for (const std::string &k : c.keys) {
			m.press(k);
		}
		ASSERT_TRUE(run.keys(c.keys)) << c.name;
		ASSERT_TRUE(finish(run, "colour", c.how, c.button)) << c.name;
		std::string want = c.keeps ? "ok " + colour_text(m.rgb) : c.answer;
		EXPECT_EQ(run.answer("colour"), want) << c.name << "\n" << run.output();
		if (c.keeps) {
			kept = m;
		}
	}
	expect_clean_end(run, "colour", (int)cases.size());
}

// The name dialog shows the last name kept, all of it selected, so typing
// replaces it; End first keeps it and types after it.
struct InputCase {
	const char *name;
	std::vector<std::string> keys_first;
	const char *typed;
	Finish how;
	bool keeps; // the answer is "ok" with the text in the field
	const char *answer; // otherwise
};

TEST(GuiDialogsProgramWindow, TheNameDialogReturnsTheTypedName) {
	const std::vector<InputCase> cases = {
		{ "typed over the offered name, Return", {}, "Ada Lovelace", PRESS_RETURN, true, "" },
		{ "typed after it, the Ok button", { "End" }, " II", CLICK_BUTTON, true, "" },
		{ "typed, then Escape", {}, "Nobody", PRESS_ESCAPE, false, "cancel" },
		{ "typed, then a click outside", {}, "Nobody", CLICK_OUTSIDE, false, "cancel" },
		{ "emptied, Return", { "BackSpace" }, "", PRESS_RETURN, true, "" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	std::string kept;
	bool first = true;
	for (const InputCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Name", "input", &shown)) << c.name << "\n" << run.output();
		if (first) {
			ASSERT_FALSE(shown.empty());
			kept = shown.substr(1);
			first = false;
		}
		EXPECT_EQ(shown, " " + kept) << c.name << ": the dialog offers the last name kept";
		bool after = !c.keys_first.empty() && c.keys_first[0] == "End";
		std::string field = after ? kept + c.typed : c.typed;
		ASSERT_TRUE(run.keys(c.keys_first)) << c.name;
		ASSERT_TRUE(run.type(c.typed)) << c.name;
		ASSERT_TRUE(finish(run, "input", c.how, "Ok")) << c.name;
		std::string want = c.keeps ? "ok " + field : c.answer;
		std::string got = run.answer("input");
		// An empty name leaves the line "input ok" with no blank after it.
		if (c.keeps && field.empty()) {
			want = "ok ";
			got += got == "ok" ? " " : "";
		}
		EXPECT_EQ(got, want) << c.name << "\n" << run.output();
		if (c.keeps) {
			kept = field;
		}
	}
	expect_clean_end(run, "input", (int)cases.size());
}

struct NumberCase {
	const char *name;
	const char *typed; // replaces the offered value, all of it selected
	Finish how;
	bool refused; // the dialog stays open and Escape then cancels it
	const char *answer;
};

TEST(GuiDialogsProgramWindow, TheNumberDialogReturnsTheTypedNumber) {
	// The example asks for 0 to 10 in steps of 1.
	const std::vector<NumberCase> cases = {
		{ "typed, Return", "7", PRESS_RETURN, false, "ok 7" },
		{ "above the range: clamped", "42", PRESS_RETURN, false, "ok 10" },
		{ "below the range, the Ok button: clamped", "-1", CLICK_BUTTON, false, "ok 0" },
		{ "typed, the Ok button", "3", CLICK_BUTTON, false, "ok 3" },
		{ "typed, then Escape", "9", PRESS_ESCAPE, false, "cancel" },
		{ "not a number", "seven", PRESS_RETURN, true, "cancel" },
		// The example offers the last number it was given.
		{ "the offered value, Return", "", PRESS_RETURN, false, "ok 3" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	for (const NumberCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Number", "number", &shown)) << c.name << "\n" << run.output();
		ASSERT_TRUE(run.type(c.typed)) << c.name;
		ASSERT_TRUE(finish(run, "number", c.how, "Ok")) << c.name;
		if (c.refused) {
			ASSERT_TRUE(run.keys({ "Escape" })) << c.name;
		}
		EXPECT_EQ(run.answer("number"), c.answer) << c.name << "\n" << run.output();
	}
	expect_clean_end(run, "number", (int)cases.size());
}

struct QuestionCase {
	const char *name;
	Finish how;
	const char *button;
	const char *answer;
};

TEST(GuiDialogsProgramWindow, TheQuestionDialogReturnsThePressedButtonsId) {
	// The example's buttons: Yes has the id 1, No the id 2.
	const std::vector<QuestionCase> cases = {
		{ "Yes", CLICK_BUTTON, "Yes", "ok 1" },
		{ "No", CLICK_BUTTON, "No", "ok 2" },
		{ "Escape", PRESS_ESCAPE, "", "cancel" },
		{ "close button", CLICK_CLOSE, "", "closed" },
		{ "Yes again", CLICK_BUTTON, "Yes", "ok 1" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	for (const QuestionCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Ask", "question", &shown)) << c.name << "\n" << run.output();
		ASSERT_TRUE(finish(run, "question", c.how, c.button)) << c.name;
		EXPECT_EQ(run.answer("question"), c.answer) << c.name << "\n" << run.output();
	}
	expect_clean_end(run, "question", (int)cases.size());
}

// The level dialog offers Easy, Normal and Hard in a combo box and keeps the
// last pick, also when the dialog is cancelled after it. The arrow opens the
// combo's list; Down, Home and End there pick and close it; Escape there
// closes only the list.
struct OptionCase {
	const char *name;
	std::vector<std::string> keys; // after a click on the arrow; none: the arrow is not touched
	Finish how;
	const char *answer;
};

TEST(GuiDialogsProgramWindow, TheLevelDialogReturnsThePickedOption) {
	const std::vector<OptionCase> cases = {
		{ "untouched", {}, CLICK_BUTTON, "ok 0 Easy" },
		{ "Down in the list", { "Down" }, CLICK_BUTTON, "ok 1 Normal" },
		{ "untouched keeps the last pick", {}, CLICK_BUTTON, "ok 1 Normal" },
		{ "End in the list", { "End" }, CLICK_BUTTON, "ok 2 Hard" },
		{ "Escape in the list closes only the list", { "Escape" }, CLICK_BUTTON, "ok 2 Hard" },
		{ "Home in the list, then Escape", { "Home" }, PRESS_ESCAPE, "cancel" },
		{ "the pick before cancelling stays", {}, CLICK_BUTTON, "ok 0 Easy" },
	};
	MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	for (const OptionCase &c : cases) {
		std::string shown;
		ASSERT_TRUE(run.open("Pick", "option", &shown)) << c.name << "\n" << run.output();
		if (!c.keys.empty()) {
			ASSERT_TRUE(run.click("option.arrow")) << c.name;
			ASSERT_TRUE(run.keys(c.keys)) << c.name;
		}
		ASSERT_TRUE(finish(run, "option", c.how, "Ok")) << c.name;
		EXPECT_EQ(run.answer("option"), c.answer) << c.name << "\n" << run.output();
	}
	expect_clean_end(run, "option", (int)cases.size());
}

// ---- the file dialog over a real folder ----

// A folder as the dialog should list it: no hidden names (a leading "."),
// directories as a blank, the name and "/", and everything in the order of
// the list's sorted insertion: ASCII letters compared without case, then
// exactly, character by character (UTF-8 bytes keep that order).
std::string without_ascii_case(const std::string &p_text) {
	std::string out = p_text;
	for (char &c : out) {
		if (c >= 'A' && c <= 'Z') {
			c = (char)(c - 'A' + 'a');
		}
	}
	return out;
}

// The example's filters: Images (.png) and Text (.txt). A file passes a
// filter whose pattern occurs in its name, ASCII letter case ignored.
const std::vector<std::string> IMAGES = { ".png" }, TEXT = { ".txt" }, BOTH = { ".png", ".txt" }, NONE = {};

bool passes(const std::string &p_name, const std::vector<std::string> &p_patterns) {
	if (p_patterns.empty()) {
		return true;
	}
	for (const std::string &p : p_patterns) {
		if (without_ascii_case(p_name).find(without_ascii_case(p)) != std::string::npos) {
			return true;
		}
	}
	return false;
}

// A name as the example prints it: a backslash doubled, a control character
// (DEL included) as a backslash and its three-digit code.
std::string printed(const std::string &p_text) {
	std::string out;
	for (unsigned char c : p_text) {
		if (c == '\\') {
			out += "\\\\";
		} else if (c < 32 || c == 127) {
			char code[8];
			snprintf(code, sizeof(code), "\\%03d", c);
			out += code;
		} else {
			out += (char)c;
		}
	}
	return out;
}

// The entries in their printed form. p_patterns: the filters that apply (BOTH
// when the dialog has just been shown).
std::vector<std::string> expected_listing(const std::string &p_folder, bool p_at_base,
		const std::vector<std::string> &p_patterns = BOTH) {
	std::vector<std::string> entries;
	for (const auto &e : std::filesystem::directory_iterator(p_folder)) {
		std::string name = e.path().filename().string();
		if (name[0] == '.') {
			continue;
		}
		if (e.is_directory()) {
			entries.push_back(" " + name + "/");
		} else if (passes(name, p_patterns)) {
			entries.push_back(name);
		}
	}
	if (!p_at_base) {
		entries.push_back(" ../");
	}
	std::sort(entries.begin(), entries.end(), [](const std::string &a, const std::string &b) {
		std::string la = without_ascii_case(a), lb = without_ascii_case(b);
		return la != lb ? la < lb : a < b;
	});
	for (std::string &e : entries) {
		e = printed(e);
	}
	return entries;
}

// The listing the example printed for the last showing of the file dialog:
// its "entry file" lines come just before the "shown file" line.
std::vector<std::string> listing_of_showing(const std::string &p_out) {
	std::vector<std::string> entries, last;
	std::istringstream in(p_out);
	std::string line;
	while (std::getline(in, line)) {
		if (line.compare(0, 11, "shown file ") == 0) {
			last = entries;
			entries.clear();
		} else if (line.compare(0, 6, "shown ") == 0) {
			entries.clear();
		} else if (line.compare(0, 11, "entry file ") == 0) {
			size_t open = line.find('[');
			if (open != std::string::npos && line.back() == ']') {
				entries.push_back(line.substr(open + 1, line.size() - open - 2));
			}
		}
	}
	return last;
}

int index_of(const std::vector<std::string> &p_entries, const std::string &p_entry) {
	auto it = std::find(p_entries.begin(), p_entries.end(), p_entry);
	return it == p_entries.end() ? -1 : (int)(it - p_entries.begin());
}

std::vector<std::string> downs(int p_count) {
	return std::vector<std::string>(p_count > 0 ? p_count : 0, "Down");
}

class FileDialogRun : public ::testing::Test {
protected:
	test_support::TempFolder folder;
	std::string base;

	void SetUp() override {
		base = std::filesystem::canonical(folder.path()).string();
		for (const char *dir : { "Zeta", "alpha dir", ".hidden dir", "Ünïcode folder" }) {
			std::filesystem::create_directories(base + "/" + dir);
		}
		for (const char *file : { "b file.txt", "A.txt", "photo.PNG.bak", ".hidden", "é.txt", "zeta.txt", "notes.md", "Zeta/inner.txt",
					 "Ünïcode folder/naïve.txt", "line\nbreak.txt", "back\\slash.txt" }) {
			test_support::write_file(base + "/" + file, "x");
		}
	}

	// The Tab stop just before the dialog's button: the field of the file name.
	static std::string name_field(const std::string &p_out, const std::string &p_button) {
		gui_program::Place button = gui_program::place_of(p_out, "file.button." + p_button);
		for (int i = 2; i < 16; i++) {
			gui_program::Place p = gui_program::place_of(p_out, "file.focus" + std::to_string(i));
			if (p.found && p.x == button.x && p.y == button.y && p.w == button.w) {
				return "file.focus" + std::to_string(i - 1);
			}
		}
		return "file.none";
	}
};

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
