// LineEdit: editing keys, mouse selection, the cursor window, the clipboard and drawing of the single-line text field.
#include "gui/widgets/line_edit.h"

#include "gui/base/key_bindings.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "os/keyboard.h"
#include "os/shell.h"

namespace GUI {

namespace {

// Character codes above this are no characters at all; typing refuses them like control codes.
const unsigned long LAST_CHARACTER = 0x10FFFF;

} // namespace

// The text goes straight into the state, not through set_text, so the maximum length is not
// applied to it. An undo cut length of 0 means that no insertion is waiting to be undone.
LineEdit::LineEdit(String p_text, bool p_masked) :
		undo_cut_at(0),
		undo_cut_length(0) {
	state.masked = p_masked;
	state.text = p_text;
	selection_clear();
	update();
	set_focus_mode(FOCUS_ALL);
	set_fill_vertical(false);
}

LineEdit::~LineEdit() {
}

// Gives 0 without a painter or for an index outside the text, so callers can add up widths without
// checking first.
int LineEdit::char_width(const FieldState &p_field, int p_index) {
	Painter *p = get_painter();
	if (!p || p_index < 0 || p_index >= p_field.text.length()) {
		return 0;
	}
	return p->get_font_char_width(font(FONT_LINE_EDIT), (unsigned int)p_field.text[p_index]);
}

// Needs a painter: field_set_cursor_pos returns before this call when there is none. The result is
// negative while the field is narrower than its margins. With a width of 100, style margins of 4
// and 4 and a constant of 2 it is 100 - 8 - 4 = 88.
int LineEdit::text_area_width(const FieldState &p_field) {
	Painter *p = get_painter();
	const StyleBox &sb = stylebox(SB_LINE_EDIT_NORMAL);
	int c = constant(C_LINE_EDIT_MARGIN);
	return p_field.widget_size.x - p->get_stylebox_margin(sb, MARGIN_LEFT) - p->get_stylebox_margin(sb, MARGIN_RIGHT) - 2 * c;
}

// Newlines and tabs lie below 32 and are dropped, so several pasted lines join into one: "a",
// newline, "b" becomes "ab".
String LineEdit::printable(const String &p_text) {
	String out;
	for (int i = 0; i < p_text.length(); i++) {
		String::CharType c = p_text[i];
		if ((unsigned long)c >= 32 && (unsigned long)c <= LAST_CHARACTER) {
			out += c;
		}
	}
	return out;
}

/* Any field state */

void LineEdit::field_set_cursor_pos(FieldState &r_field, int p_pos) {
	int length = r_field.text.length();
	r_field.cursor_pos = p_pos < 0 ? 0 : (p_pos > length ? length : p_pos);

	// Without a painter nothing can be measured, so the visible part simply starts at the cursor.
	if (!get_painter()) {
		r_field.window_pos = r_field.cursor_pos;
		return;
	}
	if (r_field.cursor_pos < r_field.window_pos) {
		r_field.window_pos = r_field.cursor_pos;
	} else if (r_field.cursor_pos > r_field.window_pos) {
		int w = text_area_width(r_field);
		// No room for text yet, as before the first layout: the window position stays until a
		// later call has a usable width.
		if (w < 0) {
			return;
		}
		// Pixels between the window's start and the cursor.
		int s = 0;
		for (int i = r_field.window_pos; i < r_field.cursor_pos; i++) {
			s += char_width(r_field, i);
		}
		int start = r_field.window_pos;
		// Moves right only as far as the characters before the cursor need.
		while (s >= w && start < length) {
			// With 10 pixel characters, the window at 0, the cursor at 5 and a width of 35, s goes
			// 50, 40, 30 and the window ends at 2. Stopping only below w leaves at least a pixel
			// for the cursor bar; the bound on start ends the loop when all widths are 0.
			s -= char_width(r_field, start);
			start++;
		}
		r_field.window_pos = start;
	}
	update();
}

bool LineEdit::field_append(FieldState &r_field, const String &p_text) {
	String &text = r_field.text;
	// All or nothing: with a maximum of 10 and 8 characters present, inserting 3 is refused and
	// the field stays unchanged. A maximum of 0 or less sets no limit.
	if (r_field.max_length > 0 && text.length() + p_text.length() > r_field.max_length) {
		return false;
	}
	int at = r_field.cursor_pos < 0 ? 0 : (r_field.cursor_pos > text.length() ? text.length() : r_field.cursor_pos);
	if (at == text.length()) {
		// In place: the block grows by doubling, so typing at the end costs no copy per key.
		text += p_text;
	} else {
		text = text.substr(0, at) + p_text + text.substr(at, text.length() - at);
	}
	// Called after the text has grown, because the position is clamped to the current length.
	field_set_cursor_pos(r_field, at + p_text.length());
	return true;
}

void LineEdit::field_clear(FieldState &r_field) {
	r_field.cursor_pos = 0;
	r_field.window_pos = 0;
	r_field.text = "";
	update();
}

void LineEdit::field_set_max_length(FieldState &r_field, int p_length) {
	// A negative maximum is final: once it is stored, later calls change nothing. Text already
	// longer than a new maximum is not shortened.
	if (r_field.max_length >= 0) {
		r_field.max_length = p_length;
	}
}

void LineEdit::field_set_cursor_at_pixel_pos(FieldState &r_field, int p_x) {
	Painter *p = get_painter();
	// Kept when no character reaches past p_x, so a click right of the text puts the cursor at its
	// end.
	int pos = r_field.text.length();
	if (p) {
		int r = p->get_stylebox_margin(stylebox(SB_LINE_EDIT_NORMAL), MARGIN_LEFT) + constant(C_LINE_EDIT_MARGIN);
		for (int i = r_field.window_pos < 0 ? 0 : r_field.window_pos; i < r_field.text.length(); i++) {
			int w = char_width(r_field, i);
			r += w;
			if (r > p_x) {
				// The nearer edge wins. For a character from 20 to 30, a click at 24 leaves 6 of
				// 10 pixels and gives i; a click at 27 leaves 3 and gives i + 1.
				pos = (r - p_x >= w / 2) ? i : i + 1;
				break;
			}
		}
	}
	field_set_cursor_pos(r_field, pos);
}

/* Selection */

void LineEdit::selection_clear() {
	// Resets the whole record, the anchor, the drag and the Shift state included, so callers set
	// those after this call.
	selection = Selection();
	update();
}

void LineEdit::selection_fill_at_cursor() {
	// The anchor may lie on either side of the cursor: anchor 7 and cursor 3 give 3 to 7. When
	// both are equal, nothing is selected.
	selection.begin = selection.anchor < state.cursor_pos ? selection.anchor : state.cursor_pos;
	selection.end = selection.anchor < state.cursor_pos ? state.cursor_pos : selection.anchor;
	selection.active = selection.begin != selection.end;
}

// Has to run before the cursor moves, since the old position becomes the anchor. The anchor is set
// only when the previous key came without Shift: from 4, Shift and Right twice select 4 to 5, then
// 4 to 6.
void LineEdit::shift_selection_check_pre(bool p_shift) {
	if (!p_shift) {
		selection_clear();
	} else if (!selection.shift_held) {
		selection.anchor = state.cursor_pos;
	}
}

void LineEdit::shift_selection_check_post(bool p_shift) {
	if (p_shift) {
		selection_fill_at_cursor();
	}
}

void LineEdit::selection_delete() {
	if (selection.active) {
		keep_undo(state.text);
		// The record can be older than the text, as set_text does not reset it, so both ends are
		// brought into range.
		int begin = selection.begin < 0 ? 0 : selection.begin;
		int end = selection.end > state.text.length() ? state.text.length() : selection.end;
		if (end > begin) {
			state.text.erase(begin, end - begin);
		}
		state.cursor_pos = begin > state.text.length() ? state.text.length() : begin;
		// Otherwise the cursor would lie left of the visible part.
		if (state.window_pos > state.cursor_pos) {
			state.window_pos = state.cursor_pos;
		}
	}
	// Done also when nothing was selected, so callers need not test for a selection first.
	selection_clear();
}

// The cursor stays where it is; only the record changes.
void LineEdit::select_all() {
	if (state.text.empty()) {
		return;
	}
	selection.begin = 0;
	selection.end = state.text.length();
	selection.active = true;
	update();
}

/* Clipboard */

void LineEdit::copy_text() {
	Shell *shell = Shell::get_singleton();
	// Masked text is not put on the clipboard.
	if (!selection.active || state.masked || !shell) {
		return;
	}
	shell->clipput(state.text.substr(selection.begin, selection.end - selection.begin));
}

void LineEdit::cut_text() {
	// The same tests as in copy_text, made up front: otherwise text that was not copied would
	// still be deleted.
	if (!selection.active || state.masked || !Shell::get_singleton()) {
		return;
	}
	keep_undo(state.text);
	copy_text();
	selection_delete();
}

void LineEdit::paste_text() {
	Shell *shell = Shell::get_singleton();
	String pasted = shell ? printable(shell->clipget()) : String();
	if (!pasted.empty()) {
		// set_text leaves the selection record as it was, so it may reach past a shorter text.
		int kept = state.text.length();
		if (selection.active) {
			int end = selection.end < kept ? selection.end : kept;
			// The length left once the selection is gone. With 10 characters and 2 to 6 selected
			// it is 6, so under a maximum of 12 a paste of 6 fits and one of 7 is refused.
			kept -= end > selection.begin ? end - selection.begin : 0;
		}
		// A paste that the maximum refuses leaves the selection in place
		// rather than removing it for nothing.
		if (state.max_length <= 0 || kept + pasted.length() <= state.max_length) {
			if (selection.active) {
				selection_delete();
			}
			append_at_cursor(pasted);
		}
	}
	// Emitted also when the clipboard gave nothing or the maximum refused the paste.
	text_changed_signal.call(state.text);
}

/* Text and cursor */

void LineEdit::set_text(String p_text) {
	state.cursor_pos = 0;
	state.window_pos = 0;
	keep_undo("");
	state.text = "";
	update();
	// Inserts at the cursor, which is why it was set to 0 above. A text over the maximum is
	// refused whole, when the old one has already been replaced.
	append_at_cursor(p_text);
	update();
	// The insertion left the cursor behind the new text and may have scrolled; the field shows the
	// beginning instead.
	state.cursor_pos = 0;
	state.window_pos = 0;
}

String LineEdit::get_text() const {
	return state.text;
}

void LineEdit::clear() {
	clear_internal();
}

void LineEdit::clear_internal() {
	keep_undo("");
	field_clear(state);
}

void LineEdit::set_cursor_pos(int p_pos) {
	field_set_cursor_pos(state, p_pos);
}

int LineEdit::get_cursor_pos() const {
	return state.cursor_pos;
}

void LineEdit::set_window_pos(int p_pos) {
	// There is no upper limit: a start beyond the text makes drawing show no characters.
	state.window_pos = p_pos < 0 ? 0 : p_pos;
}

// Undo has one level in two forms: a full earlier text, kept here with a cut length of 0, or a
// range of the current text to cut out, recorded by append_at_cursor.
void LineEdit::keep_undo(const String &p_text) {
	undo_text = p_text;
	undo_cut_length = 0;
}

// Turns a recorded range into a full text. It must run while the text still holds the insertion at
// that place: "abXYcd" with a cut at 2 of length 2 gives "abcd".
void LineEdit::settle_undo() {
	if (undo_cut_length > 0) {
		int at = undo_cut_at;
		int after = at + undo_cut_length;
		undo_text = state.text.substr(0, at) + state.text.substr(after, state.text.length() - after);
		undo_cut_length = 0;
	}
}

void LineEdit::append_at_cursor(String p_text) {
	int length = state.text.length();
	// Taken before the insertion moves the cursor, and clamped as field_append does it, so that
	// both mean the same place.
	int at = state.cursor_pos < 0 ? 0 : (state.cursor_pos > length ? length : state.cursor_pos);
	if (field_append(state, p_text)) {
		// The text before this insertion, whatever undo held before it.
		undo_text = String();
		// Recording only the range spares a copy of the whole text for each typed character. A
		// refused insertion leaves the undo state alone.
		undo_cut_at = at;
		undo_cut_length = state.text.length() - length;
		// An empty insertion leaves no range to cut, so the current text itself is kept.
		if (undo_cut_length <= 0) {
			keep_undo(state.text);
		}
	}
}

void LineEdit::delete_char() {
	if (state.text.empty() || state.cursor_pos == 0) {
		return;
	}
	if (state.cursor_pos > state.text.length()) {
		state.cursor_pos = state.text.length();
	}
	// Before the erase, which would shift the recorded range. After key_backspace or key_delete no
	// range is pending and this does nothing.
	settle_undo();
	state.text.erase(state.cursor_pos - 1, 1);
	set_cursor_pos(state.cursor_pos - 1);
	text_changed_signal.call(state.text);
}

void LineEdit::set_max_length(int p_length) {
	field_set_max_length(state, p_length);
}

void LineEdit::set_editable(bool p_editable) {
	state.editable = p_editable;
}

void LineEdit::set_cursor_at_pixel_pos(int p_x) {
	field_set_cursor_at_pixel_pos(state, p_x);
}

/* Events */

void LineEdit::resize(const Point &p_size) {
	// Stored first, because placing the cursor again measures against this width and scrolls if a
	// narrower field would hide it.
	state.widget_size = p_size;
	set_cursor_pos(state.cursor_pos);
}

void LineEdit::focus_leave() {
	lost_focus_signal.call();
}

void LineEdit::window_hid() {
	lost_focus_signal.call();
}

// The keys the field acts on, the scan code with every modifier but Shift.
// After every one but Return, the Shift state is kept and the field redrawn.
const LineEdit::KeyBinding LineEdit::key_bindings[] = {
	{ KEY_BACKSPACE, &LineEdit::key_backspace, true },
	{ KEY_RETURN, &LineEdit::key_return, false },
	{ KEY_DELETE, &LineEdit::key_delete, true },
	{ KEY_RIGHT, &LineEdit::key_move, true },
	{ KEY_LEFT, &LineEdit::key_move, true },
	{ KEY_HOME, &LineEdit::key_move, true },
	{ KEY_END, &LineEdit::key_move, true },
	{ KEY_MASK_CTRL | KEY_c, &LineEdit::key_copy, true },
	{ KEY_MASK_CTRL | KEY_k, &LineEdit::key_kill_to_end, true },
	{ KEY_MASK_CTRL | KEY_u, &LineEdit::key_kill_to_start, true },
	{ KEY_MASK_CTRL | KEY_v, &LineEdit::key_paste, true },
	{ KEY_MASK_CTRL | KEY_y, &LineEdit::key_paste, true },
	{ KEY_MASK_CTRL | KEY_x, &LineEdit::key_cut, true },
	{ KEY_MASK_CTRL | KEY_z, &LineEdit::key_undo, true },
};

bool LineEdit::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	(void)p_echo;
	if (!p_pressed) {
		return false;
	}
	// Shift is left out of the lookup and handed over separately, so Left and Shift with Left
	// reach the same binding.
	unsigned long k = p_scancode | ((unsigned long)p_modifier_mask & ~(unsigned long)KEY_MASK_SHIFT);
	bool shift = (p_modifier_mask & KEY_MASK_SHIFT) != 0;
	const KeyBinding *binding = find_key_binding(key_bindings, k);
	// The edits emit text_changed_signal, whose slots may delete the field.
	Watch watch(this);
	if (binding) {
		(this->*binding->action)(k, shift);
		if (watch.gone() || !binding->redraws) {
			return true;
		}
	} else if (!type_character(p_unicode, p_scancode)) {
		// Neither a binding nor a character: reported as not handled.
		return false;
	}
	if (watch.gone()) {
		return true;
	}
	// Set only after the action, as shift_selection_check_pre needs the state left by the previous
	// key.
	selection.shift_held = shift;
	update();
	return true;
}

