// TabBar: tab records, measuring and drawing the strip, and selection by pointer and arrow keys.
#include "gui/widgets/tab_bar.h"

#include "gui/base/keyboard.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "os/memory.h"

// Keeps a list of tab records, lays the visible ones out from left to right and lets the pointer
// or the arrow keys select one. The minimum width uses a stored sum of visible title widths, which
// add_tab and set_tab_visible adjust while it is valid and get_minimum_size_internal measures
// again when it is not. draw records each visible tab's x, and mouse_button tests clicks against
// those, so hits follow the last drawing. Pointer and keys both change the selection through
// select_tab, which emits the signals, while set_tab changes it silently.
#define TAB_REPORT(m_text) GUI::__print_error(ERR_FILE_NAME, __LINE__, m_text)

namespace GUI {

TabBar::TabBar() :
		selected_tab(0),
		measured_painter(nullptr),
		measured_font(-1),
		measured_revision(0),
		visible_title_width(0),
		visible_count(0),
		measured(false) {
	set_focus_mode(FOCUS_ALL);
}

TabBar::~TabBar() {
}

// Gives null for an index that holds no tab. Callers need that test, since set_tab stores its
// index unchecked and selected_tab may lie outside the list.
TabBar::Tab *TabBar::tab_at(int p_index) const {
	if (p_index < 0 || (size_t)p_index >= tabs.size()) {
		return nullptr;
	}
	return const_cast<Tab *>(&tabs[(size_t)p_index]);
}

// The selected tab uses the raised box, so a tab's width can change with the selection.
int TabBar::tab_width(Painter *p_painter, const Tab *p_tab, int p_index) {
	const StyleBox &box = stylebox(p_index == selected_tab ? SB_TABBAR_RAISED : SB_TABBAR_TAB);
	return p_painter->get_stylebox_min_size(box, false).x + p_painter->get_font_string_width(font(FONT_TABBAR), p_tab->text);
}

int TabBar::end_boxes_width(Painter *p_painter) {
	return p_painter->get_stylebox_min_size(stylebox(SB_TABBAR_LEFT), false).x +
			p_painter->get_stylebox_min_size(stylebox(SB_TABBAR_RIGHT), false).x;
}

// Calls p_visit with the tab, its index, its x and its width, and returns the x just after the
// last visible tab, or p_start if there is none. Separators stand only between visible tabs: from
// 10, with widths 40 and 50 and a separator of 2, the tabs sit at 10 and 52 and the result is 102.
template <class F>
int TabBar::walk_visible(Painter *p_painter, int p_start, F p_visit) {
	int separator = constant(C_TABBAR_TAB_SEPARATOR);
	int x = p_start;
	bool first = true;
	for (size_t i = 0; i < tabs.size(); i++) {
		Tab *t = &tabs[i];
		if (!t->visible) {
			continue;
		}
		if (!first) {
			x += separator;
		}
		first = false;
		int w = tab_width(p_painter, t, (int)i);
		p_visit(t, (int)i, x, w);
		x += w;
	}
	return x;
}

void TabBar::add_tab(const String &p_text, bool p_front) {
	Tab tab;
	tab.text = p_text;
	// The stored sum takes in just the new title, which spares measuring the others again; a sum
	// that no longer holds is dropped instead.
	if (measures_hold()) {
		visible_title_width += measured_painter->get_font_string_width(measured_font, p_text);
		visible_count++;
	} else {
		measured = false;
	}
	if (p_front) {
		tabs.push_front(tab);
	} else {
		tabs.push_back(tab);
	}
	check_minimum_size();
	update();
}

int TabBar::get_tab_count() const {
	return (int)tabs.size();
}

int TabBar::get_selected_tab() const {
	return selected_tab;
}

void TabBar::set_tab(int p_tab) {
	selected_tab = p_tab;
	update();
}

void TabBar::select_tab(int p_tab) {
	if (p_tab == selected_tab) {
		return;
	}
	// Each signal's slots may delete the bar (or the box holding it).
	Watch watch(this);
	// Slots of this signal get the old index and still find it selected; the new one is stored
	// only afterwards.
	pre_tab_changed_signal.call(selected_tab);
	if (watch.gone()) {
		return;
	}
	selected_tab = p_tab;
	tab_changed_signal.call(p_tab);
	if (watch.gone()) {
		return;
	}
	update();
}

void TabBar::set_tab_visible(int p_tab, bool p_visible) {
	Tab *t = tab_at(p_tab);
	if (!t) {
		TAB_REPORT("INVALID TAB");
		return;
	}
	if (!measures_hold()) {
		// Only a real change of visibility may touch the sum and the count; repeating the same
		// state would count the title twice or take it off twice.
		measured = false;
	} else if (t->visible != p_visible) {
		long long w = measured_painter->get_font_string_width(measured_font, t->text);
		visible_title_width += p_visible ? w : -w;
		visible_count += p_visible ? 1 : -1;
	}
	t->visible = p_visible;
	update();
}

bool TabBar::is_tab_visible(int p_tab) const {
	Tab *t = tab_at(p_tab);
	if (!t) {
		TAB_REPORT("INVALID TAB");
		return false;
	}
	return t->visible;
}

String TabBar::get_type() {
	return "TabBar";
}

Point TabBar::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter) {
		return Point();
	}
	// A bar without tabs asks for the width of its two end boxes and no height.
	Point m(end_boxes_width(painter), 0);
	if (tabs.empty()) {
		return m;
	}
	Point raised = painter->get_stylebox_min_size(stylebox(SB_TABBAR_RAISED), false);
	Point plain = painter->get_stylebox_min_size(stylebox(SB_TABBAR_TAB), false);
	int f = font(FONT_TABBAR);
	m.y = (raised.y > plain.y ? raised.y : plain.y) + painter->get_font_height(f);
	measure_titles(painter, f);
	// What a walk of the visible tabs adds up: each tab's box and title, the
	// selected one in the raised box, and a separator between neighbours.
	long long x = visible_title_width + (long long)visible_count * plain.x;
	// The line above counted the plain box for each visible tab, so a visible selected one adds
	// the difference to the raised box.
	Tab *selected = tab_at(selected_tab);
	if (selected && selected->visible) {
		x += raised.x - plain.x;
	}
	// Example: titles of 120 in total, three visible tabs, a plain box of 10, a raised one of 14
	// and a separator of 2 give 120 + 30 + 4 + 4 = 158.
	if (visible_count > 1) {
		x += (long long)(visible_count - 1) * constant(C_TABBAR_TAB_SEPARATOR);
	}
	m.x += (int)x;
	return m;
}

