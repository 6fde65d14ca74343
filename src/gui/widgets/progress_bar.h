// ProgressBar: its range's value as a filled bar, with the value's text and a suffix ("%" at first) centred over it.
#ifndef GUI_PROGRESS_BAR_H
#define GUI_PROGRESS_BAR_H

#include "gui/widgets/range_owner.h"

namespace GUI {

class ProgressBar : public RangeOwner {
	String suffix;

public:
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	~ProgressBar() override;
	// The frame's margins and one line of text; the text's width does not count. (0, 0) outside a window.
	Point get_minimum_size_internal() override;

	// Shown from the next redraw on (every value change redraws); the minimum size stays.
	void set_suffix(String p_suffix);
	String get_suffix() const { return suffix; }

	ProgressBar();
};

} // namespace GUI

#endif
