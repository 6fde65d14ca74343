// Widgets that walk their own items while they call out to script code: a tree cleared (and filled again) from a row's signal during a click, a key or a script's select, a button group cleared or deleted from a member's update, and a Lua error that unwinds either walk or a button's activation.
#include <gtest/gtest.h>

#include <string>

#include "gui/base/skin_indices.h"
#include "gui/widgets/button.h"
#include "gui/widgets/button_group.h"
#include "gui/widgets/tree.h"
#include "lua/bindings/script_gui_test.h"
#include "os/keyboard.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;

const char *const QUEST_LOG = "lua/bindings/script_api_gui_item_walks/a_quest_log_cleared_from_its_rows_slots.lua";
const char *const GROUP = "lua/bindings/script_api_gui_item_walks/a_button_group_cleared_from_a_members_update.lua";

// The items a tree frees, counted (the script bridge's own hook still runs).
int items_freed = 0;
void (*bridge_item_freed)(const void *) = nullptr;
void count_item_freed(const void *p_item) {
	items_freed++;
	if (bridge_item_freed) {
		bridge_item_freed(p_item);
	}
}

class ScriptItemWalks : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		// Rows start at the tree's top-left corner.
		skin.set_stylebox(GUI::SB_TREE_NORMAL, GUI::StyleBox());
		skin.set_stylebox(GUI::SB_TREE_FOCUS, GUI::StyleBox());
		clear_globals = "t = nil rows = nil first_rows = nil step = nil receiver = nil g = nil buttons = nil b = nil "
						"on_update = nil ok = nil err = nil";
		bridge_item_freed = GUI::TreeItem::freed_hook;
		GUI::TreeItem::freed_hook = &count_item_freed;
		items_freed = 0;
	}
	void TearDown() override {
		GUI::TreeItem::freed_hook = bridge_item_freed;
		ScriptGuiTest::TearDown();
	}
	// Puts the script's tree "t" into the window and lays the window out.
	GUI::Tree *show_tree() {
		GUI::Tree *tree = global_object<GUI::Tree>("t");
		root->add(tree);
		publish_window();
		window->check_for_updates();
		return tree;
	}
	// The middle of the visible row p_row (from 0; the root is hidden), in the window's coordinates.
	Point row_point(GUI::Tree *p_tree, int p_row) {
		int h = p_tree->get_item_height(p_tree->get_root_item()->get_childs());
		return p_tree->get_global_pos() + Point(p_tree->get_size_cache().x / 2, h * p_row + h / 2);
	}
	void click(const Point &p_at) {
		window->mouse_button(p_at, GUI::BUTTON_LEFT, true, 0);
		window->mouse_button(p_at, GUI::BUTTON_LEFT, false, 0);
	}
};

// What one case connects and does: the rows of the log are, in the tree's
// walk order, the hidden root, rows[1], rows[2], its folded step, rows[3].
struct TreeWalkCase {
	const char *name;
	GUI::Tree::SelectMode mode;
	const char *before; // Lua run before the slots are connected
	const char *connect; // Lua connecting receiver's slots
	const char *action; // "click N" (visible row N), "down" (the Down key) or Lua
	bool refill;
	const char *heard;
};

