// ScrollBar: the grabber's geometry on the track, its drawing, and paging clicks, dragging, the wheel and the keys on the range.
#include "gui/widgets/scroll_bar.h"

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "os/keyboard.h"

namespace GUI {

// Read only in the constructor, so a change reaches bars made later and leaves existing ones
// alone.
bool ScrollBar::focus_by_default = true;

ScrollBar::ScrollBar(Orientation p_orientation) :
		orientation(p_orientation),
		grabbing(false),
		drag_from(0),
		drag_unit_value(0) {
	if (orientation == HORIZONTAL) {
		set_fill_vertical(false);
	} else {
		set_fill_horizontal(false);
	}
	if (focus_by_default) {
		set_focus_mode(FOCUS_ALL);
	}
}

ScrollBar::~ScrollBar() {
}

void ScrollBar::set_can_focus_by_default(bool p_can_focus) {
	focus_by_default = p_can_focus;
}

String ScrollBar::get_type() {
	return "ScrollBar";
}

// For the point (30, 8), a horizontal bar has 30 along and 8 across, a vertical one the reverse.
// The geometry below is written once in these terms.
int ScrollBar::along(const Point &p_point) const {
	return orientation == HORIZONTAL ? p_point.x : p_point.y;
}

int ScrollBar::across(const Point &p_point) const {
	return orientation == HORIZONTAL ? p_point.y : p_point.x;
}

const StyleBox &ScrollBar::bar_box() {
	return stylebox(orientation == HORIZONTAL ? SB_SCROLLBAR_NORMAL_H : SB_SCROLLBAR_NORMAL_V);
}

const StyleBox &ScrollBar::grabber_box() {
	return stylebox(orientation == HORIZONTAL ? SB_SCROLLBAR_GRABBER_H : SB_SCROLLBAR_GRABBER_V);
}

int ScrollBar::get_margins_size() {
	Painter *p = get_painter();
	if (!p) {
		return 0;
	}
	const StyleBox &sb = bar_box();
	if (orientation == HORIZONTAL) {
		return p->get_stylebox_margin(sb, MARGIN_LEFT) + p->get_stylebox_margin(sb, MARGIN_RIGHT);
	}
	return p->get_stylebox_margin(sb, MARGIN_TOP) + p->get_stylebox_margin(sb, MARGIN_BOTTOM);
}

int ScrollBar::get_track() {
	// A bar squeezed below its margins has no track rather than a negative one,
	// so no position divides by it or flips its sign.
	long long track = (long long)along(size) - get_margins_size();
	return track > 0 ? layout_clamp(track) : 0;
}

int ScrollBar::get_grabber_size() {
	RangeBase *r = get_range();
	if (!r) {
		return 1;
	}
	double span = r->get_max() - r->get_min();
	// An empty span would be a divisor of zero, and only a NaN differs from itself.
	if (span == 0 || span != span) {
		return 1;
	}
	int track = get_track();
	// A track of 200 with a range from 0 to 100 and a page of 25 gives 50. A page larger than the
	// span is cut to the track.
	int gs = layout_truncate(track * (r->get_page() / span));
	if (gs > track) {
		gs = track;
	}
	int c = constant(C_SCROLLBAR_GRABBER_SIZE);
	// A positive skin constant is the least length; otherwise the grabber box's own minimum is. It
	// is applied after the cut to the track, so on a track of 10 a least length of 16 still gives
	// 16.
	int least = c;
	if (c <= 0) {
		Painter *p = get_painter();
		least = p ? along(p->get_stylebox_min_size(grabber_box(), false)) : 0;
	}
	return gs > least ? gs : least;
}

int ScrollBar::get_grabber_offset() {
	RangeBase *r = get_range();
	if (!r) {
		return 0;
	}
	// Counted from the start of the track, without the leading margin, which draw adds itself.
	return layout_truncate(get_track() * r->get_unit_value());
}

double ScrollBar::get_click_pos(const Point &p_pos) {
	int track = get_track();
	if (track == 0) {
		return 0;
	}
	// The leading margin is not subtracted. Dragging uses only the difference of two such
	// positions, in which it cancels out.
	return (double)along(p_pos) / track;
}

void ScrollBar::resize(const Point &p_size) {
	// The track and the grabber are worked out from size whenever they are needed, so nothing else
	// has to be renewed here.
	size = p_size;
}

Point ScrollBar::get_minimum_size_internal() {
	Painter *p = get_painter();
	if (!p) {
		return Point();
	}
	const StyleBox &sb = bar_box();
	long long w = p->get_stylebox_margin(sb, MARGIN_LEFT) + p->get_stylebox_margin(sb, MARGIN_RIGHT);
	long long h = p->get_stylebox_margin(sb, MARGIN_TOP) + p->get_stylebox_margin(sb, MARGIN_BOTTOM);
	int c = constant(C_SCROLLBAR_GRABBER_SIZE);
	long long extra;
	// This is the thickness across the bar, and is added on that axis alone; along the bar the
	// minimum is just the margins.
	if (c > 0) {
		extra = (long long)c + across(p->get_stylebox_min_size(sb, false));
	} else {
		extra = across(p->get_stylebox_min_size(grabber_box(), true));
	}
	if (orientation == HORIZONTAL) {
		h += extra;
	} else {
		w += extra;
	}
	return layout_clamp(w, h);
}

void ScrollBar::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *p = get_painter();
	if (!p) {
		return;
	}
	const StyleBox &sb = bar_box();
	p->draw_stylebox(sb, Point(), p_size);
	if (has_focus()) {
		p->draw_stylebox(stylebox(SB_SCROLLBAR_FOCUS), Point(), p_size);
	}
	// Without a range the bar and its focus box are still drawn, but no grabber.
	if (!get_range()) {
		return;
	}
	int off = get_grabber_offset();
	int gs = get_grabber_size();
	Point corner(p->get_stylebox_margin(sb, MARGIN_LEFT), p->get_stylebox_margin(sb, MARGIN_TOP));
	Point room = p->get_stylebox_min_size(sb, false);
	Point grabber;
	// A skin's grabber constant may be any int: the length drawn stays in the layout limits.
	int drawn = layout_clamp((long long)gs + 1);
	if (orientation == HORIZONTAL) {
		corner.x += off;
		grabber = layout_clamp(drawn, (long long)size.y - room.y);
	} else {
		corner.y += off;
		grabber = layout_clamp((long long)size.x - room.x, drawn);
	}
	p->draw_stylebox(grabber_box(), corner, grabber);
	int grip = bitmap(orientation == HORIZONTAL ? BITMAP_SCROLLBAR_GRIP_H : BITMAP_SCROLLBAR_GRIP_V);
	// A skin without a grip gives -1 here.
	if (grip != -1) {
		Point bs = p->get_bitmap_size(grip);
		// Centred on the grabber: a grip of 8 by 8 on a grabber of 40 by 12 is shifted by (16, 2).
		p->draw_bitmap(grip, corner + Point((grabber.x - bs.x) / 2, (grabber.y - bs.y) / 2), Color(255, 255, 255, 255));
	}
}

