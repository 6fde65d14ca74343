// The range bars seen from Lua scripts: scroll bars, arrow buttons, spinners, progress bars, value labels and separators made, bound to ranges and driven, and script mistakes with them ending in Lua errors.
#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/arrow_button.h"
#include "gui/widgets/progress_bar.h"
#include "gui/widgets/scroll_bar.h"
#include "gui/widgets/separator.h"
#include "gui/widgets/up_down.h"
#include "gui/widgets/value_label.h"
#include "lua/bindings/script_gui_test.h"
#include "os/keyboard.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;

std::string str_of(const String &p_text) {
	std::string out;
	for (int i = 0; i < p_text.length(); i++) {
		out += (char)p_text[i];
	}
	return out;
}

class ScriptBars : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "b = nil h = nil v = nil r = nil got = nil ok = nil err = nil receiver = nil";
	}
	// Puts the arrow button a global names into the window and clicks it.
	void click(const char *p_name) {
		GUI::ArrowButton *b = global_object<GUI::ArrowButton>(p_name);
		root->add(b);
		b->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, true, 0);
		b->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, false, 0);
	}
};

TEST_F(ScriptBars, AScrollBarIsMadeAndDrivenFromAScript) {
	lua(lua_fixture("lua/bindings/script_api_gui_bars/a_scroll_bar_is_made_and_driven_from_a_script.lua"));
	EXPECT_EQ(eval("h:get_type() .. ' ' .. v:get_type() .. ' ' .. b:get_type()"), "ScrollBar ScrollBar ScrollBar");
	GUI::ScrollBar *v = global_object<GUI::ScrollBar>("v");
	GUI::ScrollBar *b = global_object<GUI::ScrollBar>("b");
	EXPECT_EQ(v->get_orientation(), GUI::VERTICAL);
	EXPECT_EQ(b->get_orientation(), GUI::HORIZONTAL);
	root->add(v);
	EXPECT_TRUE(v->key(0, KEY_DOWN, true, false, 0));
	EXPECT_TRUE(v->key(0, KEY_END, true, false, 0));
	EXPECT_EQ(global("got"), "1 90 ");
	lua("GUI.ScrollBar:set_can_focus_by_default(false) b = GUI.VScrollBar() GUI.ScrollBar:set_can_focus_by_default(true)");
	EXPECT_EQ(global_object<GUI::ScrollBar>("b")->get_focus_mode(), GUI::FOCUS_NONE);
	lua("v:set_range(nil) r = nil");
}

// A scroll bar's hooks are its frame queries: its range's changes reach a
// script through the range's signal, never through a method of the bar.
TEST_F(ScriptBars, AScriptScrollBarHearsItsRangeThroughTheSignal) {
	lua(lua_fixture("lua/bindings/script_api_gui_bars/a_script_scroll_bar_hears_its_range_through_the_signal.lua"));
	EXPECT_EQ(global("got"), "v25");
	GUI::ScrollBar *b = global_object<GUI::ScrollBar>("b");
	EXPECT_EQ(b->get_orientation(), GUI::HORIZONTAL);
	EXPECT_EQ(str_of(b->get_tooltip(Point())), "bar tip");
	lua("b:delete() r = nil");
}

TEST_F(ScriptBars, ArrowButtonsAndSpinnersStepAScriptsRange) {
	lua(lua_fixture("lua/bindings/script_api_gui_bars/arrow_buttons_and_spinners_step_a_scripts_range.lua"));
	EXPECT_EQ(eval("b:get_dir() .. ' ' .. h:get_dir() .. ' ' .. b:get_type() .. ' ' .. v:get_type()"), "2 1 ArrowButton UpDown");
	click("b");
	EXPECT_EQ(eval("r:get()"), "60");
	lua("r = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
	EXPECT_EQ(eval("v:get_range():get()"), "60") << "the button and the spinner keep the script's range";
	GUI::UpDown *v = global_object<GUI::UpDown>("v");
	v->resize_tree(Point(10, 20));
	v->mouse_button(Point(1, 15), GUI::BUTTON_LEFT, true, 0);
	EXPECT_EQ(eval("v:get_range():get()"), "59");
	lua("b:set_auto_hide(true) b:set_range(nil) v:set_range(nil)");
}

// An arrow button's press is the engine's: a script hears it through the
// button's signal; a "pressed" of its own is never called by the engine.
TEST_F(ScriptBars, AScriptArrowButtonHearsItsPressesThroughTheSignal) {
	lua(lua_fixture("lua/bindings/script_api_gui_bars/a_script_arrow_button_hears_its_presses_through_the_signal.lua"));
	click("b");
	EXPECT_EQ(global("got"), "p");
	lua("b:delete() v:delete() r = nil");
}

TEST_F(ScriptBars, RangeDisplaysAndSeparatorsAreMadeFromAScript) {
	lua(lua_fixture("lua/bindings/script_api_gui_bars/range_displays_and_separators_are_made_from_a_script.lua"));
	EXPECT_EQ(str_of(global_object<GUI::ProgressBar>("b")->get_suffix()), " done");
	EXPECT_EQ(eval("v:get_align() .. ' ' .. GUI.ValueLabel.ALIGN_LEFT .. GUI.ValueLabel.ALIGN_CENTER .. GUI.ValueLabel.ALIGN_RIGHT"), "2 012");
	lua("r = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
	GUI::ValueLabel *v = global_object<GUI::ValueLabel>("v");
	ASSERT_NE(v->get_range(), nullptr) << "the label keeps the script's range";
	EXPECT_DOUBLE_EQ(v->get_range()->get(), 7);
	lua("got = h[1]:get_type() .. h[3]:get_type()");
	EXPECT_EQ(global("got"), "FrameFrame");
	lua("b2 = GUI.Lua__ProgressBar() b2:delete() b2 = nil v:set_range(nil) h[4]:delete()");
	EXPECT_EQ(v->get_range(), nullptr);
}

TEST_F(ScriptBars, MistakesEndInLuaErrors) {
	struct Case {
		const char *code;
		const char *want; // a part of the error; empty: any error
	};
	const Case cases[] = {
		{ "b = GUI.ScrollBar('sideways')", "" },
		{ "b = GUI.ScrollBar()", "" },
		{ "b = GUI.Separator()", "" },
		{ "GUI.ScrollBar:set_can_focus_by_default()", "" },
		{ "b = GUI.VScrollBar() b:delete() b:get_range()", "object was deleted" },
		{ "b = GUI.ArrowButton()", "" },
		{ "b = GUI.ArrowButton(GUI.UP) b:set_range(GUI.Point(1, 2))", "" },
		{ "b = GUI.ArrowButton(GUI.UP) b:set_dir('up')", "" },
		{ "b = GUI.ArrowButton(GUI.UP) b:delete() b:get_dir()", "object was deleted" },
		{ "v = GUI.ValueLabel() v:set_range(v)", "" },
		{ "v = GUI.ValueLabel() v:set_align()", "" },
		{ "GUI.ProgressBar():set_suffix({})", "" },
	};
	for (const Case &c : cases) {
		std::string err = error_of(c.code);
		EXPECT_NE(err, "no error") << c.code;
		EXPECT_NE(err.find(c.want), std::string::npos) << c.code << ": " << err;
	}
}

} // namespace
