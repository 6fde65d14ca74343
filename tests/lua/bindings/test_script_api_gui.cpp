// The GUI table seen from Lua scripts: value types and constants, skins, the painter and XPM text, script widgets, containers and skins whose overrides the engine runs, frames the engine deletes, and buttons whose signals and hooks reach scripts.
#include <gtest/gtest.h>

#include <string>

#include "lua/bindings/script_gui_test.h"
#include "gui/widgets/button.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GColor = GUI::Color;
using GUI::Point;
using GUI::Rect;

// Runs Lua snippets and fixture scripts against the bound GUI classes and checks the outcome from
// both sides. A test leaves its results in Lua globals, which C++ reads as text through eval or
// global, or takes as a frame through global_frame to place in the root and drive directly. The
// base SetUp has to run first, since the painter is then handed to Lua through the state L. Much
// of the checking is about ownership: who deletes a frame once a container, a script or the
// collector has dealt with it. Globals not listed in clear_globals, such as r, it or box, are set
// to nil by the tests that use them.
class ScriptGui : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "painter = nil w = nil c = nil s = nil f = nil ok = nil err = nil calls = nil id = nil";
		// The cast matters because tolua takes a void pointer: the address has to be that of the
		// GUI::Painter part to match the type name given with it.
		tolua_pushusertype(L, (GUI::Painter *)&painter, "GUI::Painter");
		lua_setglobal(L, "painter");
	}
};

TEST_F(ScriptGui, ValueTypesAndTheirOperations) {
	EXPECT_EQ(eval("(GUI.Point(3, 4) + GUI.Point(1, 1)).x"), "4");
	// The y coordinate also answers to the name height: 4 * 3 = 12.
	EXPECT_EQ(eval("(GUI.Point(3, 4) * 3).height"), "12");
	// Division cuts toward zero, so -7 / 2 is -3; rounding down would give -4.
	EXPECT_EQ(eval("(GUI.Point(-7, 9) / 2).width"), "-3");
	EXPECT_EQ(eval("GUI.Point(2, 5) == GUI.Point(2, 5)"), "true");
	// The second rectangle begins at x = 10, just where the first one ends. The clip keeps that
	// position and the shared height of 5 but has width 0, so it counts as having no area.
	lua("r = GUI.Rect(GUI.Point(0, 0), GUI.Point(10, 10)):clip(GUI.Rect(GUI.Point(10, 0), GUI.Point(5, 5)))");
	EXPECT_EQ(eval("r.pos.x .. ' ' .. r.size.x .. ' ' .. r.size.y .. ' ' .. tostring(r:has_no_area())"), "10 0 5 true");
	// The largest channel is 91, so the value is not the maximum; 60 matches the mean, 181 / 3,
	// cut to a whole number.
	EXPECT_EQ(eval("GUI.Color(30, 60, 91):get_v()"), "60");
	EXPECT_EQ(eval("GUI.Color(7).a"), "255");
	// Channels are bytes: an assigned number keeps its low 8 bits.
	lua("c = GUI.Color(0) c.r = 300 c.g = -1 c.b = 1e300 c.a = 0/0");
	// 300 is 256 + 44, which leaves 44, and -1 has all low bits set, which gives 255. 1e300 is a
	// multiple of 256, so its low byte is 0, and a NaN ends as 0 too.
	EXPECT_EQ(eval("c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a"), "44 255 0 0");
	lua("r = nil");
}

