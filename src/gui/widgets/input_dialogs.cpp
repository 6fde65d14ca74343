// Input dialogs: their frame trees, their confirmations and the question dialog's replaceable button row.
#include "gui/widgets/input_dialogs.h"

#include "gui/base/object_watch.h"
#include "gui/base/range.h"
#include "gui/containers/box_container.h"
#include "gui/containers/center_container.h"
#include "gui/widgets/button.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/label.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/margin_group.h"
#include "gui/widgets/spin_box.h"
#include "gui/widgets/window_box.h"
#include "os/memory.h"

namespace GUI {

namespace {

// The centred "Ok" button below a dialog's field.
CenterContainer *centred_ok(Button **r_button) {
	CenterContainer *center = memnew(CenterContainer);
	*r_button = memnew(Button("Ok", -1));
	center->set_frame(*r_button);
	return center;
}

} // namespace

/* StringInputDialog */

StringInputDialog::StringInputDialog(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_CENTER) {
	group = memnew(MarginGroup("Enter a Number:"));
	set_root_frame(group);
	line_edit = memnew(LineEdit("", false));
	group->add_frame(line_edit, 0);
	Button *ok = nullptr;
	group->add_frame(centred_ok(&ok), 0);
	line_edit->text_enter_signal.connect(Method1<String>(this, &StringInputDialog::ok_pressed_text));
	ok->pressed_signal.connect(Method(this, &StringInputDialog::ok_pressed));
}

StringInputDialog::~StringInputDialog() {
}

void StringInputDialog::show(String p_text, String p_initial) {
	group->set_label_text(p_text);
	line_edit->set_text(p_initial);
	line_edit->select_all();
	line_edit->get_focus();
	Window::show();
}

void StringInputDialog::ok_pressed() {
	hide();
	// Read after hiding: a receiver may show the dialog again at once.
	String text = line_edit->get_text();
	entered_string_signal.call(text);
}

void StringInputDialog::ok_pressed_text(String p_text) {
	(void)p_text;
	ok_pressed();
}

/* NumericInputDialog */

NumericInputDialog::NumericInputDialog(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_CENTER) {
	group = memnew(MarginGroup("Enter a Number:"));
	set_root_frame(group);
	spin_box = memnew(SpinBox);
	group->add_frame(spin_box, 0);
	Button *ok = nullptr;
	group->add_frame(centred_ok(&ok), 0);
	// A click on "Ok" leaves the focus in the field, so that the text as typed is
	// checked there; taking the focus would commit it first and show the refusal
	// only after the dialog had already reported the old value.
	ok->set_focus_mode(FOCUS_NONE);
	// Connected after the spin box's own handler: the text is committed or refused first.
	spin_box->get_line_edit()->text_enter_signal.connect(Method1<String>(this, &NumericInputDialog::ok_pressed_text));
	ok->pressed_signal.connect(Method(this, &NumericInputDialog::ok_pressed));
}

NumericInputDialog::~NumericInputDialog() {
}

void NumericInputDialog::show(String p_text, double p_min, double p_max, double p_step, double p_value) {
	group->set_label_text(p_text);
	RangeBase *range = spin_box->get_range();
	if (range) {
		range->set_min(p_min);
		range->set_max(p_max);
		range->set_step(p_step);
		range->set(p_value);
	}
	LineEdit *field = spin_box->get_line_edit();
	field->get_focus();
	field->select_all();
	Window::show();
}

void NumericInputDialog::confirm(const String &p_text) {
	RangeBase *range = spin_box->get_range();
	if (!range) {
		return;
	}
	bool taken = spin_box->accepts(p_text);
	// Commits a taken text, or puts the range's value back over a refused one
	// (on Return the spin box has done so already; doing it again changes nothing).
	spin_box->line_edit_enter_pressed(p_text);
	if (!taken) {
		return;
	}
	hide();
	double value = range->get();
	entered_number_signal.call(value);
}

void NumericInputDialog::ok_pressed() {
	confirm(spin_box->get_line_edit()->get_text());
}

void NumericInputDialog::ok_pressed_text(String p_text) {
	// The text as it was entered: the spin box may have replaced a refused one by now.
	confirm(p_text);
}

/* OptionInputDialog */

OptionInputDialog::OptionInputDialog(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_CENTER) {
	group = memnew(MarginGroup("Choose:"));
	set_root_frame(group);
	options = memnew(ComboBox(ComboBox::MODE_SELECT));
	group->add_frame(options, 0);
	Button *ok = nullptr;
	// Below the indented column, in the group itself.
	group->VBoxContainer::add_frame(centred_ok(&ok), 0);
	ok->pressed_signal.connect(Method(this, &OptionInputDialog::option_select_callback));
}

OptionInputDialog::~OptionInputDialog() {
	// A receiver of the report may delete the dialog.
	ObjectWatch::object_destroyed(this);
}

void OptionInputDialog::clear() {
	options->clear();
}

void OptionInputDialog::add_option(String p_option) {
	options->add_string(p_option);
}

void OptionInputDialog::show(String p_text) {
	group->set_label_text(p_text);
	Window::show();
}

void OptionInputDialog::option_select_callback() {
	int index = options->get_selected();
	if (index < 0 || index >= options->get_size()) {
		return;
	}
	String text = options->get_string(index);
	ObjectWatch watch(this);
	option_selected_signal.call(index, text);
	if (watch.gone()) {
		return; // a receiver deleted the dialog (with its parent window)
	}
	hide();
}

/* QuestionInputDialog */

QuestionInputDialog::QuestionInputDialog(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_CENTER),
		buttons_hb(nullptr),
		buttons_center(nullptr),
		reporting(0) {
	window_box = memnew(WindowBox("", true, false));
	set_root_frame(window_box);
	question_label = memnew(Label("Question", Label::ALIGN_LEFT));
	window_box->add_frame(question_label, 0);
	make_row();
}

QuestionInputDialog::~QuestionInputDialog() {
	// A receiver of the report may delete the dialog.
	ObjectWatch::object_destroyed(this);
	// The retired rows are hidden frames of the tree and go with it.
}

void QuestionInputDialog::make_row() {
	buttons_hb = memnew(HBoxContainer);
	buttons_center = memnew(CenterContainer);
	buttons_center->set_frame(buttons_hb);
	window_box->add_frame(buttons_center, 0);
	buttons_hb->set_separation(5);
}

void QuestionInputDialog::drop_retired() {
	if (reporting > 0) {
		return;
	}
	// A slot of a row's buttons, as they go, may clear the dialog or delete it.
	ObjectWatch watch(this);
	while (!watch.gone() && !retired.empty()) {
		CenterContainer *row = retired.back();
		retired.pop_back();
		Frame::destroy(row);
	}
}

Button *QuestionInputDialog::add_button(int p_id, String p_text) {
	ObjectWatch watch(this);
	drop_retired();
	if (watch.gone()) {
		return nullptr;
	}
	Button *button = memnew(Button(p_text, -1));
	buttons_hb->add_frame(button, 0);
	button->pressed_signal.connect(Method(Method1<int>(this, &QuestionInputDialog::button_pressed), p_id));
	return button;
}

void QuestionInputDialog::clear() {
	ObjectWatch watch(this);
	drop_retired();
	if (watch.gone()) {
		return;
	}
	if (reporting > 0) {
		// A button of this row is still inside its pressed signal.
		buttons_center->hide();
		retired.push_back(buttons_center);
	} else {
		// The new row first: a slot of the old row's buttons, as they go, may
		// clear or fill the dialog again, or delete it.
		CenterContainer *old = buttons_center;
		make_row();
		Frame::destroy(old);
		return;
	}
	make_row();
}

void QuestionInputDialog::show(String p_text) {
	ObjectWatch watch(this);
	drop_retired();
	if (watch.gone()) {
		return;
	}
	question_label->set_text(p_text);
	Window::show();
}

WindowBox *QuestionInputDialog::get_vb() {
	return window_box;
}

void QuestionInputDialog::button_pressed(int p_id) {
	drop_retired();
	ObjectWatch watch(this);
	// Counts the report while it runs, also when a script error from its
	// slots unwinds it, so that the rows replaced meanwhile are freed by the
	// next call that finds no report running. A dialog that a receiver
	// deleted (with its parent window) is not touched.
	struct Report {
		QuestionInputDialog *dialog;
		const ObjectWatch &watch;
		Report(QuestionInputDialog *p_dialog, const ObjectWatch &p_watch) :
				dialog(p_dialog), watch(p_watch) { dialog->reporting++; }
		~Report() {
			if (!watch.gone()) {
				dialog->reporting--;
			}
		}
	} report(this, watch);
	hide();
	if (!watch.gone()) {
		button_pressed_signal.call(p_id);
	}
}

} // namespace GUI
