// RangeOwner: taking, sharing and letting go of a range, following its signals, and hiding while it has nothing to scroll.
#include "gui/widgets/range_owner.h"

#include "os/keyboard.h"
#include "os/memory.h"

namespace GUI {

namespace {

// Reads how many signals hold connections to a target, which only signals may do.
class ConnectionCount : public SignalBase {
public:
	static bool any(const SignalTarget *p_target) { return registry_size_of(p_target) > 0; }
};

} // namespace

void (*RangeOwner::range_destroy_hook)(RangeBase *p_range) = nullptr;

RangeOwner::RangeOwner() :
		range(nullptr),
		owns_range(false),
		auto_hide(false) {
	// The members are set first because set_range reads them while it lets go of the previous
	// range.
	set_range(memnew(Range), true);
}

RangeOwner::~RangeOwner() {
	// Deletes an owned range; a shared one is only disconnected.
	set_range(nullptr, false);
}

void RangeOwner::range_changed() {
}

void RangeOwner::value_changed(double p_value) {
	(void)p_value;
}

void RangeOwner::range_ptr_changed() {
}

RangeBase *RangeOwner::get_range() {
	// follow connects life and unfollow clears it, so a set range with no connection left has been
	// destroyed. Ownership is dropped too, so that nothing deletes it again.
	if (range && !ConnectionCount::any(&life)) {
		range = nullptr;
		owns_range = false;
	}
	return range;
}

void RangeOwner::follow(RangeBase *p_range) {
	// This connection only marks the range as alive. The owner itself could not serve for that,
	// since other signals may be connected to it.
	p_range->range_changed_signal.connect(Method(&life, &LifeWatch::noop));
	p_range->range_changed_signal.connect(Method(this, &RangeOwner::_range_changed));
	p_range->value_changed_signal.connect(Method1<double>(this, &RangeOwner::_value_changed));
}

void RangeOwner::unfollow() {
	// Asked through get_range, so a range already destroyed is not disconnected from.
	RangeBase *old = get_range();
	if (!old) {
		return;
	}
	life.clear_connections();
	old->range_changed_signal.disconnect(Method(this, &RangeOwner::_range_changed));
	old->value_changed_signal.disconnect(Method1<double>(this, &RangeOwner::_value_changed));
	// Cleared before the deletion, so that get_range answers null to whatever the hook or the
	// range's destructor runs.
	range = nullptr;
	if (owns_range) {
		// The hook gets the range while it is still whole.
		if (range_destroy_hook) {
			range_destroy_hook(old);
		}
		memdelete(old);
	}
}

void RangeOwner::set_range(RangeBase *p_range, bool p_own) {
	// Without this check unfollow would delete an owned range that is then followed again.
	// get_range also forgets a dead range first, so a new one at the same address is not mistaken
	// for it.
	if (p_range && p_range == get_range()) {
		// Taking the range followed already: only the ownership changes.
		owns_range = p_own;
		return;
	}
	unfollow();
	range = p_range;
	owns_range = p_own;
	if (!range) {
		owns_range = false;
		return;
	}
	// Followed first, so that the range counts as alive for the check.
	follow(range);
	_check_auto_hide();
	// An owner without a parent gets neither the redraw nor the hook.
	if (get_parent()) {
		update();
		range_ptr_changed();
	}
}

void RangeOwner::set_auto_hide(bool p_auto_hide) {
	auto_hide = p_auto_hide;
	if (!auto_hide) {
		// Turning it off shows the widget whatever the range holds.
		show();
		return;
	}
	_check_auto_hide();
}

void RangeOwner::_range_changed() {
	// Visibility is settled before the subclass hook runs.
	_check_auto_hide();
	range_changed();
	update();
}

void RangeOwner::_value_changed(double p_value) {
	value_changed(p_value);
	update();
}

void RangeOwner::_check_auto_hide() {
	RangeBase *r = get_range();
	if (!r || !auto_hide) {
		return;
	}
	show_while_scrollable(this, r);
}

void RangeOwner::show_while_scrollable(Frame *p_frame, RangeBase *p_range) {
	// From 0 to 100, a page of 40 leaves 60 and shows the frame; a page of 100 leaves 0 and hides
	// it.
	if (p_range->get_max() - p_range->get_min() - p_range->get_page() > 0) {
		p_frame->show();
	} else {
		p_frame->hide();
	}
}

bool RangeOwner::step_by_key(unsigned long p_scancode, unsigned long p_back, unsigned long p_forth) {
	RangeBase *r = get_range();
	if (!r) {
		return false;
	}
	if (p_scancode == p_back) {
		r->set(r->get() - r->get_step());
	} else if (p_scancode == p_forth) {
		r->set(r->get() + r->get_step());
	} else if (p_scancode == KEY_HOME) {
		r->set(r->get_min());
	} else if (p_scancode == KEY_END) {
		r->set(r->get_max());
	} else {
		return false;
	}
	// The key counts as handled even when the value was already at its limit.
	return true;
}

} // namespace GUI
