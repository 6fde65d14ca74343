// TextEdit: the rows of text and their editing, the selection, undo and clipboard, the viewport over the rows, keys, mouse and drawing of the multi-line editor.
#include "gui/widgets/text_edit.h"

#include <limits.h>

#include "gui/base/key_bindings.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "os/keyboard.h"
#include "os/shell.h"
#include "types/scoped_value.h"

namespace GUI {

namespace {

// Character codes above this are no characters at all; typing refuses them like control codes.
const unsigned long LAST_CHARACTER = 0x10FFFF;

// The range's change signal may call back into the viewport adjustment; past
// this depth the echo is dropped, so a range that never settles cannot recurse without end.
const int MAX_VIEWPORT_DEPTH = 8;

int clamp_int(int p_value, int p_min, int p_max) {
	return p_value < p_min ? p_min : (p_value > p_max ? p_max : p_value);
}

bool before(int p_col_a, int p_row_a, int p_col_b, int p_row_b) {
	return p_row_a < p_row_b || (p_row_a == p_row_b && p_col_a < p_col_b);
}

} // namespace

TextEdit::TextEdit() :
		cursor_pixel_x(0),
		cursor_col(0),
		cursor_row(0),
		scroll_x(0),
		first_row(0),
		anchor_col(0),
		anchor_row(0),
		max_chars(0),
		readonly(false),
		has_undo(false),
		undo_pending(false),
		setting_row(false),
		wrap(false),
		char_count(0),
		viewport_depth(0) {
	clear();
	set_focus_mode(FOCUS_ALL);
}

TextEdit::~TextEdit() {
}

/* Rows */

const String &TextEdit::row_text(int p_row) const {
	static const String empty;
	if (p_row < 0 || p_row >= (int)rows.size()) {
		return empty;
	}
	return rows[p_row];
}

void TextEdit::rows_set(int p_row, const String &p_text) {
	if (p_row < 0 || p_row >= (int)rows.size()) {
		return;
	}
	char_count += p_text.length() - rows[p_row].length();
	String before = rows[p_row];
	rows[p_row] = p_text;
	note_change(RowChange::SET, p_row, before);
	clamp_positions();
}

void TextEdit::rows_insert(int p_row, const String &p_text) {
	int at = clamp_int(p_row, 0, (int)rows.size());
	rows.insert(rows.begin() + at, p_text);
	note_change(RowChange::INSERT, at, String());
	char_count += p_text.length() + 1;
	clamp_positions();
}

void TextEdit::rows_erase(int p_row) {
	// The text keeps at least one row.
	if (rows.size() < 2 || p_row < 0 || p_row >= (int)rows.size()) {
		return;
	}
	char_count -= rows[p_row].length() + 1;
	String before = rows[p_row];
	rows.erase(rows.begin() + p_row);
	note_change(RowChange::ERASE, p_row, before);
	clamp_positions();
}

void TextEdit::rows_replace(const std::vector<String> &p_rows) {
	if (undo_pending) {
		RowChange change;
		change.kind = RowChange::REPLACE;
		change.row = 0;
		change.all = rows;
		rows = p_rows;
		undo_changes.push_back(change);
	} else {
		rows = p_rows;
	}
	if (rows.empty()) {
		rows.push_back(String());
	}
	bound_undo_changes();
	char_count = (int)rows.size() - 1;
	for (const String &r : rows) {
		char_count += r.length();
	}
	clamp_positions();
}

void TextEdit::save_undo() {
	has_undo = true;
	undo_pending = true;
	undo_changes.clear();
	undo_rows.clear();
}

void TextEdit::note_change(RowChange::Kind p_kind, int p_row, const String &p_text) {
	if (!undo_pending) {
		return;
	}
	RowChange change;
	change.kind = p_kind;
	change.row = p_row;
	change.text = p_text;
	undo_changes.push_back(change);
	bound_undo_changes();
}

void TextEdit::bound_undo_changes() {
	// Changes without a save between them would pile up: past the rows' count
	// the text before them is made once, which costs what they did.
	if (undo_changes.size() > rows.size() + 16) {
		settle_undo();
	}
}

void TextEdit::settle_undo() {
	if (!undo_pending) {
		return;
	}
	std::vector<String> before = rows;
	for (size_t i = undo_changes.size(); i-- > 0;) {
		RowChange &c = undo_changes[i];
		switch (c.kind) {
			case RowChange::SET:
				before[(size_t)c.row] = c.text;
				break;
			case RowChange::INSERT:
				before.erase(before.begin() + c.row);
				break;
			case RowChange::ERASE:
				before.insert(before.begin() + c.row, c.text);
				break;
			case RowChange::REPLACE:
				before.swap(c.all);
				break;
		}
	}
	undo_rows.swap(before);
	undo_changes.clear();
	undo_pending = false;
}

void TextEdit::join_with_next(int p_row) {
	if (p_row < 0 || p_row + 1 >= (int)rows.size()) {
		return;
	}
	int joint = rows[p_row].length();
	String joined = rows[p_row] + rows[p_row + 1];
	rows_erase(p_row + 1);
	rows_set(p_row, joined);
	set_row(p_row);
	set_col(joint);
	recompute_pixel_x();
	text_changed_signal.call();
}

void TextEdit::clamp_positions() {
	int last = (int)rows.size() - 1;
	cursor_row = clamp_int(cursor_row, 0, last);
	cursor_col = clamp_int(cursor_col, 0, rows[cursor_row].length());
	first_row = clamp_int(first_row, 0, last);
}

String TextEdit::cut_to_limit(const String &p_text) const {
	if (max_chars <= 0) {
		return p_text;
	}
	int room = max_chars - char_count;
	if (room <= 0) {
		return String();
	}
	return p_text.length() > room ? p_text.substr(0, room) : p_text;
}

bool TextEdit::line_break_allowed() const {
	return max_chars <= 0 || char_count < max_chars;
}

/* Measurements */

int TextEdit::font_id() {
	return font(FONT_TEXT_EDIT);
}

int TextEdit::text_width() {
	Painter *p = get_painter();
	if (!p) {
		return 0;
	}
	return size.x - p->get_stylebox_min_size(stylebox(SB_TEXT_EDIT)).x;
}

int TextEdit::get_row_height() {
	Painter *p = get_painter();
	if (!p) {
		return 0;
	}
	return p->get_font_height(font_id()) + constant(C_TEXT_EDIT_LINE_SPACING);
}

int TextEdit::get_visible_rows() {
	Painter *p = get_painter();
	if (!p) {
		return 0;
	}
	int h = get_row_height();
	// A font without height and no spacing: no row fits.
	if (h <= 0) {
		return 0;
	}
	int v = (size.y - p->get_stylebox_min_size(stylebox(SB_TEXT_EDIT)).y) / h;
	return v < 0 ? 0 : v;
}

int TextEdit::get_pixel_pos_for(int p_col, const String &p_text) {
	Painter *p = get_painter();
	if (!p || p_col <= 0) {
		return 0;
	}
	int f = font_id();
	int n = p_col < p_text.length() ? p_col : p_text.length();
	long long sum = 0;
	for (int i = 0; i < n && sum < INT_MAX / 2; i++) {
		sum += p->get_font_char_width(f, (unsigned int)p_text[i]);
	}
	return sum > INT_MAX / 2 ? INT_MAX / 2 : (int)sum;
}

int TextEdit::get_char_pos_for(int p_x, const String &p_text) {
	Painter *p = get_painter();
	if (!p || p_x <= 0) {
		return 0;
	}
	int f = font_id();
	long long sum = 0;
	for (int k = 1; k <= p_text.length(); k++) {
		sum += p->get_font_char_width(f, (unsigned int)p_text[k - 1]);
		if (sum >= p_x) {
			return k;
		}
	}
	return p_text.length();
}

void TextEdit::reconfig_sizes() {
}

void TextEdit::recompute_pixel_x() {
	cursor_pixel_x = get_pixel_pos_for(cursor_col, row_text(cursor_row));
}

/* Viewport */

void TextEdit::adjust_viewport_to_cursor() {
	clamp_positions();
	if (first_row > cursor_row) {
		first_row = cursor_row;
	}
	if (!get_painter()) {
		return;
	}
	int width = text_width();
	int visible = get_visible_rows();
	// With no whole row visible the cursor row still counts as shown, so the
	// first row never passes the cursor (and so the last row).
	int shown = visible < 1 ? 1 : visible;
	if (cursor_row >= first_row + shown) {
		first_row = cursor_row - shown + 1;
	}
	int px = get_pixel_pos_for(cursor_col, row_text(cursor_row));
	if (px > scroll_x + width) {
		scroll_x = px - width;
	}
	if (px < scroll_x) {
		scroll_x = px;
	}
	update();
	RangeBase *r = get_range();
	if (!r || viewport_depth >= MAX_VIEWPORT_DEPTH) {
		return;
	}
	// The range's slots may raise a script error: the depth comes back as it unwinds.
	ScopedValue<int> depth(viewport_depth, viewport_depth + 1);
	r->set_max((double)rows.size());
	r->set_page((double)visible);
	r->set((double)first_row);
}

void TextEdit::value_changed(double p_value) {
	// The value comes from a range that scripts and scroll bars share: it is
	// clamped to the rows before it becomes an index.
	double last = (double)rows.size() - 1;
	double v = p_value >= 0 ? p_value : 0; // also catches NaN
	first_row = v > last ? (int)last : (int)v;
	if (first_row > cursor_row) {
		set_row(first_row);
	}
	int visible = get_visible_rows();
	int shown = visible < 1 ? 1 : visible;
	if (cursor_row >= first_row + shown) {
		set_row(first_row + shown - 1);
	}
	adjust_viewport_to_cursor();
	update();
}

void TextEdit::resize(const Point &p_size) {
	size = p_size;
	adjust_viewport_to_cursor();
}

Point TextEdit::get_minimum_size_internal() {
	Painter *p = get_painter();
	if (!p) {
		return Point();
	}
	return p->get_stylebox_min_size(stylebox(SB_TEXT_EDIT));
}

/* Text */

void TextEdit::clear() {
	rows_replace(std::vector<String>(1));
	cursor_pixel_x = 0;
	cursor_col = 0;
	cursor_row = 0;
	scroll_x = 0;
	first_row = 0;
}

void TextEdit::set_text(String p_text) {
	clear();
	append_at_cursor(p_text, true);
	cursor_pixel_x = 0;
	cursor_col = 0;
	cursor_row = 0;
	scroll_x = 0;
	first_row = 0;
	if (RangeBase *r = get_range()) {
		r->set(0);
	}
}

String TextEdit::get_text() {
	String out;
	if (!selection.active) {
		for (const String &r : rows) {
			out += r;
			out += "\n";
		}
		return out;
	}
	const Selection &s = selection;
	for (int i = s.from_row; i <= s.to_row && i < (int)rows.size(); i++) {
		const String &r = rows[i];
		if (s.from_row == s.to_row) {
			out += r.substr(s.from_col, s.to_col - s.from_col);
		} else if (i == s.from_row) {
			out += r.substr(s.from_col, r.length() - s.from_col);
		} else if (i == s.to_row) {
			out += r.substr(0, s.to_col);
		} else {
			out += r;
		}
		out += "\n";
	}
	return out;
}

String TextEdit::get_line(int p_row) {
	return row_text(p_row);
}

void TextEdit::set_readonly(bool p_readonly) {
	readonly = p_readonly;
}

void TextEdit::set_wrap(bool p_wrap) {
	wrap = p_wrap;
}

void TextEdit::set_max_chars(int p_max) {
	max_chars = p_max;
}

void TextEdit::set_line_spacing(int p_spacing) {
	(void)p_spacing;
}

int TextEdit::get_line_spacing() {
	return 0;
}

void TextEdit::delete_char() {
}

void TextEdit::delete_line() {
}

void TextEdit::select_all() {
}

/* Cursor */

void TextEdit::set_col(int p_col) {
	cursor_col = clamp_int(p_col, 0, row_text(cursor_row).length());
	recompute_pixel_x();
	adjust_viewport_to_cursor();
}

void TextEdit::set_row(int p_row) {
	if (setting_row) {
		return;
	}
	// Cleared also when a script error from the range's slots unwinds the move.
	ScopedValue<bool> setting(setting_row, true);
	cursor_row = clamp_int(p_row, 0, (int)rows.size() - 1);
	cursor_col = get_char_pos_for(cursor_pixel_x, rows[cursor_row]);
	adjust_viewport_to_cursor();
}

/* Editing */

void TextEdit::append_at_cursor(String p_text, bool p_save_undo) {
	if (p_save_undo) {
		save_undo();
	}
	String text = cut_to_limit(p_text);
	// Slices between line feeds; an empty text has none. Carriage returns vanish.
	std::vector<String> slices;
	if (!text.empty()) {
		slices.emplace_back();
		for (int i = 0; i < text.length(); i++) {
			String::CharType c = text[i];
			if (c == '\n') {
				slices.emplace_back();
			} else if (c != '\r') {
				slices.back() += c;
			}
		}
	}
	// Every piece emits text_changed_signal, whose slots may delete the editor.
	Watch watch(this);
	for (size_t i = 0; i < slices.size(); i++) {
		if (i > 0) {
			newline_at_cursor();
		}
		if (!watch.gone()) {
			new_text_at_cursor(slices[i]);
		}
		if (watch.gone()) {
			return;
		}
	}
	recompute_pixel_x();
}

void TextEdit::newline_at_cursor() {
	if (!line_break_allowed()) {
		return;
	}
	int r = cursor_row;
	const String row = rows[r];
	int c = clamp_int(cursor_col, 0, row.length());
	rows_set(r, row.substr(0, c));
	rows_insert(r + 1, row.substr(c, row.length() - c));
	set_row(r + 1);
	set_col(0);
	text_changed_signal.call();
}

void TextEdit::new_text_at_cursor(String p_text) {
	String text = cut_to_limit(p_text);
	Painter *p = get_painter();
	if (wrap && p && line_break_allowed()) {
		int width = text_width();
		const String row = rows[cursor_row];
		// Without room for any text there is nothing to wrap into.
		if (width > 0 && get_pixel_pos_for(row.length(), row) > width) {
			int r = cursor_row;
			int c = row.find_last(" ");
			bool at_space = c >= 0;
			if (!at_space) {
				c = row.length() / 2;
			}
			cursor_col = c;
			Watch watch(this);
			newline_at_cursor();
			if (watch.gone()) {
				return;
			}
			if (at_space) {
				const String moved = row_text(r + 1);
				if (moved.length() > 0 && moved[0] == ' ') {
					rows_set(r + 1, moved.substr(1, moved.length() - 1));
				}
			}
			cursor_col = row_text(cursor_row).length();
		}
	}
	const String row = rows[cursor_row];
	int at = clamp_int(cursor_col, 0, row.length());
	rows_set(cursor_row, row.substr(0, at) + text + row.substr(at, row.length() - at));
	set_col(at + text.length());
	text_changed_signal.call();
}

void TextEdit::backspace_at_cursor() {
	int r = cursor_row;
	int c = cursor_col;
	if (c > 0) {
		String row = rows[r];
		if (c <= row.length()) {
			row.erase(c - 1, 1);
			rows_set(r, row);
		}
		set_col(c - 1);
		recompute_pixel_x();
		text_changed_signal.call();
	} else if (r > 0) {
		join_with_next(r - 1);
	}
}

void TextEdit::delete_at_cursor() {
	int r = cursor_row;
	int c = cursor_col;
	if (c < rows[r].length()) {
		set_col(c + 1);
		backspace_at_cursor();
	} else {
		// At a row end the joint is where the cursor already is; nothing after the last row.
		join_with_next(r);
	}
	recompute_pixel_x();
}

/* Selection */

void TextEdit::selection_clear() {
	selection = Selection();
	update();
}

void TextEdit::selection_fill_at_cursor() {
	Selection &s = selection;
	if (before(s.to_col, s.to_row, s.from_col, s.from_row)) {
		int col = s.from_col, row = s.from_row;
		s.from_col = s.to_col;
		s.from_row = s.to_row;
		s.to_col = col;
		s.to_row = row;
	}
	s.active = s.from_col != s.to_col || s.from_row != s.to_row;
}

void TextEdit::selection_from_anchor(int p_col, int p_row) {
	selection.from_col = anchor_col;
	selection.from_row = anchor_row;
	selection.to_col = p_col;
	selection.to_row = p_row;
	selection_fill_at_cursor();
	update();
}

void TextEdit::shift_selection_check_pre(bool p_shift) {
	if (selection.shift_selecting && p_shift) {
		return;
	}
	if (p_shift) {
		anchor_col = cursor_col;
		anchor_row = cursor_row;
		selection.from_col = cursor_col;
		selection.from_row = cursor_row;
	} else {
		selection_clear();
	}
}

void TextEdit::shift_selection_check_post(bool p_shift) {
	if (p_shift) {
		selection_from_anchor(cursor_col, cursor_row);
	}
}

void TextEdit::selection_delete() {
	if (!selection.active) {
		selection_clear();
		return;
	}
	save_undo();
	const Selection s = selection;
	// The ends may lie past the text, which shrank under a kept selection:
	// rows past the last are skipped and columns past a row's end take nothing.
	int last = (int)rows.size() - 1;
	if (s.from_row == s.to_row) {
		const String row = row_text(s.from_row);
		rows_set(s.from_row, row.substr(0, s.from_col) + row.substr(s.to_col, row.length() - s.to_col));
		set_row(s.to_row);
		set_col(s.to_col);
	} else {
		const String start = row_text(s.from_row);
		const String end = row_text(s.to_row);
		rows_set(s.from_row, start.substr(0, s.from_col));
		for (int i = s.from_row + 1; i < s.to_row && i <= last; i++) {
			rows_set(i, String());
		}
		rows_set(s.to_row, end.substr(s.to_col, end.length() - s.to_col));
		set_row(s.to_row);
		set_col(0);
		// Joined from the bottom up, one report per join; the count is fixed
		// first, so a signal handler that adds rows cannot keep this going.
		int bottom = s.to_row < last ? s.to_row : last;
		Watch watch(this);
		for (int r = bottom; r > s.from_row; r--) {
			join_with_next(r - 1);
			if (watch.gone()) {
				return;
			}
		}
	}
	set_row(s.from_row);
	set_col(s.from_col);
	selection_clear();
}

/* Clipboard */

void TextEdit::copy_text() {
	Shell *shell = Shell::get_singleton();
	if (!selection.active || !shell) {
		return;
	}
	// The shell ends what it puts with a line feed of its own: the last row's
	// line feed is left to it, so a copied piece comes back with one, not two.
	String text = get_text();
	shell->clipput(text.substr(0, text.length() - 1));
}

void TextEdit::cut_text() {
	if (!selection.active) {
		return;
	}
	copy_text();
	selection_delete();
}

void TextEdit::paste_text() {
	Shell *shell = Shell::get_singleton();
	String pasted = shell ? shell->clipget() : String();
	Watch watch(this);
	if (!pasted.empty()) {
		bool had_selection = selection.active;
		selection_delete();
		if (!watch.gone()) {
			append_at_cursor(pasted, !had_selection);
		}
	}
	if (!watch.gone()) {
		text_changed_signal.call();
	}
}

void TextEdit::undo() {
	// Before any copy was taken there is nothing to go back to.
	if (!has_undo) {
		return;
	}
	settle_undo();
	int row = cursor_row, col = cursor_col;
	rows_replace(undo_rows);
	set_row(row);
	set_col(col);
	text_changed_signal.call();
}

/* Input */

// The keys the editor acts on, the scan code with every modifier but Shift.
// After each, and after a typed character, the Shift state is kept and the
// editor redrawn.
const TextEdit::KeyBinding TextEdit::key_bindings[] = {
	{ KEY_BACKSPACE, &TextEdit::key_erase },
	{ KEY_DELETE, &TextEdit::key_erase },
	{ KEY_RETURN, &TextEdit::key_return },
	{ KEY_UP, &TextEdit::key_move_row },
	{ KEY_DOWN, &TextEdit::key_move_row },
	{ KEY_PAGEUP, &TextEdit::key_move_row },
	{ KEY_PAGEDOWN, &TextEdit::key_move_row },
	{ KEY_LEFT, &TextEdit::key_move_col },
	{ KEY_RIGHT, &TextEdit::key_move_col },
	{ KEY_HOME, &TextEdit::key_move_col },
	{ KEY_END, &TextEdit::key_move_col },
	{ KEY_MASK_CTRL | KEY_c, &TextEdit::key_copy },
	{ KEY_MASK_CTRL | KEY_x, &TextEdit::key_cut },
	{ KEY_MASK_CTRL | KEY_v, &TextEdit::key_paste },
	{ KEY_MASK_CTRL | KEY_y, &TextEdit::key_paste },
	{ KEY_MASK_CTRL | KEY_k, &TextEdit::key_kill },
	{ KEY_MASK_CTRL | KEY_u, &TextEdit::key_kill },
	{ KEY_MASK_CTRL | KEY_z, &TextEdit::key_undo },
};

bool TextEdit::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	(void)p_echo;
	if (!p_pressed) {
		return false;
	}
	unsigned long k = p_scancode | ((unsigned long)p_modifier_mask & ~(unsigned long)KEY_MASK_SHIFT);
	bool shift = (p_modifier_mask & KEY_MASK_SHIFT) != 0;
	const KeyBinding *binding = find_key_binding(key_bindings, k);
	// The edits emit text_changed_signal, whose slots may delete the editor.
	Watch watch(this);
	if (binding) {
		(this->*binding->action)(k, shift);
	} else if (!type_character(p_unicode)) {
		return false;
	}
	if (watch.gone()) {
		return true;
	}
	selection.shift_selecting = shift;
	update();
	return true;
}

