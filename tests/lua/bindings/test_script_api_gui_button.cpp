// Buttons seen from Lua scripts: construction and markers, pressed and toggled signals reaching script slots, and script buttons whose hooks the engine runs.
#include <gtest/gtest.h>

#include <string>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/gui_test_support.h"
#include "gui/image_painter.h"
#include "gui/widgets/button.h"
#include "lua/lua_test_support.h"

namespace {

using GUI::Point;

// Drives buttons from both sides: a Lua chunk builds one in global b and the engine calls it in
// C++, or the reverse, and results come back through the Lua global calls. A test places the
// button under the root container, which hands it over to the window's frame tree, and then feeds
// it mouse events directly. Slots and hooks append to calls, so one string comparison checks which
// of them ran and in what order.
class ScriptButton : public lua_test::LuaTest {
protected:
	ImagePainter painter{ 60, 30 };
	GUI::Skin skin;
	GUI::Window *window = nullptr;
	ColumnContainer *root = nullptr;

	void SetUp() override {
		LuaTest::SetUp();
		window = new GUI::Window(&painter, nullptr, &skin);
		root = memnew(ColumnContainer);
		window->set_root_frame(root);
	}
	void TearDown() override {
		// Script references are dropped and collected first, while the window and the frames under
		// it still exist; deleting the window before this would leave the collector facing proxies
		// of freed buttons.
		lua("b = nil r = nil calls = nil");
		lua_gc(L, LUA_GCCOLLECT, 0);
		delete window;
		LuaTest::TearDown();
	}
	GUI::Button *global_button(const char *p_name) {
		// The cast is unchecked, so the named global must hold a button. Callers assert on the
		// result before they use it.
		lua_getglobal(L, p_name);
		GUI::Button *b = (GUI::Button *)tolua_tousertype(L, -1, 0);
		lua_pop(L, 1);
		return b;
	}
	static void click(GUI::Button *p_button) {
		// A click takes both halves, press and release at the same point inside the button.
		p_button->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, true, 0);
		p_button->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, false, 0);
	}
};

TEST_F(ScriptButton, ConstructorsMarkersAndConstants) {
	// The ampersand marks the accelerator and is stripped from the text: '&Play' reads back as
	// Play, with 80, the code of 'P', and -1 for no icon.
	lua("b = GUI.Button('&Play') calls = b:get_text() .. ' ' .. b:get_accelerator() .. ' ' .. b:get_icon()");
	EXPECT_EQ(global("calls"), "Play 80 -1");
	lua("b = GUI.Button(5) calls = tostring(b:has_icon()) .. ' ' .. b:get_icon() .. ' [' .. b:get_text() .. ']'");
	EXPECT_EQ(global("calls"), "true 5 []");
	lua("calls = GUI.BaseButton.DRAW_NORMAL .. GUI.BaseButton.DRAW_PRESSED .. GUI.BaseButton.DRAW_HOVER .. "
		"GUI.BaseButton.DRAW_DISABLED");
	EXPECT_EQ(global("calls"), "0123");
}

TEST_F(ScriptButton, SignalsReachScriptSlots) {
	lua("calls = ''\n"
		"b = GUI.Button('Go') b:set_toggle_mode(true)\n"
		"r = {}\n"
		"function r:on_pressed() calls = calls .. 'p' end\n"
		"function r:on_toggled(on) calls = calls .. (on and 'T' or 'F') end\n"
		"function r:on_hover(inside) calls = calls .. (inside and 'i' or 'o') end\n"
		"b.pressed_signal:connect(r, 'on_pressed')\n"
		"b.toggled_signal:connect(r, 'on_toggled')\n"
		"b.hover_signal:connect(r, 'on_hover')\n");
	GUI::Button *b = global_button("b");
	ASSERT_TRUE(b);
	root->add(b);
	b->mouse_enter();
	click(b);
	click(b);
	b->mouse_leave();
	// Mouse enter gives i, the first click p then T, the second p then F, and leaving gives o. So
	// pressed is heard before toggled on each click, and two clicks end with the button up again.
	EXPECT_EQ(global("calls"), "ipTpFo");
	lua("calls = tostring(b:is_pressed())");
	EXPECT_EQ(global("calls"), "false");
}

TEST_F(ScriptButton, AScriptButtonsHooksRunOnActivation) {
	// The pressed hook calls Button__get_type, which reaches the base version and yields Button,
	// while the engine's own get_type call gets the script's Menu Entry.
	lua("calls = ''\n"
		"b = GUI.Lua__Button('x')\n"
		"function b:pressed() calls = calls .. 'pressed ' .. self:Button__get_type() end\n"
		"function b:get_type() return 'Menu Entry' end\n"
		"b:tolua__set_instance(b)\n");
	GUI::Button *b = global_button("b");
	ASSERT_TRUE(b);
	root->add(b);
	click(b);
	EXPECT_EQ(global("calls"), "pressed Button");
	EXPECT_EQ(std::string(b->get_type().utf8().get_data()), "Menu Entry");
}

} // namespace
