// ValueLabel: the value of a range it follows but never owns, as text with a suffix; its width is reserved for every value the range's limits and step allow.
#ifndef GUI_VALUE_LABEL_H
#define GUI_VALUE_LABEL_H

#include "gui/base/widget.h"
#include "gui/widgets/range_link.h"

namespace GUI {

class ValueLabel : public Widget {
public:
	enum Align {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
	};

private:
	Align align;
	RangeLink range;
	String suffix;

public:
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	~ValueLabel() override;
	// (0, 0) outside a window or without a range.
	Point get_minimum_size_internal() override;

	// Follows the range from now on (null: none); a range set before keeps
	// reporting its changes here. A range destroyed first is let go.
	void set_range(RangeBase *p_range);
	RangeBase *get_range() { return range.get(); }
	void set_align(Align p_align);
	Align get_align() const;
	void set_suffix(String p_suffix);

	void range_changed();
	void range_value_changed(double p_value);

	ValueLabel();
};

} // namespace GUI

#endif
