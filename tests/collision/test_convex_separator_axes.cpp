// The convex-convex, sphere-convex and pill-convex separators against plain models of their axis tests (every axis in order, full projections by the volumes): the same contacts to the last bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "collision/ccd_boxes.h"
#include "collision/collision_test_helpers.h"
#include "collision/contact_solver.h"
#include "collision/convex_polygon_volume.h"
#include "collision/convex_pill_separator.h"
#include "collision/convex_separator.h"
#include "collision/pill_contacts.h"
#include "collision/pill_volume.h"
#include "collision/sphere_convex_separator.h"
#include "collision/sphere_volume.h"
#include "os/memory.h"

using collision_test::ContactList;

namespace {

// The axis test written out in full: A's faces, B's faces, then every edge of
// A against every edge of B, each axis projected over every vertex by the
// volumes themselves.
void model_separate(const VolumeSeparator &p_rule, const ConvexPolygonVolume &A, const Matrix4 &tA, const ConvexPolygonVolume &B,
		const Matrix4 &tB, VolumeContactHandler *p_handler) {
	float best_depth = 1e15;
	Vector3 best_axis;
	auto test = [&](const Vector3 &p_axis) {
		float min_A = 0, max_A = 0, min_B = 0, max_B = 0;
		A.project_range(p_axis, tA, min_A, max_A);
		B.project_range(p_axis, tB, min_B, max_B);
		return p_rule.test_projection(p_axis, best_depth, best_axis, min_A, max_A, min_B, max_B);
	};
	for (int i = 0; i < A.get_face_count(); i++) {
		Vector3 n = A.get_face_plane(i).normal;
		if (!test(tA.transform_no_translation(n))) {
			return;
		}
	}
	for (int i = 0; i < B.get_face_count(); i++) {
		Vector3 n = B.get_face_plane(i).normal;
		if (!test(-tB.transform_no_translation(n))) {
			return;
		}
	}
	for (int i = 0; i < A.get_edge_count(); i++) {
		for (int j = 0; j < B.get_edge_count(); j++) {
			Vector3 eA = A.get_edge_normal(i);
			Vector3 eB = B.get_edge_normal(j);
			Vector3 axis = Vector3::cross(tA.transform_no_translation(eA), tB.transform_no_translation(eB));
			if (axis.squared_length() < 0.0001) {
				continue;
			}
			axis.normalize();
			if (!test(axis)) {
				return;
			}
		}
	}
	if (best_depth == (float)1e15) {
		return;
	}
	Vector3 sA[Volume::MAX_SUPPORTS], sB[Volume::MAX_SUPPORTS];
	int cA = 0, cB = 0;
	A.get_support(-best_axis, tA, sA, cA, Volume::MAX_SUPPORTS);
	B.get_support(best_axis, tB, sB, cB, Volume::MAX_SUPPORTS);
	ContactSolver::solve(sA, cA, sB, cB, p_handler);
}

// One axis test after another in order, each projected by the volumes
// themselves; false once an axis separates.
struct ModelAxes {
	const VolumeSeparator &rule;
	const Volume &hull;
	const Matrix4 &hull_transform;
	const Volume &other;
	const Matrix4 &other_transform;
	float best_depth = 1e15f;
	Vector3 best_axis;

	ModelAxes(const VolumeSeparator &p_rule, const Volume &p_hull, const Matrix4 &p_hull_transform, const Volume &p_other, const Matrix4 &p_other_transform) :
			rule(p_rule), hull(p_hull), hull_transform(p_hull_transform), other(p_other), other_transform(p_other_transform) {}

