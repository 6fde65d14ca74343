// The overlap decisions of a separator on random placements checked against libccd's GJK and MPR and the exact gap, with a count showing both answers were exercised.
#ifndef OVERLAP_AGREEMENT_H
#define OVERLAP_AGREEMENT_H

#include <gtest/gtest.h>

#include <ccd/ccd.h>

namespace collision_test {

struct Agreement {
	int compared = 0;
	int overlapping = 0;

	void check(int p_placement, double p_gap, bool p_ours, const void *p_a, const void *p_b, const ccd_t &p_ccd) {
		bool gjk = ccdGJKIntersect(p_a, p_b, &p_ccd) != 0;
		bool mpr = ccdMPRIntersect(p_a, p_b, &p_ccd) != 0;
		EXPECT_EQ(p_ours, gjk) << "placement " << p_placement << ", gap " << p_gap;
		EXPECT_EQ(p_ours, mpr) << "placement " << p_placement << ", gap " << p_gap;
		EXPECT_EQ(p_ours, p_gap < 0) << "placement " << p_placement << ", gap " << p_gap;
		compared++;
		overlapping += p_ours ? 1 : 0;
	}
	// The placements must exercise both answers.
	void expect_both_answers(int p_placements) const {
		EXPECT_GT(compared, p_placements * 9 / 10);
		EXPECT_GT(overlapping, compared / 10);
		EXPECT_LT(overlapping, compared * 9 / 10);
	}
};

} // namespace collision_test

#endif
