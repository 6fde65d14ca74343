// GUI windows seen from Lua scripts: a root and a dialog built by a script, its signals heard by a script, a script window's skin_changed override, and windows the engine or a script deletes.
#include <gtest/gtest.h>

#include <string>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/image_painter.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;

class ScriptWindow : public lua_test::LuaTest {
protected:
	// The fixture owns the painter and the skin; the script is handed plain pointers to them. As
	// members they are destroyed only after TearDown has collected the script's windows.
	ImagePainter painter{ 160, 120 };
	GUI::Skin skin;

	void SetUp() override {
		LuaTest::SetUp();
		// The pointer goes over together with a class name, so it is cast to that very class
		// first: the address of an ImagePainter need not be the address of its GUI::Painter part.
		tolua_pushusertype(L, (GUI::Painter *)&painter, "GUI::Painter");
		lua_setglobal(L, "painter");
		tolua_pushusertype(L, &skin, "GUI::Skin");
		lua_setglobal(L, "skin");
		// A container whose children fill it, as scripts write their own.
		lua(lua_fixture("lua/bindings/script_api_window_tree/make_box.lua"));
	}
	void TearDown() override {
		lua("root = nil dialog = nil box = nil sw = nil receiver = nil ok = nil err = nil calls = nil painter = nil skin = nil");
		lua_gc(L, LUA_GCCOLLECT, 0);
		LuaTest::TearDown();
	}
};

TEST_F(ScriptWindow, AScriptBuildsARootAndAModalDialogAndPlacesIt) {
	lua(lua_fixture("lua/bindings/script_api_window_tree/a_script_builds_a_root_and_a_modal_dialog_and_places_it.lua"));
	EXPECT_EQ(eval("dialog:is_visible()"), "true");
	EXPECT_EQ(eval("dialog:get_mode() == GUI.Window.MODE_MODAL"), "true");
	// A 60x40 dialog at (50, 40) stands in the middle of the painter's 160x120 area: (160 - 60) /
	// 2 = 50 and (120 - 40) / 2 = 40.
	EXPECT_EQ(eval("dialog:get_pos().x .. ' ' .. dialog:get_pos().y"), "50 40");
	EXPECT_EQ(eval("dialog:get_size().width .. ' ' .. dialog:get_size().height"), "60 40");
	EXPECT_EQ(eval("dialog:get_parent() == root and dialog:get_root() == root"), "true");
	// The two constants are joined as text, not added: 3 and 2 give 32.
	EXPECT_EQ(eval("GUI.Window.SIZE_HCENTER .. GUI.Window.MODE_POPUP"), "32");
	lua("root:check_for_updates() root:redraw_all() root:redraw_all(GUI.Rect(GUI.Point(0, 0), GUI.Point(5, 5)))");
	EXPECT_GT(painter.count_calls("update_screen_rect"), 0);
	// The dialog goes with its root, while the script's global still names it; the next call
	// through that global has to end in an error the script can catch.
	lua("root:delete()");
	lua("ok, err = pcall(function() return dialog:is_visible() end)");
	EXPECT_NE(global("err").find("object was deleted"), std::string::npos) << global("err");
}

TEST_F(ScriptWindow, AScriptHearsAPopupCancelledByEscape) {
	lua(lua_fixture("lua/bindings/script_api_window_tree/a_script_hears_a_popup_cancelled_by_escape.lua"));
	EXPECT_EQ(global("calls"), "cancel key 7");
	EXPECT_EQ(eval("dialog:is_visible()"), "false");
	lua("receiver = nil root:delete()");
}

TEST_F(ScriptWindow, AScriptWindowOverridesSkinChangedAndReachesItsBase) {
	lua(lua_fixture("lua/bindings/script_api_window_tree/a_script_window_overrides_skin_changed_and_reaches_its_base.lua"));
	EXPECT_EQ(global("calls"), "11");
	lua("receiver = nil root:delete()");
}

TEST_F(ScriptWindow, TheCollectorLeavesAChildWindowToItsParent) {
	GUI::Window *root = new GUI::Window(&painter, nullptr, &skin);
	tolua_pushusertype(L, root, "GUI::Window");
	lua_setglobal(L, "root");
	lua(lua_fixture("lua/bindings/script_api_window_tree/the_collector_leaves_a_child_window_to_its_parent.lua"));
	lua_gc(L, LUA_GCCOLLECT, 0);
	EXPECT_NE(root->find_window_at_pos(Point(5, 5)), root) << "the child window is still in the tree";
	lua("root = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
	// The window was made with new on this side, so the test deletes it; had the collection above
	// freed it as well, this would be a second delete.
	delete root;
}

TEST_F(ScriptWindow, WrongArgumentsAreLuaErrors) {
	lua("ok, err = pcall(function() return GUI.Window(nil) end)");
	EXPECT_EQ(eval("ok"), "false") << global("err");
	// A point is given where a widget belongs, on a window that is otherwise whole, so that the
	// argument alone is wrong.
	lua(R"(root = GUI.Window(painter, nil, skin)
ok, err = pcall(function() root:set_focus(GUI.Point(1, 1)) end))");
	EXPECT_EQ(eval("ok"), "false") << global("err");
	lua("ok, err = pcall(function() root:set_root_frame(nil) end)");
	EXPECT_EQ(eval("ok"), "false") << global("err");
	lua("root:delete()");
}

} // namespace