void TextEdit::key_erase(unsigned long p_key, bool) {
	if (!readonly) {
		if (selection.active) {
			selection_delete();
		} else if (p_key == KEY_BACKSPACE) {
			backspace_at_cursor();
		} else {
			delete_at_cursor();
		}
	}
}

void TextEdit::key_return(unsigned long, bool) {
	if (!readonly) {
		newline_at_cursor();
	}
}

void TextEdit::key_move_row(unsigned long p_key, bool p_shift) {
	int step = (p_key == KEY_UP || p_key == KEY_DOWN) ? 1 : get_visible_rows();
	shift_selection_check_pre(p_shift);
	set_row((p_key == KEY_UP || p_key == KEY_PAGEUP) ? cursor_row - step : cursor_row + step);
	shift_selection_check_post(p_shift);
}

void TextEdit::key_move_col(unsigned long p_key, bool p_shift) {
	shift_selection_check_pre(p_shift);
	int to = p_key == KEY_LEFT ? cursor_col - 1 : p_key == KEY_RIGHT ? cursor_col + 1 : p_key == KEY_HOME ? 0 : row_text(cursor_row).length();
	set_col(to);
	shift_selection_check_post(p_shift);
}

void TextEdit::key_copy(unsigned long, bool) {
	copy_text();
}

