// Input dialogs shown as popups over a window: text typed and numbers entered through the window's key routing, "Ok" and the question's buttons clicked through its mouse routing, what each reports (or that it reports nothing), and the question dialog's button row replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/range.h"
#include "gui/containers/box_container.h"
#include "gui/containers/center_container.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/button.h"
#include "gui/widgets/child_order.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/edit_script.h"
#include "gui/widgets/input_dialogs.h"
#include "gui/widgets/label.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/margin_group.h"
#include "gui/widgets/spin_box.h"
#include "gui/widgets/window_box.h"
#include "gui/widgets/window_button.h"
#include "gui/widgets/window_frames.h"
#include "gui/widgets/window_top.h"
#include "os/keyboard.h"

using GUI::Point;
using namespace widget_test;

namespace {

const GUI::Color LABEL_FONT(1, 2, 250);
const GUI::Color BUTTON_FONT(250, 2, 1);

struct DialogGui {
	Gui g{ 240, 160 };

	DialogGui() {
		g.skin.set_stylebox(GUI::SB_CONTAINER, GUI::StyleBox());
		g.skin.set_stylebox(GUI::SB_ROOT_CONTAINER, GUI::StyleBox());
		g.skin.set_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION, 2);
		g.skin.set_color(GUI::COLOR_LABEL_FONT, LABEL_FONT);
		g.skin.set_color(GUI::COLOR_BUTTON_FONT, BUTTON_FONT);
		g.skin.set_color(GUI::COLOR_BUTTON_FONT_HOVER, BUTTON_FONT);
		g.skin.set_constant(GUI::C_UPDOWN_ARROW_SIZE, 8);
		g.skin.set_constant(GUI::C_SPINBOX_LINE_EDIT_MIN_WIDTH, 40);
	}
	void settle() {
		g.layout();
		g.draw();
	}
	// Presses and releases a key at the root window, which hands it to the shown popup.
	void key(unsigned long p_unicode, unsigned long p_scancode, int p_mask = 0) {
		g.window.key(p_unicode, p_scancode, true, false, p_mask);
		g.window.key(p_unicode, p_scancode, false, false, p_mask);
	}
	void type(const std::string &p_text) {
		for (char c : p_text) {
			key((unsigned char)c, scancode_of(c), (c >= 'A' && c <= 'Z') ? KEY_MASK_SHIFT : 0);
		}
	}
	// A left click at the middle of a frame of the dialog, through the root window.
	void click(GUI::Window *p_dialog, GUI::Frame *p_frame) {
		Point at = p_dialog->get_global_pos() + p_frame->get_global_pos() +
				Point(p_frame->get_size_cache().x / 2, p_frame->get_size_cache().y / 2);
		g.window.mouse_motion(at, Point(), 0);
		g.window.mouse_button(at, GUI::BUTTON_LEFT, true, 0);
		g.window.mouse_button(at, GUI::BUTTON_LEFT, false, 0);
		g.layout();
	}
};

GUI::Button *ok_button_of(GUI::Window *p_dialog) {
	for (GUI::Button *b : frames_of<GUI::Button>(p_dialog)) {
		if (str(b->get_text()) == "Ok") {
			return b;
		}
	}
	return nullptr;
}

std::string prompt_of(GUI::MarginGroup *p_group) {
	std::vector<GUI::Frame *> row = children_of(p_group->get_label_hb());
	GUI::Label *label = row.empty() ? nullptr : dynamic_cast<GUI::Label *>(row[0]);
	return label ? str(label->get_text()) : "<no label>";
}

// What a dialog reported, and whether it was still shown when it did.
struct Heard : public SignalTarget {
	GUI::Window *dialog = nullptr;
	std::vector<std::string> values;
	std::vector<bool> shown;
	int cancels = 0;

	void note(const std::string &p_value) {
		values.push_back(p_value);
		shown.push_back(dialog->is_visible());
	}
	void text(String p_text) { note(str(p_text)); }
	void option(int p_index, String p_text) { note(std::to_string(p_index) + " " + str(p_text)); }
	void number(double p_value) { note(std::to_string(p_value)); }
	void id(int p_id) { note(std::to_string(p_id)); }
	void cancel() { cancels++; }
};