TEST_F(ScriptGui, ConstantsAreTheEnginesValues) {
	// The numbers match the names by position, so an entry added in the middle of an engine enum
	// shows up here as a shifted value. The MAX entries are one past the last real one, as with
	// GUI.SB_TABBOX at 79 and GUI.SB_MAX at 80.
	EXPECT_EQ(eval("table.concat({ GUI.SB_BUTTON_NORMAL, GUI.SB_TABBOX, GUI.SB_MAX, GUI.C_LABEL_MARGIN, GUI.C_MAX, "
				   "GUI.BITMAP_UPDOWN, GUI.BITMAP_MAX, GUI.FONT_TEXT_VIEW, GUI.FONT_MAX, GUI.COLOR_KNOB_HANDLE, GUI.COLOR_MAX, "
				   "GUI.StyleBox.MODE_FLAT, GUI.StyleBox.MODE_CUSTOM_METHOD, GUI.FOCUS_ALL, GUI.RIGHT, GUI.MODE_PIXMAP, "
				   "GUI.INVALID_FONT_ID, GUI.BUTTON_MASK_RIGHT }, ' ')"),
			"8 79 80 28 56 9 26 16 17 42 43 1 4 2 3 1 -1 4");
}

TEST_F(ScriptGui, ASkinFromAScriptHasTheDefaultTheme) {
	lua("s = GUI.Skin()");
	EXPECT_EQ(eval("s:get_constant(GUI.C_COMBOBOX_POPUP_MAX_HEIGHT)"), "200");
	// The lookup by name answers the same index as the constant GUI.SB_BUTTON_NORMAL, which is 8.
	EXPECT_EQ(eval("s:find_stylebox('sb_button_normal')"), "8");
	// An index below the range is answered with the value of entry 0 instead of an error.
	EXPECT_EQ(eval("s:get_constant(-1) == s:get_constant(0)"), "true");
	EXPECT_EQ(eval("s:get_stylebox(GUI.SB_POPUP_BG).margins[2]"), "10");
	EXPECT_EQ(eval("s:get_color(GUI.COLOR_LINE_EDIT_SELECTION).b"), "255");
	// The getters answer read-only copies: the skin changes only through its setters.
	lua(lua_fixture("lua/bindings/script_api_gui/a_skin_from_a_script_has_the_default_theme.lua"));
	EXPECT_NE(global("err").find("read-only"), std::string::npos) << global("err");
	// The margin of 2 and the red of 0 are still the defaults after the fixture's attempt to
	// write, and the type of b carries the const that makes it read-only.
	EXPECT_EQ(eval("s:get_stylebox(GUI.SB_BUTTON_NORMAL).flat.margin .. ' ' .. s:get_color(3).r .. ' ' .. tolua.type(b)"),
			"2 0 const GUI::StyleBox");
	lua("b = nil");
	lua("s:set_stylebox(GUI.SB_BUTTON_NORMAL, GUI.StyleBox(5, GUI.Color(1, 2, 3), GUI.Color(4), GUI.Color(9)))");
	EXPECT_EQ(eval("s:get_stylebox(GUI.SB_BUTTON_NORMAL).flat.margin"), "5");
	// Setting the defaults again also undoes a style box replaced through the setter: the margin
	// goes from 5 back to 2.
	lua("s:set_default()");
	EXPECT_EQ(eval("s:get_stylebox(GUI.SB_BUTTON_NORMAL).flat.margin"), "2");
	// Without an argument a skin gets GUI.SB_MAX style boxes, 80; a number given to the
	// constructor sets the count instead.
	EXPECT_EQ(eval("s:get_stylebox_count() .. ' ' .. GUI.Skin(100):get_stylebox_count()"), "80 100");
}

TEST_F(ScriptGui, AScriptSkinsExtraDefaultsRunOnSetDefault) {
	lua(lua_fixture("lua/bindings/script_api_gui/a_script_skins_extra_defaults_run_on_set_default.lua"));
	// A count of 1 shows that the script's override ran once, and the constant is read back
	// through the engine's getter, not from the script's own table.
	EXPECT_EQ(eval("calls .. ' ' .. s:get_constant(GUI.C_LABEL_MARGIN)"), "1 11");
}

