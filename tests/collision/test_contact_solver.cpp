// Contact points from two support features: each pairing of point, edge and face, with contacts worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/contact_solver.h"
#include "support/test_support.h"

using collision_test::ContactList;
using collision_test::has_area;
using collision_test::expect_contact_set;
using collision_test::expect_contacts;
using collision_test::ExpectedContact;
using test_support::ReportCapture;

namespace {

// The number of points decides how the solver treats a feature: one is a point, two are an edge,
// and three or more are a face whose order gives its normal.
typedef std::vector<Vector3> Feature;

// A square of half size h in the plane y = p_y, ordered so that its face normal
// (first - third) x (first - second) is +Y (p_up) or -Y.
Feature square(float p_h, float p_y, bool p_up = true, float p_cx = 0, float p_cz = 0) {
	// With half size 1 about the origin, first - third is (-2, 0, -2) and first - second is (-2,
	// 0, 0). Their cross product is (0, 4, 0), so this order faces +Y.
	Feature f = { Vector3(p_cx - p_h, p_y, p_cz - p_h), Vector3(p_cx + p_h, p_y, p_cz - p_h),
		Vector3(p_cx + p_h, p_y, p_cz + p_h), Vector3(p_cx - p_h, p_y, p_cz + p_h) };
	// Exchanging the second and fourth corners reverses the winding but keeps the outline and the
	// first corner. With half size 1, first - second becomes (0, 0, -2) and the cross product (0,
	// -4, 0).
	if (!p_up) {
		std::swap(f[1], f[3]);
	}
	return f;
}

// One pairing with its expected answer. In each expected contact the first point belongs to A and
// the second to B, and an empty list means the pairing must give no contact.
struct SolverCase {
	const char *name;
	Feature A;
	Feature B;
	std::vector<ExpectedContact> contacts;
	bool ordered; // the point cases fix their order; the clipping ones do not
};

// Lies 0.2 behind the plane y = 0 of the upward face, so its projection is (0.3, 0, 0.4). Two rows
// share it, one for each order of point and face.
const Vector3 P(0.3f, -0.2f, 0.4f);

// The table behind both the direct and the swapped test, so a new row is run in both orders unless
// it pairs two faces. Rows with a single point expect one contact even in front of a face or
// outside its outline. Rows that clip an edge or a face against a face expect points beyond the
// outline or clearly in front to be dropped.
std::vector<SolverCase> solver_cases() {
	// Runs from x = 0 to x = 1, so a point's x is also its fraction along the edge. The row with x
	// = 2 must be clamped to the end at 1, and the row with x = -1 to the end at 0.
	Feature x_edge = { Vector3(0, 0, 0), Vector3(1, 0, 0) };
	// Spans -1 to 1 in x and z and faces +Y, so a feature at y = -0.1 has sunk 0.1 into it and one
	// at y = 0.1 is clear. An edge from x = -2 to 2 is therefore expected to be cut at -1 and 1.
	Feature top = square(1, 0);
	// The clipping rows also pin the tolerance in front of a face: 5e-6 still counts as contact,
	// while 1e-3 does not.
	return {
		{ "point-point", { Vector3(1, 2, 3) }, { Vector3(4, 5, 6) }, { { Vector3(1, 2, 3), Vector3(4, 5, 6) } }, true },
		{ "point over the middle of an edge", { Vector3(0.5f, 1, 0) }, x_edge, { { Vector3(0.5f, 1, 0), Vector3(0.5f, 0, 0) } }, true },
		{ "point beyond the far end of an edge", { Vector3(2, 1, 0) }, x_edge, { { Vector3(2, 1, 0), Vector3(1, 0, 0) } }, true },
		{ "point before the first end of an edge", { Vector3(-1, 1, 0) }, x_edge, { { Vector3(-1, 1, 0), Vector3(0, 0, 0) } }, true },
		{ "point against an edge shorter than 1e-10", { Vector3(5, 5, 5) }, { Vector3(0, 0, 0), Vector3(1e-11f, 0, 0) },
				{ { Vector3(5, 5, 5), Vector3(0, 0, 0) } }, true },
		{ "edge against a point", x_edge, { Vector3(0.5f, 1, 0) }, { { Vector3(0.5f, 0, 0), Vector3(0.5f, 1, 0) } }, true },
		{ "point behind a face", { P }, top, { { P, Vector3(0.3f, 0, 0.4f) } }, true },
		{ "point in front of a face still projects", { Vector3(0.3f, 0.5f, 0.4f) }, top,
				{ { Vector3(0.3f, 0.5f, 0.4f), Vector3(0.3f, 0, 0.4f) } }, true },
		{ "point outside a face's outline still projects", { Vector3(5, -0.1f, 5) }, top,
				{ { Vector3(5, -0.1f, 5), Vector3(5, 0, 5) } }, true },
		{ "face against a point", top, { P }, { { Vector3(0.3f, 0, 0.4f), P } }, true },
		{ "crossing edges", { Vector3(-1, 0.1f, 0), Vector3(1, 0.1f, 0) }, { Vector3(0, 0, -1), Vector3(0, 0, 1) },
				{ { Vector3(0, 0.1f, 0), Vector3(0, 0, 0) } }, true },
		{ "edges whose closest point lies beyond A's first end", { Vector3(1, 0.1f, 0), Vector3(3, 0.1f, 0) },
				{ Vector3(0, 0, -1), Vector3(0, 0, 1) }, { { Vector3(1, 0.1f, 0), Vector3(0, 0, 0) } }, true },
		{ "edges whose closest point lies beyond B's end", { Vector3(-1, 0.1f, 3), Vector3(1, 0.1f, 3) },
				{ Vector3(0, 0, -1), Vector3(0, 0, 1) }, { { Vector3(0, 0.1f, 3), Vector3(0, 0, 1) } }, true },
		{ "parallel edges", { Vector3(0, 1, 0), Vector3(1, 1, 0) }, x_edge, {}, true },
		{ "an edge without length", { Vector3(0, 1, 0), Vector3(0, 1, 0) }, { Vector3(0, 0, -1), Vector3(0, 0, 1) }, {}, true },
		{ "edge reaching over both sides of a face", { Vector3(-2, -0.1f, 0), Vector3(2, -0.1f, 0) }, top,
				{ { Vector3(-1, -0.1f, 0), Vector3(-1, 0, 0) }, { Vector3(1, -0.1f, 0), Vector3(1, 0, 0) } }, false },
		{ "edge within a face", { Vector3(-0.5f, -0.1f, 0), Vector3(0.5f, -0.1f, 0) }, top,
				{ { Vector3(-0.5f, -0.1f, 0), Vector3(-0.5f, 0, 0) }, { Vector3(0.5f, -0.1f, 0), Vector3(0.5f, 0, 0) } }, false },
		{ "edge reaching over one side of a face", { Vector3(0.5f, -0.1f, 0), Vector3(3, -0.1f, 0) }, top,
				{ { Vector3(0.5f, -0.1f, 0), Vector3(0.5f, 0, 0) }, { Vector3(1, -0.1f, 0), Vector3(1, 0, 0) } }, false },
		{ "face against an edge", top, { Vector3(-2, -0.1f, 0), Vector3(2, -0.1f, 0) },
				{ { Vector3(-1, 0, 0), Vector3(-1, -0.1f, 0) }, { Vector3(1, 0, 0), Vector3(1, -0.1f, 0) } }, false },
		{ "edge above a face", { Vector3(-0.5f, 0.1f, 0), Vector3(0.5f, 0.1f, 0) }, top, {}, false },
		{ "face within a face", square(0.5f, -0.1f), top,
				{ { Vector3(-0.5f, -0.1f, -0.5f), Vector3(-0.5f, 0, -0.5f) }, { Vector3(0.5f, -0.1f, -0.5f), Vector3(0.5f, 0, -0.5f) },
						{ Vector3(0.5f, -0.1f, 0.5f), Vector3(0.5f, 0, 0.5f) }, { Vector3(-0.5f, -0.1f, 0.5f), Vector3(-0.5f, 0, 0.5f) } },
				false },
		{ "face reaching half over a face's edge", square(0.5f, -0.1f, true, 1, 0), top,
				{ { Vector3(0.5f, -0.1f, -0.5f), Vector3(0.5f, 0, -0.5f) }, { Vector3(1, -0.1f, -0.5f), Vector3(1, 0, -0.5f) },
						{ Vector3(1, -0.1f, 0.5f), Vector3(1, 0, 0.5f) }, { Vector3(0.5f, -0.1f, 0.5f), Vector3(0.5f, 0, 0.5f) } },
				false },
		{ "face wholly beside a face", square(0.5f, -0.1f, true, 3, 0), top, {}, false },
		{ "face 5e-6 in front of a face is still in contact", square(0.5f, 5e-6f), top,
				{ { Vector3(-0.5f, 5e-6f, -0.5f), Vector3(-0.5f, 0, -0.5f) }, { Vector3(0.5f, 5e-6f, -0.5f), Vector3(0.5f, 0, -0.5f) },
						{ Vector3(0.5f, 5e-6f, 0.5f), Vector3(0.5f, 0, 0.5f) }, { Vector3(-0.5f, 5e-6f, 0.5f), Vector3(-0.5f, 0, 0.5f) } },
				false },
		{ "face 1e-3 in front of a face", square(0.5f, 1e-3f), top, {}, false },
		// A below, B above: B's bottom face faces down, into A.
		{ "face against a downward face", square(1, 0), square(0.5f, -0.1f, false),
				{ { Vector3(-0.5f, 0, -0.5f), Vector3(-0.5f, -0.1f, -0.5f) }, { Vector3(0.5f, 0, -0.5f), Vector3(0.5f, -0.1f, -0.5f) },
						{ Vector3(0.5f, 0, 0.5f), Vector3(0.5f, -0.1f, 0.5f) }, { Vector3(-0.5f, 0, 0.5f), Vector3(-0.5f, -0.1f, 0.5f) } },
				false },
	};
}

class ContactSolverTest : public collision_test::CollisionTest {};


} // namespace

