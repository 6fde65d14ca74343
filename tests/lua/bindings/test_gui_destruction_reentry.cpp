// A deleted_signal slot that deletes a sibling, the box being destroyed, its parent, the root or a window while a box, a window's root, a window, a widget or a dialog is destroyed or cleared: every frame is freed once and cut off from the script first, and each such call answers true or "object was deleted".
#include <gtest/gtest.h>

#include <string>

#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

class DestructionReentry : public lua_test::LuaTest {
protected:
	void SetUp() override {
		LuaTest::SetUp();
		lua(lua_fixture("lua/bindings/gui_destruction_reentry/sweep.lua"));
	}
	void TearDown() override {
		lua("kinds = nil collectgarbage()");
		LuaTest::TearDown();
	}
};

// The cases of the reports, with what each delete answers.
struct Scenario {
	const char *label;
	const char *script;
	const char *expected;
};

const Scenario SCENARIOS[] = {
	{ "a label's slot deletes its sibling as their box is deleted",
			"local box = GUI.VBoxContainer() local l = GUI.Label('l') local m = GUI.Label('m')\n"
			"box:add_frame(l) box:add_frame(m)\n"
			"local r = {} function r:go() note(tostring(pcall(l.delete, l))) end\n"
			"m.deleted_signal:connect(r, 'go')\n"
			"note(tostring(pcall(box.delete, box)))\n"
			"note(tostring(pcall(l.get_type, l)))",
			"true true false" },
	{ "a label's slot deletes its box as the window goes",
			"local w = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin()) local root = GUI.VBoxContainer()\n"
			"w:set_root_frame(root) local box = GUI.VBoxContainer() root:add_frame(box)\n"
			"local l = GUI.Label('l') box:add_frame(l)\n"
			"local r = {} function r:go() local ok, err = pcall(box.delete, box)\n"
			"  note(ok and 'true' or (err:find('object was deleted', 1, true) and 'deleted' or err)) end\n"
			"l.deleted_signal:connect(r, 'go')\n"
			"note(tostring(pcall(w.delete, w)))",
			"deleted true" },
	{ "a label's slot deletes the window's root as the window goes",
			"local w = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin()) local root = GUI.VBoxContainer()\n"
			"w:set_root_frame(root) local box = GUI.VBoxContainer() root:add_frame(box)\n"
			"local l = GUI.Label('l') box:add_frame(l)\n"
			"local r = {} function r:go() local ok, err = pcall(root.delete, root)\n"
			"  note(ok and 'true' or (err:find('object was deleted', 1, true) and 'deleted' or err)) end\n"
			"l.deleted_signal:connect(r, 'go')\n"
			"note(tostring(pcall(w.delete, w)))",
			"deleted true" },
	{ "a label's slot deletes its box's parent as the box is deleted",
			"local outer = GUI.VBoxContainer() local box = GUI.VBoxContainer() outer:add_frame(box)\n"
			"local l = GUI.Label('l') box:add_frame(l)\n"
			"local r = {} function r:go() note(tostring(pcall(outer.delete, outer))) end\n"
			"l.deleted_signal:connect(r, 'go')\n"
			"note(tostring(pcall(box.delete, box)))\n"
			"note(tostring(pcall(outer.get_type, outer)))",
			"true true false" },
	{ "a label's slot deletes its box, pushed again, as the box is deleted",
			"local box = GUI.VBoxContainer() local l = GUI.Label('l') local m = GUI.Label('m')\n"
			"box:add_frame(l) box:add_frame(m)\n"
			"local r = {} function r:go() local again = l:get_parent() note(tostring(pcall(again.delete, again))) end\n"
			"m.deleted_signal:connect(r, 'go')\n"
			"note(tostring(pcall(box.delete, box)))\n"
			"note(tostring(pcall(l.get_type, l)))",
			"true true false" },
};

TEST_F(DestructionReentry, EachReportedCaseAnswersAndFreesOnce) {
	for (const Scenario &s : SCENARIOS) {
		SCOPED_TRACE(s.label);
		// (A note's text is made before the list is indexed: the delete's slot notes first.)
		lua("answers = {} function note(p_text) answers[#answers + 1] = p_text end");
		lua(s.script);
		lua("result = table.concat(answers, ' ') collectgarbage()");
		EXPECT_EQ(global("result"), s.expected) << s.label;
	}
}

// A menu's or a dialog's own frames freed by its clear or its delete, whose
// slot clears, fills or deletes the menu or dialog, or deletes its window.
struct OwnedFramesCase {
	const char *kind;
	const char *action;
	const char *first;
	const char *expected;
};

