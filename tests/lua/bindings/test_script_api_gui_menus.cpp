// Popup menus seen from Lua scripts: building entries, the chosen entry's id and user data reaching script slots, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "gui/base/keyboard.h"
#include "gui/widgets/popup_menu.h"
#include "lua/bindings/script_gui_test.h"

namespace {

using GUI::Point;

class ScriptMenus : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		window->set_size(Point(120, 80));
		tolua_pushusertype(L, window, "GUI::Window");
		lua_setglobal(L, "win");
		clear_globals = "m = nil r = nil calls = nil tag = nil win = nil sub = nil";
	}
	void tap(unsigned long p_code) {
		window->key(0, p_code, true, false, 0);
		window->key(0, p_code, false, false, 0);
	}
};

TEST_F(ScriptMenus, AChosenEntryReachesScriptSlotsWithItsIdAndUserData) {
	lua("calls = ''\n"
		"tag = GUI.Point(4, 5)\n"
		"m = GUI.PopUpMenu(win)\n"
		"m:add_item('first', 20, tag)\n"
		"m:add_separator()\n"
		"m:add_check_item('second', true)\n"
		"r = {}\n"
		"function r:sel(id, data) calls = calls .. 'sel ' .. id .. ' ' .. tostring(data == nil) .. ' ' end\n"
		"function r:id(id) calls = calls .. 'id ' .. id .. ' ' end\n"
		"function r:chk(id, on) calls = calls .. 'chk ' .. id .. ' ' .. tostring(on) .. ' ' end\n"
		"function r:pre() calls = calls .. 'pre ' end\n"
		"m.selected_id_userdata_signal:connect(r, 'sel')\n"
		"m.selected_id_signal:connect(r, 'id')\n"
		"m.checked_id_signal:connect(r, 'chk')\n"
		"m.pre_show_signal:connect(r, 'pre')\n"
		"m:popup(GUI.Point(10, 10))\n"
		"calls = calls .. tostring(m:is_visible()) .. ' ' .. m:get_item_text(21) .. ' ' .. tostring(m:has_ID(22)) .. ' '\n");
	window->check_for_updates();
	// Tab focuses the first entry; Return chooses it.
	tap(GUI::KEY_TAB);
	tap(GUI::KEY_RETURN);
	lua("calls = calls .. tostring(m:is_visible()) .. ' ' m:popup()");
	window->check_for_updates();
	tap(GUI::KEY_TAB);
	tap(GUI::KEY_DOWN);
	tap(GUI::KEY_RETURN);
	lua("calls = calls .. tostring(m:is_item_checked(21))");
	EXPECT_EQ(global("calls"), "pre true second false sel 20 false id 20 false pre chk 21 false false");
}

TEST_F(ScriptMenus, ScriptMistakesGiveLuaErrors) {
	lua("m = GUI.PopUpMenu(win)");
	EXPECT_NE(error_of("m:add_item()"), "no error");
	EXPECT_NE(error_of("m:popup('here')"), "no error");
	EXPECT_NE(error_of("GUI.PopUpMenu()"), "no error");
	EXPECT_EQ(error_of("m:add_item('x', 1) m:clear() m:delete()"), "no error");
	EXPECT_NE(error_of("m:add_item('y')"), "no error");
}

TEST_F(ScriptMenus, AScriptSubclassIsAMenu) {
	lua("sub = GUI.Lua__PopUpMenu(win) sub:add_item('a') calls = sub:get_item_text(0)");
	EXPECT_EQ(global("calls"), "a");
}

} // namespace