// A dialog of the class over the window, its cancels counted.
template <class T>
struct DialogOf : DialogGui {
	T *d;
	Heard heard;
	DialogOf() {
		d = memnew(T(&g.window));
		heard.dialog = d;
		d->popup_cancel_signal.connect(Method(&heard, &Heard::cancel));
	}
	GUI::MarginGroup *group() { return dynamic_cast<GUI::MarginGroup *>(d->get_root_frame()); }
	// A new dialog: a hidden popup whose root is a margin group showing the prompt, with an "Ok" button.
	void expect_new(const char *p_prompt) {
		EXPECT_FALSE(d->is_visible());
		EXPECT_EQ(d->get_mode(), GUI::Window::MODE_POPUP);
		ASSERT_TRUE(group());
		EXPECT_EQ(prompt_of(group()), p_prompt);
		GUI::Button *ok = ok_button_of(d);
		ASSERT_TRUE(ok);
		EXPECT_EQ(ok->get_icon(), -1);
		EXPECT_NE(dynamic_cast<GUI::CenterContainer *>(ok->get_parent()), nullptr);
	}
};

/* The string dialog */

struct StringDialog : DialogOf<GUI::StringInputDialog> {
	StringDialog() { d->entered_string_signal.connect(Method1<String>(&heard, &Heard::text)); }
	GUI::LineEdit *field() { return frames_of<GUI::LineEdit>(d).at(0); }
};

TEST(StringInputDialog, ANewDialogIsAHiddenPopupOfAMarginGroupHoldingAFieldAndOk) {
	StringDialog s;
	s.expect_new("Enter a Number:");
	EXPECT_EQ(str(s.field()->get_text()), "");
	EXPECT_FALSE(s.field()->is_masked());
}

TEST(StringInputDialog, ShowingPutsThePromptAndTheInitialTextFullySelectedInTheFocusedField) {
	StringDialog s;
	s.d->show("Name:", "abc");
	s.settle();
	ASSERT_TRUE(s.d->is_visible());
	EXPECT_EQ(prompt_of(s.group()), "Name:");
	GUI::LineEdit *f = s.field();
	EXPECT_EQ(str(f->get_text()), "abc");
	EXPECT_TRUE(f->has_focus());
	EXPECT_TRUE(f->is_selection_active());
	EXPECT_EQ(f->get_selection_begin(), 0);
	EXPECT_EQ(f->get_selection_end(), 3);
	// Drawn selected: the three glyphs in the selected colour (the cursor bar may
	// cover the first column), none unselected; the prompt's five in the label's.
	GUI::Rect whole(Point(), Point(240, 160));
	GUI::Rect selected = bounds_of(s.g.painter, SELECTED_FONT, whole);
	GUI::Rect cursor = bounds_of(s.g.painter, CURSOR, whole);
	EXPECT_EQ(selected.pos.x + selected.size.x - cursor.pos.x, 3 * advance('a'));
	EXPECT_EQ(cursor.size.x, 1);
	EXPECT_EQ(bounds_of(s.g.painter, FIELD_FONT, whole).size.x, 0);
	EXPECT_EQ(bounds_of(s.g.painter, LABEL_FONT, whole).size.x, 5 * advance('N'));
}

TEST(StringInputDialog, ReturnAndOkEachReportTheFieldsTextOnceAfterHiding) {
	const struct {
		const char *initial;
		const char *typed; // replaces the selected initial text
		bool by_ok; // else Return
		const char *reported;
	} cases[] = {
		{ "abc", "", false, "abc" },
		{ "abc", "", true, "abc" },
		{ "abc", "Bob", false, "Bob" },
		{ "abc", "Bob", true, "Bob" },
		{ "", "", true, "" }, // the empty text is reported too
		{ "x", "two words", false, "two words" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.initial) + " / " + c.typed + (c.by_ok ? " / Ok" : " / Return"));
		StringDialog s;
		s.d->show("Name:", c.initial);
		s.settle();
		s.type(c.typed);
		if (c.by_ok) {
			s.click(s.d, ok_button_of(s.d));
		} else {
			s.key('\r', KEY_RETURN);
		}
		ASSERT_EQ(s.heard.values.size(), 1u);
		EXPECT_EQ(s.heard.values[0], c.reported);
		EXPECT_FALSE(s.heard.shown[0]) << "hidden before the signal";
		EXPECT_FALSE(s.d->is_visible());
		EXPECT_EQ(s.heard.cancels, 0);
	}
}

