// Overlap decisions on thousands of random pill-pill and pill-box placements against libccd's GJK and MPR and the exact gap, wherever the pair is not within rounding of touching.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "collision/ccd_pills.h"
#include "collision/collision_test_helpers.h"
#include "collision/convex_pill_separator.h"
#include "collision/convex_polygon_volume.h"
#include "collision/overlap_agreement.h"
#include "collision/pill_pill_separator.h"
#include "collision/pill_volume.h"

using collision_test::ContactList;

namespace {

const int PLACEMENTS = 5000;
// Pairs whose gap or overlap is below this are left out: either answer is right there.
const double TOUCHING = 1e-3;

class PillRandomPlacements : public collision_test::CollisionTest {};

} // namespace

TEST_F(PillRandomPlacements, PillPillAgreesWithLibccd) {
	std::mt19937 rng(71162026);
	std::vector<ccd_pills::Pill> a = ccd_pills::random_pills(rng, PLACEMENTS, 0);
	std::vector<ccd_pills::Pill> b = ccd_pills::random_pills(rng, PLACEMENTS, 2.5f);
	PillPillSeparator separator;
	ccd_t ccd = ccd_pills::pill_pill_solver();
	collision_test::Agreement agreement;
	for (int i = 0; i < PLACEMENTS; i++) {
		ccd_pills::Capsule ca = ccd_pills::as_ccd(a[i]), cb = ccd_pills::as_ccd(b[i]);
		double gap = ccd_pills::pill_pill_gap(ca, cb);
		if (std::fabs(gap) < TOUCHING) {
			continue;
		}
		PillVolume pa(a[i].height, a[i].radius), pb(b[i].height, b[i].radius);
		ContactList contacts;
		separator.separate(pa, a[i].transform, pb, b[i].transform, &contacts);
		agreement.check(i, gap, contacts.size() > 0, &ca, &cb, ccd);
		if (contacts.size() == 1) {
			// The contact's two points are the surface points along the core
			// segments' closest line: their distance is the overlap.
			Vector3 d = contacts.contacts[0].point_A - contacts.contacts[0].point_B;
			EXPECT_NEAR(d.length(), -gap, 1e-3) << "placement " << i;
		}
	}
	agreement.expect_both_answers(PLACEMENTS);
}

TEST_F(PillRandomPlacements, PillBoxAgreesWithLibccd) {
	std::mt19937 rng(26201517);
	std::vector<ccd_pills::Pill> pills = ccd_pills::random_pills(rng, PLACEMENTS, 2.2f);
	std::vector<ccd_boxes::Pair> boxes = ccd_boxes::random_pairs(4242, PLACEMENTS);
	PillConvexSeparator separator;
	ccd_t ccd = ccd_pills::box_pill_solver();
	collision_test::Agreement agreement;
	for (int i = 0; i < PLACEMENTS; i++) {
		const ccd_boxes::Box &box = boxes[i].a;
		ccd_shapes::Box cbox = ccd_boxes::as_ccd(box, 0);
		ccd_pills::Capsule cpill = ccd_pills::as_ccd(pills[i]);
		double gap = ccd_pills::pill_box_gap(cpill, cbox);
		if (std::fabs(gap) < TOUCHING) {
			continue;
		}
		ConvexPolygonVolume hull(ccd_boxes::builder_extents(box.half));
		PillVolume pill(pills[i].height, pills[i].radius);
		ContactList contacts;
		if (i % 2 == 0) {
			separator.separate(hull, box.transform, pill, pills[i].transform, &contacts);
		} else {
			separator.separate(pill, pills[i].transform, hull, box.transform, &contacts);
		}
		agreement.check(i, gap, contacts.size() > 0, &cbox, &cpill, ccd);
	}
	agreement.expect_both_answers(PLACEMENTS);
}