void TextEdit::key_cut(unsigned long, bool) {
	if (!readonly) {
		cut_text();
	}
}

void TextEdit::key_paste(unsigned long, bool) {
	if (!readonly) {
		paste_text();
	}
}

// Ctrl+K keeps the row up to the cursor, Ctrl+U what lies from the cursor on.
void TextEdit::key_kill(unsigned long p_key, bool) {
	if (!readonly) {
		selection_clear();
		save_undo();
		const String row = rows[cursor_row];
		int c = cursor_col;
		if (p_key == (KEY_MASK_CTRL | KEY_k)) {
			rows_set(cursor_row, row.substr(0, c));
		} else {
			rows_set(cursor_row, row.substr(c, row.length() - c));
			set_col(0);
		}
		text_changed_signal.call();
	}
}

void TextEdit::key_undo(unsigned long, bool) {
	if (!readonly) {
		undo();
	}
}

bool TextEdit::type_character(unsigned long p_unicode) {
	// DEL (Ctrl+Delete reports it) is a control code, not text, like those below 32.
	if (p_unicode < 32 || p_unicode == 127 || p_unicode > LAST_CHARACTER) {
		return false;
	}
	if (!readonly) {
		if (selection.active) {
			selection_delete();
		}
		append_at_cursor(String::chr((String::CharType)p_unicode), true);
	}
	return true;
}