TEST(StringInputDialog, EscapeCancelsWithoutReportingAndTheNextShowingReplacesTheText) {
	StringDialog s;
	s.d->show("Name:", "abc");
	s.settle();
	s.type("zz");
	s.key(0, KEY_ESCAPE);
	EXPECT_FALSE(s.d->is_visible());
	EXPECT_EQ(s.heard.cancels, 1);
	EXPECT_TRUE(s.heard.values.empty());
	EXPECT_EQ(str(s.field()->get_text()), "zz") << "kept while hidden";
	s.d->show("Again:", "new");
	s.settle();
	EXPECT_EQ(str(s.field()->get_text()), "new");
	s.key('\r', KEY_RETURN);
	ASSERT_EQ(s.heard.values.size(), 1u);
	EXPECT_EQ(s.heard.values[0], "new");
}

// A receiver that shows the dialog again at once, as the hidden-first order allows.
struct Again : public SignalTarget {
	GUI::StringInputDialog *d = nullptr;
	int heard = 0;
	void text(String p_text) {
		heard++;
		if (heard == 1) {
			d->show("Again:", p_text + "!");
		}
	}
};

TEST(StringInputDialog, AReceiverMayShowTheDialogAgainAtOnce) {
	DialogGui dg;
	GUI::StringInputDialog *d = memnew(GUI::StringInputDialog(&dg.g.window));
	Again again;
	again.d = d;
	d->entered_string_signal.connect(Method1<String>(&again, &Again::text));
	d->show("Name:", "a");
	dg.settle();
	dg.key('\r', KEY_RETURN);
	EXPECT_TRUE(d->is_visible());
	dg.settle();
	dg.key('\r', KEY_RETURN);
	EXPECT_FALSE(d->is_visible());
	EXPECT_EQ(again.heard, 2);
}

/* The numeric dialog */

struct NumericDialog : DialogOf<GUI::NumericInputDialog> {
	NumericDialog() { d->entered_number_signal.connect(Method1<double>(&heard, &Heard::number)); }
	GUI::SpinBox *spin() { return frames_of<GUI::SpinBox>(d).at(0); }
	std::string field() { return str(spin()->get_line_edit()->get_text()); }
};

TEST(NumericInputDialog, ANewDialogHoldsASpinBoxAndOkInAMarginGroup) {
	NumericDialog n;
	n.expect_new("Enter a Number:");
	EXPECT_EQ(frames_of<GUI::SpinBox>(n.d).size(), 1u);
}

TEST(NumericInputDialog, ShowingSetsTheLimitsBeforeTheValueSoTheValueIsClampedAndSnapped) {
	const struct {
		double min, max, step, value;
		double kept;
		const char *shown;
	} cases[] = {
		{ 0, 10, 1, 4, 4, "4" },
		{ 0, 10, 1, 25, 10, "10" }, // above the new maximum
		{ 5, 10, 1, 0, 5, "5" }, // below the new minimum
		{ 0, 10, 0.5, 2.7, 2.5, "2.5" }, // snapped to the new step
		{ -3, 3, 0.25, -1.1, -1, "-1.00" },
	};
	for (int by_ok = 0; by_ok < 2; by_ok++) {
		for (const auto &c : cases) {
			SCOPED_TRACE(std::to_string(c.value) + (by_ok ? " Ok" : " Return"));
			NumericDialog n;
			n.d->show("Count:", c.min, c.max, c.step, c.value);
			n.settle();
			ASSERT_TRUE(n.d->is_visible());
			GUI::RangeBase *r = n.spin()->get_range();
			EXPECT_EQ(r->get_min(), c.min);
			EXPECT_EQ(r->get_max(), c.max);
			EXPECT_EQ(r->get_step(), c.step);
			EXPECT_EQ(r->get(), c.kept);
			EXPECT_EQ(n.field(), c.shown);
			GUI::LineEdit *f = n.spin()->get_line_edit();
			EXPECT_TRUE(f->has_focus());
			EXPECT_TRUE(f->is_selection_active());
			EXPECT_EQ(f->get_selection_end() - f->get_selection_begin(), f->get_text().length());
			// Confirmed untouched: the clamped value is reported.
			if (by_ok) {
				n.click(n.d, ok_button_of(n.d));
			} else {
				n.key('\r', KEY_RETURN);
			}
			ASSERT_EQ(n.heard.values.size(), 1u);
			EXPECT_EQ(n.heard.values[0], std::to_string(c.kept));
			EXPECT_FALSE(n.heard.shown[0]);
		}
	}
}

