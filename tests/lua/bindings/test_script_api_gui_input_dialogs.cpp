// The input dialogs seen from Lua scripts: shown by a script, answered by keys and clicks through the window's routing, the answer or the cancel reaching a script slot, the question's buttons replaced, dialogs the engine deletes forgotten, and misuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/range.h"
#include "gui/widgets/button.h"
#include "gui/widgets/child_order.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/edit_script.h"
#include "gui/widgets/input_dialogs.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/spin_box.h"
#include "gui/widgets/window_box.h"
#include "gui/widgets/window_frames.h"
#include "lua/bindings/script_gui_test.h"
#include "os/keyboard.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;

GUI::Button *button_named(GUI::Window *p_window, const char *p_text) {
	for (GUI::Button *b : frames_of<GUI::Button>(p_window)) {
		if (b->get_text() == p_text && b->get_parent()->is_visible() && b->get_parent()->get_parent()->is_visible()) {
			return b;
		}
	}
	return nullptr;
}

class ScriptInputDialogs : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		publish_window();
		lua(lua_fixture("lua/bindings/script_api_gui_input_dialogs/receiver.lua"));
		clear_globals = "win = nil n = nil o = nil d = nil q = nil b = nil r = nil calls = nil ok = nil err = nil result = nil other = nil";
	}
	// Runs the script, lets the window lay out what it showed, and answers the object the global names.
	template <class T>
	T *made(const char *p_global, const std::string &p_code) {
		lua(p_code);
		window->check_for_updates();
		return global_object<T>(p_global);
	}
	void key(unsigned long p_unicode, unsigned long p_scancode) {
		window->key(p_unicode, p_scancode, true, false, 0);
		window->key(p_unicode, p_scancode, false, false, 0);
	}
	void type(const std::string &p_text) {
		for (char c : p_text) {
			key((unsigned char)c, widget_test::scancode_of(c));
		}
	}
	// Clicks the dialog's "Ok"; then the dialog is shown or not and the script has heard the calls.
	void ok_then(GUI::Window *p_dialog, bool p_shown, const char *p_calls) {
		click(p_dialog, button_named(p_dialog, "Ok"));
		EXPECT_EQ(p_dialog->is_visible(), p_shown);
		EXPECT_EQ(global("calls"), p_calls);
	}
	void click(GUI::Window *p_dialog, GUI::Frame *p_frame) {
		ASSERT_TRUE(p_frame);
		Point at = p_dialog->get_global_pos() + p_frame->get_global_pos() +
				Point(p_frame->get_size_cache().x / 2, p_frame->get_size_cache().y / 2);
		window->mouse_motion(at, Point(), 0);
		window->mouse_button(at, GUI::BUTTON_LEFT, true, 0);
		window->mouse_button(at, GUI::BUTTON_LEFT, false, 0);
		window->check_for_updates();
	}
};

TEST_F(ScriptInputDialogs, TheStringDialogsAnswerOrCancelReachesTheScript) {
	GUI::StringInputDialog *d = made<GUI::StringInputDialog>("d",
			lua_fixture("lua/bindings/script_api_gui_input_dialogs/the_string_dialogs_answer_or_cancel_reaches_the_script.lua"));
	ASSERT_TRUE(d);
	ASSERT_TRUE(d->is_visible());
	key('\r', KEY_RETURN);
	EXPECT_EQ(global("calls"), "text:abc ");
	lua("d:show('Name:', 'abc')");
	window->check_for_updates();
	type("bob");
	ok_then(d, false, "text:abc text:bob ");
	lua("d:show('Name:', '')");
	key(0, KEY_ESCAPE);
	EXPECT_FALSE(d->is_visible());
	EXPECT_EQ(global("calls"), "text:abc text:bob cancel ");
}

TEST_F(ScriptInputDialogs, TheNumericDialogReportsNumbersClampedAndTheValueMayBeLeftOut) {
	GUI::NumericInputDialog *d = made<GUI::NumericInputDialog>("d",
			lua_fixture("lua/bindings/script_api_gui_input_dialogs/the_numeric_dialog_reports_numbers_clamped_and_the_value_may_be_left_out.lua"));
	ASSERT_TRUE(d);
	// Clamped by the new limits before anything is typed.
	key('\r', KEY_RETURN);
	EXPECT_EQ(global("calls"), "number:10 ");
	lua("d:show('Count:', 0, 10, 1)");
	window->check_for_updates();
	std::vector<GUI::SpinBox *> spins = frames_of<GUI::SpinBox>(d);
	ASSERT_EQ(spins.size(), 1u);
	EXPECT_EQ(spins[0]->get_range()->get(), 0);
	// A number past the maximum is reported as the range clamps it.
	type("42");
	key('\r', KEY_RETURN);
	EXPECT_FALSE(d->is_visible());
	EXPECT_EQ(global("calls"), "number:10 number:10 ");
	// Text that is no number is refused by the spin box: nothing reaches the
	// script and the dialog stays.
	lua("d:show('Count:', 0, 10, 1)");
	window->check_for_updates();
	type("abc");
	key('\r', KEY_RETURN);
	EXPECT_TRUE(d->is_visible());
	EXPECT_EQ(global("calls"), "number:10 number:10 ");
	// The field went back to the value, with the cursor at its start.
	key(0, KEY_END);
	key(0, KEY_BACKSPACE);
	type("7");
	ok_then(d, false, "number:10 number:10 number:7 ");
}

