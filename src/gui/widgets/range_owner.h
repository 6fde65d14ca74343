// RangeOwner: the widget base of everything that shows or edits a range, its own or one shared with other widgets.
#ifndef GUI_RANGE_OWNER_H
#define GUI_RANGE_OWNER_H

#include "gui/base/range.h"
#include "gui/base/widget.h"

namespace GUI {

// An owner whose shared range is destroyed (a scroll container's, when the
// container goes first) is left without a range instead of reaching the freed
// one, and taking its own range again keeps it. From scripts, set_range(range,
// own) keeps the range's script value alive while the owner follows it; own is
// honoured only for a range the script made (whose collector then deletes it
// once no owner keeps it), and is a script error for a range the engine owns.
class RangeOwner : public Widget {
	// Connected to the followed range alone: once the range is destroyed it
	// holds no connection, so a shared range that died first is never touched.
	struct LifeWatch : public SignalTarget {
		void noop() {}
	};

	RangeBase *range;
	bool owns_range;
	bool auto_hide;
	LifeWatch life;

	void follow(RangeBase *p_range);
	void unfollow();

public:
	// Hooks for subclasses, called after the range changed and before the redraw is queued.
	virtual void range_changed();
	virtual void value_changed(double p_value);
	virtual void range_ptr_changed();

	// The range followed; null when there is none, or when a shared range was destroyed.
	RangeBase *get_range();
	// With p_own the owner deletes the range when it lets go of it. A previously owned range is deleted.
	void set_range(RangeBase *p_range, bool p_own = false);
	// Shown exactly while the range has something to scroll (max - min - page > 0).
	void set_auto_hide(bool p_auto_hide);
	// Shows the frame while the range has something to scroll, hides it otherwise.
	static void show_while_scrollable(Frame *p_frame, RangeBase *p_range);
	// A pressed key on the range: back and forth by the step, Home to the
	// minimum, End to the maximum (which the range clamps). False, and nothing
	// changed, for every other key and without a range.
	bool step_by_key(unsigned long p_scancode, unsigned long p_back, unsigned long p_forth);

	// Called with every range that an owner or a scroll container deletes, when
	// set (the script bridge forgets the script values naming it).
	static void (*range_destroy_hook)(RangeBase *p_range);

	void _range_changed();
	void _value_changed(double p_value);
	void _check_auto_hide();

	RangeOwner();
	~RangeOwner() override;
};

} // namespace GUI

#endif
