// Spline: length cache, sampling by length fraction, range reports and point access.
#include <gtest/gtest.h>

#include <cmath>

#include "math_test_util.h"
#include "support/test_support.h"
#include "types/math/spline.h"

using math_test::near_v;
using test_support::ReportCapture;

namespace {

// The two legs meet at a right angle and measure 1 and 3, so the length is 4 and the corner lies
// at fraction 0.25. Many expected values below depend on these numbers.
Spline bent() {
	Spline s;
	s.add_point(Vector3(0, 0, 0));
	s.add_point(Vector3(1, 0, 0));
	s.add_point(Vector3(1, 3, 0));
	return s;
}

} // namespace

TEST(Spline, NewSplineIsEmpty) {
	Spline s;
	EXPECT_EQ(s.get_point_count(), 0);
	EXPECT_EQ(s.get_length(), 0);
}

TEST(Spline, LengthAndSamplesAlongTheSegments) {
	Spline s = bent();
	EXPECT_EQ(s.get_length(), 4);
	EXPECT_EQ(s.interpolate(0.25f), Vector3(1, 0, 0));
	// Half of 4 is 2 units: 1 uses up the first leg and 1 climbs the second.
	EXPECT_EQ(s.interpolate(0.5f), Vector3(1, 1, 0));
	EXPECT_TRUE(near_v(s.interpolate(0.1f), Vector3(0.4f, 0, 0), 1e-6f));
	EXPECT_EQ(s.interpolate(0), Vector3(0, 0, 0));
	EXPECT_EQ(s.interpolate(1), Vector3(1, 3, 0));
}

TEST(Spline, SampleOutsideTheRangeReports) {
	Spline s = bent();
	// NAN compares false with both bounds in the reported condition, yet it must be refused with
	// the same report.
	for (float t : { 1.5f, -0.1f, NAN }) {
		ReportCapture capture;
		EXPECT_TRUE(s.interpolate(t).is_zero()) << t;
		EXPECT_EQ(capture.single(), "Condition ' p_t < 0 || p_t > 1 ' failed. returned: Vector3()") << t;
		EXPECT_EQ(capture.reports()[0].file, "types/math/spline");
	}
}

TEST(Spline, AddedPointJoinsTheLength) {
	Spline s = bent();
	// Reading the length before the change matters: a cached 4 that survived add_point would fail
	// the check for 6.
	EXPECT_EQ(s.get_length(), 4);
	EXPECT_EQ(s.add_point(Vector3(1, 3, 2)), 3);
	EXPECT_EQ(s.get_length(), 6);
	// Half of 6 is 3 units: the first leg takes 1, leaving 2 on the second.
	EXPECT_TRUE(near_v(s.interpolate(0.5f), Vector3(1, 2, 0), 1e-6f));
	s.set_point(3, Vector3(1, 3, 4));
	// The last leg grows from 2 to 4, so the total is 1 + 3 + 4; set_point must refresh the length
	// too.
	EXPECT_EQ(s.get_length(), 8);
}

TEST(Spline, PointAccessOutOfRangeReports) {
	Spline s = bent();
	ReportCapture capture;
	s.set_point(5, Vector3(9, 9, 9));
	EXPECT_EQ(capture.single(), "Index p_idx out of size (points.size()).");
	EXPECT_EQ(s.get_point(2), Vector3(1, 3, 0));
	capture.clear();
	EXPECT_TRUE(s.get_point(-1).is_zero());
	EXPECT_EQ(capture.single(), "Index p_idx out of size (points.size()).");
	EXPECT_EQ(s.get_length(), 4);
}

TEST(Spline, SetPointCountAddsZeroPoints) {
	Spline s = bent();
	s.set_point_count(4);
	EXPECT_EQ(s.get_point_count(), 4);
	EXPECT_EQ(s.get_point(3), Vector3());
	// The new point is the origin, so the extra leg runs from (1, 3, 0) back to it and measures
	// sqrt(1 + 9).
	EXPECT_FLOAT_EQ(s.get_length(), 4 + sqrtf(10));
	s.set_point_count(1);
	EXPECT_EQ(s.get_length(), 0);
	EXPECT_EQ(s.interpolate(0.5f), Vector3(0, 0, 0));
}

TEST(Spline, OnePointAndNoPoints) {
	Spline one;
	one.add_point(Vector3(2, 3, 4));
	EXPECT_EQ(one.interpolate(0.3f), Vector3(2, 3, 4));
	EXPECT_EQ(one.interpolate(1), Vector3(2, 3, 4));
	Spline none;
	ReportCapture capture;
	EXPECT_TRUE(none.interpolate(0.5f).is_zero());
	EXPECT_TRUE(capture.reports().empty());
	// The ends read an index that does not exist, through the array's own report.
	EXPECT_TRUE(none.interpolate(0).is_zero());
	EXPECT_TRUE(none.interpolate(1).is_zero());
	EXPECT_EQ(capture.reports().size(), 2u);
}

TEST(Spline, CoincidentPointsAnswerTheFirst) {
	Spline s;
	s.add_point(Vector3(1, 1, 1));
	s.add_point(Vector3(1, 1, 1));
	s.add_point(Vector3(1, 1, 1));
	// With a total of 0 there is nothing to divide by, and the sample must still be a real point.
	EXPECT_EQ(s.get_length(), 0);
	EXPECT_EQ(s.interpolate(0.5f), Vector3(1, 1, 1));
}

TEST(Spline, RepeatedPointInsideThePath) {
	// Offsets 0, 0.5, 0.5, 1: t = 0.5 lands exactly on the zero-length segment.
	Spline s;
	s.add_point(Vector3(0, 0, 0));
	s.add_point(Vector3(1, 0, 0));
	s.add_point(Vector3(1, 0, 0));
	s.add_point(Vector3(1, 1, 0));
	EXPECT_EQ(s.interpolate(0.5f), Vector3(1, 0, 0));
	EXPECT_TRUE(near_v(s.interpolate(0.75f), Vector3(1, 0.5f, 0), 1e-6f));
	EXPECT_TRUE(near_v(s.interpolate(0.25f), Vector3(0.5f, 0, 0), 1e-6f));
}

TEST(Spline, SamplesNearTheEndStayOnTheLastSegment) {
	Spline s;
	s.add_point(Vector3(0, 0, 0));
	s.add_point(Vector3(0.1f, 0, 0));
	s.add_point(Vector3(0.3f, 0, 0));
	s.add_point(Vector3(0.7f, 0, 0));
	// Steps through every float from 0.999f to just below 1. The legs 0.1, 0.2 and 0.4 are inexact
	// in binary, so rounding must not push a late sample off the last leg.
	for (float t = 0.999f; t < 1; t = nextafterf(t, 2)) {
		Vector3 p = s.interpolate(t);
		ASSERT_TRUE(std::isfinite(p.x));
		ASSERT_LE(p.x, 0.7001f);
		ASSERT_GE(p.x, 0.69f);
	}
}

TEST(Spline, CopiesShareUntilWritten) {
	Spline a = bent();
	Spline b = a;
	// Writing to b must leave a's points and length alone; only b gets the second leg of 5.
	b.set_point(2, Vector3(1, 5, 0));
	EXPECT_EQ(a.get_point(2), Vector3(1, 3, 0));
	EXPECT_EQ(a.get_length(), 4);
	EXPECT_EQ(b.get_length(), 6);
}
