// The range model: clamping, snapping, the page, unit values, the value's text and the order of its signals, with hostile numbers that must stay finite.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "gui/base/range.h"

namespace {

// Writes down every emission: "range" for a configuration change, "value N" for a value.
struct SignalLog : public SignalTarget {
	std::vector<std::string> events;
	explicit SignalLog(GUI::RangeBase &p_range) {
		// Emissions from before the log is built are not recorded, so the tests first set up the
		// range and then create the log.
		p_range.range_changed_signal.connect(Method(this, &SignalLog::range_changed));
		p_range.value_changed_signal.connect(Method1<double>(this, &SignalLog::value_changed));
	}
	void range_changed() { events.push_back("range"); }
	void value_changed(double p_value) { events.push_back("value " + std::string(String::num(p_value, -1).ascii().get_data())); }
};

TEST(Range, StartsAtZeroOfZeroToHundredWithStepOneAndNoPage) {
	GUI::Range r;
	EXPECT_EQ(r.get_min(), 0);
	EXPECT_EQ(r.get_max(), 100);
	EXPECT_EQ(r.get(), 0);
	EXPECT_EQ(r.get_step(), 1);
	EXPECT_EQ(r.get_page(), 0);
	EXPECT_TRUE(r.is_valid());
}

// Each case configures a fresh range, holding start_value, then calls set.
struct SetCase {
	const char *name;
	double min, max, step, page, start_value;
	double set_to;
	// want is the value stored after the call, and emits says whether value_changed fires. The two
	// are separate, since a set may emit and still end on the old value.
	double want;
	bool emits;
};

// The upper limit is max less page, so 100 with a page of 10 stops at 90, and the lower limit wins
// when the two cross. The signal is decided on the clamped value: 0.4 differs from 0 and emits,
// then snaps back to 0. Snapping counts multiples from 0 and may leave the limits: with min 1 and
// step 3, 1 becomes 0.
const SetCase set_cases[] = {
	{ "above max", 0, 100, 1, 0, 0, 150, 100, true },
	{ "above max less page", 0, 100, 1, 10, 0, 150, 90, true },
	{ "snapped down, compared before snapping", 0, 100, 1, 0, 0, 0.4, 0, true },
	{ "half goes up", 0, 100, 1, 0, 0, 2.5, 3, true },
	{ "negative half goes up", -10, 100, 1, 0, 0, -2.5, -2, true },
	{ "snapped from 0, not from min", 1, 100, 3, 0, 5, 1, 0, true },
	{ "snaps back to the stored value", 0, 100, 5, 0, 10, 11, 10, true },
	{ "same value", 0, 100, 1, 0, 7, 7, 7, false },
	{ "step 0 keeps fractions", 0, 100, 0, 0, 0, 3.25, 3.25, true },
	{ "below min", 5, 100, 1, 0, 50, -3, 5, true },
	{ "page larger than the range gives min", 10, 20, 1, 30, 10, 18, 10, false },
	{ "min above max gives min", 50, 10, 1, 0, 0, 30, 50, true },
	{ "not a number stores nothing", 0, 100, 1, 0, 4, NAN, 4, false },
};

TEST(Range, SetClampsThenComparesThenSnaps) {
	for (const SetCase &c : set_cases) {
		GUI::Range r;
		// Step 0 stores start_value without snapping. It is set before the limits because some
		// cases start outside them, such as 0 with a min of 50.
		r.set_step(0);
		r.set(c.start_value);
		r.set_min(c.min);
		r.set_max(c.max);
		r.set_page(c.page);
		r.set_step(c.step);
		ASSERT_EQ(r.get(), c.start_value) << c.name;
		SignalLog log(r);
		r.set(c.set_to);
		EXPECT_EQ(r.get(), c.want) << c.name;
		EXPECT_EQ(log.events.size(), c.emits ? 1u : 0u) << c.name;
	}
}

TEST(Range, LimitsAreStoredWithoutMovingTheValue) {
	GUI::Range r;
	r.set(10);
	SignalLog log(r);
	r.set_min(50);
	// The value now lies below min and stays there. Only the later set clamps it, even though it
	// passes the same 10 again.
	EXPECT_EQ(r.get(), 10);
	r.set_max(60);
	r.set_valid(true);
	EXPECT_EQ(log.events, (std::vector<std::string>{ "range", "range", "range" }));
	r.set(10);
	EXPECT_EQ(r.get(), 50);
}

TEST(Range, PageMovesTheValueBeforeAnnouncingTheRange) {
	GUI::Range r;
	r.set(80);
	SignalLog log(r);
	r.set_page(30);
	// The page of 30 lowers the ceiling to 100 - 30 = 70, so 80 has to move. With a page of 20 the
	// ceiling is 80, 70 still fits, and only the range is announced.
	EXPECT_EQ(r.get(), 70);
	EXPECT_EQ(log.events, (std::vector<std::string>{ "value 70", "range" }));
	log.events.clear();
	r.set_page(20);
	EXPECT_EQ(r.get(), 70);
	EXPECT_EQ(log.events, (std::vector<std::string>{ "range" }));
}

TEST(Range, ConfigAnnouncesThreeRangesThenTheValue) {
	GUI::Range r;
	SignalLog log(r);
	r.config(0, 10, 5, 1);
	EXPECT_EQ(log.events, (std::vector<std::string>{ "range", "range", "range", "value 5" }));
	log.events.clear();
	r.config(0, 10, 5, 1);
	// The range signal fires even when nothing changed, while the value signal needs a different
	// value.
	EXPECT_EQ(log.events, (std::vector<std::string>{ "range", "range", "range" }));
}

TEST(Range, StepsMoveByTheStepWithinTheLimits) {
	GUI::Range r;
	r.config(0, 10, 9, 2);
	// 9 / 2 is 4.5, which rounds up to 5 steps, hence 10. Later the second increment aims at 12
	// and is held at max.
	EXPECT_EQ(r.get(), 10); // 9 snaps up to 10
	r.step_decrement();
	EXPECT_EQ(r.get(), 8);
	r.step_increment();
	r.step_increment();
	EXPECT_EQ(r.get(), 10);
}

struct UnitCase {
	const char *name;
	double min, max, step, page, unit;
	double want;
};

// The unit is scaled to the limits, snapped, and then passes through the usual clamping. With step
// 3, half of 0..10 is 5, which goes to 6, and one is 10, which goes to 9. With a page of 10, one
// gives 100 and is held at 90.
const UnitCase unit_cases[] = {
	{ "one goes to max, then snaps", 0, 10, 3, 0, 1, 9 },
	{ "half snapped twice", 0, 10, 3, 0, 0.5, 6 },
	{ "quarter, no step", 0, 10, 0, 0, 0.25, 2.5 },
	{ "one with a page", 0, 100, 1, 10, 1, 90 },
	{ "zero of an offset range", 20, 40, 1, 0, 0, 20 },
};

TEST(Range, UnitValueMapsOntoTheLimits) {
	for (const UnitCase &c : unit_cases) {
		GUI::Range r;
		r.config(c.min, c.max, 50, c.step);
		r.set_page(c.page);
		r.set_unit_value(c.unit);
		EXPECT_EQ(r.get(), c.want) << c.name;
	}
}

TEST(Range, UnitValueIsTheFractionAndZeroForAnEmptyOrReversedRange) {
	GUI::Range r;
	r.config(10, 30, 15, 0);
	// (15 - 10) / (30 - 10) = 0.25.
	EXPECT_DOUBLE_EQ(r.get_unit_value(), 0.25);
	r.set_max(10);
	EXPECT_EQ(r.get_unit_value(), 0);
	r.set_max(5); // reversed: no division by a negative or zero span
	EXPECT_EQ(r.get_unit_value(), 0);
	r.set_min(-INFINITY);
	r.set_max(INFINITY);
	// With infinite limits the fraction would be infinity over infinity, which is not a number, so
	// 0 is given instead.
	EXPECT_EQ(r.get_unit_value(), 0);
}

struct TextCase {
	double step, value;
	const char *want;
};

const TextCase text_cases[] = {
	{ 1, 42, "42" },
	{ 2, 42.7, "42" }, // no decimals: the integer part only
	{ 0.5, 2.5, "2.5" },
	{ 0.25, 2.25, "2.25" },
	{ 0.1, 2.34, "2.3" },
	{ 0.125, 2.125, "2.125" },
	{ 0.001953125, 2.125, "2.1250" }, // a longer fraction stops at four decimals
};

TEST(Range, TextHasAsManyDecimalsAsTheStep) {
	for (const TextCase &c : text_cases) {
		GUI::Range r;
		// The value is stored under step 0 so that snapping cannot alter it first. Under a step of
		// 2, 42.7 would already be 42 and the test would say nothing about the text.
		r.set_step(0);
		r.set(c.value);
		r.set_step(c.step);
		// The expectation is the value printed with the step's decimal count, counted by hand.
		EXPECT_EQ(std::string(r.get_as_text().ascii().get_data()), std::string(c.want)) << c.step;
	}
}

TEST(Range, HostileStepsNeverDivideByZeroOrLeaveFiniteNumbers) {
	// 1e-320 is above zero yet so small that 37.5 divided by it overflows to infinity, so a test
	// for zero alone does not cover it.
	const double steps[] = { 0, -0.0, -2, NAN, INFINITY, -INFINITY, 1e-320 };
	for (double s : steps) {
		GUI::Range r;
		r.set_step(s);
		EXPECT_TRUE(r.get_step() >= 0 && isfinite(r.get_step())) << s;
		r.set(37.5);
		EXPECT_TRUE(isfinite(r.get())) << s;
		r.set_unit_value(0.3);
		EXPECT_TRUE(isfinite(r.get())) << s;
		r.step_increment();
		EXPECT_TRUE(isfinite(r.get())) << s;
		EXPECT_FALSE(r.get_as_text().empty()) << s;
	}
	GUI::Range negative;
	negative.set_step(-2);
	EXPECT_EQ(negative.get_step(), 2);
	negative.set(3); // halves still go up with the step's size
	// The step keeps its size without the sign: 3 / 2 is 1.5, rounded up to 2 steps of 2.
	EXPECT_EQ(negative.get(), 4);
}

TEST(Range, ConnectedMethodMayCallBackIntoTheRange) {
	struct Follower : public SignalTarget {
		GUI::Range *range = nullptr;
		std::vector<double> seen;
		void changed(double p_value) {
			seen.push_back(p_value);
			// The nested set runs inside the outer set's emission. It ends after one round because
			// 50 is not above 50.
			if (p_value > 50) {
				range->set(50);
			}
		}
	};
	GUI::Range r;
	Follower f;
	f.range = &r;
	r.value_changed_signal.connect(Method1<double>(&f, &Follower::changed));
	r.set(70);
	// The outer set must not write its 70 back once the signal returns, or the follower's
	// correction would be lost.
	EXPECT_EQ(r.get(), 50);
	EXPECT_EQ(f.seen, (std::vector<double>{ 70, 50 }));
}

} // namespace