TEST_F(ContactSolverTest, EachPairingOfFeaturesGivesTheContactsWorkedOutByHand) {
	for (const SolverCase &c : solver_cases()) {
		ContactList contacts;
		// Has to exist before the call so that it catches what the solver reports. Parallel edges
		// and an edge without length must give no contact and stay silent too: finding nothing is
		// not an error.
		ReportCapture capture;
		ContactSolver::solve(c.A.data(), (int)c.A.size(), c.B.data(), (int)c.B.size(), &contacts);
		if (c.ordered) {
			expect_contacts(contacts, c.contacts, c.name);
		} else {
			expect_contact_set(contacts, c.contacts, c.name);
		}
		EXPECT_TRUE(capture.texts().empty()) << c.name;
	}
}

// Solves each row with B first and expects the same contacts with their two points exchanged. The
// order of the list is not compared here, even for the point rows.
TEST_F(ContactSolverTest, SwappingPointEdgeAndFaceFeaturesSwapsThePoints) {
	for (const SolverCase &c : solver_cases()) {
		// Two faces are not symmetric: the first is always the one clipped.
		if (c.A.size() >= 3 && c.B.size() >= 3) {
			// Which face comes first matters because depth is measured from the second one's
			// plane. In "face within a face" the small square lies 0.1 behind the large one.
			// Swapped, the large one would lie 0.1 in front of the small one's upward plane, and
			// the contacts would vanish.
			continue;
		}
		ContactList contacts;
		ContactSolver::solve(c.B.data(), (int)c.B.size(), c.A.data(), (int)c.A.size(), &contacts);
		// Two edges meet at their closest points whichever comes first.
		expect_contact_set(contacts, collision_test::swapped(c.contacts), std::string(c.name) + ", swapped");
	}
}

