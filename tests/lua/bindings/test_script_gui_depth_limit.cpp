// A script widget's window resized and laid out where Lua's limit of nested C calls is near: a layout that the limit cut short is laid out again by the next check for updates, and the widget is drawn.
#include <gtest/gtest.h>

#include <string>

#include "lua/bindings/script_gui_test.h"
#include "support/lua_fixture.h"

namespace {

using GColor = GUI::Color;
using GUI::Point;
using GUI::Rect;

class ScriptGuiDepthLimit : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "painter = nil w = nil win = nil resize_near_the_limit = nil failures = nil";
		tolua_pushusertype(L, (GUI::Painter *)&painter, "GUI::Painter");
		lua_setglobal(L, "painter");
	}
};

TEST_F(ScriptGuiDepthLimit, ALayoutCutShortByTheLimitIsLaidOutAgainByTheNextCheck) {
	lua(test_support::lua_fixture("lua/c_levels_left.lua") +
			test_support::lua_fixture("lua/bindings/script_gui_depth_limit/a_script_widget_laid_out_near_the_depth_limit.lua"));
	GUI::Frame *w = global_frame("w");
	ASSERT_TRUE(w);
	root->add(w);
	publish_window();
	lua("failures = resize_near_the_limit(12)");
	const std::string failures = global("failures");
	// The tries reached the limit: the deepest could not even lay out.
	ASSERT_NE(failures.find("C stack overflow"), std::string::npos) << failures;
	// Whatever the last try left, the next frame lays the window out whole,
	// with no resize of its own.
	window->update(Rect(Point(), Point(120, 80)));
	window->check_for_updates();
	EXPECT_EQ(w->get_size_cache().y, 12) << failures;
	EXPECT_EQ(painter.pixel(50, 6), GColor(0, 200, 0)) << failures;
}

} // namespace
