// The dialog body, the message box and the colour picker seen from Lua scripts: built and filled by a script, closed by a click on OK that reaches a script slot, forgotten when the engine deletes them, and misused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/range.h"
#include "gui/widgets/child_order.h"
#include "gui/widgets/button.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/slider.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/window_box.h"
#include "gui/widgets/window_button.h"
#include "gui/widgets/window_top.h"
#include "lua/bindings/script_gui_test.h"
#include "os/keyboard.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;

// Tests windows that scripts open over the main one, and the colour picker placed inside it.
// Scripts build them in globals, using win as the parent window, and the test then acts as the
// user, with clicks and keys sent to the main window or a slider moved through its range. Slots
// append to calls, so a later expectation includes what was heard earlier. A dialog can end by the
// script's delete or together with its parent window, and Lua must notice the second case too.
class ScriptDialogs : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		publish_window();
		clear_globals = "win = nil mb = nil wb = nil d = nil cp = nil c = nil r = nil calls = nil ok = nil err = nil result = nil";
	}
	void click(const Point &p_at) {
		// The pointer is moved to the spot before the press, as with a real mouse, and the update
		// afterwards settles whatever the click changed.
		window->mouse_motion(p_at, Point(), 0);
		window->mouse_button(p_at, GUI::BUTTON_LEFT, true, 0);
		window->mouse_button(p_at, GUI::BUTTON_LEFT, false, 0);
		window->check_for_updates();
	}
};

TEST_F(ScriptDialogs, AClickOnOKHidesTheMessageBoxAndReachesTheScriptsSlot) {
	lua(lua_fixture("lua/bindings/script_api_gui_dialogs/a_click_on_ok_hides_the_message_box_and_reaches_the_scripts_slot.lua"));
	GUI::MessageBox *mb = global_object<GUI::MessageBox>("mb");
	ASSERT_TRUE(mb);
	window->check_for_updates();
	ASSERT_TRUE(mb->is_visible());
	EXPECT_EQ(eval("mb:get_ok_button():get_text()"), "OK");
	EXPECT_EQ(eval("mb:get_window_box():get_window_top() ~= nil"), "true");
	GUI::Button *ok = mb->get_ok_button();
	// A button without a size would have no inside to click, so the test stops here instead of
	// failing later for an unclear reason.
	ASSERT_GT(ok->get_size_cache().x, 0);
	ASSERT_GT(ok->get_size_cache().y, 0);
	// The button's position is relative to the message box, so both offsets are added, plus half
	// the size. A box at 10,5 with a button at 20,12 sized 16 by 8 is clicked at 38,21.
	click(mb->get_global_pos() + ok->get_global_pos() + Point(ok->get_size_cache().x / 2, ok->get_size_cache().y / 2));
	EXPECT_FALSE(mb->is_visible());
	EXPECT_EQ(global("calls"), "ok");
	// Shown again, the same window; Escape cancels it.
	lua("mb:show('Again')");
	window->check_for_updates();
	EXPECT_TRUE(mb->is_visible());
	window->key(0, KEY_ESCAPE, true, false, 0);
	EXPECT_FALSE(mb->is_visible());
	// The string was not cleared, so cancel is added to the earlier ok; this also shows that
	// Escape did not trigger the OK slot again.
	EXPECT_EQ(global("calls"), "okcancel");
}

TEST_F(ScriptDialogs, AScriptBuildsItsOwnDialogOnAWindowBox) {
	lua(lua_fixture("lua/bindings/script_api_gui_dialogs/a_script_builds_its_own_dialog_on_a_window_box.lua"));
	GUI::WindowBox *wb = global_object<GUI::WindowBox>("wb");
	ASSERT_TRUE(wb);
	EXPECT_EQ(std::string(wb->get_window_top()->get_text().utf8().get_data()), "Renamed");
	std::vector<GUI::Frame *> row = children_of(wb->get_top_hb());
	ASSERT_EQ(row.size(), 2u);
	GUI::Frame *last_added = row[1];
	// The checked cast comes first and stops the test on a wrong type, which makes the plain cast
	// on the next line valid.
	ASSERT_NE(dynamic_cast<GUI::WindowButton *>(last_added), nullptr);
	EXPECT_EQ(((GUI::WindowButton *)last_added)->get_mode(), GUI::WindowButton::MODE_MIN);
	// The defaults: an empty title and a close button.
	lua("wb = GUI.WindowBox()");
	wb = global_object<GUI::WindowBox>("wb");
	ASSERT_TRUE(wb);
	EXPECT_EQ(wb->get_window_top()->get_text().length(), 0);
	EXPECT_EQ(children_of(wb->get_top_hb()).size(), 2u);
	lua("wb:delete()");
}

