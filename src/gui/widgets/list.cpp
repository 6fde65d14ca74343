// List: the chain of lines, selection, scrolling by the range, keyboard and mouse handling, and drawing.
#include "gui/widgets/list.h"

#include <stdio.h>

#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "gui/base/window.h"
#include "gui/widgets/line_edit.h"
#include "os/keyboard.h"
#include "os/memory.h"
#include "types/no_raise_scope.h"

namespace GUI {

namespace {

// Line sizes and counts come from skin values a theme file sets: kept far
// below where pixel arithmetic on them could overflow.
const long long MAX_PIXELS = 1 << 24;

// Takes the sum in 64 bits, so a huge skin value is limited to -16777216 .. 16777216 before it is
// narrowed to int.
int clamp_pixels(long long p_value) {
	if (p_value < -MAX_PIXELS) {
		return (int)-MAX_PIXELS;
	}
	return p_value > MAX_PIXELS ? (int)MAX_PIXELS : (int)p_value;
}

// A line index from a sum that may pass int's range (a script may scroll anywhere).
int clamp_index(long long p_value) {
	// The lowest int is written as a difference because 2147483648 alone does not fit an int, so a
	// minus sign in front of it would act on a wider type.
	if (p_value < -2147483647LL - 1) {
		return -2147483647 - 1;
	}
	return p_value > 2147483647LL ? 2147483647 : (int)p_value;
}

} // namespace

VBC::~VBC() {
}

List::List() :
		cursor(0),
		offset(0),
		count(0),
		multi_mode(false),
		editable(false),
		cursor_hint(false),
		hint_line(-1),
		number_elements(-1),
		number_min_integers(0),
		max_string_length(128),
		editor_window(nullptr),
		line_edit(nullptr),
		edit_line(-1),
		incremental_search(true),
		isearch_timer(-1),
		isearch_timer_service(nullptr) {
	set_focus_mode(FOCUS_ALL);
	// The range holds the scroll position in lines. It may be absent, so it is fetched and tested
	// at each use, and offset alone carries the position then.
	RangeBase *r = get_range();
	if (r) {
		r->set_min(0);
		r->set_max(0);
		r->set_step(1);
		r->set(0);
	}
}

List::~List() {
	// (Scripts hear of it through hooks and signals: no script error may leave.)
	NoRaiseScope no_raise;
	// A signal handler may delete the list.
	ObjectWatch::object_destroyed(this);
	free_elements();
	remove_isearch_timer();
	destroy_editor();
}

String List::get_type() {
	return "List";
}

// ---- the lines ----

List::Element *List::element_at(int p_index) const {
	return lines.at(p_index);
}

// count is kept beside the lines and not derived from them: whatever inserts or removes a line has
// to adjust it too.
void List::free_elements() {
	lines.clear();
	count = 0;
}

int List::selected_index() const {
	return lines.selected_index(0);
}

int List::get_size() const {
	return count;
}

int List::get_selection_size() const {
	return lines.selected_count();
}

int List::get_selected(int p_which) const {
	return lines.selected_index(p_which);
}

String List::get_selected_string(int p_which) const {
	Element *e = element_at(get_selected(p_which));
	return e ? e->text : String();
}

int List::find_string_index(String p_text) const {
	return lines.find_text(p_text);
}

// 0 puts the line first and 1 .. count before the line of that index; any other value appends.
// With 3 lines, 3, 7 and -1 all give index 3.
void List::add_string(String p_text, int p_at) {
	int at = count;
	if (count == 0 || p_at == 0) {
		at = 0;
	} else if (p_at >= 1 && p_at <= count) {
		at = p_at;
	}
	lines.insert(at, p_text);
	count++;
	update();
	// Comes after the count has grown, because the new maximum is read from it.
	set_range_max();
}

void List::add_sorted_string(String p_text) {
	lines.insert(lines.first_sorting_after(p_text), p_text);
	count++;
	update();
	set_range_max();
}

String List::get_string(int p_index) const {
	Element *e = element_at(p_index);
	return e ? e->text : String();
}

void List::set_string(String p_text, int p_index) {
	Element *e = element_at(p_index);
	if (e) {
		lines.set_text(e, p_text);
	}
	update();
}

void List::erase(int p_index) {
	if (p_index < 0 || p_index >= count) {
		return;
	}
	lines.erase(p_index);
	count--;
	if (p_index <= cursor && cursor > 0) {
		cursor--;
	}
	// The cursor may have been past the end (a click below the last line, End
	// in an empty list): it must name a remaining line, or 0 when none is left.
	int last = count > 0 ? count - 1 : 0;
	if (cursor > last) {
		cursor = last;
	} else if (cursor < 0) {
		cursor = 0;
	}
	update();
	// The maximum must drop before the range's value is set again below; otherwise that value
	// would still be held to the old line count.
	set_range_max();
	// A view scrolled past the remaining lines comes back with them.
	RangeBase *r = get_range();
	if (r) {
		r->set(r->get());
	}
}

void List::clear() {
	free_elements();
	offset = 0;
	cursor = 0;
	RangeBase *r = get_range();
	if (r) {
		r->set(0);
		r->set_max(0);
	}
}

// ---- selection ----

void List::select(int p_index, bool p_exclusive) {
	// Every other line loses its selection in single mode or when exclusive,
	// also when the index names no line.
	if (p_exclusive || !multi_mode) {
		lines.unselect_all();
	}
	Element *e = element_at(p_index);
	bool exists = e != nullptr;
	if (e) {
		lines.set_selected(e, true);
	}
	// A handler may delete the list, so after each signal the guard is asked before a member is
	// touched again.
	AliveGuard guard(this);
	if (exists) {
		selected_signal.call(p_index);
		if (!guard.alive()) {
			return;
		}
	}
	// In multi mode this signal goes out even when the index named no line, since an exclusive
	// call may still have cleared the others.
	if (multi_mode) {
		selection_changed_signal.call();
		if (!guard.alive()) {
			return;
		}
	}
	update();
}

bool List::is_selected(int p_index) const {
	Element *e = element_at(p_index);
	return e && e->selected;
}

// -1 drops the whole selection. The signal is sent in either mode, also when nothing changed, and
// comes last so that no member is used after its handlers.
void List::unselect(int p_index) {
	if (p_index == -1) {
		lines.unselect_all();
	} else {
		Element *e = element_at(p_index);
		if (e) {
			lines.set_selected(e, false);
		}
	}
	update();
	selection_changed_signal.call();
}

// ---- settings ----

void List::set_multi_mode(bool p_multi) {
	multi_mode = p_multi;
	update();
}

void List::set_cursor_hint(bool p_hint) {
	cursor_hint = p_hint;
	update();
}

// Decides what Return does (open the editor or activate the line) and whether a click on an
// already selected line opens the editor.
void List::set_editable(bool p_editable) {
	editable = p_editable;
}

void List::set_number_elements(int p_first) {
	number_elements = p_first;
}

void List::set_number_min_integers(int p_digits) {
	// The upper bound keeps the padded number within the 48-character buffer of shown_text.
	if (p_digits >= 0 && p_digits <= 32) {
		number_min_integers = p_digits;
	}
}

void List::set_max_string_length(int p_length) {
	// Refused here because the line editor would take 0 or less as no limit at all.
	if (p_length <= 0) {
		return;
	}
	max_string_length = p_length;
	if (line_edit) {
		line_edit->set_max_length(p_length);
	}
}

int List::get_max_string_length() const {
	return max_string_length;
}

void List::set_incremental_search(bool p_enabled) {
	incremental_search = p_enabled;
}

// ---- geometry and scrolling ----

int List::get_line_size() {
	Painter *p = get_painter();
	if (!p) {
		return 0;
	}
	// Font height plus spacing, for example 16 + 4 = 20. A result of 0 means that no line can be
	// shown, and code that divides by it must test for that first.
	long long s = (long long)p->get_font_height(font(FONT_LIST)) + constant(C_LIST_SPACING);
	// A missing font answers -1: no line fits then, as with a size of 0.
	return s > 0 ? clamp_pixels(s) : 0;
}

int List::top_margin() {
	Painter *p = get_painter();
	return p ? p->get_stylebox_margin(stylebox(SB_LIST_NORMAL), MARGIN_TOP) : 0;
}

int List::get_visible_lines() {
	Painter *p = get_painter();
	int ls = get_line_size();
	if (!p || ls == 0) {
		return 0;
	}
	const StyleBox &sb = stylebox(SB_LIST_NORMAL);
	// Only whole lines count: a height of 105 with margins of 3 and 3 leaves 99, which holds 4
	// lines of 20. The remaining strip is neither drawn as a line nor clickable.
	long long h = (long long)size.y - p->get_stylebox_margin(sb, MARGIN_TOP) - p->get_stylebox_margin(sb, MARGIN_BOTTOM);
	return h > 0 ? (int)(h / ls) : 0;
}

int List::get_min_total_height() {
	Painter *p = get_painter();
	// Multiplied in 64 bits, since line size times count can pass int's range; the result is
	// capped at the largest int.
	long long h = (long long)get_line_size() * count;
	if (p) {
		const StyleBox &sb = stylebox(SB_LIST_NORMAL);
		h += p->get_stylebox_margin(sb, MARGIN_TOP) + p->get_stylebox_margin(sb, MARGIN_BOTTOM);
	}
	return h > 0x7fffffffLL ? 0x7fffffff : (int)h;
}

Point List::get_minimum_size_internal() {
	Painter *p = get_painter();
	if (!p) {
		return Point();
	}
	// Covers the box alone, whatever the number of lines, because the lines scroll inside it.
	return p->get_stylebox_min_size(stylebox(SB_LIST_NORMAL), false);
}

void List::set_range_max() {
	RangeBase *r = get_range();
	if (r) {
		r->set_max(count);
	}
}

void List::resize(const Point &p_size) {
	// Stored first: the number of visible lines, which becomes the range's page, is worked out
	// from it.
	size = p_size;
	RangeBase *r = get_range();
	if (r) {
		r->set_page(get_visible_lines());
	}
}

void List::value_changed(double p_value) {
	// The range may hold any double; the conversion is defined only inside int's range.
	if (!(p_value == p_value)) {
		offset = 0;
	} else if (p_value <= -2147483648.0) {
		offset = -2147483647 - 1;
	} else if (p_value >= 2147483647.0) {
		offset = 2147483647;
	} else {
		offset = (int)p_value;
	}
	update();
}

void List::range_ptr_changed() {
	RangeBase *r = get_range();
	if (!r) {
		return;
	}
	// A newly attached range takes over the list's state. The limits go in before the value, so
	// that offset is not measured against the limits the range had before.
	r->set_min(0);
	r->set_max(count);
	r->set_page(get_visible_lines());
	r->set_step(1);
	r->set(offset);
}

void List::set_offset_and_range(int p_offset) {
	// Stored directly as well, so that scrolling also works with no range attached.
	offset = p_offset;
	RangeBase *r = get_range();
	if (r) {
		r->set(offset);
	}
}

void List::set_offset(int p_offset) {
	set_offset_and_range(p_offset);
}

void List::view_from_below(int p_line) {
	int visible = get_visible_lines();
	if ((long long)p_line >= (long long)offset + visible) {
		set_offset_and_range(p_line - visible + 1);
	}
}

void List::view_from_above(int p_line) {
	if (p_line < offset) {
		set_offset_and_range(p_line);
	}
}

void List::ensure_cursor_visible() {
	int target = multi_mode ? cursor : selected_index();
	view_from_below(target);
	view_from_above(target);
}

void List::set_cursor_pos(int p_pos) {
	// In single mode the selection acts as the cursor, so this selects the line, with select's
	// signals, and neither scrolls nor sets cursor. In multi mode it scrolls, sends no signal and
	// ignores an index outside the lines.
	if (!multi_mode) {
		AliveGuard guard(this);
		select(p_pos, false);
		if (guard.alive()) {
			update();
		}
		return;
	}
	if (p_pos < 0 || p_pos >= count) {
		return;
	}
	cursor = p_pos;
	view_from_below(cursor);
	view_from_above(cursor);
	update();
}

// ---- keyboard ----

List::KeyResult List::key_single(unsigned long p_scancode) {
	int last = count - 1;
	int visible = get_visible_lines();
	int s = selected_index();
	switch (p_scancode) {
		case KEY_DOWN: {
			if (s >= last) {
				return KEY_DONE;
			}
			int n = s + 1;
			// Scrolling comes before select, here and in the cases below: select's handlers may
			// delete the list, so nothing after it may use a member.
			view_from_below(n);
			select(n, false);
		} break;
		case KEY_UP: {
			if (s < 1) {
				return KEY_DONE;
			}
			view_from_above(s - 1);
			select(s - 1, false);
		} break;
		case KEY_HOME: {
			set_offset_and_range(0);
			select(0, false);
		} break;
		case KEY_END: {
			view_from_below(last);
			select(last, false);
		} break;
		case KEY_PAGEUP: {
			int n = s - visible / 2;
			n = n < 0 ? 0 : n;
			view_from_above(n);
			select(n, false);
		} break;
		case KEY_PAGEDOWN: {
			long long n = (long long)s + visible;
			n = n > last ? last : n;
			view_from_below((int)n);
			select((int)n, false);
		} break;
		// Reported as handled, so that a space does not reach the incremental search.
		case KEY_SPACE:
			return KEY_DONE;
		case KEY_RETURN: {
			if (editable) {
				open_editor_selecting_all(s);
			} else {
				activate_line(s);
			}
			return KEY_DONE;
		}
		default:
			return KEY_UNBOUND;
	}
	return KEY_REDRAW;
}

List::KeyResult List::key_multi(unsigned long p_scancode) {
	int last = count - 1;
	int visible = get_visible_lines();
	switch (p_scancode) {
		case KEY_DOWN: {
			if (cursor >= last) {
				return KEY_DONE;
			}
			cursor++;
			view_from_below(cursor);
			// The cursor moves without touching the selection. The redraw is left to key, which
			// first checks that the handlers kept the list alive.
			cursor_changed_signal.call(cursor);
		} break;
		case KEY_UP: {
			if (cursor < 1) {
				return KEY_DONE;
			}
			cursor--;
			view_from_above(cursor);
			cursor_changed_signal.call(cursor);
		} break;
		case KEY_HOME: {
			cursor = 0;
			set_offset_and_range(0);
			// Redrawn before the signal because KEY_DONE makes key skip its own redraw, and after
			// the handlers the list may be gone.
			update();
			cursor_changed_signal.call(0);
			return KEY_DONE;
		}
		case KEY_END: {
			cursor = last;
			view_from_below(cursor);
			update();
			cursor_changed_signal.call(cursor);
			return KEY_DONE;
		}
		case KEY_PAGEUP: {
			cursor -= visible / 2;
			cursor = cursor < 0 ? 0 : cursor;
			view_from_above(cursor);
			update();
			cursor_changed_signal.call(cursor);
			return KEY_DONE;
		}
		case KEY_PAGEDOWN: {
			long long n = (long long)cursor + visible;
			// Limited before the cast: with the cursor at 8, 5 visible lines and last 10, the sum
			// 13 becomes 10.
			cursor = (int)(n > last ? last : n);
			view_from_below(cursor);
			update();
			cursor_changed_signal.call(cursor);
			return KEY_DONE;
		}
		case KEY_SPACE: {
			if (is_selected(cursor)) {
				unselect(cursor);
			} else {
				select(cursor, false);
			}
			return KEY_DONE;
		}
		case KEY_RETURN: {
			if (editable) {
				open_editor_selecting_all(cursor);
				return KEY_DONE;
			}
			// With nothing selected, the cursor's line is selected first, so that handlers of the
			// activation find a selection.
			if (get_selection_size() == 0) {
				AliveGuard guard(this);
				select(cursor, false);
				if (!guard.alive()) {
					return KEY_DONE;
				}
			}
			// Read after the selection's handlers, which may have moved it.
			activate_line(cursor);
			return KEY_DONE;
		}
		default:
			return KEY_UNBOUND;
	}
	return KEY_REDRAW;
}

void List::activate_line(int p_line) {
	AliveGuard guard(this);
	enter_pressed.call();
	if (guard.alive()) {
		activated_signal.call(p_line);
	}
}

bool List::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	(void)p_echo;
	(void)p_modifier_mask;
	if (!p_pressed) {
		return false;
	}
	AliveGuard guard(this);
	KeyResult done = multi_mode ? key_multi(p_scancode) : key_single(p_scancode);
	// An unbound key returns before any signal is sent, so the list still exists and the search
	// can run without asking the guard.
	if (done == KEY_UNBOUND) {
		return isearch(p_unicode);
	}
	if (done == KEY_REDRAW && guard.alive()) {
		update();
	}
	return true;
}