TEST(NumericInputDialog, TypedNumbersAreReportedClampedAndTextThatIsNoNumberIsNot) {
	// On 0..10 with step 0.5, from the value 3. A number outside the limits is
	// reported as the range clamps it. A refused text leaves the dialog open
	// with the field back on the value, and reports nothing.
	const struct {
		const char *typed;
		bool taken;
		double reported;
	} cases[] = {
		{ "7", true, 7 },
		{ "7.5", true, 7.5 },
		{ "7.7", true, 7.5 }, // snapped by the range
		{ "0", true, 0 },
		{ "10", true, 10 },
		{ "3", true, 3 }, // the value it had
		{ "11", true, 10 }, // clamped to the maximum
		{ "-1", true, 0 }, // clamped to the minimum
		{ "150", true, 10 },
		{ "abc", false, 0 },
		{ "4x", false, 0 },
		{ "1e1", false, 0 },
		{ "", false, 0 },
		{ "-", false, 0 },
	};
	for (int by_ok = 0; by_ok < 2; by_ok++) {
		for (const auto &c : cases) {
			SCOPED_TRACE(std::string(c.typed) + (by_ok ? " Ok" : " Return"));
			NumericDialog n;
			n.d->show("Count:", 0, 10, 0.5, 3);
			n.settle();
			ASSERT_EQ(n.field(), "3.0");
			// Typing replaces the selected value; Backspace empties the field for the empty case.
			n.key(0, KEY_BACKSPACE);
			n.type(c.typed);
			ASSERT_EQ(n.field(), c.typed);
			if (by_ok) {
				n.click(n.d, ok_button_of(n.d));
			} else {
				n.key('\r', KEY_RETURN);
			}
			if (c.taken) {
				ASSERT_EQ(n.heard.values.size(), 1u);
				EXPECT_EQ(n.heard.values[0], std::to_string(c.reported));
				EXPECT_FALSE(n.d->is_visible());
			} else {
				EXPECT_TRUE(n.heard.values.empty());
				EXPECT_TRUE(n.d->is_visible());
				EXPECT_EQ(n.spin()->get_range()->get(), 3);
				EXPECT_EQ(n.field(), "3.0");
				// Confirmed again as it now stands, the kept value goes out.
				n.key('\r', KEY_RETURN);
				ASSERT_EQ(n.heard.values.size(), 1u);
				EXPECT_EQ(n.heard.values[0], std::to_string(3.0));
				EXPECT_FALSE(n.d->is_visible());
			}
		}
	}
}

TEST(NumericInputDialog, ShowingAgainKeepsTheDialogsRangeUntilNewLimitsArrive) {
	NumericDialog n;
	n.d->show("A:", 0, 100, 1, 40);
	n.settle();
	n.key(0, KEY_ESCAPE);
	EXPECT_FALSE(n.d->is_visible());
	EXPECT_TRUE(n.heard.values.empty());
	n.d->show("B:", 0, 20, 2);
	n.settle();
	EXPECT_EQ(n.spin()->get_range()->get(), 0) << "the value left out is 0";
	n.type("14");
	n.key('\r', KEY_RETURN);
	ASSERT_EQ(n.heard.values.size(), 1u);
	EXPECT_EQ(n.heard.values[0], std::to_string(14.0));
}

/* The option dialog */

struct OptionDialog : DialogOf<GUI::OptionInputDialog> {
	OptionDialog() { d->option_selected_signal.connect(Method2<int, String>(&heard, &Heard::option)); }
	GUI::ComboBox *combo() { return frames_of<GUI::ComboBox>(d).at(0); }
	// Opens the combo box's list and moves down it by keys through the window, which chooses.
	void choose_next() {
		click(d, combo()->get_arrow_button());
		ASSERT_TRUE(combo()->get_popup() && combo()->get_popup()->is_visible());
		key(0, KEY_DOWN);
		g.layout();
	}
};