TEST_F(ScriptGui, ThePainterDrawsAndMeasuresForScripts) {
	lua(lua_fixture("lua/bindings/script_api_gui/the_painter_draws_and_measures_for_scripts.lua"));
	EXPECT_EQ(painter.pixel(2, 3), GColor(255, 0, 0));
	EXPECT_EQ(painter.pixel(6, 3), GColor(0, 0, 0));
	EXPECT_EQ(eval("painter:get_font_string_width(f, 'AxA') .. ' ' .. painter:get_font_descent(f)"), "14 3");
	// The margin counts on both sides, so a box with margin 3 needs at least 3 + 3 = 6 pixels
	// across.
	EXPECT_EQ(eval("painter:get_stylebox_min_size(GUI.StyleBox(3, GUI.Color(1), GUI.Color(2))).x"), "6");
}

TEST_F(ScriptGui, XPMTextFromAScriptIsChecked) {
	// The header reads width, height, number of colours and characters per pixel, so two colour
	// lines and two rows of two characters follow it.
	lua("id = painter:load_xpm({ '2 2 2 1', 'a c #102030', 'b c #FF00FF', 'ab', 'ba' })");
	EXPECT_EQ(eval("id >= 0"), "true");
	// Pixel (0, 0) is 'a', whose green byte 20 in hexadecimal is 32. Pixel (1, 0) is 'b', and its
	// colour #FF00FF comes out fully transparent.
	EXPECT_EQ(eval("painter:get_bitmap_pixel(id, GUI.Point(0, 0)).g .. ' ' .. painter:get_bitmap_pixel(id, GUI.Point(1, 0)).a"),
			"32 0");
	// The header promises three rows but only one follows. Bad picture data of this kind is
	// answered with -1, while an argument of the wrong type, as in the last case, raises an error.
	EXPECT_EQ(eval("painter:load_xpm({ '2 3 1 1', 'a c #102030', 'aa' })"), "-1");
	lua("ok, err = pcall(function() return painter:load_xpm({ '1 1 1 1', 'a c #000000', 5 }) end)");
	EXPECT_EQ(global("ok"), "(nil)") << "a number is no line";
	lua("ok, err = pcall(function() return painter:load_xpm('1 1 1 1') end)");
	EXPECT_NE(global("err").find("load_xpm"), std::string::npos) << global("err");
}

TEST_F(ScriptGui, AScriptWidgetIsSizedAndDrawnThroughItsOverrides) {
	lua(lua_fixture("lua/bindings/script_api_gui/a_script_widget_is_sized_and_drawn_through_its_overrides.lua"));
	GUI::Frame *w = global_frame("w");
	ASSERT_TRUE(w);
	// This block takes rows 0 to 4, so the script's widget starts at y = 5 and not at the origin,
	// where a mistake in its offset would not show.
	root->add(memnew(BlockWidget(Point(10, 5))));
	root->add(w);
	window->set_size(Point(120, 80));
	EXPECT_EQ(w->get_minimum_size(), Point(30, 12));
	EXPECT_EQ(eval("w:get_global_pos().y .. ' ' .. w:get_size_cache().x"), "5 120");
	window->update(Rect(Point(), Point(120, 80)));
	window->check_for_updates();
	EXPECT_EQ(global("calls"), "1");
	EXPECT_EQ(painter.pixel(50, 10), GColor(0, 200, 0));
	// Starting at row 5 with a height of 12, the widget covers rows 5 to 16, which makes row 17
	// the first one below it.
	EXPECT_EQ(painter.pixel(50, 17), GColor(200, 200, 200)) << "the root's background below the widget";
}

TEST_F(ScriptGui, AScriptContainerPlacesItsChildren) {
	lua(lua_fixture("lua/bindings/script_api_gui/a_script_container_places_its_children.lua"));
	GUI::Frame *c = global_frame("c");
	ASSERT_TRUE(c);
	root->add(c);
	window->set_size(Point(120, 80));
	EXPECT_EQ(c->get_minimum_size(), Point(40, 40));
	// The 120 is the window's width set above, so the width has reached the script's container
	// through the root.
	EXPECT_EQ(global("calls"), "120 true");
}

