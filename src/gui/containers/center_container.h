// CenterContainer: one child at its minimum size in the middle of the content area, or stretched along the axes it expands on.
#ifndef GUI_CENTER_CONTAINER_H
#define GUI_CENTER_CONTAINER_H

#include "gui/base/container.h"

namespace GUI {

class CenterContainer : public Container {
	bool expand_h = false;
	bool expand_v = false;

public:
	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;
	~CenterContainer() override;

	// The one child; a second one is refused with a report.
	void set_frame(Frame *p_frame);
	void set_expand_h(bool p_expand);
	bool has_expand_h() const { return expand_h; }
	void set_expand_v(bool p_expand);
	bool has_expand_v() const { return expand_v; }

	CenterContainer();
};

} // namespace GUI

#endif
