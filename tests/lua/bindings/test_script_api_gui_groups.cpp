// Tab boxes and margin groups seen from Lua scripts: pages added and raised, the tab bar's signal heard by a script, a titled group filled, and mistakes.
#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/margin_group.h"
#include "gui/widgets/tab_box.h"
#include "lua/bindings/script_gui_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

class ScriptGroups : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "tb = nil mg = nil a = nil b = nil c = nil got = nil receiver = nil ok = nil err = nil result = nil";
	}
};

TEST_F(ScriptGroups, AScriptBuildsATabBoxAndRaisesItsPages) {
	lua(lua_fixture("lua/bindings/script_api_gui_groups/a_script_builds_a_tab_box_and_raises_its_pages.lua"));
	root->add(global_frame("tb"));
	window->check_for_updates();
	EXPECT_EQ(eval("a:is_visible() and not b:is_visible() and not c:is_visible()"), "true");
	lua("tb:raise(2)");
	EXPECT_EQ(eval("c:is_visible() and not a:is_visible()"), "true");
	EXPECT_EQ(eval("tb:get_tabs():get_selected_tab()"), "2");
	// raise_frame shows the page and leaves the tab bar's mark where it was.
	lua("tb:raise_frame(b)");
	EXPECT_EQ(eval("b:is_visible() and not c:is_visible()"), "true");
	EXPECT_EQ(eval("tb:get_tabs():get_selected_tab()"), "2");
	EXPECT_EQ(global("got"), "tab 2;");
	// A frame that is no page, and a number without one, show no page.
	lua("tb:raise_frame(nil)");
	EXPECT_EQ(eval("a:is_visible() or b:is_visible() or c:is_visible()"), "false");
	lua("tb:raise(7)");
	EXPECT_EQ(eval("a:is_visible() or b:is_visible() or c:is_visible()"), "false");
	EXPECT_EQ(eval("tb:get_tabs():get_selected_tab()"), "7");
	EXPECT_EQ(global("got"), "tab 2;tab 7;");
	EXPECT_EQ(eval("tb:get_tabs():get_tab_count()"), "3");
	lua("tb:raise(0)");
	EXPECT_EQ(eval("a:is_visible() and not b:is_visible()"), "true");
	window->check_for_updates();
	window->redraw_all();
}

TEST_F(ScriptGroups, AScriptFillsAMarginGroup) {
	lua(lua_fixture("lua/bindings/script_api_gui_groups/a_script_fills_a_margin_group.lua"));
	GUI::MarginGroup *mg = global_object<GUI::MarginGroup>("mg");
	ASSERT_TRUE(mg);
	root->add(mg);
	skin.set_constant(GUI::C_MARGIN_GROUP_SPACER_SIZE, 10);
	skin.set_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION, 2);
	window->set_size(GUI::Point(120, 80));
	window->check_for_updates();
	EXPECT_EQ(global_frame("a")->get_global_pos().x - mg->get_global_pos().x, 12);
	EXPECT_EQ(eval("GUI.MarginGroup():get_label_hb() ~= nil"), "true");
	lua("GUI.MarginGroup():delete() GUI.TabBox():delete()");
}

TEST_F(ScriptGroups, ScriptMistakesEndInLuaErrors) {
	const char *mistakes[] = {
		"GUI.TabBox():add_frame('x')",
		"GUI.TabBox():add_frame('x', 'not a frame')",
		"GUI.TabBox():raise('two')",
		"GUI.TabBox.raise(GUI.Label('x'), 1)",
		"GUI.MarginGroup(3, 4, 5)",
		"GUI.MarginGroup():add_frame('x')",
		"GUI.MarginGroup.get_label_hb(GUI.TabBox())",
	};
	for (const char *m : mistakes) {
		EXPECT_NE(error_of(m), "no error") << m;
	}
}

} // namespace
