// The tree seen from Lua scripts: building items and cells, hearing their signals, walking the selection, deleting items, and script mistakes with items and ranges ending in Lua errors.
#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/tree.h"
#include "lua/bindings/script_gui_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;

class ScriptTree : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "t = nil root = nil a = nil b = nil a1 = nil r = nil got = nil ok = nil err = nil receiver = nil "
						"other = nil x = nil y = nil z = nil items = nil kept = nil again = nil";
	}
};

TEST_F(ScriptTree, ItemsAndCellsAreBuiltAndHeard) {
	lua(lua_fixture("lua/bindings/script_api_gui_tree/items_and_cells_are_built_and_heard.lua"));
	EXPECT_EQ(global("got"), "c1c0c0s1k");
	EXPECT_EQ(eval("a:get_text(1) .. tostring(a:is_checked(0)) .. a:get_cell_mode(0)"), "hellotrue1");
	EXPECT_EQ(eval("t:get_selected() == a"), "true");
	EXPECT_EQ(eval("root:get_childs() == a and a:get_next() == b and b:get_parent() == root"), "true");
	EXPECT_EQ(eval("GUI.Tree.COLUMN_EXPAND .. GUI.Tree.SELECT_MULTI .. GUI.CELL_MODE_CUSTOM"), "-124");
	lua("ok, x, y = t:get_selected(nil, 0)");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(x == a) .. ' ' .. y"), "true true 1");
	lua(R"(function receiver:popup(c, rect) got = c .. ':' .. rect.pos.x .. ',' .. rect.pos.y .. ',' .. rect.size.x end
a.custom_popup_signal:connect(receiver, 'popup'))");
	global_object<GUI::TreeItem>("a")->custom_popup_signal.call(1, GUI::Rect(Point(5, 6), Point(7, 8)));
	EXPECT_EQ(global("got"), "1:5,6,7");
	lua("ok, x, y = t:get_selected(a, 1)");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(x)"), "false nil");
}

TEST_F(ScriptTree, ADeletedItemTakesItsSubtreeAndItsScriptValues) {
	lua(lua_fixture("lua/bindings/script_api_gui_tree/a_deleted_item_takes_its_subtree_and_its_script_values.lua"));
	EXPECT_EQ(eval("root:get_childs()"), "nil");
	EXPECT_NE(error_of("a1:get_text(0)"), "no error");
	EXPECT_NE(error_of("r:get()"), "no error") << "the cell's own range went with the item";
	EXPECT_NE(error_of("a:delete()"), "no error");
	lua("t:delete()");
	EXPECT_NE(error_of("root:get_text(0)"), "no error") << "the tree took its items";
}

// One script object hears the signals of many items: items taken from the
// front, the middle and the end of what it hears, and then the whole tree,
// leave the others heard and the object free to hear new ones.
TEST_F(ScriptTree, OneReceiverHearsManyItemsAsTheyGo) {
	lua(lua_fixture("lua/bindings/script_api_gui_tree/one_receiver_hears_many_items_as_they_go.lua"));
	EXPECT_EQ(global("kept"), "02 03 04 06 07 08 ");
	EXPECT_EQ(global("got"), "0");
}

TEST_F(ScriptTree, ScriptMistakesEndInLuaErrors) {
	lua(lua_fixture("lua/bindings/script_api_gui_tree/script_mistakes_end_in_lua_errors.lua"));
	EXPECT_EQ(eval("other:create_item(a)"), "nil") << "an item of another tree is no parent";
	EXPECT_NE(error_of("a:set_range(0, root)"), "no error");
	EXPECT_NE(error_of("a:set_range(0, a:get_range(0))"), "no error") << "a range the script did not make";
	EXPECT_EQ(error_of("r = GUI.Range() a:set_range(0, r, true) r:set(7)"), "no error");
	EXPECT_EQ(eval("a:get_range(0):get()"), "7");
	lua("r = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
	EXPECT_EQ(eval("a:get_range(0):get()"), "7") << "the item keeps the range it was given";
	EXPECT_NE(error_of("t:get_selected(nil, 'x')"), "no error");
	EXPECT_NE(error_of("t:get_selected(a)"), "no error");
	// Deleting an item from its own selection slot while the tree walks the items is refused.
	lua(lua_fixture("lua/bindings/script_api_gui_tree/script_mistakes_end_in_lua_errors_2.lua"));
	EXPECT_EQ(eval("ok"), "false");
	EXPECT_EQ(eval("root:get_childs() == a"), "true");
	lua("other:delete() t:delete()");
}

} // namespace
