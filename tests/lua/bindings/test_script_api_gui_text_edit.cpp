// The multi-line editor seen from Lua scripts: built, filled, moved and limited by a script, heard through its signal when keys edit it, and script mistakes ending in Lua errors.
#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/text_edit.h"
#include "lua/bindings/script_gui_test.h"
#include "os/keyboard.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

// Edits a GUI.TextEdit from Lua and by key events, then compares its text, cursor and signal
// count. The widget sits in the Lua global t and, where C++ needs it, in a pointer to the same
// object. Its lifetime is tested from both ends: a container keeps an editor that scripts have
// dropped, and a script value left over after the engine deleted its editor raises an error.
std::string str_of(const String &p_text) {
	return p_text.utf8().get_data();
}

class ScriptTextEdit : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "t = nil got = nil ok = nil err = nil receiver = nil";
	}
	// Gives "no error" when the snippet finishes, otherwise the Lua error message from the global
	// err, which some tests search for a phrase.
	std::string error_of(const std::string &p_code) {
		lua("ok, err = pcall(function() " + p_code + " end)");
		return eval("ok") == "true" ? "no error" : global("err");
	}
};

TEST_F(ScriptTextEdit, AnEditorIsFilledAndReadByAScript) {
	lua(lua_fixture("lua/bindings/script_api_gui_text_edit/an_editor_is_filled_and_read_by_a_script.lua"));
	EXPECT_EQ(eval("t:get_line(0) .. '|' .. t:get_line(1) .. '|' .. t:get_line(5)"), "first|secXYond|");
	// The cursor stands right after the inserted text: "sec" is 3 characters and "XY" 2 more, so
	// column 5.
	EXPECT_EQ(eval("t:get_row() .. ',' .. t:get_col()"), "1,5");
	// Every line is closed by a newline in get_text(), the last one too.
	EXPECT_EQ(eval("t:get_text()"), "first\nsecXYond\n");
	EXPECT_EQ(eval("t:get_line_spacing()"), "0");
	lua("t:set_line_spacing(7) t:delete_char() t:delete_line() t:select_all()");
	EXPECT_EQ(eval("t:get_text()"), "first\nsecXYond\n") << "accepted and doing nothing";
	// With a limit of 3, "abcdef" is cut to "abc" rather than refused whole. The closing newline
	// does not count towards the limit.
	lua("t:clear() t:set_max_chars(3) t:append_at_cursor('abcdef')");
	EXPECT_EQ(eval("t:get_text()"), "abc\n");
	EXPECT_EQ(eval("t:get_range() ~= nil"), "true") << "a range owner";
}

TEST_F(ScriptTextEdit, KeysReachAScriptThroughTheSignal) {
	lua(lua_fixture("lua/bindings/script_api_gui_text_edit/keys_reach_a_script_through_the_signal.lua"));
	GUI::TextEdit *t = global_object<GUI::TextEdit>("t");
	ASSERT_NE(t, nullptr);
	root->add(t);
	t->get_focus();
	t->key('a', KEY_a, true, false, 0);
	t->key(13, KEY_RETURN, true, false, 0);
	t->key('b', KEY_b, true, false, 0);
	// One signal for each of the three keys, Return included.
	EXPECT_EQ(global("got"), "3");
	EXPECT_EQ(eval("t:get_text()"), "a\nb\n");
	lua("t:set_readonly(true)");
	// A read-only editor drops the key without a signal, so the count stays at 3.
	t->key('c', KEY_c, true, false, 0);
	EXPECT_EQ(eval("t:get_text()"), "a\nb\n");
	EXPECT_EQ(global("got"), "3");
	lua("t:set_wrap(true)");
}

TEST_F(ScriptTextEdit, AnEditorInAContainerOutlivesItsScriptValue) {
	lua("t = GUI.TextEdit() t:set_text('kept')");
	GUI::TextEdit *t = global_object<GUI::TextEdit>("t");
	root->add(t);
	lua("t = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
	// Compares addresses before t is used again; if the collection had taken the editor, the read
	// below would touch freed memory.
	ASSERT_EQ(root->first_child().get(), (GUI::Frame *)t) << "the container still holds the editor";
	EXPECT_EQ(str_of(t->get_line(0)), "kept");
}

TEST_F(ScriptTextEdit, AnEditorTheEngineDeletesIsGoneForScripts) {
	lua("t = GUI.TextEdit()");
	ColumnContainer *box = memnew(ColumnContainer);
	root->add(box);
	box->add(global_frame("t"));
	// Deleting the container deletes the editor in it, while the script's t is not told and keeps
	// its value.
	memdelete(box);
	EXPECT_NE(error_of("return t:get_text()").find("object was deleted"), std::string::npos);
}

TEST_F(ScriptTextEdit, ScriptMistakesEndInLuaErrors) {
	lua("t = GUI.TextEdit()");
	EXPECT_NE(error_of("t:set_text({})"), "no error");
	// Called with a dot, so 'x' takes the place of the editor itself.
	EXPECT_NE(error_of("t.set_row('x', 1)"), "no error");
	EXPECT_NE(error_of("GUI.TextEdit.get_text(nil)"), "no error");
	lua("t:delete()");
	EXPECT_NE(error_of("return t:get_text()").find("object was deleted"), std::string::npos);
}

} // namespace