void LineEdit::key_backspace(unsigned long, bool) {
	if (state.editable) {
		keep_undo(state.text);
		if (selection.active) {
			selection_delete();
		} else {
			delete_char();
		}
	}
}

void LineEdit::key_return(unsigned long, bool) {
	text_enter_signal.call(state.text);
}

void LineEdit::key_delete(unsigned long, bool) {
	if (state.editable) {
		keep_undo(state.text);
		if (selection.active) {
			selection_delete();
		} else if (state.cursor_pos < state.text.length()) {
			// Steps over the character, then deletes backwards: with the cursor at 2 in "abcd" it
			// goes to 3, "c" is erased and the cursor returns to 2.
			set_cursor_pos(state.cursor_pos + 1);
			delete_char();
		}
	}
}

void LineEdit::key_move(unsigned long p_key, bool p_shift) {
	shift_selection_check_pre(p_shift);
	// May give -1 or one past the end; set_cursor_pos clamps it. End takes the last branch.
	int to = p_key == KEY_RIGHT ? state.cursor_pos + 1 : p_key == KEY_LEFT ? state.cursor_pos - 1 : p_key == KEY_HOME ? 0 : state.text.length();
	set_cursor_pos(to);
	shift_selection_check_post(p_shift);
}

void LineEdit::key_copy(unsigned long, bool) {
	copy_text();
}