void ScrollBar::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	(void)p_modifier_mask;
	// Handled before the range is asked for, so that a release ends the drag even when the range
	// is gone.
	if (p_button == BUTTON_LEFT && !p_pressed) {
		grabbing = false;
		return;
	}
	RangeBase *r = get_range();
	if (!r || !p_pressed) {
		return;
	}
	if (p_button == BUTTON_LEFT) {
		// With an offset of 50 and a grabber of 30, a press at 49 pages back, one from 50 to 80
		// starts a drag, and one at 81 pages forward.
		int at = along(p_pos);
		int off = get_grabber_offset();
		int gs = get_grabber_size();
		// Compared with the offset alone: the grabber is drawn shifted by the
		// leading margin, and the bar has always behaved this way.
		if (at < off) {
			r->set(r->get() - r->get_page());
		} else if ((long long)at > (long long)off + gs) {
			r->set(r->get() + r->get_page());
		} else {
			grabbing = true;
			// Motion is measured from these two starting values, not from the previous event, so
			// rounding does not build up during a drag.
			drag_from = (float)get_click_pos(p_pos);
			drag_unit_value = (float)r->get_unit_value();
		}
	} else if (p_button == BUTTON_WHEEL_UP || p_button == BUTTON_WHEEL_DOWN) {
		// The wheel's "up" scrolls a vertical bar back, a horizontal one forward.
		double factor = (p_button == BUTTON_WHEEL_UP) == (orientation == VERTICAL) ? -0.25 : 0.25;
		// A quarter of a page for each wheel event: a page of 40 moves the value by 10.
		r->set(r->get() + r->get_page() * factor);
	}
}

void ScrollBar::mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) {
	(void)p_rel;
	(void)p_button_mask;
	RangeBase *r = get_range();
	if (!grabbing || !r) {
		return;
	}
	// On a track of 200 with a range from 0 to 100, a drag from 60 to 100 that began at unit value
	// 0.25 gives about 0.25 + 0.2 = 0.45, so v is about 45.
	double u = drag_unit_value + (get_click_pos(p_pos) - drag_from);
	double min = r->get_min();
	double v = min + u * (r->get_max() - min);
	// A NaN would pass both limits below, as its comparisons are false, and then be set.
	if (v != v) {
		return;
	}
	if (v < min) {
		v = min;
	}
	// The value stops a page short of the maximum: at 75 for a maximum of 100 and a page of 25.
	if (v > r->get_max() - r->get_page()) {
		v = r->get_max() - r->get_page();
	}
	// Moving on past an end of the track sets nothing again.
	if (v != r->get()) {
		r->set(v);
	}
}

bool ScrollBar::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	(void)p_unicode;
	(void)p_echo;
	(void)p_modifier_mask;
	// Releases are left unhandled, while echoes count as presses, so a held key keeps stepping.
	if (!p_pressed) {
		return false;
	}
	bool vertical = orientation == VERTICAL;
	// Only the arrows along the bar step it; those across it return false.
	return step_by_key(p_scancode, vertical ? KEY_UP : KEY_LEFT, vertical ? KEY_DOWN : KEY_RIGHT);
}

} // namespace GUI
