// RangeBase and Range: the numeric model (value, limits, step, page) that sliders, scroll bars, lists and scroll containers follow through its signals.
#ifndef GUI_RANGE_H
#define GUI_RANGE_H

#include "types/signals/signals.h"
#include "types/string/rstring.h"

namespace GUI {

// The step is never negative (a negative step is taken as its size) and
// is 0 when it is not a finite number; a range whose maximum is not above its
// minimum has a unit value of 0.
class RangeBase {
public:
	// Emitted after the minimum, maximum, step, page or validity is set.
	Signal<> range_changed_signal;
	// Emitted with the new value whenever the value is stored.
	Signal<Method1<double> > value_changed_signal;

	virtual void set_min(double p_min) = 0;
	virtual double get_min() const = 0;
	virtual void set_max(double p_max) = 0;
	virtual double get_max() const = 0;
	virtual void set(double p_value) = 0;
	virtual double get() const = 0;
	virtual void set_step(double p_step) = 0;
	virtual double get_step() const = 0;
	virtual void set_page(double p_page) = 0;
	virtual double get_page() const = 0;
	// Where the value lies between the minimum (0) and the maximum (1); 0 when
	// the range is empty or reversed (maximum not above the minimum).
	virtual double get_unit_value() const;
	// Sets the value from a position between the minimum (0) and the maximum (1).
	virtual void set_unit_value(double p_unit);
	// The value with as many decimals as the step has (at most four).
	virtual String get_as_text() const;
	// How many decimals get_as_text gives for the step: 0 to 4.
	static int decimals_of(double p_step);
	virtual void set_valid(bool p_valid) = 0;
	virtual bool is_valid() const = 0;
	virtual ~RangeBase() {}

	// set_min, set_max, set_step, then set, through the virtual operations; the page stays.
	void config(double p_min, double p_max, double p_value, double p_step);
	void step_increment();
	void step_decrement();

	// The nearest multiple of the step counted from 0, halves going up. A step
	// of 0 (or one that is not a finite number) leaves the value as it is; so
	// does a step so small that the multiple is not a finite number.
	static double snap(double p_value, double p_step);
};

class Range : public RangeBase {
	double min = 0;
	double max = 100;
	double value = 0;
	double step = 1;
	double page = 0;
	bool valid = true;

public:
	void set_min(double p_min) override;
	double get_min() const override { return min; }
	void set_max(double p_max) override;
	double get_max() const override { return max; }
	// Clamps to [min, max - page] (min when that is empty), then snaps to the step.
	void set(double p_value) override;
	double get() const override { return value; }
	// A negative step is taken as its size; one that is not a finite number as 0 (no snapping).
	void set_step(double p_step) override;
	double get_step() const override { return step; }
	// Moves the value back to max - page first when it lies beyond it.
	void set_page(double p_page) override;
	double get_page() const override { return page; }
	void set_valid(bool p_valid) override;
	bool is_valid() const override { return valid; }

	Range() {}
	Range(const Range &) = delete;
	Range &operator=(const Range &) = delete;
};

} // namespace GUI

#endif