TEST(OptionInputDialog, ANewDialogHoldsASelectOnlyComboBoxAndOkBelowTheIndentedColumn) {
	OptionDialog o;
	o.expect_new("Choose:");
	EXPECT_EQ(o.combo()->get_mode(), GUI::ComboBox::MODE_SELECT);
	EXPECT_EQ(o.combo()->get_size(), 0);
	// The group's own rows: the title row, the indented content row, then Ok's centring box.
	std::vector<GUI::Frame *> rows = children_of(o.group());
	ASSERT_EQ(rows.size(), 3u);
	GUI::Button *ok = ok_button_of(o.d);
	ASSERT_TRUE(ok);
	EXPECT_EQ(rows[2], (GUI::Frame *)ok->get_parent());
}

TEST(OptionInputDialog, OkReportsTheSelectedOptionWhileShownThenHides) {
	const struct {
		int moves; // Down presses in the opened list before Ok
		const char *reported;
	} cases[] = { { 0, "0 a" }, { 1, "1 b" }, { 2, "2 c" } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.moves);
		OptionDialog o;
		o.d->add_option("a");
		o.d->add_option("b");
		o.d->add_option("c");
		o.d->show("Pick:");
		o.settle();
		EXPECT_EQ(prompt_of(o.group()), "Pick:");
		for (int i = 0; i < c.moves; i++) {
			o.choose_next();
		}
		ASSERT_TRUE(o.d->is_visible());
		o.click(o.d, ok_button_of(o.d));
		ASSERT_EQ(o.heard.values.size(), 1u);
		EXPECT_EQ(o.heard.values[0], c.reported);
		EXPECT_TRUE(o.heard.shown[0]) << "reported before hiding";
		EXPECT_FALSE(o.d->is_visible());
	}
}

TEST(OptionInputDialog, WithNoOptionSelectedOkDoesNothingAndTheDialogStaysOpen) {
	const struct {
		const char *name;
		bool add_then_clear;
	} cases[] = { { "never filled", false }, { "cleared", true } };
	for (const auto &c : cases) {
		OptionDialog o;
		if (c.add_then_clear) {
			o.d->add_option("a");
			o.d->clear();
		}
		o.d->show("Pick:");
		o.settle();
		o.click(o.d, ok_button_of(o.d));
		EXPECT_TRUE(o.heard.values.empty()) << c.name;
		EXPECT_TRUE(o.d->is_visible()) << c.name;
		// Filled afterwards, the first option is taken.
		o.d->add_option("late");
		o.click(o.d, ok_button_of(o.d));
		ASSERT_EQ(o.heard.values.size(), 1u) << c.name;
		EXPECT_EQ(o.heard.values[0], "0 late");
	}
}

TEST(OptionInputDialog, EscapeCancelsAndTheOptionsAndSelectionStayForTheNextShowing) {
	OptionDialog o;
	o.d->add_option("a");
	o.d->add_option("b");
	o.d->show("Pick:");
	o.settle();
	o.choose_next();
	o.key(0, KEY_ESCAPE);
	EXPECT_FALSE(o.d->is_visible());
	EXPECT_EQ(o.heard.cancels, 1);
	EXPECT_TRUE(o.heard.values.empty());
	o.d->show("Again:");
	o.settle();
	o.click(o.d, ok_button_of(o.d));
	ASSERT_EQ(o.heard.values.size(), 1u);
	EXPECT_EQ(o.heard.values[0], "1 b");
}

/* The question dialog */

struct QuestionDialog : DialogOf<GUI::QuestionInputDialog> {
	QuestionDialog() { d->button_pressed_signal.connect(Method1<int>(&heard, &Heard::id)); }
	// The rows of buttons shown, each as its buttons' texts.
	std::vector<std::vector<std::string> > rows() {
		std::vector<std::vector<std::string> > out;
		for (GUI::HBoxContainer *hb : frames_of<GUI::HBoxContainer>(d)) {
			if (hb == d->get_vb()->get_top_hb() || !hb->is_visible() || !hb->get_parent()->is_visible()) {
				continue;
			}
			std::vector<std::string> row;
			for (GUI::Frame *f : children_of(hb)) {
				if (GUI::Button *b = dynamic_cast<GUI::Button *>(f)) {
					row.push_back(str(b->get_text()));
				}
			}
			out.push_back(row);
		}
		return out;
	}
	GUI::Label *question() { return frames_of<GUI::Label>(d).at(0); }
};

