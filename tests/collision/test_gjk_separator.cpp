// The support-mapping separator: its name and pairs, the overlap test's answers and normals, contacts worked by hand, and the volumes that would make a refinement loop run for ever or compute with values that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/convex_polygon_volume.h"
#include "collision/ellipsoid_volume.h"
#include "collision/gjk_separator.h"
#include "collision/plane_volume.h"
#include "collision/sphere_convex_separator.h"
#include "collision/sphere_separator.h"
#include "collision/sphere_volume.h"
#include "collision/test_box_volume.h"
#include "collision/triangle_volume.h"
#include "collision/volume_separator_manager.h"
#include "collision/xc_solver.h"

using collision_test::ContactList;
using collision_test::ExpectedContact;
using collision_test::expect_contacts;
using collision_test::near;
using collision_test::placement;
using collision_test::text;
using collision_test::translation;
using test_support::ReportCapture;

namespace {

// NaN and INF go into placements and radii below. NaN compares false with everything, itself
// included, so a loop that ends on a comparison might never end on it.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();
const float H2 = 0.70710678f; // sqrt(2) / 2

class GJKSeparatorTest : public collision_test::CollisionTest {};

// A box that calls itself concave, as a mesh does.
class ConcaveBox : public collision_test::TestBoxVolume {
public:
	ConcaveBox() :
			TestBoxVolume(Vector3(1, 1, 1)) {}
	// The flag is all that sets this volume apart from a plain box, so a refusal of it shows that
	// the separator goes by what the volume says of itself and not by its shape.
	bool is_concave() const override { return true; }
};

// A ball whose support points move a twentieth farther out at every query, so
// that the portal never settles on its boundary.
class GrowingBall : public SphereVolume {
	// Mutable because get_support is const. The growth stays from one call to the next, so a ball
	// that has been through one separation starts the next one larger.
	mutable float reach = 1.0f;

public:
	// Counts the support queries, so that the test can put a bound on the work done.
	mutable int queries = 0;

	// Writes one point and so needs room for at least one. The ball's own radius plays no part:
	// the distance from the centre is reach times the length of p_direction.
	void get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const override {
		(void)p_max;
		queries++;
		// Grows before it is used: the first query answers at 1.05, the second at 1.1025, the
		// third at about 1.158. Each new support point in a direction therefore lies beyond the
		// earlier ones.
		reach *= 1.05f;
		p_supports[0] = p_transform.get_translation() + p_direction * reach;
		r_count = 1;
	}
};

// A ball that answers more support points than it was given room for, as a
// script volume may.
class OvercountingBall : public SphereVolume {
public:
	// The base class writes the points and only the count is overstated: given room for 1 point,
	// the ball claims 5. A caller that took the count as it is would read past the end of its
	// array.
	void get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const override {
		SphereVolume::get_support(p_direction, p_transform, p_supports, r_count, p_max);
		r_count = p_max + 4;
	}
};

// The corners lie 2 from the origin and the edges 1 from it, so a ball above the origin meets the
// inside of the face and not an edge or a corner.
Face3 flat_triangle() {
	// Centred on the origin in the plane y = 0; its clockwise normal is +Y.
	const float S3 = 1.7320508f;
	return Face3(Vector3(0, 0, 2), Vector3(-S3, 0, -1), Vector3(S3, 0, -1));
}

// The volume is borrowed: it has to outlive the case that points to it.
struct Placed {
	const Volume *volume;
	Matrix4 at;
};

// One pair with the contacts expected of it, point_A on A and point_B on B. An empty list means
// that the pair must give no contact.
struct ContactCase {
	const char *name;
	Placed A, B;
	std::vector<ExpectedContact> contacts;
	float tolerance;
	// Coinciding centres make the test start the same way whichever comes first.
	bool swaps;
};

} // namespace

// A concave volume must be refused on either side, so it is tried once as A and once as B. Two
// planes are accepted here although they never give a contact.
TEST_F(GJKSeparatorTest, IsNamedAndTakesEveryPairWithoutAConcaveVolume) {
	GJK_Separator separator;
	EXPECT_EQ(text(separator.get_name()), "GJK_Separator");
	EllipsoidVolume ellipsoid;
	SphereVolume sphere;
	PlaneVolume plane;
	TriangleVolume triangle;
	ConcaveBox mesh;
	EXPECT_TRUE(separator.handles(ellipsoid, sphere));
	EXPECT_TRUE(separator.handles(sphere, ellipsoid));
	EXPECT_TRUE(separator.handles(plane, plane));
	EXPECT_TRUE(separator.handles(triangle, sphere));
	EXPECT_FALSE(separator.handles(mesh, sphere));
	EXPECT_FALSE(separator.handles(ellipsoid, mesh));
}