void LineEdit::key_kill_to_end(unsigned long, bool) {
	if (state.editable) {
		selection_clear();
		keep_undo(state.text);
		state.text = state.text.substr(0, state.cursor_pos);
		text_changed_signal.call(state.text);
	}
}

void LineEdit::key_kill_to_start(unsigned long, bool) {
	if (state.editable) {
		selection_clear();
		keep_undo(state.text);
		state.text = state.text.substr(state.cursor_pos, state.text.length() - state.cursor_pos);
		// The rest of the text now begins at 0, so the cursor and the visible part return there.
		set_cursor_pos(0);
		text_changed_signal.call(state.text);
	}
}

void LineEdit::key_paste(unsigned long, bool) {
	if (state.editable) {
		paste_text();
	}
}

void LineEdit::key_cut(unsigned long, bool) {
	if (state.editable) {
		cut_text();
	}
}

void LineEdit::key_undo(unsigned long, bool) {
	if (state.editable) {
		int was = state.cursor_pos;
		// Needs the text as it stands, so it comes before the replacement. The undone text is not
		// kept, so a second undo does not bring it back.
		settle_undo();
		state.text = undo_text;
		set_cursor_pos(was > state.text.length() ? state.text.length() : was);
	}
	text_changed_signal.call(state.text);
}

