// LineInput: the key-binding field; shows the display name of the next key or mouse button pressed while it has the focus.
#ifndef GUI_LINE_INPUT_H
#define GUI_LINE_INPUT_H

#include "gui/widgets/line_edit.h"

namespace GUI {

// Looks like a line editor without a selection but edits nothing: it keeps a
// field state of its own, and the inherited editor's part stays empty.
// set_key shows a code with modifier bits as its capture showed it ("Ctrl +
// K").
class LineInput : public LineEdit {
	FieldState own;

	// Empties the field: the first step of every capture.
	void empty_field();
	void capture(const String &p_name, int p_code);

public:
	// Codes of the mouse buttons: 233 + the button number.
	enum {
		MOUSE_CODE_BASE = 233,
	};

	// True while a first left press on a focused, editable field waits for a second one; shared by every field.
	static bool left_button_presses;

	Signal<Method1<String> > text_changed_signal; // never emitted
	Signal<Method2<String, int> > text_enter_signal; // the captured name and code
	Signal<> lost_focus_signal;
	Signal<> non_editable_clicked_signal; // never emitted

	void resize(const Point &p_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) override;
	void focus_leave() override;
	void window_hid() override;
	~LineInput() override;
	Point get_minimum_size_internal() override;

	// Shows a key code (1 .. 232 with modifier bits) or a mouse code (234 .. 238); 0 or less empties the field. Emits nothing.
	void set_key(int p_code);
	void set_text(String p_text);
	String get_text() const;
	void clear();
	void set_cursor_pos(int p_pos);
	int get_cursor_pos() const;
	void append_at_cursor(String p_text);
	void set_max_length(int p_length);
	void set_editable(bool p_editable);
	int get_window_pos() const { return own.window_pos; }

	LineInput(String p_text = "", bool p_masked = false);
};

} // namespace GUI

#endif