bool TextEdit::move_to_point(const Point &p_pos) {
	Painter *p = get_painter();
	int h = get_row_height();
	if (!p || h <= 0) {
		return false;
	}
	const StyleBox &sb = stylebox(SB_TEXT_EDIT);
	int visual = (p_pos.y - p->get_stylebox_margin(sb, MARGIN_TOP)) / h;
	if (visual < 0 || visual >= get_visible_rows()) {
		return false;
	}
	int row = visual + first_row;
	int col = get_char_pos_for(p_pos.x - p->get_stylebox_margin(sb, MARGIN_LEFT) + scroll_x, row_text(row));
	set_row(row);
	set_col(col);
	return true;
}

void TextEdit::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	(void)p_modifier_mask;
	if (!p_pressed) {
		if (selection.mouse_selecting) {
			selection.mouse_selecting = false;
		} else {
			selection_clear();
		}
		return;
	}
	RangeBase *r = get_range();
	// The range's slots may delete the editor.
	Watch watch(this);
	switch (p_button) {
		case BUTTON_WHEEL_UP:
			if (r) {
				r->step_decrement();
			}
			break;
		case BUTTON_WHEEL_DOWN:
			if (r) {
				r->step_increment();
			}
			break;
		case BUTTON_LEFT: {
			if (!move_to_point(p_pos) || watch.gone()) {
				return;
			}
			const Selection &s = selection;
			bool inside = s.active && s.from_col <= cursor_col && cursor_col <= s.to_col && s.from_row <= cursor_row &&
					cursor_row <= s.to_row;
			if (!inside) {
				selection_clear();
				anchor_col = cursor_col;
				anchor_row = cursor_row;
				selection.from_col = selection.to_col = cursor_col;
				selection.from_row = selection.to_row = cursor_row;
				selection.mouse_selecting = true;
			}
		} break;
		default:
			break;
	}
	if (!watch.gone()) {
		update();
	}
}