bool LineEdit::type_character(unsigned long p_unicode, unsigned long p_scancode) {
	// A Delete that matched no binding, as with Ctrl held, is refused here whatever character code
	// comes with it.
	if (p_unicode < 32 || p_unicode > LAST_CHARACTER || p_scancode == KEY_DELETE) {
		return false;
	}
	if (state.editable) {
		selection_delete();
		append_at_cursor(String::chr((String::CharType)p_unicode));
		text_changed_signal.call(state.text);
	}
	// A field that is not editable still takes the key, without changing its text.
	return true;
}

void LineEdit::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	(void)p_modifier_mask;
	if (p_button != BUTTON_LEFT) {
		return;
	}
	if (p_pressed) {
		set_cursor_at_pixel_pos(p_pos.x);
		// A press inside the selection keeps it and starts no drag; the release then clears it.
		// Elsewhere a new drag begins, its anchor set after the clearing that would wipe it.
		if (!selection.active || state.cursor_pos < selection.begin || state.cursor_pos > selection.end) {
			selection_clear();
			selection.dragging = true;
			selection.anchor = state.cursor_pos;
		}
		if (!state.editable) {
			Watch watch(this);
			non_editable_clicked_signal.call();
			if (watch.gone()) {
				return;
			}
		}
		update();
	} else if (selection.dragging) {
		// The range selected by the drag stays after the release.
		selection.dragging = false;
	} else {
		selection_clear();
	}
}