	bool test(const Vector3 &p_axis) {
		float min_H = 0, max_H = 0, min_O = 0, max_O = 0;
		hull.project_range(p_axis, hull_transform, min_H, max_H);
		other.project_range(p_axis, other_transform, min_O, max_O);
		return rule.test_projection(p_axis, best_depth, best_axis, min_H, max_H, min_O, max_O);
	}
	// Skipped when shorter than 0.01, else normalised and tested.
	bool direction(Vector3 p_axis) {
		if (!((double)p_axis.squared_length() >= 0.0001)) {
			return true;
		}
		p_axis.normalize();
		return test(p_axis);
	}
	Vector3 vertex(const ConvexPolygonVolume &p_hull, int p_index) const {
		Vector3 v = p_hull.get_vertex(p_index);
		return hull_transform.transform(v);
	}
};

// The sphere-convex test: faces, edge perpendiculars, vertex directions.
void model_sphere(const VolumeSeparator &p_rule, const ConvexPolygonVolume &H, const Matrix4 &tH, const SphereVolume &S, const Matrix4 &tS,
		bool p_sphere_first, VolumeContactHandler *p_handler) {
	ModelAxes m(p_rule, H, tH, S, tS);
	Vector3 c = tS.get_translation();
	for (int i = 0; i < H.get_face_count(); i++) {
		Vector3 n = H.get_face_plane(i).normal;
		if (!m.test(tH.transform_no_translation(n))) {
			return;
		}
	}
	for (int i = 0; i < H.get_edge_count(); i++) {
		Vector3 a = m.vertex(H, H.get_edge_v1(i)), b = m.vertex(H, H.get_edge_v2(i));
		Vector3 e = b - a;
		if (!m.direction(Vector3::cross(Vector3::cross(e, b - c), e))) {
			return;
		}
	}
	for (int i = 0; i < H.get_vertex_count(); i++) {
		if (!m.direction(c - m.vertex(H, i))) {
			return;
		}
	}
	if (m.best_depth == 1e15f) {
		return;
	}
	Vector3 sH[Volume::MAX_SUPPORTS], sS[Volume::MAX_SUPPORTS];
	int cH = 0, cS = 0;
	H.get_support(-m.best_axis, tH, sH, cH, Volume::MAX_SUPPORTS);
	S.get_support(m.best_axis, tS, sS, cS, Volume::MAX_SUPPORTS);
	if (p_sphere_first) {
		ContactSolver::solve(sS, cS, sH, cH, p_handler);
	} else {
		ContactSolver::solve(sH, cH, sS, cS, p_handler);
	}
}

// The pill-convex test: faces, edge-and-core axes, each cap's edge and vertex
// axes, then the axes of the hull swept along the core.
void model_pill(const VolumeSeparator &p_rule, const ConvexPolygonVolume &H, const Matrix4 &tH, const PillVolume &P, const Matrix4 &tP,
		bool p_pill_first, VolumeContactHandler *p_handler) {
	ModelAxes m(p_rule, H, tH, P, tP);
	const float *el = tP.elements;
	Vector3 half_axis = Vector3(el[4], el[5], el[6]) * P.get_half_height();
	Vector3 centre = tP.get_translation();
	auto edge = [&](int i, Vector3 &a, Vector3 &b) {
		a = m.vertex(H, H.get_edge_v1(i));
		b = m.vertex(H, H.get_edge_v2(i));
	};
	auto cap = [&](const Vector3 &c) {
		for (int i = 0; i < H.get_edge_count(); i++) {
			Vector3 a, b;
			edge(i, a, b);
			Vector3 e = b - a;
			if (!m.direction(Vector3::cross(Vector3::cross(e, b - c), e))) {
				return false;
			}
		}
		for (int i = 0; i < H.get_vertex_count(); i++) {
			if (!m.direction(c - m.vertex(H, i))) {
				return false;
			}
		}
		return true;
	};
	for (int i = 0; i < H.get_face_count(); i++) {
		Vector3 n = H.get_face_plane(i).normal;
		if (!m.test(tH.transform_no_translation(n))) {
			return;
		}
	}
	for (int i = 0; i < H.get_edge_count(); i++) {
		Vector3 a, b;
		edge(i, a, b);
		Vector3 e = b - a;
		if (!m.direction(Vector3::cross(Vector3::cross(e, half_axis), e))) {
			return;
		}
	}
	if (!cap(centre + half_axis) || !cap(centre - half_axis)) {
		return;
	}
	for (int i = 0; i < H.get_edge_count(); i++) {
		Vector3 a, b;
		edge(i, a, b);
		if (!m.direction(Vector3::cross(b - a, half_axis))) {
			return;
		}
	}
	for (int i = 0; i < H.get_vertex_count(); i++) {
		Vector3 v = m.vertex(H, i);
		if (!m.direction(Vector3::cross(Vector3::cross(half_axis, centre - v), half_axis))) {
			return;
		}
	}
	if (m.best_depth == 1e15f) {
		return;
	}
	Vector3 sH[Volume::MAX_SUPPORTS], sP[Volume::MAX_SUPPORTS];
	int cH = 0, cP = 0;
	H.get_support(-m.best_axis, tH, sH, cH, Volume::MAX_SUPPORTS);
	P.get_support(m.best_axis, tP, sP, cP, Volume::MAX_SUPPORTS);
	pill_contacts::solve(p_pill_first, sH, cH, sP, cP, p_handler);
}

bool same_bits(const Vector3 &p_a, const Vector3 &p_b) {
	return memcmp(&p_a, &p_b, sizeof(Vector3)) == 0;
}

struct Shape {
	const char *name;
	ConvexPolygonVolume *(*make)(std::mt19937 &);
};

ConvexPolygonVolume *random_box(std::mt19937 &p_rng) {
	std::uniform_real_distribution<float> size(0.2f, 1.5f);
	return memnew(ConvexPolygonVolume(Vector3(size(p_rng), size(p_rng), size(p_rng))));
}

ConvexPolygonVolume *unit_box(std::mt19937 &) {
	return memnew(ConvexPolygonVolume(Vector3(0.5f, 0.5f, 0.5f)));
}

// Six and eight sides have parallel side edges and opposite faces; five has neither.
ConvexPolygonVolume *random_prism(std::mt19937 &p_rng) {
	std::uniform_int_distribution<int> sides(5, 8);
	std::uniform_real_distribution<float> size(0.3f, 1.2f);
	int n = sides(p_rng);
	float radius = size(p_rng);
	return memnew(ConvexPolygonVolume(n, radius, size(p_rng)));
}

// A quarter turn about a random axis, or none: exact placements whose depths tie.
Matrix4 right_angled(std::mt19937 &p_rng, const Vector3 &p_origin) {
	std::uniform_int_distribution<int> pick(0, 3);
	Matrix4 m;
	int axis = pick(p_rng);
	if (axis < 3) {
		Vector3 a(axis == 0, axis == 1, axis == 2);
		m.load_rotate(a, (float)(M_PI / 2 * pick(p_rng)));
	}
	m.set_translation(p_origin);
	return m;
}

// Offsets on a grid of quarters, so faces touch and overlaps tie exactly.
Vector3 grid_spot(std::mt19937 &p_rng) {
	std::uniform_int_distribution<int> step(-6, 6);
	return Vector3(step(p_rng) * 0.25f, step(p_rng) * 0.25f, step(p_rng) * 0.25f);
}

Vector3 free_spot(std::mt19937 &p_rng) {
	std::uniform_real_distribution<float> spot(-2.2f, 2.2f);
	return Vector3(spot(p_rng), spot(p_rng), spot(p_rng));
}

struct Scene {
	const char *name;
	Shape shape_A;
	Shape shape_B;
	bool exact; // right angles on a grid, else free rotations
};

const Scene scenes[] = {
	{ "free boxes", { "box", random_box }, { "box", random_box }, false },
	{ "unit boxes on a grid", { "unit box", unit_box }, { "unit box", unit_box }, true },
	{ "boxes on a grid", { "box", random_box }, { "box", random_box }, true },
	{ "free prisms", { "prism", random_prism }, { "prism", random_prism }, false },
	{ "prisms and boxes on a grid", { "prism", random_prism }, { "box", random_box }, true },
	{ "free box and prism", { "box", random_box }, { "prism", random_prism }, false },
};

class ConvexSeparatorAxes : public collision_test::CollisionTest {};

TEST_F(ConvexSeparatorAxes, ContactsMatchTheFullAxisTestBitForBit) {
	ConvexSeparator separator;
	for (const Scene &scene : scenes) {
		std::mt19937 rng(20261216);
		int touching = 0;
		for (int i = 0; i < 3000; i++) {
			ConvexPolygonVolume *A = scene.shape_A.make(rng);
			ConvexPolygonVolume *B = scene.shape_B.make(rng);
			Matrix4 tA = scene.exact ? right_angled(rng, Vector3()) : ccd_boxes::random_rotation(rng, Vector3());
			Matrix4 tB = scene.exact ? right_angled(rng, grid_spot(rng)) : ccd_boxes::random_rotation(rng, free_spot(rng));
			ContactList got, want;
			separator.separate(*A, tA, *B, tB, &got);
			model_separate(separator, *A, tA, *B, tB, &want);
			std::string where = std::string(scene.name) + ", placement " + std::to_string(i);
			ASSERT_EQ(got.size(), want.size()) << where;
			for (size_t k = 0; k < got.size(); k++) {
				EXPECT_TRUE(same_bits(got.contacts[k].point_A, want.contacts[k].point_A)) << where << ", contact " << k;
				EXPECT_TRUE(same_bits(got.contacts[k].point_B, want.contacts[k].point_B)) << where << ", contact " << k;
			}
			touching += got.size() > 0 ? 1 : 0;
			memdelete(A);
			memdelete(B);
		}
		// Both outcomes are well represented in every scene.
		EXPECT_GT(touching, 300) << scene.name;
		EXPECT_LT(touching, 2700) << scene.name;
	}
}

void expect_same(const ContactList &p_got, const ContactList &p_want, const std::string &p_where) {
	ASSERT_EQ(p_got.size(), p_want.size()) << p_where;
	for (size_t k = 0; k < p_got.size(); k++) {
		EXPECT_TRUE(same_bits(p_got.contacts[k].point_A, p_want.contacts[k].point_A)) << p_where << ", contact " << k;
		EXPECT_TRUE(same_bits(p_got.contacts[k].point_B, p_want.contacts[k].point_B)) << p_where << ", contact " << k;
	}
}

// Spheres and pills against boxes and prisms, in both orders, placed freely
// and at right angles on a grid.
// Separates the hull from the sphere and from the pill, each in both orders,
// and compares every contact with the full axis tests; counts the touching pairs.
struct SphereAndPillCheck {
	SphereConvexSeparator spheres;
	PillConvexSeparator pills;
	int touching_spheres = 0, touching_pills = 0;

