// RangeBase's operations built on the abstract ones, and Range, which keeps the numbers itself.
#include "gui/base/range.h"

#include <math.h>

namespace GUI {

double RangeBase::snap(double p_value, double p_step) {
	double step = fabs(p_step);
	if (step == 0 || !isfinite(step)) {
		return p_value;
	}
	double snapped = floor(p_value / step + 0.5) * step;
	return isfinite(snapped) ? snapped : p_value;
}

double RangeBase::get_unit_value() const {
	double min = get_min();
	double span = get_max() - min;
	// A reversed or infinite span has no position inside it.
	if (!(span > 0) || !isfinite(span)) {
		return 0;
	}
	double u = (get() - min) / span;
	return isfinite(u) ? u : 0;
}

void RangeBase::set_unit_value(double p_unit) {
	if (p_unit == 1) {
		set(get_max());
		return;
	}
	double min = get_min();
	double v = p_unit * (get_max() - min) + min;
	set(snap(v, get_step()));
}

int RangeBase::decimals_of(double p_step) {
	double f = p_step - trunc(p_step);
	int decimals = 0;
	// At most four passes: a step such as 0.1 never becomes exactly 0.
	while (f != 0 && decimals < 4) {
		f *= 10;
		f -= trunc(f);
		decimals++;
	}
	return decimals;
}

String RangeBase::get_as_text() const {
	return String::num(get(), decimals_of(get_step()));
}

void RangeBase::config(double p_min, double p_max, double p_value, double p_step) {
	set_min(p_min);
	set_max(p_max);
	set_step(p_step);
	set(p_value);
}

void RangeBase::step_increment() {
	set(get() + get_step());
}

void RangeBase::step_decrement() {
	set(get() - get_step());
}

void Range::set_min(double p_min) {
	min = p_min;
	range_changed_signal.call();
}

void Range::set_max(double p_max) {
	max = p_max;
	range_changed_signal.call();
}

void Range::set(double p_value) {
	double v = p_value;
	if (v > max - page) {
		v = max - page;
	}
	if (v < min) {
		v = min;
	}
	// Compared before snapping; an unordered comparison (NaN) stores nothing.
	if (!(v < value || v > value)) {
		return;
	}
	v = snap(v, step);
	value = v;
	value_changed_signal.call(v);
}

void Range::set_step(double p_step) {
	// A negative step snaps to the same multiples as its size, and one that is
	// not a number would turn every snapped value into one.
	step = isfinite(p_step) ? fabs(p_step) : 0;
	range_changed_signal.call();
}

void Range::set_page(double p_page) {
	page = p_page;
	if (!(value <= max - p_page)) {
		set(max - p_page);
	}
	range_changed_signal.call();
}

void Range::set_valid(bool p_valid) {
	valid = p_valid;
	range_changed_signal.call();
}

} // namespace GUI