// ---- mouse ----

bool List::line_at(int p_y, int &r_line) {
	int top = top_margin();
	int ls = get_line_size();
	if (p_y < top || ls == 0) {
		return false;
	}
	// Counts from the top of the view, not of the list: with a margin of 3 and lines of 20, y 47
	// gives 44 / 20 = 2. The lower edge is not checked here, so callers that care compare with the
	// visible lines.
	r_line = (p_y - top) / ls;
	return true;
}

void List::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	if (!p_pressed) {
		return;
	}
	int line;
	if (!line_at(p_pos.y, line) || line >= get_visible_lines()) {
		return;
	}
	if (p_button == BUTTON_WHEEL_UP || p_button == BUTTON_WHEEL_DOWN) {
		RangeBase *r = get_range();
		if (r) {
			// The wheel moves four lines through the range alone, so without a range it does
			// nothing.
			r->set(r->get() + (p_button == BUTTON_WHEEL_UP ? -4 : 4));
		}
		return;
	}
	if (p_button != BUTTON_LEFT) {
		return;
	}
	// May lie past the last line in a short list: the exclusive select below then just clears the
	// selection.
	int i = clamp_index((long long)line + offset);
	AliveGuard guard(this);
	if (multi_mode && (p_modifier_mask & KEY_MASK_CTRL)) {
		if (is_selected(i)) {
			unselect(i);
		} else {
			select(i, false);
		}
	} else if (editable && is_selected(i)) {
		create_editor(i);
	} else {
		select(i, true);
	}
	if (!guard.alive()) {
		return;
	}
	// Set after the handlers have run, so the clicked line replaces a cursor they moved.
	cursor = i;
	if (multi_mode) {
		cursor_changed_signal.call(i);
	}
}