	void run(const ConvexPolygonVolume &H, const Matrix4 &tH, const SphereVolume &S, const Matrix4 &tS, const PillVolume &P,
			const Matrix4 &tP, const std::string &p_where) {
		for (int first = 0; first < 2; first++) {
			ContactList got, want;
			if (first) {
				spheres.separate(S, tS, H, tH, &got);
			} else {
				spheres.separate(H, tH, S, tS, &got);
			}
			model_sphere(spheres, H, tH, S, tS, first != 0, &want);
			expect_same(got, want, p_where + ", sphere" + (first ? " first" : " second"));
			touching_spheres += got.size() > 0 ? 1 : 0;

			ContactList got_pill, want_pill;
			if (first) {
				pills.separate(P, tP, H, tH, &got_pill);
			} else {
				pills.separate(H, tH, P, tP, &got_pill);
			}
			model_pill(pills, H, tH, P, tP, first != 0, &want_pill);
			expect_same(got_pill, want_pill, p_where + ", pill" + (first ? " first" : " second"));
			touching_pills += got_pill.size() > 0 ? 1 : 0;
		}
	}

	// Both outcomes are well represented.
	void expect_both_outcomes(int p_placements) const {
		EXPECT_GT(touching_spheres, p_placements / 5);
		EXPECT_LT(touching_spheres, p_placements * 9 / 5);
		EXPECT_GT(touching_pills, p_placements / 5);
		EXPECT_LT(touching_pills, p_placements * 9 / 5);
	}
};

TEST_F(ConvexSeparatorAxes, SphereAndPillContactsMatchTheirFullAxisTestsBitForBit) {
	SphereAndPillCheck check;
	std::mt19937 rng(20261217);
	std::uniform_real_distribution<float> size(0.2f, 1.5f);
	const int PLACEMENTS = 4000;
	for (int i = 0; i < PLACEMENTS; i++) {
		bool exact = i % 2 != 0;
		ConvexPolygonVolume *H = i % 3 == 0 ? random_prism(rng) : random_box(rng);
		SphereVolume *S = memnew(SphereVolume(size(rng)));
		PillVolume *P = memnew(PillVolume(size(rng), size(rng) * 0.5f));
		Matrix4 tH = exact ? right_angled(rng, Vector3()) : ccd_boxes::random_rotation(rng, Vector3());
		Matrix4 tO = exact ? right_angled(rng, grid_spot(rng)) : ccd_boxes::random_rotation(rng, free_spot(rng));
		check.run(*H, tH, *S, tO, *P, tO, "placement " + std::to_string(i));
		memdelete(H);
		memdelete(S);
		memdelete(P);
	}
	check.expect_both_outcomes(PLACEMENTS);
}

// A point of the box's surface and the outward direction there: the box point
// nearest a far point in a random direction, and the way to that point.
void surface_point(std::mt19937 &p_rng, const double p_extents[3], double r_point[3], double r_out[3]) {
	std::normal_distribution<double> gauss;
	double far[3], n = 0;
	for (int k = 0; k < 3; k++) {
		far[k] = gauss(p_rng) * 10;
		r_point[k] = std::max(-p_extents[k], std::min(p_extents[k], far[k]));
		r_out[k] = far[k] - r_point[k];
		n += r_out[k] * r_out[k];
	}
	n = std::sqrt(n);
	for (int k = 0; k < 3; k++) {
		r_out[k] /= n;
	}
}

// Spheres and pills placed a hair from a box's face, edge or corner, apart or
// overlapping, with the box or the other volume sometimes stretched (a
// placement that is not rigid is tested the long way) and some far from the
// origin: many axes have depths close together and close to zero, where a
// shortcut on the axes would show first.
TEST_F(ConvexSeparatorAxes, GrazingAndStretchedPlacementsMatchTheFullAxisTestsBitForBit) {
	SphereAndPillCheck check;
	std::mt19937 rng(20261218);
	std::uniform_real_distribution<float> size(0.2f, 1.5f);
	const double hairs[] = { -1e-3, -1e-5, -1e-7, 0, 1e-7, 1e-5, 1e-3 };
	std::uniform_int_distribution<int> hair(0, 6);
	const int PLACEMENTS = 4000;
	for (int i = 0; i < PLACEMENTS; i++) {
		Vector3 half(size(rng), size(rng), size(rng));
		ConvexPolygonVolume *H = memnew(ConvexPolygonVolume(half));
		float radius = size(rng) * 0.5f;
		float height = size(rng);
		SphereVolume *S = memnew(SphereVolume(radius));
		PillVolume *P = memnew(PillVolume(height, radius));
		// Some pairs far from the origin, where rounding grows with the coordinates.
		const Vector3 offsets[] = { Vector3(), Vector3(), Vector3(1000, -500, 250), Vector3(), Vector3(3e5f, 0, -2e5f), Vector3() };
		Vector3 offset = offsets[i % 6];
		Matrix4 tH = i % 4 == 0 ? right_angled(rng, offset) : ccd_boxes::random_rotation(rng, offset);
		Matrix4 tO = ccd_boxes::random_rotation(rng, Vector3());
		if (i % 5 == 1) {
			tH.scale(1.0f, 1.5f, 1.0f);
		}
		if (i % 7 == 3) {
			tO.scale(1.0001f, 1.0f, 1.0f);
		}
		// The builder's half sizes: y along X, x along Y.
		const double extents[3] = { half.y, half.x, half.z };
		double q[3], out[3];
		surface_point(rng, extents, q, out);
		double gap = radius + hairs[hair(rng)];
		Vector3 near((float)(q[0] + out[0] * gap), (float)(q[1] + out[1] * gap), (float)(q[2] + out[2] * gap));
		tH.transform(near);
		// The pill's other cap centre lies on the outward side.
		const float *o = tO.elements;
		Vector3 core = Vector3(o[4], o[5], o[6]) * (height * 0.5f);
		Vector3 outward(out[0], out[1], out[2]);
		tH.transform_no_translation(outward);
		Vector3 pill_centre = core.dot(outward) >= 0 ? near + core : near - core;
		Matrix4 tS = tO, tP = tO;
		tS.set_translation(near);
		tP.set_translation(pill_centre);
		check.run(*H, tH, *S, tS, *P, tP, "placement " + std::to_string(i));
		memdelete(H);
		memdelete(S);
		memdelete(P);
	}
	check.expect_both_outcomes(PLACEMENTS);
}

} // namespace
