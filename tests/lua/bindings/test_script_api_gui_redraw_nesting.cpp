// GUI windows whose script drawing asks for more drawing at once: a frame's redraw, a second frame step, a window shown again, a widget or the window deleted, all from inside a draw override.
#include <gtest/gtest.h>

#include <string>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/image_painter.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GColor = GUI::Color;

// What the first widget's first draw runs, what the two frame steps drew
// (the box draws its children in list order, the last added first), and
// whether both widgets are still in the window.
struct NestedDrawCase {
	const char *name;
	const char *step;
	const char *first_frame;
	const char *second_frame;
	bool both_stay;
	bool window_stays;
};

void PrintTo(const NestedDrawCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

std::string case_name(const testing::TestParamInfo<NestedDrawCase> &p_info) {
	return p_info.param.name;
}

const NestedDrawCase cases[] = {
	// The queued area is drawn once, by the running step: the nested step
	// finds the list locked (the update itself is refused and reported), and
	// nothing is left for the next frame.
	{ "UpdateThenAFrameStep", "self:update() win:check_for_updates()", "b a", "", true, true },
	{ "TwoFrameSteps", "win:check_for_updates() win:check_for_updates()", "b a", "", true, true },
	{ "HideAndShow", "win:hide() win:show() win:check_for_updates()", "b a", "", true, true },
	// An immediate redraw draws at once, inside the running one.
	{ "AnImmediateRedraw", "win:redraw_all()", "b a b a", "", true, true },
	// The other widget goes: the layout without it is drawn in the next frame.
	{ "AFrameStepAfterTheOtherWidgetWentAway", "b:delete() b = nil win:check_for_updates()", "b a", "a", false, true },
	// The box gives up both widgets while it draws them: it is empty from the next frame on.
	{ "AFrameStepAfterTheBoxGaveUpItsChildren", "box:clear() win:check_for_updates()", "b a", "", false, true },
	{ "AFrameStepAfterTheWindowWentAway", "win:delete() win = nil box = nil a = nil b = nil collectgarbage()", "b a", "", false,
			false },
};

class NestedDraw : public lua_test::LuaTest, public testing::WithParamInterface<NestedDrawCase> {
protected:
	ImagePainter painter{ 160, 120, GColor(0, 0, 0) };

	void SetUp() override {
		LuaTest::SetUp();
		tolua_pushusertype(L, (GUI::Painter *)&painter, "GUI::Painter");
		lua_setglobal(L, "painter");
	}
	void TearDown() override {
		lua("if win then win:delete() end win = nil box = nil a = nil b = nil skin = nil painter = nil");
		lua_gc(L, LUA_GCCOLLECT, 0);
		LuaTest::TearDown();
	}
};

TEST_P(NestedDraw, LeavesTheRunningRedrawWhole) {
	const NestedDrawCase &c = GetParam();
	lua_pushstring(L, c.step);
	lua_setglobal(L, "step");
	lua(lua_fixture("lua/bindings/script_api_gui_redraw_nesting/a_draw_override_that_redraws_at_once.lua"));
	EXPECT_EQ(global("first_frame"), c.first_frame);
	EXPECT_EQ(global("second_frame"), c.second_frame);
	EXPECT_EQ(eval("win ~= nil"), c.window_stays ? "true" : "false");
	if (c.both_stay) {
		// Each widget's colour fills the middle of the place its window gives it.
		const struct {
			const char *name;
			GColor color;
		} widgets[] = { { "a", GColor(200, 0, 0) }, { "b", GColor(0, 0, 200) } };
		for (const auto &w : widgets) {
			std::string at = std::string(w.name) + ":get_global_pos()";
			std::string size = std::string(w.name) + ":get_size_cache()";
			int x = std::stoi(eval(at + ".x + math.floor(" + size + ".x / 2)"));
			int y = std::stoi(eval(at + ".y + math.floor(" + size + ".y / 2)"));
			EXPECT_EQ(painter.pixel(x, y), w.color) << w.name << " at " << x << ", " << y;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Scripts, NestedDraw, testing::ValuesIn(cases), case_name);

// A child that went during a handler leaves its place empty until the
// handler ends: a container of one child takes a new one meanwhile.
TEST_F(NestedDraw, AHandlerReplacesTheOneChildOfACentringContainer) {
	lua(lua_fixture("lua/bindings/script_api_gui_redraw_nesting/a_handler_replaces_the_child_of_a_centre.lua"));
	EXPECT_EQ(eval("tolua.type(centre:first_child():get()) .. ' ' .. tostring(centre:first_child():get() == new)"),
			"GUI::Lua__Widget true");
	EXPECT_EQ(global("after"), "new");
	lua("centre = nil new = nil receiver = nil");
}

} // namespace