// The general separator is registered after the two specialised ones. Sphere-sphere and box-sphere
// must still go to those, and the pairs they do not take must reach the general one.
TEST_F(GJKSeparatorTest, TheRegistryGivesItThePairsTheSpecialisedSeparatorsLeave) {
	SphereSeparator spheres;
	SphereConvexSeparator sphere_hull;
	GJK_Separator general;
	VolumeSeparatorManager registry;
	registry.register_volume_separator(&spheres);
	registry.register_volume_separator(&sphere_hull);
	registry.register_volume_separator(&general);
	EllipsoidVolume ellipsoid;
	SphereVolume sphere;
	PlaneVolume plane;
	TriangleVolume triangle;
	ConvexPolygonVolume box(Vector3(1, 1, 1));
	EXPECT_EQ(registry.find_separator(sphere, sphere), &spheres);
	EXPECT_EQ(registry.find_separator(box, sphere), &sphere_hull);
	EXPECT_EQ(registry.find_separator(sphere, ellipsoid), &general);
	EXPECT_EQ(registry.find_separator(ellipsoid, box), &general);
	EXPECT_EQ(registry.find_separator(plane, plane), &general);
	EXPECT_EQ(registry.find_separator(triangle, box), &general);
	ContactList contacts;
	registry.separate(ellipsoid, Matrix4(), sphere, translation(1.5f, 0, 0), &contacts);
	EXPECT_EQ(contacts.size(), 1u);
	// The area's name ends in the separator's name, so it shows which separator ran, where the
	// contact alone would not.
	EXPECT_TRUE(collision_test::has_area("VolumeSeparatorManager separate GJK_Separator"));
}

// The unit ellipsoids have radius 1, so they overlap while their centres are less than 2 apart:
// 1.5 does and 3 does not. The normal is expected for the separated pair too.
TEST_F(GJKSeparatorTest, TheOverlapTestAnswersAndItsNormalPointsFromAToB) {
	EllipsoidVolume unit;
	struct {
		const char *name;
		Matrix4 at_B;
		bool overlap;
		Vector3 normal;
	} cases[] = {
		{ "1.5 apart on X", translation(1.5f, 0, 0), true, Vector3(1, 0, 0) },
		{ "3 apart on X", translation(3, 0, 0), false, Vector3(1, 0, 0) },
		// The centres are moved apart to (1e-5, 0, 0): the first direction is -X.
		{ "at one centre", Matrix4(), true, Vector3(-1, 0, 0) },
		{ "1.5 apart on -Y", translation(0, -1.5f, 0), true, Vector3(0, -1, 0) },
	};
	for (const auto &c : cases) {
		XC_Solver solver = { &unit, &unit, Matrix4(), c.at_B };
		// No unit normal looks like (9, 9, 9), so a solver that left the normal unwritten would
		// fail the comparison.
		Vector3 normal(9, 9, 9);
		EXPECT_EQ(solver.collide(&normal), c.overlap) << c.name;
		EXPECT_TRUE(near(normal, c.normal)) << c.name;
		// Without room for the normal the answer is the same.
		EXPECT_EQ(solver.collide(nullptr), c.overlap) << c.name;
	}
}

