// Input dialogs: small popup windows that ask for one thing (a text, a number, an option of a list, an answer among buttons) and report it through one signal.
#ifndef GUI_INPUT_DIALOGS_H
#define GUI_INPUT_DIALOGS_H

#include <vector>

#include "gui/base/window.h"

namespace GUI {

class Button;
class CenterContainer;
class ComboBox;
class HBoxContainer;
class Label;
class LineEdit;
class MarginGroup;
class SpinBox;
class WindowBox;

// Asks for a line of text; any text is reported, the empty one too.
class StringInputDialog : public Window {
	MarginGroup *group;
	LineEdit *line_edit;

public:
	Signal<Method1<String> > entered_string_signal;

	using Window::show;
	// Shows the prompt and the initial text, all of it selected and focused.
	void show(String p_text, String p_initial);
	// Hides the dialog, then reports the field's text.
	void ok_pressed();
	void ok_pressed_text(String p_text);

	explicit StringInputDialog(Window *p_parent);
	~StringInputDialog() override;
};

// Asks for a number within a range. Text the spin box would not take as the
// range's value is refused: the field goes back to the value, the dialog stays
// open and nothing is reported.
class NumericInputDialog : public Window {
	MarginGroup *group;
	SpinBox *spin_box;

	void confirm(const String &p_text);

public:
	Signal<Method1<double> > entered_number_signal;

	using Window::show;
	// Sets the limits, then the value, which the range clamps and snaps to them.
	void show(String p_text, double p_min, double p_max, double p_step, double p_value = 0);
	// Commits the field's text; when it is taken, hides the dialog and reports the range's value.
	void ok_pressed();
	void ok_pressed_text(String p_text);

	explicit NumericInputDialog(Window *p_parent);
	~NumericInputDialog() override;
};

// Asks for one entry of a list of options; reports its index and text.
class OptionInputDialog : public Window {
	MarginGroup *group;
	ComboBox *options;

public:
	Signal<Method2<int, String> > option_selected_signal;

	void clear();
	// The first option added to an empty list becomes the selected one.
	void add_option(String p_option);
	using Window::show;
	// The options and the selection stay as they are.
	void show(String p_text);
	// With an option selected, reports it while the dialog is still shown, then
	// hides it; with none, nothing happens and the dialog stays open.
	void option_select_callback();

	explicit OptionInputDialog(Window *p_parent);
	~OptionInputDialog() override;
};

// Asks a question answered by one of the buttons added to it; reports the button's id.
class QuestionInputDialog : public Window {
	WindowBox *window_box;
	Label *question_label;
	HBoxContainer *buttons_hb;
	CenterContainer *buttons_center; // holds buttons_hb
	// Rows replaced while one of their buttons was reporting: hidden, and deleted
	// once no report runs, so that no button is deleted inside its own signal.
	std::vector<CenterContainer *> retired;
	int reporting; // button reports running

	void make_row();
	void drop_retired();

public:
	Signal<Method1<int> > button_pressed_signal;

	// Appends a button to the row; pressing it hides the dialog and reports p_id.
	Button *add_button(int p_id, String p_text);
	// Replaces the row with an empty one after the question and the caller's frames.
	void clear();
	using Window::show;
	void show(String p_text);
	// The dialog's root frame; frames added to it appear below the button row.
	WindowBox *get_vb();
	void button_pressed(int p_id);

	explicit QuestionInputDialog(Window *p_parent);
	~QuestionInputDialog() override;
};

} // namespace GUI

#endif