void LineEdit::mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) {
	(void)p_rel;
	if ((p_button_mask & BUTTON_MASK_LEFT) && selection.dragging) {
		set_cursor_at_pixel_pos(p_pos.x);
		selection_fill_at_cursor();
	}
}

/* Drawing */

Point LineEdit::get_minimum_size_internal() {
	return field_minimum_size();
}

void LineEdit::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	field_draw(state, &selection, p_size, p_exposed);
}

Point LineEdit::field_minimum_size() {
	Painter *p = get_painter();
	if (!p) {
		return Point();
	}
	const StyleBox &sb = stylebox(SB_LINE_EDIT_NORMAL);
	int c = constant(C_LINE_EDIT_MARGIN);
	Point m;
	m.x = p->get_stylebox_margin(sb, MARGIN_LEFT) + p->get_stylebox_margin(sb, MARGIN_RIGHT) + 2 * c;
	int min_width = constant(C_LINE_EDIT_MIN_WIDTH);
	// The text plays no part in the width: margins of 4 and 4 with a constant of 2 need 12, and a
	// skin minimum of 60 raises that to 60.
	if (m.x < min_width) {
		m.x = min_width;
	}
	m.y = p->get_stylebox_margin(sb, MARGIN_TOP) + p->get_stylebox_margin(sb, MARGIN_BOTTOM) + 2 * c +
			p->get_font_height(font(FONT_LINE_EDIT));
	return m;
}

