// The range bars seen from Lua scripts: scroll bars, arrow buttons, spinners, progress bars, value labels and separators made, bound to ranges and driven, and script mistakes with them ending in Lua errors.
#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/arrow_button.h"
#include "gui/widgets/scroll_bar.h"
#include "gui/widgets/up_down.h"
#include "lua/bindings/script_gui_test.h"
#include "os/keyboard.h"

namespace {

using GUI::Point;

class ScriptBars : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "b = nil h = nil v = nil r = nil got = nil ok = nil err = nil receiver = nil";
	}
	std::string error_of(const std::string &p_code) {
		lua("ok, err = pcall(function() " + p_code + " end)");
		return eval("ok") == "true" ? "no error" : global("err");
	}
};

TEST_F(ScriptBars, AScrollBarIsMadeAndDrivenFromAScript) {
	lua("h = GUI.HScrollBar() v = GUI.VScrollBar() b = GUI.ScrollBar(GUI.HORIZONTAL)\n"
		"r = GUI.Range() r:set_page(10)\n"
		"v:set_range(r)\n"
		"got = ''\n"
		"receiver = {}\n"
		"function receiver:moved(value) got = got .. value .. ' ' end\n"
		"r.value_changed_signal:connect(receiver, 'moved')\n");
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

TEST_F(ScriptBars, AScriptScrollBarHearsItsRangeHooks) {
	lua("b = GUI.Lua__ScrollBar(GUI.HORIZONTAL)\n"
		"got = ''\n"
		"function b:value_changed(value) got = got .. 'v' .. value end\n"
		"b:tolua__set_instance(b)\n"
		"b:get_range():set(25)\n");
	EXPECT_EQ(global("got"), "v25");
	EXPECT_EQ(global_object<GUI::ScrollBar>("b")->get_orientation(), GUI::HORIZONTAL);
	lua("b:delete()");
}

TEST_F(ScriptBars, ScrollBarMistakesEndInLuaErrors) {
	EXPECT_NE(error_of("b = GUI.ScrollBar('sideways')"), "no error");
	EXPECT_NE(error_of("GUI.ScrollBar:set_can_focus_by_default()"), "no error");
	lua("b = GUI.VScrollBar() b:delete()");
	EXPECT_NE(error_of("b:get_range()").find("object was deleted"), std::string::npos);
}

TEST_F(ScriptBars, ArrowButtonsAndSpinnersStepAScriptsRange) {
	lua("b = GUI.ArrowButton(GUI.DOWN) h = GUI.ArrowButton(GUI.UP, true) v = GUI.UpDown()\n"
		"r = GUI.Range() r:set_page(40) r:set(50)\n"
		"b:set_range(r) b:set_page_increment(true)\n"
		"v:set_range(r)\n"
		"h:set_dir(GUI.LEFT)\n");
	EXPECT_EQ(eval("b:get_dir() .. ' ' .. h:get_dir() .. ' ' .. b:get_type() .. ' ' .. v:get_type()"), "2 1 ArrowButton UpDown");
	GUI::ArrowButton *b = global_object<GUI::ArrowButton>("b");
	root->add(b);
	b->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, true, 0);
	b->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, false, 0);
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

TEST_F(ScriptBars, AScriptArrowButtonHearsItsPresses) {
	lua("b = GUI.Lua__ArrowButton(GUI.RIGHT)\n"
		"got = ''\n"
		"function b:pressed() got = got .. 'p' end\n"
		"b:tolua__set_instance(b)\n"
		"v = GUI.Lua__UpDown()\n");
	GUI::ArrowButton *b = global_object<GUI::ArrowButton>("b");
	root->add(b);
	b->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, true, 0);
	b->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, false, 0);
	EXPECT_EQ(global("got"), "p");
	lua("b:delete() v:delete()");
}

TEST_F(ScriptBars, ArrowButtonMistakesEndInLuaErrors) {
	EXPECT_NE(error_of("b = GUI.ArrowButton()"), "no error") << "the direction is needed";
	lua("b = GUI.ArrowButton(GUI.UP)");
	EXPECT_NE(error_of("b:set_range(GUI.Point(1, 2))"), "no error");
	EXPECT_NE(error_of("b:set_dir('up')"), "no error");
	lua("b:delete()");
	EXPECT_NE(error_of("b:get_dir()").find("object was deleted"), std::string::npos);
}

} // namespace