// A parent a script's box answers itself counts as its parent for the
// refusal of a child that would close a cycle, as a walk up its parents finds.
TEST_F(ScriptGui, ABoxRefusesWhatItsScriptSaysIsAboveIt) {
	lua(lua_fixture("lua/bindings/script_api_gui/a_box_refuses_what_its_script_says_is_above_it.lua"));
	EXPECT_EQ(eval("adds_refused()"),
			"told directly: refused, told through another script's box: refused, told a real child of it: refused, "
			"told another box: taken, stack: refused true true");
	// The function goes before the full collection, so that whatever only it kept alive can be
	// collected within this test.
	lua("adds_refused = nil collectgarbage()");
}

TEST_F(ScriptGui, AScriptHearsAContainersSizeSignal) {
	lua(lua_fixture("lua/bindings/script_api_gui/a_script_hears_a_containers_size_signal.lua"));
	// The cast is not checked at run time: the fixture has to leave a container in c, because the
	// signal called below belongs to GUI::Container.
	GUI::Container *c = (GUI::Container *)global_frame("c");
	ASSERT_TRUE(c);
	c->top_size_adjust_signal.call(Point(30, 12));
	EXPECT_EQ(global("calls"), "30x12");
	// The container was never added to the root, so no parent will delete it and the script has to
	// do so itself.
	lua("receiver = nil c:delete()");
}

TEST_F(ScriptGui, AFrameWithoutItsAbstractOperationsRaisesTheError) {
	// tolua__set_instance ties the C++ object to its Lua value, where overrides are looked up.
	// This value has no draw_tree, so the call ends in the error that pcall catches.
	lua(R"(f = GUI.Lua__Frame() f:tolua__set_instance(f)
ok, err = pcall(function() f:draw_tree(GUI.Point(), GUI.Point(1, 1), GUI.Rect()) end))");
	EXPECT_NE(global("err").find("pure-virtual method GUI::Frame::draw_tree not implemented."), std::string::npos)
			<< global("err");
}

TEST_F(ScriptGui, AFrameTheEngineDeletesIsGoneForScripts) {
	lua("w = GUI.Widget()");
	ColumnContainer *box = memnew(ColumnContainer);
	root->add(box);
	box->add(global_frame("w"));
	// Only the box is deleted here; the widget goes with it as its child while the global w still
	// names it. Using w must then raise an error instead of reaching freed memory.
	memdelete(box);
	lua("ok, err = pcall(function() return w:is_visible() end)");
	EXPECT_NE(global("err").find("object was deleted"), std::string::npos) << global("err");
}

TEST_F(ScriptGui, IteratorsAndElementsDoNotOutliveWhatTheyName) {
	lua("w = GUI.Widget()");
	root->add(global_frame("w"));
	// The iterator is taken while the widget is still a child, so it points at an entry that
	// vanishes under it. It must then answer nil.
	lua("it = w:get_parent():first_child() w:delete()");
	EXPECT_EQ(eval("it:get() == nil"), "true");
	// An element a script made and a container took is destroyed with its child.
	lua(lua_fixture("lua/bindings/script_api_gui/iterators_and_elements_do_not_outlive_what_they_name.lua"));
	ColumnContainer *box = memnew(ColumnContainer);
	root->add(box);
	GUI::Container *c = (GUI::Container *)global_frame("c");
	box->add(c);
	// The script container's own add goes through its create_new_element.
	struct Adder : GUI::Container {
		// C++ lets a derived class name a protected member only through itself. The pointer taken
		// as &Adder::add_frame_internal still has the type of a GUI::Container member, so it can
		// be called on a container that is no Adder.
		static Element *add(GUI::Container *p_to, GUI::Frame *p_frame) {
			Element *(GUI::Container::*add_internal)(GUI::Frame *, bool) = &Adder::add_frame_internal;
			return (p_to->*add_internal)(p_frame, false);
		}
	};
	GUI::Container::Element *e = Adder::add(c, memnew(BlockWidget));
	// The global el is the element from the script's side; its frame is set once the add above has
	// finished.
	lua("result = tostring(el.frame ~= nil)");
	EXPECT_EQ(global("result"), "true");
	EXPECT_TRUE(e);
	// Deleting the box takes down the script container, the block inside it and the element that
	// held the block, so el must be dead afterwards.
	memdelete(box);
	lua("ok, err = pcall(function() return el.rect end)");
	EXPECT_NE(global("err").find("object was deleted"), std::string::npos) << global("err");
	lua("it = nil el = nil");
}