void PrintTo(const TreeWalkCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

std::string case_name(const testing::TestParamInfo<TreeWalkCase> &p_info) {
	return p_info.param.name;
}

// Each slot clears the log while the walk still has rows to visit after it; a
// row visited later would hear "deselected" if the walk went on over them.
const TreeWalkCase tree_cases[] = {
	{ "TheClickedRowsSelectedSignal", GUI::Tree::SELECT_SINGLE, "",
			"rows[1].selected_signal:connect(receiver, 'clear') rows[3].deselected_signal:connect(receiver, 'deselected')", "click 0",
			false, "clear " },
	{ "TheClickedRowsSelectedSignalWithARefill", GUI::Tree::SELECT_SINGLE, "",
			"rows[1].selected_signal:connect(receiver, 'clear') rows[3].deselected_signal:connect(receiver, 'deselected')", "click 0",
			true, "clear " },
	{ "TheClickedRowsSelectedSignalSelectingRows", GUI::Tree::SELECT_ROW, "",
			"rows[1].selected_signal:connect(receiver, 'clear') rows[3].deselected_signal:connect(receiver, 'deselected')", "click 0",
			false, "clear " },
	{ "AnotherRowsDeselectedSignal", GUI::Tree::SELECT_SINGLE, "",
			"rows[1].deselected_signal:connect(receiver, 'clear') rows[2].deselected_signal:connect(receiver, 'deselected')",
			"click 2", false, "clear " },
	{ "AnotherRowsDeselectedSignalSelectingRows", GUI::Tree::SELECT_ROW, "rows[1]:select(0) rows[2]:select(0)",
			"rows[1].deselected_signal:connect(receiver, 'clear') rows[2].deselected_signal:connect(receiver, 'deselected')",
			"click 2", true, "clear " },
	{ "TheDownKey", GUI::Tree::SELECT_SINGLE, "rows[1]:select(0)",
			"rows[2].selected_signal:connect(receiver, 'clear') rows[3].deselected_signal:connect(receiver, 'deselected')", "down",
			false, "clear " },
	{ "TheDownKeyWithARefill", GUI::Tree::SELECT_SINGLE, "rows[1]:select(0)",
			"rows[2].selected_signal:connect(receiver, 'clear') rows[3].deselected_signal:connect(receiver, 'deselected')", "down",
			true, "clear " },
	// Selecting the folded step unfolds its row inside the walk.
	{ "TheCollapsedSignalInsideTheWalk", GUI::Tree::SELECT_SINGLE, "",
			"rows[2].collapsed_signal:connect(receiver, 'folded') rows[3].deselected_signal:connect(receiver, 'deselected')",
			"step:select(0)", false, "clear " },
	// The Down key from the folded row goes to its step.
	{ "TheCollapsedSignalInsideTheWalkOfTheDownKey", GUI::Tree::SELECT_ROW, "rows[2]:select(0)",
			"rows[2].collapsed_signal:connect(receiver, 'folded') rows[3].deselected_signal:connect(receiver, 'deselected')", "down",
			true, "clear " },
	// A script's own select runs the walk outside any event.
	{ "AScriptsSelect", GUI::Tree::SELECT_SINGLE, "",
			"rows[1].selected_signal:connect(receiver, 'clear') rows[3].deselected_signal:connect(receiver, 'deselected')",
			"rows[1]:select(0)", false, "clear " },
	{ "AScriptsSelectWithARefill", GUI::Tree::SELECT_SINGLE, "",
			"rows[1].selected_signal:connect(receiver, 'clear') rows[3].deselected_signal:connect(receiver, 'deselected')",
			"rows[1]:select(0)", true, "clear " },
};

class TreeWalks : public ScriptItemWalks, public testing::WithParamInterface<TreeWalkCase> {};

TEST_P(TreeWalks, TheWalkStopsAndTheClearedRowsGoWhenItEnds) {
	const TreeWalkCase &c = GetParam();
	lua(lua_fixture(QUEST_LOG));
	GUI::Tree *tree = show_tree();
	tree->set_select_mode(c.mode);
	lua(std::string("refill = ") + (c.refill ? "true " : "false ") + c.before);
	lua(c.connect);
	lua("heard = ''");
	std::string action = c.action;
	if (action.rfind("click ", 0) == 0) {
		click(row_point(tree, std::stoi(action.substr(6))));
	} else if (action == "down") {
		window->set_focus(tree);
		window->key(0, KEY_DOWN, true, false, 0);
		window->key(0, KEY_DOWN, false, false, 0);
	} else {
		lua(action);
	}
	EXPECT_EQ(global("heard"), c.heard);
	EXPECT_FALSE(tree->is_busy());
	EXPECT_FALSE(GUI::HandlerScope::active());
	// The cleared rows are gone for the script at once, and freed by now: the
	// root, three rows and the step.
	EXPECT_NE(error_of("first_rows[1]:get_text(0)"), "no error");
	EXPECT_EQ(items_freed, 5);
	if (c.refill) {
		EXPECT_EQ(eval("rows[1]:get_text(0) .. ',' .. rows[2]:get_text(0) .. ',' .. tostring(rows[2]:get_next())"),
				"quest 1,quest 2,nil");
		EXPECT_EQ(eval("t:get_selected()"), "nil") << "the new rows are not picked";
		// The new log answers clicks as the old one did.
		lua("heard = '' rows[2].selected_signal:connect(receiver, 'picked')");
		click(row_point(tree, 1));
		EXPECT_EQ(global("heard"), "picked ");
		EXPECT_EQ(eval("t:get_selected() == rows[2]"), "true");
	} else {
		EXPECT_EQ(eval("t:get_root_item()"), "nil");
	}
	EXPECT_EQ(error_of("t:delete() t = nil"), "no error") << "the tree is not left busy";
}

INSTANTIATE_TEST_SUITE_P(Signals, TreeWalks, testing::ValuesIn(tree_cases), case_name);

// A script's own tree whose update override (which the tree calls as it
// tells a row of a pick) clears it, once armed.
TEST_F(ScriptItemWalks, AScriptTreesOverrideThatClearsItDuringTheWalk) {
	lua("armed = false t = GUI.Lua__Tree() "
		"function t:update() if armed then armed = false heard = heard .. 'update ' t:clear() end end "
		"t:tolua__set_instance(t)");
	lua(lua_fixture(QUEST_LOG));
	GUI::Tree *tree = show_tree();
	lua("rows[3].deselected_signal:connect(receiver, 'deselected') heard = '' armed = true rows[2]:select(0)");
	EXPECT_EQ(global("heard"), "update ");
	EXPECT_FALSE(tree->is_busy());
	EXPECT_EQ(items_freed, 5);
	EXPECT_EQ(eval("t:get_root_item()"), "nil");
	lua("fill(1) rows[1]:select(0)");
	EXPECT_EQ(eval("t:get_selected() == rows[1]"), "true");
	lua("armed = nil");
}

// A tree whose layout call raises a Lua error once armed, as engine code
// calling into Lua may: the error unwinds the walk without its destructors.
class RaisingTree : public GUI::Tree {
public:
	lua_State *raise_in = nullptr;
	int calls_before = 0; // the calls that pass before the one that raises
	void check_minimum_size() override {
		if (raise_in && calls_before-- == 0) {
			lua_State *L = raise_in;
			raise_in = nullptr;
			luaL_error(L, "the log's layout failed");
		}
		GUI::Tree::check_minimum_size();
	}
};

TEST_F(ScriptItemWalks, ALuaErrorThatUnwindsTheTreesWalkLeavesItWhole) {
	RaisingTree *tree = memnew(RaisingTree);
	tolua_pushusertype(L, (GUI::Tree *)tree, "GUI::Tree");
	lua_setglobal(L, "t");
	lua(lua_fixture(QUEST_LOG));
	ASSERT_EQ(eval("t:get_root_item():get_childs() == rows[1]"), "true");
	show_tree();
	// The step's row unfolds inside the walk: its slot clears the log (the
	// clear's own layout call passes), then the unfolding's layout call after
	// the slot raises.
	lua("rows[2].collapsed_signal:connect(receiver, 'folded')");
	tree->raise_in = L;
	tree->calls_before = 1;
	lua("ok, err = pcall(function() step:select(0) end)");
	EXPECT_EQ(eval("ok"), "false");
	EXPECT_NE(global("err").find("the log's layout failed"), std::string::npos) << global("err");
	EXPECT_FALSE(tree->is_busy());
	EXPECT_FALSE(GUI::HandlerScope::active());
	EXPECT_EQ(eval("t:get_root_item()"), "nil");
	// The cleared rows wait for the next handler scope's end, then go.
	window->check_for_updates();
	EXPECT_EQ(items_freed, 5);
	lua("fill(2) rows[1]:select(0)");
	EXPECT_EQ(eval("t:get_selected() == rows[1]"), "true");
	lua("ok, err = pcall(function() rows[1]:delete() end)");
	EXPECT_EQ(eval("ok"), "true") << "an item of a tree that is not busy can be deleted: " << global("err");
}

// What a member's update does while the group presses and releases it.
struct GroupWalkCase {
	const char *name;
	const char *on_update; // the body of the member's on_update(i)
	const char *action; // "click N" (member N from 1) or Lua
	const char *heard;
	const char *current; // the group's current index afterwards, or "deleted"
};

void PrintTo(const GroupWalkCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

std::string group_case_name(const testing::TestParamInfo<GroupWalkCase> &p_info) {
	return p_info.param.name;
}

// The group's walk reaches member 1 first: its update changes the group while
// members 2 and 3 are still to be walked.
const GroupWalkCase group_cases[] = {
	{ "ClearsTheGroupInASetCurrent", "g:clear()", "g:set_current(2)", "update 1 current 2 ", "-1" },
	{ "ClearsTheGroupInAClick", "g:clear()", "click 3", "update 1 current 2 ", "-1" },
	{ "DeletesTheGroupInASetCurrent", "g:delete() g = nil", "g:set_current(2)", "update 1 ", "deleted" },
	{ "DeletesTheGroupInAClick", "g:delete() g = nil", "click 3", "update 1 ", "deleted" },
	{ "RemovesTheNextMember", "g:remove(buttons[2])", "g:set_current(2)", "update 1 current 2 ", "1" },
	{ "ClearsAndRefillsTheGroup", "g:clear() g:add_button(buttons[3]) g:add_button(buttons[1])", "g:set_current(2)",
			"update 1 current 2 ", "0" },
	// The deleted member's record stays in the list (with no button once the member is freed).
	{ "DeletesAnotherMember", "buttons[2]:delete() buttons[2] = nil", "g:set_current(2)", "update 1 current 2 ", "2" },
};

class GroupWalks : public ScriptItemWalks, public testing::WithParamInterface<GroupWalkCase> {};

TEST_P(GroupWalks, TheWalkGoesOnOverTheRecordsItStandsOn) {
	const GroupWalkCase &c = GetParam();
	lua(lua_fixture(GROUP));
	std::string arm = std::string("heard = '' on_update = function(i) ") + c.on_update + " end";
	std::string action = c.action;
	if (action.rfind("click ", 0) == 0) {
		// Armed between the press and the release: the release makes the member current.
		lua("b = buttons[" + action.substr(6) + "]");
		GUI::Frame *b = global_frame("b");
		b->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, true, 0);
		lua(arm);
		b->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, false, 0);
	} else {
		lua(arm);
		lua(action);
	}
	EXPECT_EQ(global("heard"), c.heard);
	EXPECT_FALSE(GUI::HandlerScope::active());
	if (std::string(c.current) == "deleted") {
		EXPECT_EQ(eval("g"), "nil");
	} else {
		EXPECT_EQ(eval("g:get_current()"), c.current);
		// The group still works: a member made current is the only one pressed.
		lua("g:clear() g:add_button(buttons[1]) g:add_button(buttons[3]) g:set_current(1)");
		EXPECT_EQ(eval("g:get_current() .. tostring(buttons[1]:is_pressed()) .. tostring(buttons[3]:is_pressed())"), "1falsetrue");
	}
}

