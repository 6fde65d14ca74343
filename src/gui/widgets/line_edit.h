// LineEdit: the single-line text field, with a cursor, a selection, a window onto a long text, cut, copy and paste, and one step of undo.
#ifndef GUI_LINE_EDIT_H
#define GUI_LINE_EDIT_H

#include "gui/base/widget.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

namespace GUI {

// Pasted text keeps only the characters that typing accepts (the shell ends
// what it puts on the clipboard with a line feed, and other programs' text may
// hold tabs and line breaks); a paste that the maximum length refuses leaves
// the selection in place instead of deleting it. A masked field neither copies
// nor cuts.
class LineEdit : public Widget {
protected:
	// What a field shows and edits; the key-binding field keeps a second one of its own.
	struct FieldState {
		Point widget_size; // the size last given to resize
		bool editable = true;
		bool masked = false;
		String text;
		int cursor_pos = 0; // 0 .. length: before the character of that index
		int window_pos = 0; // the first character shown
		int max_length = 0; // 0 or less: no limit
	};

	struct Selection {
		int begin = 0;
		int end = 0; // the selected characters are begin .. end-1
		int anchor = 0; // the fixed end while a selection is being made
		bool active = false;
		bool dragging = false;
		bool shift_held = false; // Shift was held at the last key handled
	};

	// The operations below act on any field state with this frame's skin and painter.
	// Clamps and stores the cursor, then moves the visible window as far as needed.
	void field_set_cursor_pos(FieldState &r_field, int p_pos);
	// Inserts all of the text at the cursor; false, changing nothing, when it would pass the maximum.
	bool field_append(FieldState &r_field, const String &p_text);
	void field_clear(FieldState &r_field);
	void field_set_max_length(FieldState &r_field, int p_length);
	void field_set_cursor_at_pixel_pos(FieldState &r_field, int p_x);
	// The box, the characters from the window start, the selection when given and, with the focus, the cursor.
	void field_draw(const FieldState &p_field, const Selection *p_selection, const Point &p_size, const Rect &p_exposed);
	Point field_minimum_size();

private:
	FieldState state;
	// What undo brings back. After an insertion it is the text without the
	// inserted characters: kept as their span (undo_cut_length > 0) and made
	// only when asked for, so that typing does not copy the whole text per key.
	String undo_text;
	int undo_cut_at;
	int undo_cut_length;

	void keep_undo(const String &p_text);
	// Makes undo_text the whole text undo restores; before any other change of the text.
	void settle_undo();
	Selection selection;

	int char_width(const FieldState &p_field, int p_index);
	// The width the cursor window keeps the cursor in; negative when the box is wider than the field.
	int text_area_width(const FieldState &p_field);
	// The text as the clipboard gives it, cut to the characters typing accepts.
	static String printable(const String &p_text);

	// A key the field acts on and its action; redraws: the Shift state is kept
	// and the field redrawn after the action.
	struct KeyBinding {
		unsigned long key; // the scan code with every modifier but Shift
		void (LineEdit::*action)(unsigned long p_key, bool p_shift);
		bool redraws;
	};
	static const KeyBinding key_bindings[];
	void key_backspace(unsigned long p_key, bool p_shift);
	void key_return(unsigned long p_key, bool p_shift);
	void key_delete(unsigned long p_key, bool p_shift);
	void key_move(unsigned long p_key, bool p_shift);
	void key_copy(unsigned long p_key, bool p_shift);
	void key_kill_to_end(unsigned long p_key, bool p_shift);
	void key_kill_to_start(unsigned long p_key, bool p_shift);
	void key_paste(unsigned long p_key, bool p_shift);
	void key_cut(unsigned long p_key, bool p_shift);
	void key_undo(unsigned long p_key, bool p_shift);
	// A key no binding takes: typed into the field when it is a character; false when not.
	bool type_character(unsigned long p_unicode, unsigned long p_scancode);

protected:
	void selection_clear();
	void selection_fill_at_cursor();
	void shift_selection_check_pre(bool p_shift);
	void shift_selection_check_post(bool p_shift);
	// Removes the selected characters (keeping them as the undo text); emits nothing.
	void selection_delete();
	// Nothing happens in a masked field: its text never reaches the clipboard.
	void copy_text();
	void cut_text();
	// Emits text_changed_signal in every case, also when nothing was inserted.
	void paste_text();
	void set_cursor_at_pixel_pos(int p_x);
	void set_window_pos(int p_pos);
	void clear_internal();

public:
	Signal<Method1<String> > text_changed_signal; // the whole text
	Signal<Method1<String> > text_enter_signal; // the whole text, on Return
	Signal<> lost_focus_signal;
	Signal<> non_editable_clicked_signal; // a left press on a read-only field

	void resize(const Point &p_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) override;
	void focus_leave() override;
	void window_hid() override;
	~LineEdit() override;
	Point get_minimum_size_internal() override;

	// Replaces the text under the maximum length: a longer text leaves the field empty. Emits nothing.
	void set_text(String p_text);
	String get_text() const;
	void clear();
	// Clamped to 0 .. length; the visible window follows the cursor.
	void set_cursor_pos(int p_pos);
	int get_cursor_pos() const;
	// Inserts all of the text at the cursor, or nothing when it would pass the maximum length.
	void append_at_cursor(String p_text);
	// Removes the character before the cursor and emits text_changed_signal.
	void delete_char();
	void select_all();
	// 0 or less: no limit. Once a negative maximum is stored, it stays.
	void set_max_length(int p_length);
	void set_editable(bool p_editable);

	bool is_editable() const { return state.editable; }
	bool is_masked() const { return state.masked; }
	int get_max_length() const { return state.max_length; }
	int get_window_pos() const { return state.window_pos; }
	bool is_selection_active() const { return selection.active; }
	int get_selection_begin() const { return selection.begin; }
	int get_selection_end() const { return selection.end; }

	LineEdit(String p_text = "", bool p_masked = false);
};

} // namespace GUI

#endif