TEST_F(GJKSeparatorTest, ContactsOfPlacedPairsAreTheOnesWorkedByHand) {
	EllipsoidVolume unit;
	EllipsoidVolume long_x(Vector3(2, 1, 1));
	EllipsoidVolume flat_y(Vector3(1, 0.5f, 1));
	SphereVolume ball(1);
	SphereVolume small_ball(0.5f);
	ConvexPolygonVolume cube(Vector3(0.5f, 0.5f, 0.5f));
	TriangleVolume triangle;
	triangle.set_face(flat_triangle());
	// Each contact pairs A's farthest point along the normal with B's farthest point against it.
	// For the first case that is x = 1 on A and 1.5 - 1 = 0.5 on B, a depth of 0.5. On the
	// diagonal the centres are 1.414 apart, less than 1 + 0.5, and the small ball's point is 1 -
	// 0.5 * 0.7071 = 0.646 on X and Y.
	const ContactCase cases[] = {
		{ "unit ellipsoids 1.5 apart", { &unit, Matrix4() }, { &unit, translation(1.5f, 0, 0) },
				{ { Vector3(1, 0, 0), Vector3(0.5f, 0, 0) } }, 1e-6f, true },
		{ "unit ellipsoids 3 apart", { &unit, Matrix4() }, { &unit, translation(3, 0, 0) }, {}, 0, true },
		{ "unit ellipsoids at one centre", { &unit, Matrix4() }, { &unit, Matrix4() },
				{ { Vector3(-1, 0, 0), Vector3(1, 0, 0) } }, 1e-6f, false },
		{ "a ball under an ellipsoid", { &ball, Matrix4() }, { &unit, translation(0, 1.5f, 0) },
				{ { Vector3(0, 1, 0), Vector3(0, 0.5f, 0) } }, 1e-6f, true },
		{ "a ball on a long ellipsoid", { &long_x, Matrix4() }, { &ball, translation(0, 1.8f, 0) },
				{ { Vector3(0, 1, 0), Vector3(0, 0.8f, 0) } }, 1e-6f, true },
		{ "two balls on a diagonal", { &ball, Matrix4() }, { &small_ball, translation(1, 1, 0) },
				{ { Vector3(H2, H2, 0), Vector3(1 - 0.5f * H2, 1 - 0.5f * H2, 0) } }, 1e-5f, true },
		// The cube's top face against the flat ellipsoid's lowest point, projected onto the face.
		{ "a flat ellipsoid on a cube", { &cube, Matrix4() }, { &flat_y, translation(0, 0.9f, 0) },
				{ { Vector3(0, 0.5f, 0), Vector3(0, 0.4f, 0) } }, 1e-3f, true },
		{ "a ball on a triangle", { &triangle, Matrix4() }, { &ball, translation(0, 0.8f, 0) },
				{ { Vector3(0, 0, 0), Vector3(0, -0.2f, 0) } }, 1e-3f, true },
	};
	GJK_Separator separator;
	for (const ContactCase &c : cases) {
		ContactList contacts;
		// Made before the call and anew for each case, so that a report is caught and counted
		// against the case that raised it.
		ReportCapture capture;
		separator.separate(*c.A.volume, c.A.at, *c.B.volume, c.B.at, &contacts);
		EXPECT_TRUE(capture.texts().empty()) << c.name;
		expect_contacts(contacts, c.contacts, c.name, c.tolerance);
		// Two equal ellipsoids at one centre look the same in either order, so swapping them gives
		// A at -X and B at +X again and not the exchanged points.
		if (!c.swaps) {
			continue;
		}
		// Given the other way round: the same contacts with their points exchanged.
		ContactList swapped;
		separator.separate(*c.B.volume, c.B.at, *c.A.volume, c.A.at, &swapped);
		std::vector<ExpectedContact> exchanged;
		for (const ExpectedContact &e : c.contacts) {
			exchanged.push_back({ e.point_B, e.point_A });
		}
		expect_contacts(swapped, exchanged, std::string(c.name) + ", swapped", c.tolerance);
	}
}

// Both calls add to the same list, so one count covers the two planes with different normals and
// the plane against itself.
TEST_F(GJKSeparatorTest, TwoPlanesNeverTouch) {
	PlaneVolume ground;
	PlaneVolume wall(Plane(Vector3(1, 0, 0), 0));
	GJK_Separator separator;
	ContactList contacts;
	ReportCapture capture;
	separator.separate(ground, Matrix4(), wall, translation(0.5f, 0, 0), &contacts);
	separator.separate(ground, Matrix4(), ground, Matrix4(), &contacts);
	EXPECT_EQ(contacts.size(), 0u);
	EXPECT_TRUE(capture.texts().empty());
}

TEST_F(GJKSeparatorTest, ANullHandlerRunsTheTestAndReportsNothing) {
	EllipsoidVolume unit;
	GJK_Separator separator;
	ReportCapture capture;
	// Centres 1 apart with radii of 1 overlap, so the run gets as far as having a contact to hand
	// over and finds no handler for it.
	separator.separate(unit, Matrix4(), unit, translation(1, 0, 0), nullptr);
	EXPECT_TRUE(capture.texts().empty());
}

// A zero radius flattens the support points onto a plane or a single point, so a portal built from
// them can have no volume. The cases pin only that each test ends and that the coordinates looked
// at are finite. Whether a contact is reported is left open, and an empty list passes.
TEST_F(GJKSeparatorTest, ZeroSizedEllipsoidsEndTheirTests) {
	EllipsoidVolume point_like(Vector3(0, 0, 0));
	EllipsoidVolume flat(Vector3(1, 0, 1));
	EllipsoidVolume unit;
	SphereVolume ball(1);
	struct {
		const char *name;
		const Volume *A;
		Matrix4 at_A;
		const Volume *B;
		Matrix4 at_B;
	} cases[] = {
		{ "two points at one place", &point_like, Matrix4(), &point_like, Matrix4() },
		{ "two points apart", &point_like, Matrix4(), &point_like, translation(1, 0, 0) },
		{ "a point inside a ball", &point_like, translation(0.2f, 0.1f, 0), &ball, Matrix4() },
		{ "a point outside a ball", &point_like, translation(3, 0, 0), &ball, Matrix4() },
		{ "a point at a ball's centre", &point_like, Matrix4(), &ball, Matrix4() },
		{ "two flat discs in one plane", &flat, Matrix4(), &flat, translation(1.5f, 0, 0) },
		{ "two flat discs stacked", &flat, Matrix4(), &flat, Matrix4() },
		{ "a flat disc through a ball", &flat, placement(Vector3(1, 0, 0), 0.3f, Vector3(0.5f, 0, 0)), &unit, Matrix4() },
	};
	GJK_Separator separator;
	for (const auto &c : cases) {
		ContactList contacts;
		separator.separate(*c.A, c.at_A, *c.B, c.at_B, &contacts);
		for (const VolumeContact &contact : contacts.contacts) {
			EXPECT_TRUE(std::isfinite(contact.point_A.x) && std::isfinite(contact.point_B.y)) << c.name;
		}
	}
}