const OwnedFramesCase OWNED_FRAMES_CASES[] = {
	// A clear replaces the entries before the old ones go: what the slot does stands.
	{ "menu", "clear", "clear", "true, slot true, alive, not added" },
	{ "menu", "add", "clear", "true, slot true, alive, added" },
	{ "menu", "delete", "clear", "true, slot true, gone" },
	{ "menu", "window", "clear", "true, slot true, gone" },
	// A delete cuts the menu off first; its window is another object.
	{ "menu", "clear", "delete", "true, slot deleted, gone" },
	{ "menu", "add", "delete", "true, slot deleted, gone" },
	{ "menu", "delete", "delete", "true, slot deleted, gone" },
	{ "menu", "window", "delete", "true, slot true, gone" },
	{ "dialog", "clear", "clear", "true, slot true, alive" },
	{ "dialog", "add", "clear", "true, slot true, alive" },
	{ "dialog", "delete", "clear", "true, slot true, gone" },
	{ "dialog", "window", "clear", "true, slot true, gone" },
	{ "dialog", "clear", "delete", "true, slot deleted, gone" },
	{ "dialog", "add", "delete", "true, slot deleted, gone" },
	{ "dialog", "delete", "delete", "true, slot deleted, gone" },
	{ "dialog", "window", "delete", "true, slot true, gone" },
};

TEST_F(DestructionReentry, AMenuOrDialogClearedOrDeletedFromItsOwnFramesSlotsFinishesWhole) {
	lua(lua_fixture("lua/bindings/gui_destruction_reentry/menus.lua"));
	for (const OwnedFramesCase &c : OWNED_FRAMES_CASES) {
		std::string label = std::string(c.kind) + ": " + c.action + " during " + c.first;
		lua(std::string("result = owned_frames_case('") + c.kind + "', '" + c.action + "', '" + c.first + "')");
		EXPECT_EQ(global("result"), c.expected) << label;
	}
}

class DestructionReentrySweep : public DestructionReentry, public testing::WithParamInterface<const char *> {};

// Every owner of the slot (each child, the box), every delete it makes, and
// every first delete (the box, its parent, the root, the window), in a window
// and in a dialog of it.
TEST_P(DestructionReentrySweep, EverySlotDeleteLeavesEachFrameFreedOnce) {
	lua(std::string("count, wrong = sweep('") + GetParam() + "', false)");
	EXPECT_EQ(global("wrong"), "");
	EXPECT_EQ(global("count"), "256");
	// (A box of one child has no sibling to delete, nor a second child to reach the box through.)
	EXPECT_GE(std::stoi(global("slot_deletes")), 112);
}

// The same with a slot that raises after its delete: the error stops nothing
// of the destruction, and the next case behaves as the first.
TEST_P(DestructionReentrySweep, ASlotThatRaisesAfterItsDeleteStopsNothing) {
	lua(std::string("count, wrong = sweep('") + GetParam() + "', true)");
	EXPECT_EQ(global("wrong"), "");
	EXPECT_EQ(global("count"), "256");
	lua(std::string("after = run_case('") + GetParam() + "', false, 'window', 'c1', 'box', false)");
	EXPECT_EQ(global("after"), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, DestructionReentrySweep,
		testing::Values("vbox", "hbox", "grid", "fixed", "stack", "tabbox", "margin_group", "centre", "scroll"),
		[](const testing::TestParamInfo<const char *> &p_info) { return std::string(p_info.param); });

class WidgetDestructionReentry : public DestructionReentry, public testing::WithParamInterface<const char *> {};

// A widget's own frames (or a dialog's) freed by its delete, its parent's,
// its window's or its clear, whose deleted_signal slot (or a slot of a signal
// the widget emits meanwhile) deletes the widget, its parent, a sibling or
// the window, or clears or fills the widget: each call answers true or
// "object was deleted", and what went is out of the script's reach.
TEST_P(WidgetDestructionReentry, EverySlotCallDuringAClearOrDeleteFinishesWhole) {
	lua(lua_fixture("lua/bindings/gui_destruction_reentry/widgets.lua"));
	lua(std::string("count, wrong = widget_sweep('") + GetParam() + "')");
	EXPECT_EQ(global("wrong"), "");
	// Every watched frame, and the widget's own signals, each with six slot calls.
	EXPECT_GE(std::stoi(global("count")), 36);
}

INSTANTIATE_TEST_SUITE_P(Widgets, WidgetDestructionReentry,
		testing::Values("list", "combo", "option", "menubox", "tabbar", "tree", "tabbox", "scrollbox", "listbox",
				"message", "string_input", "numeric_input", "option_input", "file"),
		[](const testing::TestParamInfo<const char *> &p_info) { return std::string(p_info.param); });

} // namespace