void List::mouse_doubleclick(const Point &p_pos, int p_modifier_mask) {
	(void)p_modifier_mask;
	int line;
	if (!line_at(p_pos.y, line) || line >= get_visible_lines()) {
		return;
	}
	activated_signal.call(clamp_index((long long)line + offset));
}

void List::mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) {
	(void)p_rel;
	(void)p_button_mask;
	int line;
	if (!cursor_hint || !line_at(p_pos.y, line)) {
		return;
	}
	int index = clamp_index((long long)line + offset);
	// Movement within one line causes no redraw.
	if (index != hint_line) {
		hint_line = index;
		update();
	}
}

// ---- drawing ----

String List::shown_text(const Element *p_element, int p_index) const {
	if (number_elements < 0) {
		return p_element->text;
	}
	char digits[48];
	// Pads with leading zeros to the minimum width: first number 1, width 3 and index 4 give
	// "005". The sum is 64-bit so that a large first number cannot overflow.
	snprintf(digits, sizeof(digits), "%0*lld", number_min_integers, (long long)number_elements + p_index);
	return String(digits) + " " + p_element->text;
}

void List::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *p = get_painter();
	if (!p) {
		return;
	}
	const StyleBox &sb = stylebox(SB_LIST_NORMAL);
	p->draw_stylebox(sb, Point(), size);
	if (has_focus()) {
		p->draw_stylebox(stylebox(SB_LIST_FOCUS), Point(), size);
	}
	(void)p_size;
	int ls = get_line_size();
	int visible = get_visible_lines();
	if (ls == 0 || visible == 0) {
		return;
	}
	int left = p->get_stylebox_margin(sb, MARGIN_LEFT);
	int top = p->get_stylebox_margin(sb, MARGIN_TOP);
	int row_w = size.x - left - p->get_stylebox_margin(sb, MARGIN_RIGHT);
	int hmargin = constant(C_LIST_HMARGIN);
	int spacing = constant(C_LIST_SPACING);
	int text_x = left + hmargin;
	int text_w = row_w - 2 * hmargin;
	int fnt = font(FONT_LIST);
	// Half the spacing goes above the text: an ascent of 12 and a spacing of 4 put the baseline 14
	// below the line's top.
	int baseline = p->get_font_ascent(fnt) + spacing / 2;
	bool focused = has_focus();
	// The first visible line is reached by index, and the rest follow it.
	int i = offset < 0 ? 0 : offset;
	for (Element *e = element_at(i); e; e = ListLines::next(e), i++) {
		if (i - offset >= visible) {
			break;
		}
		int y = (i - offset) * ls + top;
		String text = shown_text(e, i);
		if (e->selected) {
			p->draw_stylebox(stylebox(SB_LIST_SELECTED), Point(left, y), Point(row_w, ls));
			p->draw_text(fnt, Point(text_x, y + baseline), text, color(COLOR_LIST_FONT_SELECTED), text_w);
		} else {
			p->draw_text(fnt, Point(text_x, y + baseline), text, color(COLOR_LIST_FONT), text_w);
		}
		// Multi mode frames the cursor's line, only with the focus; single mode frames the line
		// under the pointer when the hint is on, focus or not.
		bool cursor_box = multi_mode ? (i == cursor && focused) : (cursor_hint && i == hint_line);
		if (cursor_box) {
			p->draw_stylebox(stylebox(SB_LIST_CURSOR), Point(text_x, y + spacing / 2), Point(text_w, ls - spacing));
		}
	}
}

} // namespace GUI
