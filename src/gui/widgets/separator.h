// Separator: a horizontal or vertical separator line; HSeparator and VSeparator are its presets.
#ifndef GUI_SEPARATOR_H
#define GUI_SEPARATOR_H

#include "gui/base/widget.h"

namespace GUI {

class Separator : public Widget {
	Orientation orientation;

public:
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	~Separator() override;
	// The line box's size, padded across the line by the extra margin on both sides.
	Point get_minimum_size_internal() override;

	Orientation get_orientation() const { return orientation; }

	explicit Separator(Orientation p_orientation = HORIZONTAL);
};

class HSeparator : public Separator {
public:
	HSeparator() :
			Separator(HORIZONTAL) {}
	~HSeparator() override {}
};

class VSeparator : public Separator {
public:
	VSeparator() :
			Separator(VERTICAL) {}
	~VSeparator() override {}
};

} // namespace GUI

#endif
