// Scroll boxes and list boxes seen from Lua scripts: a frame scrolled through the box's ranges, a list box's selection heard by a script slot, values that outlive their box, and mistakes.
#include <gtest/gtest.h>

#include <string>

#include "gui/containers/scroll_container.h"
#include "gui/widgets/bar_skin.h"
#include "gui/widgets/list_box.h"
#include "gui/widgets/list_test_support.h"
#include "gui/widgets/scroll_box.h"
#include "lua/bindings/script_gui_test.h"
#include "os/keyboard.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

// Puts scroll boxes and list boxes made by Lua into a small window and checks how ranges,
// scrollbars and content move together. The skin is dressed with fixed sizes, among them this bar
// thickness, so that positions can be worked out by hand. Tests add the box to root, call settle()
// to finish the layout, and only then read ranges or send mouse events. A box owns its ranges,
// bars and inner list: scripts may hold them as values, but these fail once the box is deleted and
// cannot be deleted on their own.
const int THICK = 10;

class ScriptScroll : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		list_test::dress_list_skin(skin, painter);
		bar_skin::dress(skin, THICK);
		skin.set_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION, 0);
		// Smaller than the 400 by 300 content of the scroll test in both directions, so both bars
		// have to show.
		window->set_size(GUI::Point(120, 80));
		clear_globals = "sb = nil lb = nil list = nil content = nil other = nil r = nil got = nil receiver = nil "
						"ok = nil err = nil result = nil";
	}
	// Runs several updates, as one layout change can call for another, such as a bar that appears
	// and takes room from the view. The count is fixed; nothing here waits for a particular state.
	void settle() {
		for (int i = 0; i < 4; i++) {
			window->check_for_updates();
		}
	}
};

TEST_F(ScriptScroll, AScriptScrollsAFrameThroughItsScrollBox) {
	lua(lua_fixture("lua/bindings/script_api_gui_scroll/a_script_scrolls_a_frame_through_its_scroll_box.lua"));
	root->add(global_frame("sb"));
	settle();
	EXPECT_EQ(eval("content:get_parent() == sb:get_scroll_container()"), "true");
	EXPECT_EQ(eval("other:get_parent() == nil"), "true") << "a second frame is ignored";
	// The maximum of each range is the full extent of the content, 300 high and 400 wide, not the
	// distance left to scroll.
	EXPECT_EQ(eval("sb:get_v_range():get_max()"), "300");
	EXPECT_EQ(eval("sb:get_h_range():get_max()"), "400");
	EXPECT_EQ(eval("sb:get_v_scrollbar():is_visible() and sb:get_h_scrollbar():is_visible()"), "true");
	EXPECT_EQ(eval("sb:get_v_scrollbar():get_range() == sb:get_v_range()"), "true");
	lua("sb:get_v_range():set(50) sb:get_h_range():set(30)");
	GUI::Frame *content = global_frame("content");
	GUI::Frame *view = global_object<GUI::ScrollBox>("sb")->get_scroll_container();
	// Scrolling moves the content against the view: a value of 50 puts its top 50 above the view's
	// top.
	EXPECT_EQ(content->get_global_pos().y, view->get_global_pos().y - 50);
	EXPECT_EQ(content->get_global_pos().x, view->get_global_pos().x - 30);

	// One flag of each pair is changed, and the four reads below show that the other direction
	// keeps its setting.
	lua("sb:set_expand_h(true) sb:set_scroll_v(false)");
	EXPECT_EQ(eval("sb:get_expand_h()"), "true");
	EXPECT_EQ(eval("sb:get_expand_v()"), "false");
	EXPECT_EQ(eval("sb:get_scroll_h()"), "true");
	EXPECT_EQ(eval("sb:get_scroll_v()"), "false");
	// The box ignored this frame, so it has no parent to delete it.
	lua("other:delete()");
}

TEST_F(ScriptScroll, AListBoxSelectionReachesAScriptSlot) {
	lua(lua_fixture("lua/bindings/script_api_gui_scroll/a_list_box_selection_reaches_a_script_slot.lua"));
	root->add(global_frame("lb"));
	settle();
	// Lines of 20 inside margins of 3: three rows show.
	GUI::Point at = global_frame("list")->get_global_pos() + GUI::Point(20, 3 + 20 + 10);
	window->mouse_button(at, GUI::BUTTON_LEFT, true, 0);
	window->mouse_button(at, GUI::BUTTON_LEFT, false, 0);
	window->key(0, KEY_END, true, false, 0);
	EXPECT_EQ(global("got"), "1=line1;29=line29;");
	EXPECT_EQ(eval("list:get_range():get()"), "27");
	EXPECT_EQ(eval("list:get_range():get_page()"), "3");
}

TEST_F(ScriptScroll, ValuesOfADeletedBoxRaiseErrors) {
	// The script still holds r when its box goes, so the value must report an error instead of
	// reaching freed memory.
	lua("sb = GUI.ScrollBox() r = sb:get_v_range() sb:delete()");
	EXPECT_NE(error_of("r:get()"), "no error");
	lua("lb = GUI.ListBox() list = lb:get_list() r = list:get_range() lb:delete()");
	EXPECT_NE(error_of("list:get_size()"), "no error");
	EXPECT_NE(error_of("r:get()"), "no error");
	lua("GUI.ScrollBox(false):delete() GUI.ListBox():delete()");
}

TEST_F(ScriptScroll, ScriptMistakesEndInLuaErrors) {
	const char *mistakes[] = {
		"GUI.ScrollBox('x')",
		"GUI.ScrollBox(true, 2)",
		"GUI.ScrollBox():set_frame('x')",
		"GUI.ScrollBox():set_frame(nil)",
		"GUI.ScrollBox():set_expand_h('yes')",
		"GUI.ScrollBox.get_h_range(GUI.Label('x'))",
		"GUI.ScrollBox.get_scroll_container(nil)",
		"GUI.ListBox(1)",
		"GUI.ListBox.get_list(GUI.Label('x'))",
		"GUI.ListBox.get_list(GUI.ScrollBox())",
	};
	// Each string is its own failure message, so a failing row can be told from the others.
	for (const char *m : mistakes) {
		EXPECT_NE(error_of(m), "no error") << m;
	}
}

TEST_F(ScriptScroll, PartsOfABoxCannotBeDeletedByAScript) {
	const char *deletes[] = {
		"sb = GUI.ScrollBox(true) sb:get_v_range():delete()",
		"sb = GUI.ScrollBox(true) sb:get_scroll_container():delete()",
		"sb = GUI.ScrollBox(true) sb:get_h_scrollbar():delete()",
		"lb = GUI.ListBox() lb:get_list():delete()",
		"lb = GUI.ListBox() lb:get_list():get_range():delete()",
	};
	for (const char *d : deletes) {
		// Checks the wording, as any other error, such as a misspelt method, would also make the
		// call fail.
		EXPECT_NE(error_of(d).find("this object belongs to the engine: it cannot be deleted"), std::string::npos) << d;
	}
	// The assignments inside the snippets are to globals, so sb and lb still hold the boxes from
	// the last rows that set them. Both must be whole after the refused deletes.
	EXPECT_EQ(eval("sb:get_v_scrollbar():get_range() == sb:get_v_range()"), "true");
	EXPECT_EQ(eval("lb:get_list():get_size()"), "0");
}

} // namespace
