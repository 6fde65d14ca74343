// Box-box overlap decisions of the convex separator on thousands of random placements against libccd, wherever the boxes are not within rounding of touching.
#include <gtest/gtest.h>

#include <string>

#include "collision/ccd_boxes.h"
#include "collision/convex_separator.h"
#include "collision/convex_test_support.h"

typedef collision_test::CollisionTest ConvexSeparatorAgainstLibccd;

TEST_F(ConvexSeparatorAgainstLibccd, RandomBoxPairsGetTheSameOverlapDecision) {
	ConvexSeparator separator;
	const std::vector<ccd_boxes::Pair> pairs = ccd_boxes::random_pairs(2026, 6000);
	int counted[3] = { 0, 0, 0 };
	int disagreements = 0;
	for (size_t i = 0; i < pairs.size(); i++) {
		const ccd_boxes::Pair &p = pairs[i];
		ccd_boxes::Verdict expected = ccd_boxes::verdict(p, 1e-4f);
		counted[expected]++;
		if (expected == ccd_boxes::TOUCHING) {
			continue;
		}
		ConvexPolygonVolume a(ccd_boxes::builder_extents(p.a.half));
		ConvexPolygonVolume b(ccd_boxes::builder_extents(p.b.half));
		collision_test::ContactList forward, backward;
		separator.separate(a, p.a.transform, b, p.b.transform, &forward);
		separator.separate(b, p.b.transform, a, p.a.transform, &backward);
		bool overlapping = expected == ccd_boxes::OVERLAPPING;
		if (!forward.contacts.empty() != overlapping || !backward.contacts.empty() != overlapping) {
			disagreements++;
			ADD_FAILURE() << "pair " << i << ": libccd says " << (overlapping ? "overlapping" : "apart") << ", the separator gave "
						  << forward.contacts.size() << " and " << backward.contacts.size() << " contacts";
		}
		if (disagreements > 10) {
			break;
		}
	}
	// The placements mix both answers, and few are too close to call.
	EXPECT_GT(counted[ccd_boxes::OVERLAPPING], 1500);
	EXPECT_GT(counted[ccd_boxes::APART], 1500);
	EXPECT_LT(counted[ccd_boxes::TOUCHING], 60);
}