TEST(QuestionInputDialog, ANewDialogIsAWindowBoxWithTheQuestionAndAnEmptyRow) {
	QuestionDialog q;
	EXPECT_FALSE(q.d->is_visible());
	EXPECT_EQ(q.d->get_mode(), GUI::Window::MODE_POPUP);
	EXPECT_EQ((GUI::Frame *)q.d->get_vb(), (GUI::Frame *)q.d->get_root_frame());
	EXPECT_EQ(str(q.d->get_vb()->get_window_top()->get_text()), "");
	EXPECT_EQ(children_of(q.d->get_vb()->get_top_hb()).size(), 2u) << "with a close button";
	EXPECT_EQ(str(q.question()->get_text()), "Question");
	std::vector<std::vector<std::string> > rows = q.rows();
	ASSERT_EQ(rows.size(), 1u);
	EXPECT_TRUE(rows[0].empty());
}

TEST(QuestionInputDialog, APressedButtonHidesTheDialogAndReportsItsId) {
	const struct {
		int pressed; // index of the button clicked
		const char *reported;
	} cases[] = { { 0, "3" }, { 1, "7" }, { 2, "-2" } };
	for (const auto &c : cases) {
		QuestionDialog q;
		GUI::Button *buttons[] = { q.d->add_button(3, "No"), q.d->add_button(7, "Yes"), q.d->add_button(-2, "Later") };
		EXPECT_EQ(buttons[1]->get_icon(), -1);
		q.d->show("Sure?");
		q.settle();
		ASSERT_TRUE(q.d->is_visible());
		EXPECT_EQ(str(q.question()->get_text()), "Sure?");
		GUI::Rect whole(Point(), Point(240, 160));
		EXPECT_EQ(bounds_of(q.g.painter, LABEL_FONT, whole).size.x, 5 * advance('S'));
		// The three buttons side by side, 5 pixels apart.
		EXPECT_EQ(buttons[1]->get_global_pos().x, buttons[0]->get_global_pos().x + buttons[0]->get_size_cache().x + 5);
		EXPECT_EQ(buttons[1]->get_global_pos().y, buttons[0]->get_global_pos().y);
		q.click(q.d, buttons[c.pressed]);
		ASSERT_EQ(q.heard.values.size(), 1u) << c.pressed;
		EXPECT_EQ(q.heard.values[0], c.reported);
		EXPECT_FALSE(q.heard.shown[0]) << "hidden before the receiver runs";
	}
}

TEST(QuestionInputDialog, TheCloseButtonAndEscapeCloseItWithoutAnAnswer) {
	for (int by_escape = 0; by_escape < 2; by_escape++) {
		QuestionDialog q;
		q.d->add_button(1, "Yes");
		q.d->show("Sure?");
		q.settle();
		if (by_escape) {
			q.key(0, KEY_ESCAPE);
		} else {
			std::vector<GUI::WindowButton *> close = frames_of<GUI::WindowButton>(q.d);
			ASSERT_EQ(close.size(), 1u);
			q.click(q.d, close[0]);
		}
		EXPECT_FALSE(q.d->is_visible()) << by_escape;
		EXPECT_TRUE(q.heard.values.empty()) << by_escape;
	}
}

TEST(QuestionInputDialog, ClearingReplacesTheRowAfterTheCallersFrames) {
	QuestionDialog q;
	q.d->add_button(1, "A");
	q.d->add_button(2, "B");
	q.d->add_button(3, "C");
	GUI::Label *own = memnew(GUI::Label("mine"));
	q.d->get_vb()->add_frame(own, 0);
	q.d->clear();
	GUI::Button *y = q.d->add_button(10, "Yes");
	q.d->add_button(20, "No");
	std::vector<std::vector<std::string> > rows = q.rows();
	ASSERT_EQ(rows.size(), 1u);
	EXPECT_EQ(rows[0], (std::vector<std::string>{ "Yes", "No" }));
	EXPECT_EQ(frames_of<GUI::Button>(q.d).size(), 2u) << "the old buttons are gone";
	q.d->show("Which?");
	q.settle();
	// The new row sits below the caller's label.
	EXPECT_GT(y->get_global_pos().y, own->get_global_pos().y);
	q.click(q.d, y);
	ASSERT_EQ(q.heard.values.size(), 1u);
	EXPECT_EQ(q.heard.values[0], "10");
}