TEST_F(ScriptGui, TheCollectorLeavesAFrameThatAContainerHolds) {
	lua("w = GUI.Widget() w:set_tooltip('kept')");
	GUI::Frame *w = global_frame("w");
	root->add(w);
	lua("w = nil");
	// With w set to nil nothing in Lua refers to the widget, so a full collection would destroy it
	// if being held by a container did not count.
	lua_gc(L, LUA_GCCOLLECT, 0);
	// The assertion comes before the tooltip is read, because w would be a dangling pointer if the
	// collector had taken the widget.
	ASSERT_TRUE(root->is_child(w));
	EXPECT_EQ(std::string(w->get_tooltip().ascii().get_data()), "kept");
	// Cleared, the frame is the script's again: its value can delete it.
	lua("f = nil");
	tolua_pushusertype(L, w, "GUI::Widget");
	lua_setglobal(L, "f");
	// Clearing detaches the children without deleting them, which is why f can still delete the
	// widget on the next line.
	root->clear();
	lua("f:delete()");
	EXPECT_FALSE(root->is_child(w));
}

// Every frame class a script can make, placed in a container and then dropped
// by the script, stays the container's: the collector of each class knows it
// is a frame, also the classes added to the bindings after the first ones.
TEST_F(ScriptGui, TheCollectorLeavesEveryKindOfFrameThatAContainerHolds) {
	const char *makers[] = {
		"GUI.Widget()", "GUI.Label('l')", "GUI.Button('b')", "GUI.Button(3)", "GUI.HBoxContainer()", "GUI.LineEdit()",
		"GUI.HSlider()", "GUI.CheckButton('c')", "GUI.MenuButton('m')", "GUI.TabBar()", "GUI.TextView('t')",
		"GUI.Icon(1)", "GUI.WindowTop('w')", "GUI.SpinBox()", "GUI.TextEdit()", "GUI.Lua__Button('h')",
	};
	for (const char *maker : makers) {
		SCOPED_TRACE(maker);
		lua(std::string("f = ") + maker);
		GUI::Frame *f = global_frame("f");
		ASSERT_TRUE(f);
		root->add(f);
		lua("f = nil");
		lua_gc(L, LUA_GCCOLLECT, 0);
		// A collected frame would leave f dangling, so its existence is settled before the root is
		// asked about it. The frames of earlier rounds stay in the root meanwhile.
		ASSERT_TRUE(GUI::Frame::exists(f));
		EXPECT_TRUE(root->is_child(f));
	}
}

// A left click at a point inside the button.
void click_left(GUI::Button *p_button) {
	// The press and the release are both needed, and at the same point, to make up one whole
	// click.
	p_button->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, true, 0);
	p_button->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, false, 0);
}

TEST_F(ScriptGui, ButtonConstructorsMarkersAndConstants) {
	// The ampersand marks the accelerator and is taken out of the text: '&Play' becomes 'Play'
	// with 80, the code of 'P'. An icon of -1 means none.
	lua("b = GUI.Button('&Play') calls = b:get_text() .. ' ' .. b:get_accelerator() .. ' ' .. b:get_icon()");
	EXPECT_EQ(global("calls"), "Play 80 -1");
	// A number selects the icon constructor, which leaves the text empty.
	lua("b = GUI.Button(5) calls = tostring(b:has_icon()) .. ' ' .. b:get_icon() .. ' [' .. b:get_text() .. ']'");
	EXPECT_EQ(global("calls"), "true 5 []");
	lua("calls = GUI.BaseButton.DRAW_NORMAL .. GUI.BaseButton.DRAW_PRESSED .. GUI.BaseButton.DRAW_HOVER .. "
		"GUI.BaseButton.DRAW_DISABLED");
	EXPECT_EQ(global("calls"), "0123");
	lua("b = nil");
}