INSTANTIATE_TEST_SUITE_P(Updates, GroupWalks, testing::ValuesIn(group_cases), group_case_name);

// A member whose update raises a Lua error once armed, as engine code calling into Lua may.
class RaisingButton : public GUI::Button {
public:
	lua_State *raise_in = nullptr;
	RaisingButton() :
			GUI::Button(String("raising")) {}
	void update() override {
		if (raise_in) {
			lua_State *L = raise_in;
			raise_in = nullptr;
			luaL_error(L, "the member's update failed");
		}
		GUI::Button::update();
	}
};

TEST_F(ScriptItemWalks, ALuaErrorThatUnwindsTheGroupsWalkLeavesItWhole) {
	RaisingButton *member = memnew(RaisingButton);
	root->add(member);
	tolua_pushusertype(L, (GUI::Button *)member, "GUI::Button");
	lua_setglobal(L, "b");
	lua(lua_fixture(GROUP));
	lua("g:clear() g:add_button(b) g:add_button(buttons[1]) g:add_button(buttons[2])");
	ASSERT_EQ(eval("g:get_current()"), "0");
	member->raise_in = L;
	lua("ok, err = pcall(function() g:set_current(1) end)");
	EXPECT_EQ(eval("ok"), "false");
	EXPECT_NE(global("err").find("the member's update failed"), std::string::npos) << global("err");
	EXPECT_FALSE(GUI::HandlerScope::active());
	// The group is not left setting its current member.
	lua("heard = '' g:set_current(2)");
	EXPECT_EQ(global("heard"), "current 2 ");
	EXPECT_EQ(eval("g:get_current()"), "2");
	lua("g:delete() g = nil");
}

