// TabBar: a one-row strip of text tabs, one of them raised as the selected tab.
#ifndef GUI_TAB_BAR_H
#define GUI_TAB_BAR_H

#include <deque>

#include "gui/base/widget.h"

namespace GUI {

class TabBar : public Widget {
	struct Tab {
		String text;
		int x = 0; // left edge as placed by the last drawing
		bool visible = true;
	};

	// Display order, reached by index; a tab added at either end costs the same at any count.
	std::deque<Tab> tabs;
	int selected_tab; // any integer; never checked against the count
	// The titles' widths of the visible tabs, summed for the painter and font
	// they were measured with, so that the bar's minimum size (asked at every
	// add) needs no walk of the tabs. Measured again for another painter or
	// font, once that painter's fonts changed, after a skin change or in
	// another window.
	Painter *measured_painter;
	int measured_font;
	uint64_t measured_revision;
	long long visible_title_width;
	int visible_count;
	bool measured;

	void measure_titles(Painter *p_painter, int p_font);
	// Whether the sum still holds for the painter it was measured with.
	bool measures_hold() const;

	// The tab at the index, or null.
	Tab *tab_at(int p_index) const;
	// The tab's width: its box's minimum width plus its title's.
	int tab_width(Painter *p_painter, const Tab *p_tab, int p_index);
	// Minimum width of the two end boxes.
	int end_boxes_width(Painter *p_painter);
	// Visits the visible tabs in order with their left edges, from p_start with
	// the separator between consecutive ones; answers where the run ends.
	template <class F>
	int walk_visible(Painter *p_painter, int p_start, F p_visit);
	bool step_left();
	bool step_right();

public:
	Signal<Method1<int> > pre_tab_changed_signal; // before a selection change, with the old index
	Signal<Method1<int> > tab_changed_signal; // after it, with the new index

	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	// Any press selects the visible tab whose span, as last drawn, holds the x position.
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	// Left and Right step to the nearest visible tab; both are always consumed.
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) override;
	String get_type() override;
	Point get_minimum_size_internal() override;
	void skin_changed() override;
	void set_in_window() override;
	~TabBar() override;

	// At the front when asked or when the bar is empty, else at the end; the selected index stays as it is.
	void add_tab(const String &p_text, bool p_front = false);
	int get_tab_count() const;
	int get_selected_tab() const;
	// Silent.
	void set_tab(int p_tab);
	// With the signals, only when the index changes; any index is taken.
	void select_tab(int p_tab);
	void set_tab_visible(int p_tab, bool p_visible);
	// False for an index without a tab.
	bool is_tab_visible(int p_tab) const;

	TabBar();
	TabBar(const TabBar &) = delete;
	TabBar &operator=(const TabBar &) = delete;
};

} // namespace GUI

#endif