// The pointers are valid in each row, so the count alone causes the failure. The row with -3 shows
// that negative counts are refused as well as zero, and the row with both counts zero shows that A
// is checked first.
TEST_F(ContactSolverTest, AFeatureWithoutPointsIsReported) {
	Vector3 p(1, 2, 3);
	struct {
		int count_A, count_B;
		const char *report;
	} cases[] = {
		{ 0, 1, "Condition ' p_A_count<=0 ' failed." },
		{ -3, 1, "Condition ' p_A_count<=0 ' failed." },
		{ 1, 0, "Condition ' p_B_count<=0 ' failed." },
		{ 0, 0, "Condition ' p_A_count<=0 ' failed." },
	};
	for (const auto &c : cases) {
		ContactList contacts;
		ReportCapture capture;
		ContactSolver::solve(&p, c.count_A, &p, c.count_B, &contacts);
		EXPECT_EQ(capture.single(), c.report) << c.count_A << ", " << c.count_B;
		EXPECT_EQ(capture.reports()[0].file, "collision/contact_solver");
		EXPECT_EQ(contacts.size(), 0u);
	}
}

// The area names show which branch the solver took, including whether it had to swap its
// arguments. The contacts themselves are ignored, so a feature may be paired with itself: the edge
// against itself is parallel, yet its area must still appear.
TEST_F(ContactSolverTest, EachCaseIsTimedUnderItsOwnArea) {
	Feature point = { Vector3(0, -0.1f, 0) };
	Feature edge = { Vector3(-0.5f, -0.1f, 0), Vector3(0.5f, -0.1f, 0) };
	Feature face = square(1, 0);
	struct {
		const Feature *A;
		const Feature *B;
		const char *area;
	} cases[] = {
		{ &point, &point, "ContactSolver solve point-point" },
		{ &point, &edge, "ContactSolver solve point-edge" },
		{ &edge, &point, "ContactSolver solve point-edge,swapped" },
		{ &point, &face, "ContactSolver solve point-poly" },
		{ &face, &point, "ContactSolver solve point-poly,swapped" },
		{ &edge, &edge, "ContactSolver solve edge-edge" },
		{ &edge, &face, "ContactSolver solve edge-poly" },
		{ &face, &edge, "ContactSolver solve edge-poly,swapped" },
		{ &face, &face, "ContactSolver solve poly-poly" },
	};
	for (const auto &c : cases) {
		// The area must be absent before the call, otherwise finding it afterwards would not prove
		// that this pairing recorded it. For the same reason no two rows may share an area.
		EXPECT_FALSE(has_area(c.area)) << c.area;
		ContactList contacts;
		ContactSolver::solve(c.A->data(), (int)c.A->size(), c.B->data(), (int)c.B->size(), &contacts);
		EXPECT_TRUE(has_area(c.area)) << c.area;
	}
}

