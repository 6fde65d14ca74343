// RangeLink: a range that a widget follows without owning it; it reads null once that range is destroyed, so a widget never touches a range that died before it.
#ifndef GUI_RANGE_LINK_H
#define GUI_RANGE_LINK_H

#include "gui/base/range.h"

namespace GUI {

class RangeLink {
	// Connected to the linked range alone: the range's signals drop the
	// connection when it is destroyed, which is how the link notices.
	struct Watch : public SignalTarget {
		void noop() {}
	};

	RangeBase *range = nullptr;
	Watch watch;

public:
	// Links the range (null: none); the previous one is no longer watched.
	void set(RangeBase *p_range);
	// The linked range; null when there is none or it was destroyed.
	RangeBase *get();
};

} // namespace GUI

#endif
