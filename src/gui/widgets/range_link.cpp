// RangeLink: watching a followed range's life through one connection to its signal.
#include "gui/widgets/range_link.h"

namespace GUI {

namespace {

// Reads how many signals hold connections to a target, which only signals may do.
class LinkCount : public SignalBase {
public:
	static bool any(const SignalTarget *p_target) { return registry_size_of(p_target) > 0; }
};

} // namespace

void RangeLink::set(RangeBase *p_range) {
	watch.clear_connections();
	range = p_range;
	if (range) {
		range->range_changed_signal.connect(Method(&watch, &Watch::noop));
	}
}

RangeBase *RangeLink::get() {
	if (range && !LinkCount::any(&watch)) {
		range = nullptr;
	}
	return range;
}

} // namespace GUI
