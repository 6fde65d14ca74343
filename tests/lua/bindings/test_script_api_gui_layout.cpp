// The layout containers, labels, ranges and timers seen from Lua scripts: built and filled by a script, laid out and drawn by the engine, signals heard by the script, and script mistakes that end in Lua errors.
#include <gtest/gtest.h>

#include <string>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/gui_test_support.h"
#include "gui/image_painter.h"
#include "gui/label_test_font.h"
#include "gui_bindings/fixed_clock.h"
#include "gui_bindings/gui_timer.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;

class ScriptLayout : public lua_test::LuaTest {
protected:
	ImagePainter painter{ 120, 80 };
	GUI::Skin skin;
	GUI::Window *window = nullptr;
	ColumnContainer *root = nullptr;

	void SetUp() override {
		LuaTest::SetUp();
		label_test::install(painter, skin);
		window = new GUI::Window(&painter, nullptr, &skin);
		root = memnew(ColumnContainer);
		window->set_root_frame(root);
	}
	void TearDown() override {
		lua("box = nil row = nil a = nil b = nil c = nil r = nil st = nil t = nil win = nil receiver = nil "
			"stack = nil grid = nil fixed = nil center = nil ok = nil err = nil calls = nil");
		lua_gc(L, LUA_GCCOLLECT, 0);
		delete window;
		LuaTest::TearDown();
	}
	// The frame a global names (null for anything else).
	GUI::Frame *global_frame(const char *p_name) {
		lua_getglobal(L, p_name);
		GUI::Frame *f = (GUI::Frame *)tolua_tousertype(L, -1, 0);
		lua_pop(L, 1);
		return f;
	}
};

TEST_F(ScriptLayout, AScriptBuildsBoxesOfLabelsThatTheEngineLaysOut) {
	lua(lua_fixture("lua/bindings/script_api_gui_layout/a_script_builds_boxes_of_labels_that_the_engine_lays_out.lua"));
	root->add(global_frame("box"));
	window->set_size(Point(120, 80));
	int label_h = 2 * label_test::LABEL_MARGIN + label_test::FONT_HEIGHT;
	int c_w = 2 * label_test::LABEL_MARGIN + label_test::text_width("e");
	// The column's row gets all but the label and one separation; in the row, b stretches and c keeps its width.
	EXPECT_EQ(global_frame("row")->get_global_pos(), Point(0, label_h + label_test::BOX_SEPARATION));
	EXPECT_EQ(global_frame("c")->get_global_pos().x, 120 - c_w);
	EXPECT_EQ(eval("b:get_text() .. ' ' .. b:get_align() .. ' ' .. GUI.Label.ALIGN_CENTER"), "cd 2 1");
	// A frame the engine owns survives the collector and its script values.
	lua("a = nil b = nil c = nil collectgarbage()");
	EXPECT_EQ(eval("row:get_minimum_size().height"), std::to_string(label_h));
}

TEST_F(ScriptLayout, AScriptHearsTheRangeAndUsesItsText) {
	lua(lua_fixture("lua/bindings/script_api_gui_layout/a_script_hears_the_range_and_uses_its_text.lua"));
	EXPECT_EQ(global("calls"), "r r r v7.5 v6 r ");
	EXPECT_EQ(eval("r:get_as_text() .. ' ' .. r:get_unit_value()"), "6.0 0.6");
	lua("r:set_step(0/0) r:set_unit_value(0.25)");
	EXPECT_EQ(eval("r:get_step() .. ' ' .. r:get()"), "0 2.5");
}