TEST_F(ScriptGui, ButtonSignalsReachScriptSlots) {
	lua(lua_fixture("lua/bindings/script_api_gui/button_signals_reach_script_slots.lua"));
	GUI::Button *b = (GUI::Button *)global_frame("b");
	ASSERT_TRUE(b);
	root->add(b);
	b->mouse_enter();
	click_left(b);
	click_left(b);
	b->mouse_leave();
	// Entering adds i, the first click p and T, the second p and F, and leaving adds o. The press
	// is thus heard before the toggle, and two clicks bring the button back to not pressed.
	EXPECT_EQ(global("calls"), "ipTpFo");
	lua("calls = tostring(b:is_pressed())");
	EXPECT_EQ(global("calls"), "false");
	lua("b = nil r = nil");
}

// A button's hooks are its style box, layout, focus and type queries; its
// drawing, clicks and keys stay the engine's, and so do press and toggle: a
// script method of such a name is the script's own, never called by the engine.
TEST_F(ScriptGui, AScriptButtonsHooksRunAndItsOtherMethodsStayItsOwn) {
	lua(lua_fixture("lua/bindings/script_api_gui/a_script_buttons_hooks_run_and_its_other_methods_stay_its_own.lua"));
	GUI::Button *b = (GUI::Button *)global_frame("b");
	ASSERT_TRUE(b);
	root->add(b);
	window->set_size(Point(120, 80));
	// The button is painted once before the click and updated again after it, so a script method
	// wrongly called for drawing in either state would add to calls.
	window->update(Rect(Point(), Point(120, 80)));
	window->check_for_updates();
	click_left(b);
	window->check_for_updates();
	EXPECT_EQ(global("calls"), "signal ") << "the engine's own drawing, click and press ran";
	EXPECT_EQ(std::string(b->get_type().utf8().get_data()), "Menu Entry");
	EXPECT_EQ(global("typed"), "Button");
	lua("b = nil r = nil typed = nil");
}

TEST_F(ScriptGui, LoadGuiBuildsRealWidgetsIntoContainers) {
	lua(lua_fixture("lua/bindings/script_api_gui/load_gui_builds_real_widgets_into_containers.lua"));
	EXPECT_EQ(eval("ui.box == box"), "true");
	// The accelerator 71 is the code of 'G', the first letter of the button's text.
	EXPECT_EQ(eval("#ui.b .. ' ' .. ui.b[1]:get_text() .. ' ' .. ui.b[1]:get_accelerator() .. ' ' .. ui.b[2]:get_text()"), "2 Go 71 Stop");
	EXPECT_EQ(eval("ui.b[2]:is_pressed()"), "true");
	// The texts are sorted first, so the check does not depend on the order in which they were
	// gathered.
	EXPECT_EQ(eval("(function() table.sort(texts) return table.concat(texts, ',') end)()"), "Button,Button,Container,Label");
	// The positions compared below exist only once the box is in the window's tree and the new
	// window size has been laid out.
	root->add(global_frame("box"));
	window->set_size(Point(120, 80));
	// Laid out top to bottom in the order the description gives.
	EXPECT_EQ(eval("ui.b[1]:get_global_pos().y < ui.b[2]:get_global_pos().y and ui.b[2]:get_global_pos().y < ui.fixed:get_global_pos().y"),
			"true");
	EXPECT_EQ(eval("ui.fixed:get_child_pos(ui.placed).x .. ' ' .. ui.fixed:get_child_size(ui.placed).x"), "5 30");
	lua("ui = nil box = nil texts = nil");
}

} // namespace