TEST_F(ScriptDialogs, ADialogTheEngineDeletesIsForgottenByTheScript) {
	// A second window, so that the test can delete the dialogs' parent while the main window stays
	// for the teardown.
	GUI::Window *other = new GUI::Window(&painter, nullptr, &skin);
	// Pushed without handing over ownership: the collector will not delete this window, so the
	// explicit delete below is the only one.
	tolua_pushusertype(L, other, "GUI::Window");
	lua_setglobal(L, "other");
	lua(lua_fixture("lua/bindings/script_api_gui_dialogs/a_dialog_the_engine_deletes_is_forgotten_by_the_script.lua"));
	// Collects while the dialogs are still alive, so that the errors below come from the deletion
	// of their parent and not from the collector.
	lua_gc(L, LUA_GCCOLLECT, 0);
	delete other;
	// The message box, its body, a further object and even delete itself must all give the same
	// error instead of touching freed memory.
	for (const char *use : { "mb:show('x')", "wb:get_top_hb()", "r:get_text()", "mb:delete()" }) {
		EXPECT_NE(error_of(use).find("object was deleted"), std::string::npos) << use << ": " << global("err");
	}
}

TEST_F(ScriptDialogs, WrongArgumentsAreLuaErrors) {
	// The window box belongs to the message box, which is why wb:delete() is among the calls that
	// must fail, and it also serves as a parent of the wrong type.
	lua(R"(mb = GUI.MessageBox(win)
wb = mb:get_window_box())");
	for (const char *use : { "GUI.MessageBox(nil)", "GUI.MessageBox(wb)", "mb:show()", "mb:show({})", "wb:add_frame(nil)",
				 "GUI.WindowBox(1, 2, 3, 4)", "wb:delete()" }) {
		EXPECT_NE(error_of(use), "no error") << use;
	}
	// A box cannot hold itself: refused with a report, nothing added.
	EXPECT_EQ(error_of("wb:add_frame(wb)"), "no error");
	lua("mb:delete()");
}

TEST_F(ScriptDialogs, AScriptSetsAndReadsAColourAndHearsASliderMove) {
	lua(lua_fixture("lua/bindings/script_api_gui_dialogs/a_script_sets_and_reads_a_colour_and_hears_a_slider_move.lua"));
	EXPECT_EQ(global("result"), "255");
	EXPECT_EQ(global("calls"), "");
	lua("cp:set_color(GUI.Color(9, 8, 7, 6), 300) result = cp:get_alpha()");
	// The alpha is kept in eight bits, so 300 wraps round to 300 - 256 = 44.
	EXPECT_EQ(global("result"), "44");
	GUI::ColorPicker *cp = global_object<GUI::ColorPicker>("cp");
	ASSERT_TRUE(cp);
	root->add(cp);
	window->check_for_updates();
	// The user drags the blue slider: the last slider of the first three rows.
	std::vector<GUI::Slider *> sliders = grandchildren_of<GUI::Slider>(cp);
	ASSERT_EQ(sliders.size(), 4u);
	// Setting the range moves the slider without any mouse input. Index 2 is blue, as the sliders
	// are numbered from 0.
	sliders[2]->get_range()->set(200);
	// A single entry means that the script's own set_color was not reported, only the slider's
	// move. Blue changed from 7 to 200, while the colour's fourth number stayed at 6 although the
	// separate alpha reads 44.
	EXPECT_EQ(global("calls"), "9,8,200,6 ");
	for (const char *use : { "cp:set_color(nil)", "cp:set_color(5)", "GUI.ColorPicker('x', 1)" }) {
		EXPECT_NE(error_of(use), "no error") << use;
	}
}

} // namespace