TEST_F(ScriptInputDialogs, TheOptionDialogsChoiceReachesTheScriptOnlyWhenOneIsSelected) {
	GUI::OptionInputDialog *d = made<GUI::OptionInputDialog>("d",
			lua_fixture("lua/bindings/script_api_gui_input_dialogs/the_option_dialogs_choice_reaches_the_script_only_when_one_is_selected_2.lua"));
	ASSERT_TRUE(d);
	ok_then(d, true, "");
	lua(lua_fixture("lua/bindings/script_api_gui_input_dialogs/the_option_dialogs_choice_reaches_the_script_only_when_one_is_selected.lua"));
	window->check_for_updates();
	// The list opened from its arrow, and one step down chosen by key.
	std::vector<GUI::ComboBox *> combos = frames_of<GUI::ComboBox>(d);
	ASSERT_EQ(combos.size(), 1u);
	click(d, (GUI::Frame *)combos[0]->get_arrow_button());
	key(0, KEY_DOWN);
	window->check_for_updates();
	ok_then(d, false, "option:1:green ");
	lua("d:clear() d:show('Pick:')");
	window->check_for_updates();
	ok_then(d, true, "option:1:green ");
}

TEST_F(ScriptInputDialogs, TheQuestionDialogsButtonsComeFromTheScriptAndReportTheirIds) {
	GUI::QuestionInputDialog *q = made<GUI::QuestionInputDialog>("q",
			lua_fixture("lua/bindings/script_api_gui_input_dialogs/the_question_dialogs_buttons_come_from_the_script_and_report_their_ids_2.lua"));
	ASSERT_TRUE(q);
	EXPECT_EQ(global("result"), "Yes");
	EXPECT_EQ(eval("q:get_vb() ~= nil"), "true");
	click(q, button_named(q, "Yes"));
	EXPECT_FALSE(q->is_visible());
	EXPECT_EQ(global("calls"), "id:7 ");
	// Replaced from the script: the old button's value no longer names a button.
	lua(lua_fixture("lua/bindings/script_api_gui_input_dialogs/the_question_dialogs_buttons_come_from_the_script_and_report_their_ids.lua"));
	EXPECT_NE(error_of("b:get_text()").find("object was deleted"), std::string::npos) << global("err");
	window->check_for_updates();
	EXPECT_EQ(button_named(q, "Yes"), nullptr);
	click(q, button_named(q, "B"));
	EXPECT_EQ(global("calls"), "id:7 id:2 ");
}

TEST_F(ScriptInputDialogs, AScriptReceiverAsksTheNextQuestionWithTheSameDialog) {
	test_support::ReportCapture reports;
	GUI::QuestionInputDialog *q = made<GUI::QuestionInputDialog>("q",
			lua_fixture("lua/bindings/script_api_gui_input_dialogs/a_script_receiver_asks_the_next_question_with_the_same_dialog.lua"));
	ASSERT_TRUE(q);
	for (int round = 0; round < 3; round++) {
		click(q, button_named(q, "Next"));
		EXPECT_TRUE(q->is_visible()) << round;
		window->check_for_updates();
	}
	EXPECT_EQ(global("calls"), "id:1 id:2 id:3 ");
	// (The test skin has no font: those reports are expected.)
	for (const std::string &text : reports.texts()) {
		EXPECT_EQ(text.find("SIGNAL"), std::string::npos) << text;
	}
}

TEST_F(ScriptInputDialogs, ADialogTheEngineDeletesIsForgottenByTheScript) {
	GUI::Window *other = new GUI::Window(&painter, nullptr, &skin);
	tolua_pushusertype(L, other, "GUI::Window");
	lua_setglobal(L, "other");
	lua(lua_fixture("lua/bindings/script_api_gui_input_dialogs/a_dialog_the_engine_deletes_is_forgotten_by_the_script.lua"));
	lua_gc(L, LUA_GCCOLLECT, 0);
	delete other;
	for (const char *use : { "d:show('x', 0, 1, 1)", "o:add_option('a')", "q:show('x')", "q:clear()", "b:get_text()" }) {
		EXPECT_NE(error_of(use).find("object was deleted"), std::string::npos) << use << ": " << global("err");
	}
}

TEST_F(ScriptInputDialogs, WrongArgumentsAreLuaErrors) {
	lua(lua_fixture("lua/bindings/script_api_gui_input_dialogs/wrong_arguments_are_lua_errors.lua"));
	for (const char *use : { "GUI.StringInputDialog(nil)", "GUI.NumericInputDialog({})", "GUI.QuestionInputDialog(q:get_vb())",
				 "d:show('only one')", "d:show(1, {})", "n:show('x')", "n:show('x', 0, 'a', 1)", "q:add_button('a', 'b')",
				 "q:add_button(1)", "q:show()", "o:add_option()", "o:add_option({})", "o:show(o)",
				 "GUI.OptionInputDialog()" }) {
		EXPECT_NE(error_of(use), "no error") << use;
	}
	// Hostile numbers reach the range as numbers and are reported as it keeps them.
	lua(R"(n.entered_number_signal:connect(r, 'number')
n:show('x', 0/0, 1/0, -1/0, 0/0))");
	window->check_for_updates();
	key('\r', KEY_RETURN);
	EXPECT_EQ(eval("type(calls)"), "string");
}

} // namespace
