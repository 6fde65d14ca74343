// Convex-convex separator against a plain model of its axis test (every face normal, every edge pair, full projections): the same contacts to the last bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "collision/ccd_boxes.h"
#include "collision/collision_test_helpers.h"
#include "collision/contact_solver.h"
#include "collision/convex_polygon_volume.h"
#include "collision/convex_separator.h"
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

} // namespace