bool TabBar::measures_hold() const {
	// The flag is tested first because measured_painter is null until the first measuring.
	return measured && measured_painter->get_font_revision() == measured_revision;
}

void TabBar::measure_titles(Painter *p_painter, int p_font) {
	// The sum belongs to one painter, one font and one font revision; a change in any of them
	// forces a new pass over the tabs.
	if (measures_hold() && measured_painter == p_painter && measured_font == p_font) {
		return;
	}
	visible_title_width = 0;
	visible_count = 0;
	for (const Tab &t : tabs) {
		if (t.visible) {
			visible_title_width += p_painter->get_font_string_width(p_font, t.text);
			visible_count++;
		}
	}
	measured_painter = p_painter;
	measured_font = p_font;
	measured_revision = p_painter->get_font_revision();
	measured = true;
}

// A new skin may bring another font. Only title widths are stored, so boxes and separators need no
// reset.
void TabBar::skin_changed() {
	Widget::skin_changed();
	measured = false;
}

void TabBar::set_in_window() {
	Widget::set_in_window();
	// The painter may differ from now on, and clearing the flag keeps measures_hold from asking
	// the earlier one.
	measured = false;
}

void TabBar::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *painter = get_painter();
	if (!painter) {
		return;
	}
	Point m = get_minimum_size();
	int left = painter->get_stylebox_min_size(stylebox(SB_TABBAR_LEFT), false).x;
	int start = left;
	if (constant(C_TABBAR_CENTERED) != 0) {
		// The minimum width less the end boxes is the width of the tabs alone. With 300 available,
		// a minimum of 120 and end boxes of 20, the tabs take 100 and start at 100; the left box
		// is stretched to fill the space before them.
		start = (p_size.x - (m.x - end_boxes_width(painter))) / 2;
	}
	painter->draw_stylebox(stylebox(SB_TABBAR_LEFT), Point(), Point(start, p_size.y));

	int f = font(FONT_TABBAR);
	int font_height = painter->get_font_height(f);
	int ascent = painter->get_font_ascent(f);
	bool focused = has_focus();
	int x = walk_visible(painter, start, [&](Tab *t, int i, int p_x, int p_width) {
		bool raised = i == selected_tab;
		const StyleBox &box = stylebox(raised ? SB_TABBAR_RAISED : SB_TABBAR_TAB);
		Point size(p_width, painter->get_stylebox_min_size(box, false).y + font_height);
		// Tabs stand on the bottom edge, so when the raised box is taller the selected tab rises
		// above its neighbours.
		Point pos(p_x, p_size.y - size.y);
		painter->draw_stylebox(box, pos, size);
		if (focused && raised) {
			painter->draw_stylebox(stylebox(SB_TABBAR_FOCUS), pos, size);
		}
		// The text position is a baseline, hence the ascent added to the top margin.
		Point text_pos(pos.x + painter->get_stylebox_margin(box, MARGIN_LEFT),
				pos.y + painter->get_stylebox_margin(box, MARGIN_TOP) + ascent);
		painter->draw_text(f, text_pos, t->text, color(raised ? COLOR_TABBAR_FONT_RAISED : COLOR_TABBAR_FONT), -1);
		t->x = pos.x;
	});
	painter->draw_stylebox(stylebox(SB_TABBAR_RIGHT), Point(x, 0), Point(p_size.x - x, p_size.y));
}

