// List: a scrolling list of text lines with single or multiple selection, a keyboard cursor, numbering, in-place editing and type-ahead search.
#ifndef GUI_LIST_H
#define GUI_LIST_H

#include "gui/base/object_watch.h"
#include "gui/containers/box_container.h"
#include "gui/widgets/list_lines.h"
#include "gui/widgets/range_owner.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

namespace GUI {

class LineEdit;
class Timer;
class Window;

// The root frame of a list's editor popup.
class VBC : public VBoxContainer {
public:
	~VBC() override;
};

// Lines are kept in order and scrolled by a range counted in lines, so a
// scroll bar or slider sharing that range follows the list. Removing lines
// keeps the cursor on a remaining line (0 when none is left) and brings a view
// scrolled past the end back with the lines. The type-ahead search does
// nothing on an empty list, and its pending timer is removed on the service it
// was made on, also once the list has left its window. Leaving a window takes
// the editor popup with it; a new window builds a new one. A signal handler
// may delete the list: the code that emitted stops there.
class List : public RangeOwner {
public:
	typedef ListLine Element;

	enum {
		ISEARCH_TIMEOUT_MS = 1500, // the typed search text is forgotten this long after the last matching key
	};

private:
	int cursor; // the keyboard cursor line of multi-selection mode
	int offset; // the first visible line; mirrors the range's value
	ListLines lines;
	int count; // lines.size(), kept beside the geometry that reads it
	bool multi_mode;
	Point size; // as last given to resize
	bool editable;
	bool cursor_hint;
	int hint_line;
	int number_elements; // negative: no numbers
	int number_min_integers;
	int max_string_length;
	Window *editor_window; // owned; a child of the list's window
	LineEdit *line_edit; // owned by the editor window's frames
	int edit_line;
	bool incremental_search;
	int isearch_timer;
	Timer *isearch_timer_service; // the service isearch_timer runs on, so it is removed there even after a detach
	String isearch_string;
	// Tells the code that emitted a signal that a handler deleted the list
	// (the destructor marks it), so that the code stops touching it.
	struct AliveGuard {
		ObjectWatch watch;
		explicit AliveGuard(List *p_list) :
				watch(p_list) {}
		bool alive() const { return !watch.gone(); }
	};

	Element *element_at(int p_index) const;
	void free_elements();
	int selected_index() const;
	void set_range_max();
	// Scrolls so that the line is visible when it lies below, or above, the visible lines.
	void view_from_below(int p_line);
	void view_from_above(int p_line);
	void set_offset_and_range(int p_offset);
	int top_margin();
	// The line under a local height, or false when the event is to be ignored.
	bool line_at(int p_y, int &r_line);
	String shown_text(const Element *p_element, int p_index) const;
	enum KeyResult {
		KEY_UNBOUND, // left to the type-ahead search
		KEY_DONE,
		KEY_REDRAW, // consumed; the list is to be redrawn
	};
	KeyResult key_single(unsigned long p_scancode);
	KeyResult key_multi(unsigned long p_scancode);
	void open_editor_selecting_all(int p_line);
	// Return outside editing: enter_pressed, then activated_signal with the line.
	void activate_line(int p_line);
	void destroy_editor();
	void build_editor();
	void remove_isearch_timer();
	bool isearch(unsigned long p_unicode);
	void editor_destroyed();

public:
	Signal<Method1<int> > cursor_changed_signal;
	Signal<Method1<int> > selected_signal;
	Signal<Method1<int> > activated_signal;
	Signal<Method2<int, String> > item_edited_signal;
	Signal<> selection_changed_signal;
	Signal<> enter_pressed;

	// Builds the editor popup when the list gets a window; detached, the popup goes.
	void set_in_window() override;
	void resize(const Point &p_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_doubleclick(const Point &p_pos, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) override;
	String get_type() override;
	~List() override;
	Point get_minimum_size_internal() override;
	void value_changed(double p_value) override;
	void range_ptr_changed() override;

	// Pixels per line: the list font's height plus the spacing; 0 without a painter.
	int get_line_size();
	// Whole lines that fit inside the background's margins; 0 without a painter.
	int get_visible_lines();
	// The height that shows every line.
	int get_min_total_height();

	int get_size() const;
	int get_selection_size() const;
	// The index of the p_which-th selected element in list order; -1 when there are not that many.
	int get_selected(int p_which = 0) const;
	String get_selected_string(int p_which = 0) const;
	// The first element whose text is exactly the argument; -1 when none.
	int find_string_index(String p_text) const;
	// At p_at when 0 <= p_at <= size; appended for every other position.
	void add_string(String p_text, int p_at = -1);
	// Before the first element that sorts after the text (a-z without case); after equal ones.
	void add_sorted_string(String p_text);
	String get_string(int p_index) const;
	void set_string(String p_text, int p_index);
	// Afterwards the cursor and the scroll position lie inside the remaining lines.
	void erase(int p_index);
	void select(int p_index, bool p_exclusive = false);
	bool is_selected(int p_index) const;
	// -1 deselects every element.
	void unselect(int p_index = -1);
	void set_multi_mode(bool p_multi);
	void set_cursor_hint(bool p_hint);
	void set_editable(bool p_editable);
	void set_cursor_pos(int p_pos);
	void clear();
	void set_number_elements(int p_first);
	// 0 to 32; other values are ignored.
	void set_number_min_integers(int p_digits);
	// Values of 0 or less are ignored.
	void set_max_string_length(int p_length);
	int get_max_string_length() const;
	void set_incremental_search(bool p_enabled);
	void set_offset(int p_offset);
	// Scrolls the cursor (multi-selection) or the selected line into view.
	void ensure_cursor_visible();

	// Opens the editor popup over the line; nothing before the list has a window.
	void create_editor(int p_line);
	// Commits the editor's text to the line being edited.
	void editor_string_changed(String p_text);
	void isearch_timeout_slot();

	int get_cursor_line() const { return cursor; }
	int get_offset() const { return offset; }
	bool is_multi_mode() const { return multi_mode; }
	int get_hint_line() const { return hint_line; }
	bool is_editable() const { return editable; }
	int get_edit_line() const { return edit_line; }
	String get_isearch_string() const { return isearch_string; }
	bool has_isearch_timer() const { return isearch_timer != -1; }
	Window *get_editor_window() const { return editor_window; }
	LineEdit *get_line_edit() const { return line_edit; }

	List();
};

} // namespace GUI

#endif