TEST_F(ScriptLayout, StacksCentresGridsAndFixedContainersFromAScript) {
	lua(lua_fixture("lua/bindings/script_api_gui_layout/stacks_centres_grids_and_fixed_containers_from_a_script.lua"));
	EXPECT_EQ(global("calls"), "1 0 -1 ");
	EXPECT_EQ(eval("a:is_visible() or b:is_visible()"), "false");
	EXPECT_EQ(eval("center:has_expand_h() and not center:has_expand_v()"), "true");
	EXPECT_EQ(eval("fixed:get_child_pos(c).x .. ',' .. fixed:get_child_size(c).y"), "3,6");
	EXPECT_EQ(eval("GUI.GridContainer.VCACHE_RESIZE_EVERY"), "4");
	lua("stack:delete() center:delete() grid:delete() fixed:delete()");
	lua("ok, err = pcall(function() return a:is_visible() end)");
	EXPECT_NE(global("err").find("object was deleted"), std::string::npos) << global("err");
}

TEST_F(ScriptLayout, AScriptTimerFiresFromTheServicesPoll) {
	FixedClock clock;
	lua("t = GUI_Timer()");
	lua_getglobal(L, "t");
	GUI_Timer *timers = (GUI_Timer *)tolua_tousertype(L, -1, 0);
	lua_pop(L, 1);
	ASSERT_TRUE(timers);
	GUI::Window timed(&painter, timers, &skin);
	tolua_pushusertype(L, &timed, "GUI::Window");
	lua_setglobal(L, "win");
	lua(lua_fixture("lua/bindings/script_api_gui_layout/a_script_timer_fires_from_the_services_poll.lua"));
	clock.set_ms(100);
	lua("t:poll()");
	EXPECT_EQ(global("calls"), "4");
	// Slot 0 of the service is the root window's tooltip timer; the signal timer has slot 1.
	EXPECT_EQ(eval("st:get_interval(0) .. ' ' .. t:get_interval(1)"), "25 25");
	lua("st:change_timer_interval(0, -3)");
	EXPECT_EQ(eval("t:get_interval(1)"), "1");
	lua("st:delete()");
	clock.set_ms(200);
	lua("t:poll()");
	EXPECT_EQ(global("calls"), "4");
	lua("win = nil st = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
	// The window is gone before the timer service the script holds.
}

TEST_F(ScriptLayout, ScriptSubclassesOfBoxesAndLabelsAreRunByTheEngine) {
	lua(lua_fixture("lua/bindings/script_api_gui_layout/script_subclasses_of_boxes_and_labels_are_run_by_the_engine.lua"));
	root->add(global_frame("box"));
	window->set_size(Point(120, 80));
	// The script's box has margins of 4 on every side.
	EXPECT_EQ(global_frame("a")->get_global_pos(), Point(4, 4));
	EXPECT_EQ(std::string(global_frame("a")->get_type().ascii().get_data()), "FancyLabel");
	EXPECT_EQ(eval("box:VBoxContainer__stylebox(GUI.SB_CONTAINER).mode"), std::to_string(skin.get_stylebox(GUI::SB_CONTAINER).mode));
}

TEST_F(ScriptLayout, ScriptMistakesAreLuaErrors) {
	const char *mistakes[] = {
		"GUI.VBoxContainer():add_frame(nil)",
		"GUI.Label(5, 'x')",
		"GUI.StackContainer():raise('top')",
		"GUI.SignalTimer(nil, 10)",
		"GUI.Range():set('x')",
	};
	for (const char *m : mistakes) {
		lua(std::string("ok, err = pcall(function() ") + m + " end)");
		lua("ok = tostring(ok)");
		EXPECT_EQ(global("ok"), "false") << m;
	}
	// Numbers a script may pass are taken as the engine takes them.
	lua("grid = GUI.GridContainer(-4) a = GUI.Label('x', 9) grid:add_frame(a)");
	EXPECT_EQ(eval("type(a:get_align())"), "number");
	// An alignment outside the enumeration is never kept: it would be drawn from an invalid value.
	EXPECT_EQ(eval("a:get_align()"), "0");
	lua("a:set_align(GUI.Label.ALIGN_RIGHT) a:set_align(77)");
	EXPECT_EQ(eval("a:get_align()"), "0");
}

} // namespace