void TabBar::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	(void)p_button;
	(void)p_modifier_mask;
	Painter *painter = get_painter();
	if (!p_pressed || !painter) {
		return;
	}
	for (size_t i = 0; i < tabs.size(); i++) {
		Tab *t = &tabs[i];
		// The right edge is excluded, so adjoining tabs never share a pixel, and a click on a
		// separator selects nothing.
		if (t->visible && t->x <= p_pos.x && p_pos.x < t->x + tab_width(painter, t, (int)i)) {
			// Leave at once: the slots run by select_tab may have deleted the bar and its tabs.
			select_tab((int)i);
			return;
		}
	}
}

// Moves to the nearest visible tab on the right without wrapping round: with four tabs, 1 selected
// and 2 hidden, it selects 3. The result is true even when the selection stays put.
bool TabBar::step_right() {
	int count = get_tab_count();
	int from = selected_tab;
	if (from < -1) {
		// The indices below 0 hold no tab: one report stands for the whole run.
		TAB_REPORT("INVALID TAB");
		from = -1;
	} else if (from >= count) {
		TAB_REPORT("INVALID TAB");
		return true;
	}
	for (int i = from + 1; i < count; i++) {
		if (tabs[(size_t)i].visible) {
			// Nothing after this call may touch a member, as the bar may be gone; the break ends
			// the loop before its next test.
			select_tab(i);
			break;
		}
	}
	return true;
}

bool TabBar::step_left() {
	// Index 0 has nothing to its left, so the step ends quietly; only a negative index is
	// reported.
	if (selected_tab <= 0) {
		if (selected_tab < 0) {
			TAB_REPORT("INVALID TAB");
		}
		return true;
	}
	int count = get_tab_count();
	int from = selected_tab;
	if (from > count) {
		// The indices from the count up hold no tab: one report stands for the whole run.
		TAB_REPORT("INVALID TAB");
		// The search then begins at the last tab: with three tabs and index 7 selected, it looks
		// at 2 first.
		from = count;
	}
	// The nearest visible tab before the selected one.
	for (int i = from - 1; i >= 0; i--) {
		if (tabs[(size_t)i].visible) {
			select_tab(i);
			break;
		}
	}
	return true;
}

bool TabBar::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	(void)p_unicode;
	(void)p_echo;
	(void)p_modifier_mask;
	if (!p_pressed) {
		return false;
	}
	if (p_scancode == KEY_RIGHT) {
		return step_right();
	}
	if (p_scancode == KEY_LEFT) {
		return step_left();
	}
	return false;
}

} // namespace GUI
