// TextEdit: the multi-line plain-text editor, with rows of text, a cursor, a selection, one step of undo, word wrap while typing and the clipboard; its range is the vertical scroll.
#ifndef GUI_TEXT_EDIT_H
#define GUI_TEXT_EDIT_H

#include <vector>

#include "gui/widgets/range_owner.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

namespace GUI {

class TextEdit : public RangeOwner {
public:
	struct Selection {
		int from_col = 0;
		int from_row = 0;
		int to_col = 0; // exclusive on the end row
		int to_row = 0;
		bool active = false;
		bool mouse_selecting = false;
		bool shift_selecting = false; // Shift was held at the last key handled
	};

private:
	int cursor_pixel_x; // vertical moves keep the cursor near this pixel position
	int cursor_col;
	int cursor_row;
	int scroll_x;
	int first_row;
	Selection selection;
	// The fixed end while a selection is dragged or extended by keys.
	int anchor_col;
	int anchor_row;
	int max_chars;
	bool readonly;
	Point size;
	std::vector<String> rows; // never empty
	// What undo brings back: the rows as they were at the last save. Kept as
	// the changes made since, each with what it replaced, and made only when
	// undo asks (or the changes outgrow the rows), so that a save, taken at
	// every append, costs nothing per row.
	struct RowChange {
		enum Kind {
			SET,
			INSERT,
			ERASE,
			REPLACE,
		};
		Kind kind;
		int row;
		String text; // SET and ERASE: the row's text before
		std::vector<String> all; // REPLACE: every row before
	};
	std::vector<RowChange> undo_changes;
	std::vector<String> undo_rows; // what undo restores once the changes are settled
	bool has_undo; // a save was taken
	bool undo_pending; // undo_rows is still to be made from rows and undo_changes
	void save_undo();
	// After a change of rows: what it replaced, for undo.
	void note_change(RowChange::Kind p_kind, int p_row, const String &p_text);
	void bound_undo_changes();
	void settle_undo();
	bool setting_row;
	bool wrap;
	int char_count; // kept with every change of rows
	int viewport_depth; // bounds the echo between the viewport and a shared range

	// Every change of rows goes through these, which keep char_count.
	void rows_set(int p_row, const String &p_text);
	void rows_insert(int p_row, const String &p_text);
	void rows_erase(int p_row);
	void rows_replace(const std::vector<String> &p_rows);
	const String &row_text(int p_row) const;
	// Appends the row after p_row to it and removes that row, puts the cursor
	// where the two met and emits text_changed_signal; nothing past the last row.
	void join_with_next(int p_row);
	// Keeps the cursor and the first row inside the text. The selection and
	// its anchor keep their positions, also past the rows, as clear and set_text
	// leave them; whatever reads them skips rows and columns the text lacks.
	void clamp_positions();
	int font_id();
	int text_width();
	// p_text cut to as many characters as the limit still allows.
	String cut_to_limit(const String &p_text) const;
	bool line_break_allowed() const;
	void recompute_pixel_x();
	void selection_from_anchor(int p_col, int p_row);
	// Maps a local point to a text position and moves the cursor there; false outside the text rows.
	bool move_to_point(const Point &p_pos);
	void undo();

	// A key the editor acts on and its action.
	struct KeyBinding {
		unsigned long key; // the scan code with every modifier but Shift
		void (TextEdit::*action)(unsigned long p_key, bool p_shift);
	};
	static const KeyBinding key_bindings[];
	void key_erase(unsigned long p_key, bool p_shift);
	void key_return(unsigned long p_key, bool p_shift);
	void key_move_row(unsigned long p_key, bool p_shift);
	void key_move_col(unsigned long p_key, bool p_shift);
	void key_copy(unsigned long p_key, bool p_shift);
	void key_cut(unsigned long p_key, bool p_shift);
	void key_paste(unsigned long p_key, bool p_shift);
	void key_kill(unsigned long p_key, bool p_shift);
	void key_undo(unsigned long p_key, bool p_shift);
	// A key no binding takes: typed into the text when it is a character; false when not.
	bool type_character(unsigned long p_unicode);

public:
	Signal<> text_changed_signal;

	// Measurements; all 0 while the editor is in no window.
	int get_row_height();
	int get_visible_rows();
	int get_pixel_pos_for(int p_col, const String &p_text);
	int get_char_pos_for(int p_x, const String &p_text);
	// Scrolls so the cursor is visible and mirrors the first row into the range.
	void adjust_viewport_to_cursor();
	void reconfig_sizes();

	void clear();
	void set_text(String p_text);
	// The whole text, or with an active selection only the selected part; every row ends with "\n".
	String get_text();
	String get_line(int p_row);
	int get_col() const { return cursor_col; }
	int get_row() const { return cursor_row; }
	void set_col(int p_col);
	void set_row(int p_row);
	void append_at_cursor(String p_text, bool p_save_undo = true);
	void set_readonly(bool p_readonly);
	void set_wrap(bool p_wrap);
	void set_max_chars(int p_max);
	void set_line_spacing(int p_spacing);
	int get_line_spacing();
	void delete_char();
	void delete_line();
	void select_all();
	// The sum of the row lengths plus one per row boundary.
	int get_char_count() const { return char_count; }
	int get_row_count() const { return (int)rows.size(); }
	int get_first_row() const { return first_row; }
	int get_scroll_x() const { return scroll_x; }
	const Selection &get_selection() const { return selection; }

	void newline_at_cursor();
	// Text without line breaks.
	void new_text_at_cursor(String p_text);
	void backspace_at_cursor();
	void delete_at_cursor();
	void selection_clear();
	void selection_delete();
	void selection_fill_at_cursor();
	void shift_selection_check_pre(bool p_shift);
	void shift_selection_check_post(bool p_shift);
	void copy_text();
	void cut_text();
	// Emits text_changed_signal at its end, also when the clipboard was empty.
	void paste_text();

	void resize(const Point &p_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) override;
	Point get_minimum_size_internal() override;
	void value_changed(double p_value) override;

	TextEdit();
	~TextEdit() override;
};

} // namespace GUI

#endif