void TextEdit::mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) {
	(void)p_rel;
	if (!(p_button_mask & BUTTON_MASK_LEFT) || !selection.mouse_selecting) {
		return;
	}
	if (move_to_point(p_pos)) {
		selection_from_anchor(cursor_col, cursor_row);
	}
}

/* Drawing */

void TextEdit::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_size;
	(void)p_exposed;
	Painter *p = get_painter();
	if (!p) {
		return;
	}
	const StyleBox &sb = stylebox(SB_TEXT_EDIT);
	p->draw_stylebox(sb, Point(), size);
	int left = p->get_stylebox_margin(sb, MARGIN_LEFT);
	int right = size.x - p->get_stylebox_margin(sb, MARGIN_RIGHT);
	int f = font_id();
	int ascent = p->get_font_ascent(f);
	int h = get_row_height();
	int visible = get_visible_rows();
	int spacing = constant(C_TEXT_EDIT_LINE_SPACING);
	const Color font_color = color(COLOR_TEXT_EDIT_FONT);
	const Color selected_color = color(COLOR_TEXT_EDIT_FONT_SELECTED);
	const Color selection_color = color(COLOR_TEXT_EDIT_SELECTION);
	const Color cursor_color = color(COLOR_TEXT_EDIT_CURSOR);
	const Selection &s = selection;

	for (int i = 0; i < visible; i++) {
		int r = first_row + i;
		if (r < 0 || r >= (int)rows.size()) {
			continue;
		}
		const String &row = rows[r];
		int x = left - scroll_x;
		int y = i * h + spacing / 2;
		bool row_selected = s.active && s.from_row <= r && r <= s.to_row;
		// A row is walked only until it leaves the text area, so a very long row costs its visible part.
		for (int j = 0; j < row.length(); j++) {
			String::CharType ch = row[j];
			int w = p->get_font_char_width(f, (unsigned int)ch);
			if (x < left) {
				x += w;
				continue;
			}
			if (x + w >= right) {
				break;
			}
			bool selected = false;
			if (row_selected) {
				if (s.from_row == s.to_row) {
					selected = s.from_col <= j && j < s.to_col;
				} else if (r == s.from_row) {
					selected = j >= s.from_col;
				} else if (r == s.to_row) {
					selected = j < s.to_col;
				} else {
					selected = true;
				}
			}
			if (selected) {
				p->draw_fill_rect(Point(x, y + 2), Point(w, h - 4), selection_color);
			}
			p->draw_char(f, Point(x, y + ascent), ch, selected ? selected_color : font_color);
			if (r == cursor_row && j == cursor_col) {
				p->draw_fill_rect(Point(x, y), Point(1, h), cursor_color);
			}
			x += w;
		}
		if (r == cursor_row && cursor_col == row.length()) {
			p->draw_fill_rect(Point(x, y), Point(1, h), cursor_color);
		}
	}
}

} // namespace GUI