TEST_F(GJKSeparatorTest, PlacementsAndSizesThatAreNotNumbersGiveNoContactAndAReport) {
	EllipsoidVolume unit;
	EllipsoidVolume broken(Vector3(1, NaN, 1));
	Matrix4 turned_nan;
	// Only the rotation is spoilt. The position stays finite, so the check on p0 passes and the
	// one on the support point has to catch it.
	turned_nan.elements[0] = NaN;
	// Each position is a finite float, as the largest is about 3.4e38, but the two centres are
	// 6e38 apart on X and Y, which overflows to infinity.
	Matrix4 huge = translation(3e38f, 3e38f, 0);
	struct {
		const char *name;
		const Volume *A;
		Matrix4 at_A;
		Matrix4 at_B;
		const char *report;
	} cases[] = {
		{ "a position not a number", &unit, translation(NaN, 0, 0), translation(1, 0, 0), "Condition ' !is_finite(p0) ' failed. returned: false" },
		{ "an endless position", &unit, translation(INF, 0, 0), translation(1, 0, 0), "Condition ' !is_finite(p0) ' failed. returned: false" },
		{ "a rotation not a number", &unit, turned_nan, translation(1, 0, 0), "Condition ' !is_finite(r_point) ' failed. returned: false" },
		{ "a radius not a number", &broken, Matrix4(), translation(1, 0, 0), "Condition ' !is_finite(r_point) ' failed. returned: false" },
		{ "positions beyond a float", &unit, huge, translation(-3e38f, -3e38f, 0), "Condition ' !is_finite(p0) ' failed. returned: false" },
	};
	GJK_Separator separator;
	for (const auto &c : cases) {
		ContactList contacts;
		ReportCapture capture;
		separator.separate(*c.A, c.at_A, unit, c.at_B, &contacts);
		EXPECT_EQ(contacts.size(), 0u) << c.name;
		EXPECT_EQ(capture.single(), c.report) << c.name;
		// The line above already fails when no report came. This guard keeps the index below from
		// reaching into an empty list.
		if (!capture.reports().empty()) {
			EXPECT_EQ(capture.reports()[0].file, std::string("collision/xc_solver")) << c.name;
		}
	}
}

TEST_F(GJKSeparatorTest, ASupportCountBeyondTheRoomIsRefused) {
	OvercountingBall odd;
	EllipsoidVolume unit;
	GJK_Separator separator;
	ContactList contacts;
	ReportCapture capture;
	// The pair overlaps, so its contact is asked for with room for one point on each side. The
	// ball claims five, and the whole contact is dropped with a report.
	separator.separate(unit, Matrix4(), odd, translation(1, 0, 0), &contacts);
	EXPECT_EQ(contacts.size(), 0u);
	EXPECT_EQ(capture.single(), "Condition ' is_bad_count(count_A, 1) || is_bad_count(count_B, 1) ' failed.");
}

TEST_F(GJKSeparatorTest, APortalThatNeverSettlesStopsAtTheIterationLimit) {
	GrowingBall growing;
	// Unequal semi-axes, turned: the first support points leave the line of the centres.
	EllipsoidVolume uneven(Vector3(2, 1, 0.5f));
	GJK_Separator separator;
	ContactList contacts;
	ReportCapture capture;
	// The ellipsoid sits at the origin and the ball's centre about 1.15 away. The ball's first
	// reach of 1.05 and the smallest semi-axis of 0.5 add up to more than that, so the two overlap
	// from the first query on.
	separator.separate(uneven, placement(Vector3(1, 1, 0), 0.5f, Vector3()), growing, translation(1, 0.5f, 0.25f), &contacts);
	// The first portal, the refinement up to its limit, and the contact's support.
	EXPECT_LE(growing.queries, 3 + 1 + XC_Solver::MAX_ITERATIONS + 1);
	// The overlap was proven before the limit: its contact is still reported.
	EXPECT_EQ(contacts.size(), 1u);
	// Running into the iteration limit is an ordinary end of the refinement and must not raise a
	// report.
	EXPECT_TRUE(capture.texts().empty());
}
