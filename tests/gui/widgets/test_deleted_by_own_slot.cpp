// Widgets deleted by a slot of their own signal while they handle input from the window: the handler stops, and the window goes on dispatching.
#include <gtest/gtest.h>

#include <ctype.h>

#include <functional>
#include <ostream>
#include <string>

#include "gui/base/keyboard.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/button.h"
#include "gui/widgets/check_button.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/line_input.h"
#include "gui/widgets/slider.h"
#include "gui/widgets/spin_box.h"
#include "gui/widgets/tab_bar.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/up_down.h"

using GUI::Button;
using GUI::CheckButton;
using GUI::Frame;
using GUI::LineEdit;
using GUI::LineInput;
using GUI::Point;
using GUI::SpinBox;
using GUI::TabBar;
using GUI::TextEdit;
using namespace widget_test;

namespace {

// Deletes its target (once) from whatever signal it is connected to.
struct Deleter : public SignalTarget {
	// Null until the test body sets it, which happens after the widget is made and connected, so a
	// signal emitted during setup is counted but deletes nothing.
	Frame *target = nullptr;
	int calls = 0;
	void remove() {
		calls++;
		// The target is cleared before memdelete, so a signal emitted while the frame is being
		// destroyed comes back here, finds null and does not delete twice. The exists check skips
		// a frame that has already gone by another way. The call is counted in either case.
		if (target && Frame::exists(target)) {
			Frame *t = target;
			target = nullptr;
			memdelete(t);
		}
	}
	// The slots with arguments only fit the signatures of the different signals; they drop the
	// values and share remove().
	void with_text(String) { remove(); }
	void with_text_code(String, int) { remove(); }
	void with_index(int) { remove(); }
	void with_value(double) { remove(); }
	void with_state(bool) { remove(); }
};

// The window, a holder box in its root column with the widget under test,
// and a witness field below that shows the window still dispatching.
struct Scene {
	// Members are built top to bottom and destroyed bottom to top: the Gui exists before any
	// widget is made, and the deleter goes before it. Scene itself never deletes the holder or the
	// witness, and holder dangles once a case has deleted it.
	Gui g{ 200, 120 };
	ColumnContainer *holder = memnew(ColumnContainer);
	LineEdit *witness = memnew(LineEdit(""));
	Deleter deleter;