// A button whose press hook raises a Lua error once armed, as engine code
// calling into Lua may: the error unwinds the activation.
class RaisingPressButton : public GUI::Button {
public:
	lua_State *raise_in = nullptr;
	RaisingPressButton() :
			GUI::Button(String("press")) {}
	void pressed() override {
		if (raise_in) {
			lua_State *L = raise_in;
			raise_in = nullptr;
			luaL_error(L, "the press failed");
		}
	}
};

// The activation's watch of the button leaves no trace of its frame behind:
// the button, deleted afterwards from a slot of a later activation or at
// once, names nothing of a call that is gone.
TEST_F(ScriptItemWalks, ALuaErrorThatUnwindsAButtonsActivationLeavesNothingOfItBehind) {
	for (int later_slot = 0; later_slot < 2; later_slot++) {
		RaisingPressButton *button = memnew(RaisingPressButton);
		tolua_pushusertype(L, (GUI::Button *)button, "GUI::Button");
		lua_setglobal(L, "b");
		button->raise_in = L;
		lua("ok, err = pcall(function() b:mouse_button(GUI.Point(1, 1), GUI.BUTTON_LEFT, true, 0) "
			"b:mouse_button(GUI.Point(1, 1), GUI.BUTTON_LEFT, false, 0) end)");
		EXPECT_EQ(eval("ok"), "false");
		EXPECT_NE(global("err").find("the press failed"), std::string::npos) << global("err");
		if (later_slot) {
			lua("heard = '' gone = {} function gone:now() heard = 'pressed ' b:delete() end "
				"b.pressed_signal:connect(gone, 'now') "
				"b:mouse_button(GUI.Point(1, 1), GUI.BUTTON_LEFT, true, 0) "
				"b:mouse_button(GUI.Point(1, 1), GUI.BUTTON_LEFT, false, 0)");
			EXPECT_EQ(global("heard"), "pressed ");
		} else {
			lua("b = nil");
			memdelete(button);
		}
		lua("b = nil gone = nil");
	}
}

} // namespace