// Two points walked as a closed loop would go there and back, crossing each side plane twice and
// doubling the ends. Here x runs from -3 to 3, so the cuts fall at x = -1 and x = 1, with y and z
// unchanged.
TEST_F(ContactSolverTest, AClippedEdgeGivesEachOfItsEndsOnce) {
	// Cut by two side planes of the face, the edge's ends are both crossings.
	Feature edge = { Vector3(-3, -0.1f, 0.2f), Vector3(3, -0.1f, 0.2f) };
	Feature face = square(1, 0);
	ContactList contacts;
	ContactSolver::solve(edge.data(), 2, face.data(), 4, &contacts);
	expect_contact_set(contacts, { { Vector3(-1, -0.1f, 0.2f), Vector3(-1, 0, 0.2f) }, { Vector3(1, -0.1f, 0.2f), Vector3(1, 0, 0.2f) } },
			"edge cut at both ends");
}

TEST_F(ContactSolverTest, AFaceOfThirtyTwoPointsWithinTheOutlineIsKeptWhole) {
	// 32 points round a circle of radius 0.5 within a square face: all 32 are kept.
	Feature circle;
	for (int i = 0; i < 32; i++) {
		// The negative angle runs the points opposite to the order used by square, so by the same
		// normal rule the circle faces -Y, towards the upward face it has sunk into. For i = 8 the
		// angle is -90 degrees and the point is (0, -0.1, -0.5).
		double a = -2.0 * 3.14159265358979323846 * i / 32;
		circle.push_back(Vector3((float)(0.5 * std::cos(a)), -0.1f, (float)(0.5 * std::sin(a))));
	}
	Feature face = square(1, 0);
	ContactList contacts;
	ContactSolver::solve(circle.data(), 32, face.data(), 4, &contacts);
	// Stops the test on a wrong count, because the loop below indexes 32 contacts.
	ASSERT_EQ(contacts.size(), 32u);
	for (size_t i = 0; i < 32; i++) {
		// Contacts are compared by index, so the solver must also keep the circle's order and
		// starting point. Adding 0.1 lifts each point onto the plane y = 0: the first, (0.5, -0.1,
		// 0), must pair with (0.5, 0, 0).
		Vector3 want = circle[i] + Vector3(0, 0.1f, 0);
		EXPECT_TRUE(collision_test::near(contacts.contacts[i].point_B, want)) << i;
	}
}