void LineEdit::field_draw(const FieldState &p_field, const Selection *p_selection, const Point &p_size, const Rect &p_exposed) {
	Painter *p = get_painter();
	if (!p) {
		return;
	}
	const StyleBox &sb = stylebox(SB_LINE_EDIT_NORMAL);
	p->draw_stylebox(sb, Point(), p_size, p_exposed);
	bool focused = has_focus();
	if (focused) {
		p->draw_stylebox(stylebox(SB_LINE_EDIT_FOCUS), Point(), p_size, p_exposed);
	}

	int f = font(FONT_LINE_EDIT);
	int c = constant(C_LINE_EDIT_MARGIN);
	int ml = p->get_stylebox_margin(sb, MARGIN_LEFT);
	int mt = p->get_stylebox_margin(sb, MARGIN_TOP);
	int mr = p->get_stylebox_margin(sb, MARGIN_RIGHT);
	int mb = p->get_stylebox_margin(sb, MARGIN_BOTTOM);
	int x = ml + c;
	int right = p_size.x - mr - c;
	int h = p_size.y - mt - mb - 2 * c;
	int y = mt + c + (h - p->get_font_height(f)) / 2;
	int baseline = y + p->get_font_ascent(f);
	const Color &cursor_color = color(COLOR_LINE_EDIT_CURSOR);
	const String &text = p_field.text;
	// A null selection is accepted and draws every character as unselected.
	bool selecting = p_selection && p_selection->active;

	int i = p_field.window_pos < 0 ? 0 : p_field.window_pos;
	for (; i < text.length(); i++) {
		// A masked field measures and draws the star, not the character behind it.
		String::CharType ch = p_field.masked ? (String::CharType)'*' : text[i];
		int w = p->get_font_char_width(f, (unsigned int)ch);
		// Characters are drawn whole or not at all; i stays at the first one that does not fit.
		if (x + w > right) {
			break;
		}
		bool selected = selecting && p_selection->begin <= i && i < p_selection->end;
		if (selected) {
			p->draw_fill_rect(Point(x, y), Point(w, h), color(COLOR_LINE_EDIT_SELECTION));
		}
		const Color &fc = color(selected ? COLOR_LINE_EDIT_FONT_SELECTED : COLOR_LINE_EDIT_FONT);
		p->draw_text(f, Point(x, baseline), String::chr(ch), fc, -1);
		if (i == p_field.cursor_pos && focused) {
			p->draw_fill_rect(Point(x, y), Point(1, h), cursor_color);
		}
		x += w;
	}
	// Covers a cursor at the index where the loop stopped: behind the last character, in an empty
	// text, or at the first character that did not fit.
	if (i == p_field.cursor_pos && focused) {
		p->draw_fill_rect(Point(x, y), Point(1, h), cursor_color);
	}
}

} // namespace GUI