// A receiver that asks the next question with the same dialog: new buttons, shown again.
struct NextQuestion : public SignalTarget {
	GUI::QuestionInputDialog *d = nullptr;
	std::vector<int> ids;
	void id(int p_id) {
		ids.push_back(p_id);
		d->clear();
		d->add_button(100 + p_id, "Next");
		d->show("Then?");
	}
};

TEST(QuestionInputDialog, AReceiverMayReplaceTheButtonsAndAskAgainWithoutAReport) {
	DialogGui dg;
	test_support::ReportCapture reports;
	GUI::QuestionInputDialog *d = memnew(GUI::QuestionInputDialog(&dg.g.window));
	NextQuestion next;
	next.d = d;
	d->button_pressed_signal.connect(Method1<int>(&next, &NextQuestion::id));
	d->add_button(1, "First");
	d->show("Start?");
	dg.settle();
	for (int round = 0; round < 3; round++) {
		std::vector<GUI::Button *> shown;
		for (GUI::Button *b : frames_of<GUI::Button>(d)) {
			if (b->get_parent()->get_parent()->is_visible()) {
				shown.push_back(b);
			}
		}
		ASSERT_EQ(shown.size(), 1u) << round;
		dg.click(d, shown[0]);
		EXPECT_TRUE(d->is_visible()) << round;
		dg.settle();
		// Rows replaced during a report go at the next use; never more than one waits.
		EXPECT_LE(frames_of<GUI::Button>(d).size(), 2u) << round;
	}
	EXPECT_EQ(next.ids, (std::vector<int>{ 1, 101, 201 }));
	EXPECT_TRUE(reports.texts().empty()) << reports.texts().front();
}

// A receiver that deletes the window the dialog belongs to, and with it the dialog.
struct Demolisher : public SignalTarget {
	GUI::Window *parent = nullptr;
	int heard = 0;
	void gone() {
		heard++;
		memdelete(parent);
	}
	void option(int, String) { gone(); }
	void id(int) { gone(); }
};

TEST(InputDialogs, AReceiverMayDeleteTheDialogWithItsParentWindow) {
	for (int which = 0; which < 2; which++) {
		DialogGui dg;
		Demolisher demolisher;
		demolisher.parent = memnew(GUI::Window(&dg.g.window, GUI::Window::MODE_NORMAL, GUI::Window::SIZE_NORMAL));
		demolisher.parent->set_root_frame(memnew(ColumnContainer));
		demolisher.parent->set_size(Point(240, 160));
		demolisher.parent->show();
		GUI::Window *dialog = nullptr;
		GUI::Button *press = nullptr;
		if (which == 0) {
			GUI::OptionInputDialog *o = memnew(GUI::OptionInputDialog(demolisher.parent));
			o->option_selected_signal.connect(Method2<int, String>(&demolisher, &Demolisher::option));
			o->add_option("a");
			o->show("Pick:");
			dialog = o;
			press = ok_button_of(o);
		} else {
			GUI::QuestionInputDialog *q = memnew(GUI::QuestionInputDialog(demolisher.parent));
			q->button_pressed_signal.connect(Method1<int>(&demolisher, &Demolisher::id));
			press = q->add_button(1, "Yes");
			q->show("Sure?");
			dialog = q;
		}
		GUI::LineEdit *own = memnew(GUI::LineEdit(""));
		dg.g.root->add(own);
		dg.settle();
		dg.click(dialog, press);
		EXPECT_EQ(demolisher.heard, 1) << which;
		// The root window takes the events again: keys reach its own field.
		dg.settle();
		dg.g.window.set_focus(own);
		dg.type("ok");
		EXPECT_EQ(str(own->get_text()), "ok") << which;
	}
}

} // namespace
