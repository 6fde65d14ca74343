// The editing widgets seen from Lua scripts: a line editor typed into and heard through its signals, a key-binding field, sliders and scroll containers sharing ranges, and script mistakes with ranges ending in Lua errors.
#include <gtest/gtest.h>

#include <string>

#include "gui/containers/scroll_container.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/line_input.h"
#include "gui/widgets/slider.h"
#include "lua/bindings/script_gui_test.h"
#include "os/keyboard.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;

// Tests text fields, and the ranges that sliders and scroll containers read their values from.
// Most tests let a script build the widgets, then type or press keys on them directly in C++ and
// read the result through Lua. The range tests turn on ownership: a range belongs to the widget
// that made it, to the script, or to a widget it was handed to, and this decides whether it
// outlives a deletion or a collection.
class ScriptEditing : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "e = nil k = nil s = nil t = nil sc = nil r = nil h = nil got = nil ok = nil err = nil receiver = nil";
	}
};

TEST_F(ScriptEditing, ALineEditorIsEditedAndHeardFromAScript) {
	lua(lua_fixture("lua/bindings/script_api_gui_editing/a_line_editor_is_edited_and_heard_from_a_script.lua"));
	EXPECT_EQ(eval("e:get_text() .. ' ' .. e:get_cursor_pos()"), "abcd 4");
	GUI::LineEdit *e = global_object<GUI::LineEdit>("e");
	root->add(e);
	// Keys are sent straight to the field here, not through the window, after it has been given
	// the focus.
	e->get_focus();
	e->key(8, KEY_BACKSPACE, true, false, 0);
	e->key(13, KEY_RETURN, true, false, 0);
	// Backspace at position 4 removes the d and reports the new text as [abc]; Return then reports
	// the same text as <abc>.
	EXPECT_EQ(global("got"), "[abc]<abc>");
	lua("e:set_text('12345') e:select_all() e:delete_char()");
	EXPECT_EQ(eval("e:get_text()"), "") << "a text over the maximum leaves the field empty";
	lua("e:clear() e:set_editable(false)");
	// With editing switched off, a typed letter leaves the field as empty as clear made it.
	e->key('x', KEY_x, true, false, 0);
	EXPECT_EQ(eval("e:get_text()"), "");
}

TEST_F(ScriptEditing, AKeyBindingFieldReportsItsCapture) {
	lua(lua_fixture("lua/bindings/script_api_gui_editing/a_key_binding_field_reports_its_capture.lua"));
	GUI::LineInput *k = global_object<GUI::LineInput>("k");
	root->add(k);
	k->get_focus();
	k->key(0, KEY_k, true, false, KEY_MASK_CTRL);
	EXPECT_EQ(global("got"), "Ctrl + K=8248");
	// This flag belongs to the class, not to k, so it would carry over to other fields; the test
	// sets it back to false at the end.
	lua("k:set_key(236) GUI.LineInput.left_button_presses = true");
	EXPECT_EQ(eval("k:get_text() .. ' ' .. tostring(GUI.LineInput.left_button_presses)"), "Right Mouse Button true");
	lua("GUI.LineInput.left_button_presses = false");
}

TEST_F(ScriptEditing, ASliderAndAScrollContainerShareARange) {
	lua(lua_fixture("lua/bindings/script_api_gui_editing/a_slider_and_a_scroll_container_share_a_range.lua"));
	GUI::ScrollContainer *sc = global_object<GUI::ScrollContainer>("sc");
	GUI::Slider *s = global_object<GUI::Slider>("s");
	root->add(s);
	root->add(sc);
	window->set_size(Point(120, 80));
	sc->resize_tree(Point(120, 40));
	lua("sc:get_h_range():set(90)");
	// Scrolling right by 90 moves the content left by the same amount, hence the negative
	// position.
	EXPECT_EQ(sc->get_child_pos(global_object<GUI::Frame>("t")).x, -90);
	s->key(0, KEY_END, true, false, 0);
	// The End key takes the slider from 90 to the last value it can reach in the range, 280.
	EXPECT_EQ(eval("s:get_range():get()"), "280");
	lua("sc:set_scroll_h(false)");
	EXPECT_EQ(eval("sc:get_scroll_h()"), "false");
}

TEST_F(ScriptEditing, RangeMistakesEndInLuaErrors) {
	// The slider borrows the container's range without owning it, and h is a second Lua reference
	// to the same range.
	lua(R"(sc = GUI.ScrollContainer() s = GUI.HSlider() s:set_range(sc:get_h_range())
h = sc:get_h_range())");
	// The true argument would hand the range over to the slider, which is refused for a range that
	// another widget owns.
	EXPECT_NE(error_of("s:set_range(sc:get_v_range(), true)").find("only a range the script made"), std::string::npos);
	EXPECT_NE(error_of("h:delete()"), "no error") << "the container's range is not the script's to delete";
	lua("sc:delete()");
	EXPECT_NE(error_of("return h:get()").find("object was deleted"), std::string::npos) << "the range went with its container";
	// The slider dropped its link when the borrowed range was deleted, so it reports nil instead
	// of a stale object.
	EXPECT_EQ(eval("s:get_range() == nil"), "true");
	// This range was made by the script, so it can be handed over; with r cleared, the slider
	// alone keeps it through the collection.
	lua("r = GUI.Range() s:set_range(r, true) r = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
	EXPECT_EQ(eval("s:get_range() ~= nil"), "true") << "the slider keeps the range it was given";
	lua("s:get_range():set(30)");
	EXPECT_EQ(eval("s:get_range():get()"), "30");
	// The way back: r takes a new reference, set_range(nil) makes the slider let go, and only then
	// is the slider deleted, so the range and its value of 30 remain.
	lua("r = s:get_range() s:set_range(nil) s:delete() s = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
	EXPECT_EQ(eval("r:get()"), "30") << "a script's range outlives the owner that let it go";
}

TEST_F(ScriptEditing, AnOwnedRangeDeletedWithItsOwnerIsGoneForScripts) {
	// No range was handed in here; the slider made its own, and that one is deleted along with it.
	lua("s = GUI.VSlider() r = s:get_range() s:delete()");
	EXPECT_NE(error_of("return r:get()").find("object was deleted"), std::string::npos);
}

TEST_F(ScriptEditing, AScriptRangeOwnerHearsItsHooks) {
	lua(lua_fixture("lua/bindings/script_api_gui_editing/a_script_range_owner_hears_its_hooks.lua"));
	// The string fixes the order as well as the content: r is heard first, then v with the value
	// 40, each once.
	EXPECT_EQ(global("got"), "r v40 ");
	lua("h:delete()");
}

} // namespace
