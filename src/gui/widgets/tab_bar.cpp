// TabBar: tab records, measuring and drawing the strip, and selection by pointer and arrow keys.
#include "gui/widgets/tab_bar.h"

#include "gui/base/keyboard.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "os/memory.h"

#define TAB_REPORT(m_text) GUI::__print_error(ERR_FILE_NAME, __LINE__, m_text)

namespace GUI {

TabBar::TabBar() :
		tabs(nullptr),
		selected_tab(0) {
	set_focus_mode(FOCUS_ALL);
}

TabBar::~TabBar() {
	while (tabs) {
		Tab *t = tabs;
		tabs = t->next;
		memdelete(t);
	}
}

TabBar::Tab *TabBar::tab_at(int p_index) const {
	if (p_index < 0) {
		return nullptr;
	}
	Tab *t = tabs;
	for (int i = 0; t && i < p_index; i++) {
		t = t->next;
	}
	return t;
}

int TabBar::tab_width(Painter *p_painter, const Tab *p_tab, int p_index) {
	const StyleBox &box = stylebox(p_index == selected_tab ? SB_TABBAR_RAISED : SB_TABBAR_TAB);
	return p_painter->get_stylebox_min_size(box, false).x + p_painter->get_font_string_width(font(FONT_TABBAR), p_tab->text);
}

int TabBar::end_boxes_width(Painter *p_painter) {
	return p_painter->get_stylebox_min_size(stylebox(SB_TABBAR_LEFT), false).x +
			p_painter->get_stylebox_min_size(stylebox(SB_TABBAR_RIGHT), false).x;
}

template <class F>
int TabBar::walk_visible(Painter *p_painter, int p_start, F p_visit) {
	int separator = constant(C_TABBAR_TAB_SEPARATOR);
	int x = p_start;
	bool first = true;
	int i = 0;
	for (Tab *t = tabs; t; t = t->next, i++) {
		if (!t->visible) {
			continue;
		}
		if (!first) {
			x += separator;
		}
		first = false;
		int w = tab_width(p_painter, t, i);
		p_visit(t, i, x, w);
		x += w;
	}
	return x;
}

void TabBar::add_tab(const String &p_text, bool p_front) {
	Tab *tab = memnew(Tab);
	tab->text = p_text;
	if (p_front || !tabs) {
		tab->next = tabs;
		tabs = tab;
	} else {
		Tab *last = tabs;
		while (last->next) {
			last = last->next;
		}
		last->next = tab;
	}
	check_minimum_size();
	update();
}

int TabBar::get_tab_count() const {
	int n = 0;
	for (Tab *t = tabs; t; t = t->next) {
		n++;
	}
	return n;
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
	Point m(end_boxes_width(painter), 0);
	if (!tabs) {
		return m;
	}
	int raised = painter->get_stylebox_min_size(stylebox(SB_TABBAR_RAISED), false).y;
	int plain = painter->get_stylebox_min_size(stylebox(SB_TABBAR_TAB), false).y;
	m.y = (raised > plain ? raised : plain) + painter->get_font_height(font(FONT_TABBAR));
	m.x += walk_visible(painter, 0, [](Tab *, int, int, int) {});
	return m;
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
		Point pos(p_x, p_size.y - size.y);
		painter->draw_stylebox(box, pos, size);
		if (focused && raised) {
			painter->draw_stylebox(stylebox(SB_TABBAR_FOCUS), pos, size);
		}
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
	int i = 0;
	for (Tab *t = tabs; t; t = t->next, i++) {
		if (t->visible && t->x <= p_pos.x && p_pos.x < t->x + tab_width(painter, t, i)) {
			select_tab(i);
			return;
		}
	}
}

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
	int i = from + 1;
	for (Tab *t = tab_at(i); t; t = t->next, i++) {
		if (t->visible) {
			select_tab(i);
			break;
		}
	}
	return true;
}

bool TabBar::step_left() {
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
		from = count;
	}
	int found = -1;
	int i = 0;
	for (Tab *t = tabs; t && i < from; t = t->next, i++) {
		if (t->visible) {
			found = i;
		}
	}
	if (found >= 0) {
		select_tab(found);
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