	Scene() {
		g.root->add(holder);
		g.root->add(witness);
		// The witness has to take the focus from a click in one spin box case and from set_focus
		// at the end of every case.
		witness->set_focus_mode(GUI::FOCUS_ALL);
	}
	// Lays the window out and draws it, as a frame of the program would.
	void show() {
		g.layout();
		g.draw();
	}
	void key(unsigned long p_unicode, unsigned long p_scancode, int p_mask = 0) {
		// The release is sent even when the press has deleted the focused widget, so the window
		// also has to cope with a key whose receiver has gone.
		g.window.key(p_unicode, p_scancode, true, false, p_mask);
		g.window.key(p_unicode, p_scancode, false, false, p_mask);
	}
	void type(const char *p_text) {
		for (const char *c = p_text; *c; c++) {
			// Only digits and lower-case letters give a sensible scancode: '7' becomes KEY_0 + 7
			// and 'x' becomes KEY_a + 23. The character itself travels as the unicode value.
			key((unsigned char)*c, *c >= '0' && *c <= '9' ? GUI::KEY_0 + (*c - '0') : GUI::KEY_a + (*c - 'a'));
		}
	}
	void click(const Point &p_at, int p_button = GUI::BUTTON_LEFT) {
		// The motion comes first so that the window knows what lies under the pointer before the
		// button goes down. As with keys, the release follows even if the press deleted the
		// widget.
		g.window.mouse_motion(p_at, Point(), 0);
		g.window.mouse_button(p_at, p_button, true, 0);
		g.window.mouse_button(p_at, p_button, false, 0);
	}
	// Clicks along the row, left to right, at the frame's middle height.
	void click_along(Frame *p_frame) {
		// Position and size are copied before the first click, because any click may free the
		// frame; the loop must not touch p_frame again. Steps of two pixels reach each tab without
		// knowing its width, and the clicks after the deletion land on whatever is left there.
		Point at = p_frame->get_global_pos();
		Point size = p_frame->get_size_cache();
		for (int x = 0; x < size.x; x += 2) {
			click(Point(at.x + x, at.y + size.y / 2));
		}
	}
	void focus(Frame *p_frame) { g.window.set_focus(p_frame); }
};

// One case: the widget made in the holder, the frame the slot deletes (the
// widget or the holder), the signal connected, and the input sent.
struct Case {
	// Also the source of the test's name, so two cases must still differ after case_name() has
	// replaced their punctuation.
	const char *name;
	// When true, the widget dies as a child of the holder while its own handler is still running,
	// instead of being deleted directly.
	bool deletes_holder;
	// Makes the widget in the holder and connects the deleter; answers the widget.
	std::function<Frame *(Scene &)> make;
	// The frame may be freed by the first event sent, so anything needed from it has to be read
	// before that event.
	std::function<void(Scene &, Frame *)> input;
};

// Connects nothing, so a case can choose a signal other than text_changed_signal.
LineEdit *line_edit(Scene &s, const char *p_text) {
	LineEdit *e = memnew(LineEdit(p_text));
	s.holder->add(e);
	return e;
}

Frame *edit_changed(Scene &s, const char *p_text) {
	LineEdit *e = line_edit(s, p_text);
	e->text_changed_signal.connect(Method1<String>(&s.deleter, &Deleter::with_text));
	return e;
}

Frame *text_changed(Scene &s) {
	TextEdit *e = memnew(TextEdit);
	// The text is set before the slot is connected; otherwise the setup could count as a call and
	// hide that the input never reached the slot.
	e->set_text("ab\ncd");
	s.holder->add(e);
	e->text_changed_signal.connect(Method(&s.deleter, &Deleter::remove));
	return e;
}

TabBar *tab_bar(Scene &s) {
	TabBar *b = memnew(TabBar);
	// With three tabs, a sweep along the row meets tabs other than the current one, whichever that
	// is.
	b->add_tab("first");
	b->add_tab("second");
	b->add_tab("third");
	s.holder->add(b);
	return b;
}

SpinBox *spin_box(Scene &s) {
	SpinBox *b = memnew(SpinBox);
	// The range is set up before connecting, so that only a change of value caused by the input
	// can run the slot.
	b->get_range()->set_max(100);
	b->get_range()->set_step(1);
	s.holder->add(b);
	b->get_range()->value_changed_signal.connect(Method1<double>(&s.deleter, &Deleter::with_value));
	return b;
}

void type_at_end(Scene &s, Frame *p_frame, unsigned long p_scancode, int p_mask = 0) {
	s.focus(p_frame);
	// End puts the caret behind the text, so that Backspace has a character to remove. The mask
	// goes with the second key only.
	s.key(0, GUI::KEY_END);
	s.key(0, p_scancode, p_mask);
}

const Case cases[] = {
	{ "line edit, letter typed", false, [](Scene &s) { return edit_changed(s, "ab"); },
			[](Scene &s, Frame *f) {
				s.focus(f);
				s.type("x");
			} },
	{ "line edit, Backspace", false, [](Scene &s) { return edit_changed(s, "ab"); },
			[](Scene &s, Frame *f) { type_at_end(s, f, GUI::KEY_BACKSPACE); } },
	{ "line edit, Delete", false, [](Scene &s) { return edit_changed(s, "ab"); },
			[](Scene &s, Frame *f) {
				s.focus(f);
				// Home first: at the end of the text, Delete would find nothing to remove and no
				// change would be signalled.
				s.key(0, GUI::KEY_HOME);
				s.key(0, GUI::KEY_DELETE);
			} },
	{ "line edit, Ctrl+U", false, [](Scene &s) { return edit_changed(s, "ab"); },
			[](Scene &s, Frame *f) { type_at_end(s, f, GUI::KEY_u, GUI::KEY_MASK_CTRL); } },
	{ "line edit, Ctrl+Z", false, [](Scene &s) { return edit_changed(s, "ab"); },
			[](Scene &s, Frame *f) { type_at_end(s, f, GUI::KEY_z, GUI::KEY_MASK_CTRL); } },
	{ "line edit's box, letter typed", true, [](Scene &s) { return edit_changed(s, "ab"); },
			[](Scene &s, Frame *f) {
				s.focus(f);
				s.type("x");
			} },
	{ "line edit, Enter", false,
			[](Scene &s) {
				// Uses line_edit() rather than edit_changed(), so that Enter alone can trigger the
				// deletion.
				LineEdit *e = line_edit(s, "ab");
				e->text_enter_signal.connect(Method1<String>(&s.deleter, &Deleter::with_text));
				return (Frame *)e;
			},
			[](Scene &s, Frame *f) { type_at_end(s, f, GUI::KEY_RETURN); } },
	{ "line edit not editable, clicked", false,
			[](Scene &s) {
				LineEdit *e = line_edit(s, "ab");
				e->set_editable(false);
				e->non_editable_clicked_signal.connect(Method(&s.deleter, &Deleter::remove));
				return (Frame *)e;
			},
			[](Scene &s, Frame *f) { s.click_along(f); } },
	{ "text edit, letter typed", false, [](Scene &s) { return text_changed(s); },
			[](Scene &s, Frame *f) {
				s.focus(f);
				s.type("x");
			} },
	{ "text edit, Backspace", false, [](Scene &s) { return text_changed(s); },
			[](Scene &s, Frame *f) { type_at_end(s, f, GUI::KEY_BACKSPACE); } },
	{ "text edit, Return", false, [](Scene &s) { return text_changed(s); },
			[](Scene &s, Frame *f) { type_at_end(s, f, GUI::KEY_RETURN); } },
	{ "text edit's box, letter typed", true, [](Scene &s) { return text_changed(s); },
			[](Scene &s, Frame *f) {
				s.focus(f);
				s.type("x");
			} },
	{ "tab bar, tab_changed_signal", false,
			[](Scene &s) {
				TabBar *b = tab_bar(s);
				b->tab_changed_signal.connect(Method1<int>(&s.deleter, &Deleter::with_index));
				return (Frame *)b;
			},
			[](Scene &s, Frame *f) { s.click_along(f); } },
	{ "tab bar, pre_tab_changed_signal", false,
			[](Scene &s) {
				TabBar *b = tab_bar(s);
				b->pre_tab_changed_signal.connect(Method1<int>(&s.deleter, &Deleter::with_index));
				return (Frame *)b;
			},
			[](Scene &s, Frame *f) { s.click_along(f); } },
	{ "tab bar's box, tab_changed_signal", true,
			[](Scene &s) {
				TabBar *b = tab_bar(s);
				b->tab_changed_signal.connect(Method1<int>(&s.deleter, &Deleter::with_index));
				return (Frame *)b;
			},
			[](Scene &s, Frame *f) { s.click_along(f); } },
	{ "spin box, value typed and entered", false, [](Scene &s) { return (Frame *)spin_box(s); },
			[](Scene &s, Frame *f) {
				// The keys go to the inner field while the frame to be deleted is the spin box
				// around it, so the deletion reaches further than the widget that received the
				// key.
				s.focus(((SpinBox *)f)->get_line_edit());
				s.key(0, GUI::KEY_BACKSPACE);
				s.type("5");
				s.key(0, GUI::KEY_RETURN);
			} },
	{ "spin box, value typed and focus moved away", false, [](Scene &s) { return (Frame *)spin_box(s); },
			[](Scene &s, Frame *f) {
				s.focus(((SpinBox *)f)->get_line_edit());
				s.key(0, GUI::KEY_BACKSPACE);
				s.type("7");
				// No Return here: the typed 7 is taken over when the click moves the focus to the
				// witness, so the slot runs while the window is changing its focus.
				s.click(s.witness->get_global_pos() + Point(2, 2));
			} },
	{ "key field, key captured", false,
			[](Scene &s) {
				LineInput *i = memnew(LineInput(""));
				s.holder->add(i);
				i->text_enter_signal.connect(Method2<String, int>(&s.deleter, &Deleter::with_text_code));
				return (Frame *)i;
			},
			[](Scene &s, Frame *f) {
				s.focus(f);
				s.type("q");
			} },
	// Widgets that stopped by themselves before: they still do.
	{ "button, clicked", false,
			[](Scene &s) {
				Button *b = memnew(Button("press"));
				s.holder->add(b);
				b->pressed_signal.connect(Method(&s.deleter, &Deleter::remove));
				return (Frame *)b;
			},
			[](Scene &s, Frame *f) { s.click(f->get_global_pos() + Point(2, 2)); } },
	{ "check button, toggled", false,
			[](Scene &s) {
				CheckButton *b = memnew(CheckButton("check"));
				s.holder->add(b);
				b->toggled_signal.connect(Method1<bool>(&s.deleter, &Deleter::with_state));
				return (Frame *)b;
			},
			[](Scene &s, Frame *f) { s.click(f->get_global_pos() + Point(2, 2)); } },
	{ "slider, value stepped by a key", false,
			[](Scene &s) {
				GUI::HSlider *sl = memnew(GUI::HSlider);
				s.holder->add(sl);
				sl->get_range()->set_max(10);
				sl->get_range()->set_step(1);
				sl->get_range()->value_changed_signal.connect(Method1<double>(&s.deleter, &Deleter::with_value));
				return (Frame *)sl;
			},
			[](Scene &s, Frame *f) {
				s.focus(f);
				s.key(0, GUI::KEY_RIGHT);
			} },
	{ "up-down, clicked", false,
			[](Scene &s) {
				GUI::UpDown *u = memnew(GUI::UpDown);
				s.holder->add(u);
				u->get_range()->set_max(10);
				u->get_range()->set_step(1);
				u->get_range()->value_changed_signal.connect(Method1<double>(&s.deleter, &Deleter::with_value));
				return (Frame *)u;
			},
			[](Scene &s, Frame *f) { s.click(f->get_global_pos() + Point(1, 1)); } },
};

// Found by googletest through argument-dependent lookup; without it, a failing case would be
// printed as raw bytes.
void PrintTo(const Case &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

class DeletedByOwnSlot : public testing::TestWithParam<Case> {};

TEST_P(DeletedByOwnSlot, TheHandlerStopsAndTheWindowGoesOnDispatching) {
	const Case &c = GetParam();
	Scene s;
	Frame *widget = c.make(s);
	// The target is fixed after make() and before the first layout and input, so the deleter is
	// armed for everything the window dispatches.
	Frame *doomed = c.deletes_holder ? (Frame *)s.holder : widget;
	s.deleter.target = doomed;
	s.show();
	c.input(s, widget);
	// At least one, not exactly one: remove() also counts calls that come when the target has
	// already gone.
	EXPECT_GE(s.deleter.calls, 1) << c.name << ": the slot never ran";
	EXPECT_FALSE(Frame::exists(doomed)) << c.name;
	EXPECT_FALSE(Frame::exists(widget)) << c.name;
	// Only the pointer's value is compared, since the widget is already freed; the window must
	// have let go of it as its focused child.
	EXPECT_NE(s.g.window.get_focused_child(), widget) << c.name;

	// The window goes on: layout, drawing, the pointer over where the widget was, keys to another field.
	s.show();
	s.click(Point(3, 3));
	s.focus(s.witness);
	s.type("ok");
	// The exact text also shows that no key meant for the deleted widget ended up in the witness.
	EXPECT_EQ(str(s.witness->get_text()), "ok") << c.name;
	s.show();
}

// The case's name as a test name: letters and digits, words joined by '_'.
std::string case_name(const testing::TestParamInfo<Case> &p_info) {
	std::string out;
	for (const char *c = p_info.param.name; *c; c++) {
		// Each run of other characters becomes one '_': "line edit's box, letter typed" gives
		// "line_edit_s_box_letter_typed", where the comma and the blank after it share one.
		// Leading separators are dropped because out is still empty, trailing ones by the loop
		// below.
		if (isalnum((unsigned char)*c)) {
			out += *c;
		} else if (!out.empty() && out.back() != '_') {
			out += '_';
		}
	}
	while (!out.empty() && out.back() == '_') {
		out.pop_back();
	}
	return out;
}

INSTANTIATE_TEST_SUITE_P(Widgets, DeletedByOwnSlot, testing::ValuesIn(cases), case_name);

} // namespace
