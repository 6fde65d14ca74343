// Convex-convex separator: contact tables of hand-computed placements, the pairs it takes, and volumes that only claim to be polyhedra.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "collision/convex_separator.h"
#include "collision/convex_test_support.h"
#include "collision/volume_separator_manager.h"

using collision_test::ContactList;
using convex_test::Contact;
using convex_test::H;
using convex_test::R2;
using convex_test::describe;
using convex_test::near;
using convex_test::placement;
using convex_test::same_contacts;
using test_support::ReportCapture;

namespace {

const float ROOT2 = 1.41421356f;

// Every combination of the signs for the two free coordinates of a face's corners.
std::vector<Contact> face_contacts(int p_axis, float p_a, float p_b, float p_u0, float p_u1, float p_v0, float p_v1) {
	std::vector<Contact> out;
	for (float u : { p_u0, p_u1 }) {
		for (float v : { p_v0, p_v1 }) {
			Vector3 a, b;
			if (p_axis == 0) {
				a = Vector3(p_a, u, v);
				b = Vector3(p_b, u, v);
			} else {
				a = Vector3(u, p_a, v);
				b = Vector3(u, p_b, v);
			}
			out.push_back({ a, b });
		}
	}
	return out;
}

std::vector<Contact> exchanged(const std::vector<Contact> &p_contacts) {
	std::vector<Contact> out;
	for (const Contact &c : p_contacts) {
		out.push_back({ c.b, c.a });
	}
	return out;
}

std::vector<Contact> exchanged(const std::vector<VolumeContact> &p_contacts) {
	std::vector<Contact> out;
	for (const VolumeContact &c : p_contacts) {
		out.push_back({ c.point_B, c.point_A });
	}
	return out;
}

// A cube of half size 1/2 with a corner pointing straight down, that corner at p_corner.
Matrix4 corner_down(const Vector3 &p_corner) {
	Vector3 diagonal = Vector3(1, 1, 1).normalize();
	Vector3 axis = Vector3::cross(diagonal, Vector3(0, 1, 0)).normalize();
	Matrix4 m;
	m.load_rotate(axis, (float)acos(1 / sqrt(3.0)));
	Vector3 low(-H, -H, -H);
	m.transform_no_translation(low);
	m.set_translation(p_corner - low);
	return m;
}

struct Placement {
	const char *name;
	Vector3 extents_A; // box builder extents: (y, x, z) half sizes
	Matrix4 transform_A;
	Vector3 extents_B;
	Matrix4 transform_B;
	std::vector<Contact> expected;
};

std::vector<Placement> placements() {
	const Vector3 cube(H, H, H);
	const Matrix4 here;
	const Matrix4 ridge_x = placement(Vector3(1, 0, 0), (float)(M_PI / 4), Vector3());
	std::vector<Placement> p = {
		{ "apart along X", cube, here, cube, placement(Vector3(0, 1, 0), 0, Vector3(1.5f, 0, 0)), {} },
		// Least depth 0.1 along X: A's +X face clipped to B's -X face, four corners.
		{ "overlapping by 0.1 along X", cube, here, cube, placement(Vector3(0, 1, 0), 0, Vector3(0.9f, 0, 0)),
				face_contacts(0, H, 0.4f, -H, H, -H, H) },
		{ "deep along X", cube, here, cube, placement(Vector3(0, 1, 0), 0, Vector3(0.2f, 0, 0)),
				face_contacts(0, H, -0.3f, -H, H, -H, H) },
		// Depth exactly 0 still counts: the points coincide.
		{ "touching faces", cube, here, cube, placement(Vector3(0, 1, 0), 0, Vector3(1, 0, 0)),
				face_contacts(0, H, H, -H, H, -H, H) },
		// B's bottom face (y = 0.45, x in -0.2 .. 0.8, z in -0.7 .. 0.3) over A's top (y = 0.5).
		{ "cube resting on a larger box", Vector3(H, 2, 2), here, cube, placement(Vector3(0, 1, 0), 0, Vector3(0.3f, 0.95f, -0.2f)),
				face_contacts(1, H, 0.45f, -0.2f, 0.8f, -0.7f, 0.3f) },
		// A small cube turned 45 degrees about Y sinks 0.01 into A's top: its
		// bottom face is a diamond wholly inside A's top face.
		{ "turned cube on a face", cube, here, Vector3(0.25f, 0.25f, 0.25f), placement(Vector3(0, 1, 0), (float)(M_PI / 4), Vector3(0, 0.74f, 0)),
				{ { Vector3(0.25f * ROOT2, H, 0), Vector3(0.25f * ROOT2, 0.49f, 0) }, { Vector3(-0.25f * ROOT2, H, 0), Vector3(-0.25f * ROOT2, 0.49f, 0) },
						{ Vector3(0, H, 0.25f * ROOT2), Vector3(0, 0.49f, 0.25f * ROOT2) }, { Vector3(0, H, -0.25f * ROOT2), Vector3(0, 0.49f, -0.25f * ROOT2) } } },
		// A's upper ridge runs along X at z = sqrt(2)/2; B's lower ridge along Y,
		// 0.05 lower. Only the cross product of the ridges (Z) gives that depth:
		// one edge-edge contact between the two ridges.
		{ "ridge across ridge", cube, ridge_x, cube, placement(Vector3(0, 1, 0), (float)(M_PI / 4), Vector3(0, 0, ROOT2 - 0.05f)),
				{ { Vector3(0, 0, R2), Vector3(0, 0, R2 - 0.05f) } } },
		// 0.05 apart the other way: every face normal overlaps, only the ridge axis separates.
		{ "ridges apart", cube, ridge_x, cube, placement(Vector3(0, 1, 0), (float)(M_PI / 4), Vector3(0, 0, ROOT2 + 0.05f)), {} },
		// B's lowest corner 0.02 into A's top face: point against face.
		{ "corner into a face", cube, here, cube, corner_down(Vector3(0.1f, 0.48f, 0.1f)), { { Vector3(0.1f, H, 0.1f), Vector3(0.1f, 0.48f, 0.1f) } } },
		{ "corner just above a face", cube, here, cube, corner_down(Vector3(0.1f, 0.52f, 0.1f)), {} },
	};
	return p;
}

ContactList separate(const ConvexSeparator &p_separator, const ConvexPolygonVolume &p_A, const Matrix4 &p_transform_A,
		const ConvexPolygonVolume &p_B, const Matrix4 &p_transform_B) {
	ContactList collector;
	p_separator.separate(p_A, p_transform_A, p_B, p_transform_B, &collector);
	return collector;
}

std::string listed(const std::vector<VolumeContact> &p_contacts) {
	std::string s;
	for (const VolumeContact &c : p_contacts) {
		s += describe(c.point_A) + "-" + describe(c.point_B) + " ";
	}
	return s;
}

// A script-style volume: answers CONVEX_POLYGON without being a polyhedron object.
class ClaimsConvex : public Volume {
public:
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
	VolumeType get_volume_type() const override { return CONVEX_POLYGON; }
	void project_range(const Vector3 &, const Matrix4 &, float &r_min, float &r_max) const override { r_min = r_max = 0; }
	void get_support(const Vector3 &, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const override {
		if (p_max > 0) {
			p_supports[0] = p_transform.get_translation();
			r_count = 1;
		}
	}
	bool intersect_segment(const Matrix4 &, const Vector3 &, const Vector3 &, Vector3 &, Vector3 &) const override { return false; }
	Vector3 get_local_inertia(float) const override { return Vector3(); }
	Rect3 compute_AABB(const Matrix4 &) const override { return Rect3(); }
	Vector3 get_center(const Matrix4 &p_transform) const override { return p_transform.get_translation(); }
};

// Takes every pair and counts its calls: the general path after the convex separator.
class TakesAll : public VolumeSeparator {
public:
	mutable int calls = 0;
	String get_name() const override { return "TakesAll"; }
	bool handles(const Volume &, const Volume &) const override { return true; }
	void separate(const Volume &, const Matrix4 &, const Volume &, const Matrix4 &, VolumeContactHandler *) const override { calls++; }
};

// A subclass, as a hook class is: still a polyhedron, and still handled.
class DerivedConvex : public ConvexPolygonVolume {
public:
	explicit DerivedConvex(const Vector3 &p_extents) :
			ConvexPolygonVolume(p_extents) {}
};

typedef collision_test::CollisionTest ConvexSeparatorTest;

} // namespace

TEST_F(ConvexSeparatorTest, ContactTablesOfPlacements) {
	ConvexSeparator separator;
	for (const Placement &p : placements()) {
		ConvexPolygonVolume A(p.extents_A);
		ConvexPolygonVolume B(p.extents_B);
		ReportCapture capture;
		ContactList forward = separate(separator, A, p.transform_A, B, p.transform_B);
		EXPECT_EQ(same_contacts(forward.contacts, p.expected, 2e-5), "") << p.name << ": got " << listed(forward.contacts);
		EXPECT_TRUE(capture.texts().empty()) << p.name << ": " << (capture.texts().empty() ? "" : capture.reports()[0].file + " " + capture.texts()[0]);
		// Every contact's point_A - point_B is the way B must move: along one direction for the whole pair.
		for (const VolumeContact &c : forward.contacts) {
			EXPECT_GE((c.point_A - c.point_B).dot(p.transform_B.get_translation() - p.transform_A.get_translation()), -1e-6) << p.name;
		}
	}
}

TEST_F(ConvexSeparatorTest, SwappedPairGivesTheSameContactsExchanged) {
	// Two equal aligned faces: clipping either against the other gives the same corners.
	ConvexSeparator separator;
	ConvexPolygonVolume A(Vector3(H, H, H));
	ConvexPolygonVolume B(Vector3(H, H, H));
	Matrix4 moved = placement(Vector3(0, 1, 0), 0, Vector3(0.9f, 0, 0));
	ContactList forward = separate(separator, A, Matrix4(), B, moved);
	ContactList backward = separate(separator, B, moved, A, Matrix4());
	EXPECT_EQ(forward.contacts.size(), 4u);
	EXPECT_EQ(same_contacts(backward.contacts, exchanged(forward.contacts), 1e-6), "");
	// Edge against edge and point against face are symmetric too.
	for (const Placement &p : placements()) {
		if (p.expected.size() != 1) {
			continue;
		}
		ConvexPolygonVolume pa(p.extents_A);
		ConvexPolygonVolume pb(p.extents_B);
		ContactList back = separate(separator, pb, p.transform_B, pa, p.transform_A);
		EXPECT_EQ(same_contacts(back.contacts, exchanged(p.expected), 2e-5), "") << p.name << ": got " << listed(back.contacts);
	}
}

TEST_F(ConvexSeparatorTest, HandlesOnlyRealPolyhedra) {
	ConvexSeparator separator;
	EXPECT_EQ(test_support::str(separator.get_name()), "ConvexSeparator");
	ConvexPolygonVolume cube(Vector3(H, H, H));
	DerivedConvex derived(Vector3(H, H, H));
	ClaimsConvex impostor;
	EXPECT_TRUE(separator.handles(cube, cube));
	EXPECT_TRUE(separator.handles(cube, derived));
	EXPECT_FALSE(separator.handles(cube, impostor));
	EXPECT_FALSE(separator.handles(impostor, cube));
	EXPECT_FALSE(separator.handles(impostor, impostor));
}

TEST_F(ConvexSeparatorTest, ClaimedPolyhedraGoToTheGeneralPath) {
	ConvexSeparator separator;
	TakesAll general;
	VolumeSeparatorManager registry;
	registry.register_volume_separator(&separator);
	registry.register_volume_separator(&general);
	ConvexPolygonVolume cube(Vector3(H, H, H));
	ClaimsConvex impostor;
	EXPECT_EQ(registry.find_separator(cube, cube), &separator);
	EXPECT_EQ(registry.find_separator(cube, impostor), &general);
	EXPECT_EQ(registry.find_separator(impostor, cube), &general);
	ContactList collector;
	registry.separate(impostor, Matrix4(), cube, Matrix4(), &collector);
	EXPECT_EQ(general.calls, 1);

	// Called directly with such a pair, the separator reads nothing of it.
	ReportCapture capture;
	separator.separate(cube, Matrix4(), impostor, Matrix4(), &collector);
	EXPECT_EQ(capture.single(), "Condition ' !convex_A || !convex_B ' failed.");
	EXPECT_TRUE(collector.contacts.empty());
}

TEST_F(ConvexSeparatorTest, PairWithoutAxesReportsNoContact) {
	ConvexSeparator separator;
	ConvexPolygonVolume empty_A;
	ConvexPolygonVolume empty_B;
	ReportCapture capture;
	ContactList collector = separate(separator, empty_A, Matrix4(), empty_B, Matrix4());
	EXPECT_EQ(capture.single(), "Condition ' best_depth==1e15 ' failed.");
	EXPECT_TRUE(collector.contacts.empty());
}

TEST_F(ConvexSeparatorTest, PlacementThatIsNotANumberGivesNoContact) {
	ConvexSeparator separator;
	ConvexPolygonVolume A(Vector3(H, H, H));
	ConvexPolygonVolume B(Vector3(H, H, H));
	Matrix4 broken;
	broken.set_translation(Vector3(NAN, 0, 0));
	ReportCapture capture;
	ContactList collector = separate(separator, A, Matrix4(), B, broken);
	EXPECT_EQ(capture.single(), "Condition ' bad ' failed.");
	EXPECT_TRUE(collector.contacts.empty());
}
