// Script errors swept over every point of a GUI frame that calls slots or hooks (an allocation failing, a finaliser raising): after each caught error the frame's flags, counts and listings are back, and the next round gives the control's result.
#include <gtest/gtest.h>

#include <ctype.h>
#include <dirent.h>
#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

#include "gui/containers/box_container.h"
#include "gui/widgets/child_order.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/file_dialog_folder.h"
#include "gui/widgets/slider.h"
#include "lua/bindings/script_gui_test.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"

namespace {

using test_support::lua_fixture;
using test_support::LuaCountdown;

// What a case's preparation may give its fixture.
struct SweepWorld {
	lua_State *L;
	ColumnContainer *root; // the window's root column
	test_support::TempFolder *folder;
	std::string *clear_globals;
};

struct SweepCase {
	const char *name;
	const char *fixture; // under lua/bindings/gui_error_sweeps/
	const char *globals; // the fixture's globals, cleared before the window goes
	const char *control; // what a round gives with no error
	// Gives the fixture what it works on, as the globals it names; may be null.
	void (*prepare)(const SweepWorld &p_world);
};

// A picker in the window, as cp, and its blue slider's range, as blue.
void prepare_color_picker(const SweepWorld &p_world) {
	GUI::ColorPicker *picker = memnew(GUI::ColorPicker(false));
	p_world.root->add(picker);
	std::vector<GUI::Slider *> sliders = grandchildren_of<GUI::Slider>(picker);
	ASSERT_EQ(sliders.size(), 3u);
	tolua_pushusertype(p_world.L, picker, "GUI::ColorPicker");
	lua_setglobal(p_world.L, "cp");
	tolua_pushusertype(p_world.L, sliders[2]->get_range(), "GUI::RangeBase");
	lua_setglobal(p_world.L, "blue");
	*p_world.clear_globals += " cp = nil blue = nil";
}

// A folder of two files, as folder, listed through the real file system.
void prepare_folder(const SweepWorld &p_world) {
	file_dialog_test::use_real_file_system();
	p_world.folder->write("a.txt", "a");
	p_world.folder->write("b.txt", "b");
	lua_pushstring(p_world.L, p_world.folder->path().c_str());
	lua_setglobal(p_world.L, "folder");
}

// A theme folder holding themes/plain/skin.cfg, which sets the label margin, as themes.
void prepare_theme(const SweepWorld &p_world) {
	file_dialog_test::use_real_file_system();
	p_world.folder->make_dir("plain");
	p_world.folder->write("plain/skin.cfg", "[constant_list]\nLABEL_MARGIN = 7\n");
	lua_pushstring(p_world.L, p_world.folder->path().c_str());
	lua_setglobal(p_world.L, "themes");
}

// The file descriptors the process holds open.
int open_files(lua_State *L) {
	int count = 0;
	if (DIR *dir = opendir("/proc/self/fd")) {
		while (readdir(dir)) {
			count++;
		}
		closedir(dir);
	}
	lua_pushinteger(L, count);
	return 1;
}

// A theme in themes/fonted whose label font comes from a font file, as
// themes, and open_files for the script.
void prepare_font_theme(const SweepWorld &p_world) {
	file_dialog_test::use_real_file_system();
	p_world.folder->make_dir("fonted");
	p_world.folder->write("fonted/skin.cfg", "[font_list]\nLABEL = small_font.cfg\n");
	p_world.folder->write("fonted/small_font.cfg",
			"[info]\nheight = 14\nascent = 11\n\n[characters]\n65 = 0,0,8,14,glyphs.png\n66 = 8,0,7,14,3,glyphs.png\n");
	lua_pushstring(p_world.L, p_world.folder->path().c_str());
	lua_setglobal(p_world.L, "themes");
	lua_register(p_world.L, "open_files", open_files);
}

// A column in the window's root, as column.
void prepare_column(const SweepWorld &p_world) {
	GUI::VBoxContainer *column = memnew(GUI::VBoxContainer);
	p_world.root->add(column);
	tolua_pushusertype(p_world.L, column, "GUI::VBoxContainer");
	lua_setglobal(p_world.L, "column");
}

const SweepCase SWEEPS[] = {
	{ "an editor's row set while its range reports", "text_edit_set_row.lua", "editor_window:delete() t = nil range = nil column = nil editor_window = nil receiver = nil",
			"50 50", nullptr }, // the row, and the range at it
	{ "a question dialog's row replaced while its button reports", "question_dialog_press.lua", "q:delete() q = nil B = nil receiver = nil",
			"1 alive, true", nullptr }, // the current row's button alone, the dialog shown
	{ "a colour picker's sliders moved by set_color", "color_picker_set_color.lua", "receiver = nil",
			"200 heard 1", prepare_color_picker }, // the slider's value, heard once as the colour
	{ "a file dialog's cursor placed by a listing", "file_dialog_cursor.lua", "d:delete() d = nil LAST = nil",
			"heard 1 on a.txt", prepare_folder },
	{ "a theme loader reading its theme", "theme_loader_open.lua", "loader:delete() theme_window:delete() cf:delete() fa:delete() loader = nil cf = nil fa = nil skin = nil theme_window = nil receiver = nil",
			"default, then 7", prepare_theme }, // the script's own read changes nothing; the theme sets the margin
	{ "a theme loader reading a font file of its theme", "theme_loader_font.lua",
			"loader:delete() theme_window:delete() cf:delete() fa:delete() painter:delete() loader = nil cf = nil fa = nil skin = nil theme_window = nil painter = nil", "2 characters, 0 more files open", prepare_font_theme },
	{ "a window laying out a script widget", "window_layout.lua", "w = nil column = nil",
			"30 then 20", prepare_column }, // the height asked for before the round, then the one asked for after
	{ "a label measuring its text through a script's painter", "label_set_text.lua",
			"label_window:delete() painter:delete() label = nil column = nil label_window = nil painter = nil", "15 wide", nullptr }, // the widest line: three characters of 5
	{ "a window emitting its one-shot update signal", "window_update_signal.lua", "receiver = nil",
			"1 then 0", nullptr }, // heard by the next check, and by no later one
};

void PrintTo(const SweepCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

class GuiErrorSweeps : public ScriptGuiTest, public testing::WithParamInterface<SweepCase> {
protected:
	test_support::TempFolder folder;

	void SetUp() override {
		ScriptGuiTest::SetUp();
		publish_window();
		clear_globals = std::string(GetParam().globals) + " result = nil CONTROL = nil ARM = nil";
		if (GetParam().prepare) {
			GetParam().prepare(SweepWorld{ L, root, &folder, &clear_globals });
		}
	}
};

TEST_P(GuiErrorSweeps, EachCaughtErrorLeavesTheNextRoundAsTheControls) {
	ASSERT_FALSE(HasFatalFailure());
	LuaCountdown countdown(L);
	lua(lua_fixture("lua/bindings/gui_error_sweeps/sweep.lua"));
	// The slots' own caught errors print their tracebacks.
	lua_test::StdoutCapture quiet;
	std::string error = lua_test::run(L, lua_fixture(std::string("lua/bindings/gui_error_sweeps/") + GetParam().fixture));
	std::string printed = quiet.text();
	ASSERT_EQ(error, "");
	std::string result = global("result");
	RecordProperty("sweep", result);
	EXPECT_EQ(global("CONTROL"), GetParam().control);
	// Both kinds of error fired, some of them reached the script, and every
	// next round matched the control.
	int fired_allocation = 0, caught_allocation = 0, fired_finaliser = 0, caught_finaliser = 0;
	ASSERT_EQ(sscanf(result.c_str(), "arm_allocation_failure fired %d caught %d, arm_countdown fired %d caught %d",
					  &fired_allocation, &caught_allocation, &fired_finaliser, &caught_finaliser),
			4)
			<< result << "\n"
			<< printed.substr(0, 2000);
	EXPECT_GT(fired_allocation, 0) << result;
	EXPECT_GT(fired_finaliser, 0) << result;
	EXPECT_GT(caught_allocation + caught_finaliser, 0) << result;
}

INSTANTIATE_TEST_SUITE_P(Frames, GuiErrorSweeps, testing::ValuesIn(SWEEPS),
		[](const testing::TestParamInfo<SweepCase> &p_info) {
			// text_edit_set_row.lua names the case TextEditSetRow.
			std::string name;
			bool word_start = true;
			for (const char *c = p_info.param.fixture; *c && *c != '.'; c++) {
				if (*c == '_') {
					word_start = true;
					continue;
				}
				name += word_start ? (char)toupper((unsigned char)*c) : *c;
				word_start = false;
			}
			return name;
		});

} // namespace
