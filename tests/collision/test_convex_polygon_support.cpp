// The convex polyhedron's support feature against a plain walk of its vertices, faces and edges, to the last bit, for small and large hulls, tied and grazing directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "collision/ccd_boxes.h"
#include "collision/collision_test_helpers.h"
#include "collision/convex_polygon_volume.h"
#include "os/memory.h"

namespace {

// The support walk as the volume's contract describes it: the first vertex of
// the greatest dot, then the face holding it that faces the direction most
// (0.98 at least, a later face winning a tie), else the edge through it most
// nearly at right angles (0.02 at most, a later edge winning a tie).
std::vector<Vector3> model_support(const ConvexPolygonVolume &p_hull, const Vector3 &p_direction, const Matrix4 &p_transform, int p_max) {
	Vector3 local(p_direction.dot(p_transform.get_x()), p_direction.dot(p_transform.get_y()), p_direction.dot(p_transform.get_z()));
	auto placed = [&](int p_vertex) {
		Vector3 v = p_hull.get_vertex(p_vertex);
		return p_transform.transform(v);
	};
	int support = -1;
	float best = 0;
	for (int i = 0; i < p_hull.get_vertex_count(); i++) {
		float d = local.dot(p_hull.get_vertex(i));
		if (support == -1 || d > best) {
			best = d;
			support = i;
		}
	}
	if (p_max == 1) {
		return { placed(support) };
	}
	int face = -1;
	float face_dot = 0;
	for (int i = 0; i < p_hull.get_face_count(); i++) {
		bool holds = false;
		for (int j = 0; j < p_hull.get_face_index_count(i); j++) {
			holds = holds || p_hull.get_face_index(i, j) == support;
		}
		float d = local.dot(p_hull.get_face_plane(i).normal);
		if (holds && d >= 0.98 && (face == -1 || d >= face_dot)) {
			face = i;
			face_dot = d;
		}
	}
	std::vector<Vector3> out;
	if (face != -1) {
		for (int i = 0; i < p_hull.get_face_index_count(face) && i < p_max; i++) {
			out.push_back(placed(p_hull.get_face_index(face, i)));
		}
		return out;
	}
	int edge = -1;
	float edge_dot = 0;
	for (int i = 0; i < p_hull.get_edge_count(); i++) {
		if (p_hull.get_edge_v1(i) != support && p_hull.get_edge_v2(i) != support) {
			continue;
		}
		float d = std::fabs(local.dot(p_hull.get_edge_normal(i)));
		if (d <= 0.02 && (edge == -1 || d <= edge_dot)) {
			edge = i;
			edge_dot = d;
		}
	}
	if (edge != -1) {
		return { placed(p_hull.get_edge_v1(edge)), placed(p_hull.get_edge_v2(edge)) };
	}
	return { placed(support) };
}

struct Hull {
	const char *name;
	ConvexPolygonVolume *(*make)();
};

const Hull hulls[] = {
	{ "box", [] { return memnew(ConvexPolygonVolume(Vector3(0.3f, 0.7f, 1.1f))); } },
	{ "cube", [] { return memnew(ConvexPolygonVolume(Vector3(0.5f, 0.5f, 0.5f))); } },
	{ "triangular prism", [] { return memnew(ConvexPolygonVolume(3, 0.6f, 0.4f)); } },
	{ "square prism", [] { return memnew(ConvexPolygonVolume(4, 0.6f, 0.4f)); } },
	{ "hexagonal prism", [] { return memnew(ConvexPolygonVolume(6, 0.6f, 0.4f)); } },
	{ "twelve-sided prism", [] { return memnew(ConvexPolygonVolume(12, 0.6f, 0.4f)); } },
};

// Directions at random, along the local axes and their diagonals (where
// vertices tie), and a hair either side of the face and edge thresholds.
Vector3 direction(std::mt19937 &p_rng, int p_kind) {
	std::normal_distribution<double> gauss;
	std::uniform_int_distribution<int> pick(-1, 1);
	switch (p_kind % 4) {
		case 0: {
			double x = gauss(p_rng), y = gauss(p_rng), z = gauss(p_rng);
			double n = std::sqrt(x * x + y * y + z * z);
			return Vector3((float)(x / n), (float)(y / n), (float)(z / n));
		}
		case 1:
			return Vector3((float)pick(p_rng), (float)pick(p_rng), (float)pick(p_rng));
		case 2: {
			// Along an axis, tipped so that its dot with the face normal is near 0.98.
			std::uniform_real_distribution<double> near(0.9795, 0.9805);
			double c = near(p_rng), s = std::sqrt(1 - c * c);
			return Vector3((float)s * pick(p_rng), (float)c, (float)s * pick(p_rng));
		}
		default: {
			// Nearly at right angles to an axis: its dot with the edge near 0.02.
			std::uniform_real_distribution<double> near(0.0195, 0.0205);
			double c = near(p_rng), s = std::sqrt(1 - c * c);
			return Vector3((float)(s * 0.6), (float)(s * 0.8), (float)c);
		}
	}
}

// The hull's support feature is the plain walk's, point for point.
void expect_plain_walk(const ConvexPolygonVolume &p_hull, const Vector3 &p_direction, const Matrix4 &p_transform, int p_max, const std::string &p_where) {
	Vector3 got[Volume::MAX_SUPPORTS];
	int count = -1;
	p_hull.get_support(p_direction, p_transform, got, count, p_max);
	std::vector<Vector3> want = model_support(p_hull, p_direction, p_transform, p_max);
	ASSERT_EQ(count, (int)want.size()) << p_where;
	for (int k = 0; k < count; k++) {
		EXPECT_EQ(memcmp(&got[k], &want[k], sizeof(Vector3)), 0) << p_where << ", point " << k;
	}
}

class ConvexSupport : public collision_test::CollisionTest {};

TEST_F(ConvexSupport, EverySupportFeatureIsThePlainWalksToTheLastBit) {
	std::mt19937 rng(20261226);
	const int maxima[] = { 1, 2, 3, Volume::MAX_SUPPORTS };
	for (const Hull &h : hulls) {
		ConvexPolygonVolume *hull = h.make();
		int faces = 0, edges = 0;
		for (int i = 0; i < 4000; i++) {
			Matrix4 t = i % 3 == 0 ? Matrix4() : ccd_boxes::random_rotation(rng, Vector3(1, -2, 3));
			if (i % 7 == 0) {
				t.scale(1.0f, 1.5f, 0.5f);
			}
			Vector3 d = direction(rng, i);
			t.transform_no_translation(d);
			int p_max = maxima[i % 4];
			expect_plain_walk(*hull, d, t, p_max, std::string(h.name) + ", direction " + std::to_string(i));
			Vector3 got[Volume::MAX_SUPPORTS];
			int count = -1;
			hull->get_support(d, t, got, count, p_max);
			faces += count > 2 ? 1 : 0;
			edges += count == 2 && p_max > 2 ? 1 : 0;
		}
		// Faces and edges both come up.
		EXPECT_GT(faces, 100) << h.name;
		EXPECT_GT(edges, 20) << h.name;
		memdelete(hull);
	}
}

TEST_F(ConvexSupport, ADirectionThatIsNotANumberGivesThePlainWalksFirstVertex) {
	ConvexPolygonVolume box(Vector3(0.3f, 0.7f, 1.1f));
	const float nan = std::nanf("");
	for (const Vector3 &d : { Vector3(nan, 0, 1), Vector3(0, nan, 0), Vector3(nan, nan, nan) }) {
		expect_plain_walk(box, d, Matrix4(), Volume::MAX_SUPPORTS, "a direction with a coordinate that is not a number");
	}
}

// Edits after a support query are seen by the next one.
TEST_F(ConvexSupport, AnEditedHullAnswersWithItsNewCorners) {
	ConvexPolygonVolume box(Vector3(0.5f, 0.5f, 0.5f));
	Vector3 got[Volume::MAX_SUPPORTS];
	int count = 0;
	box.get_support(Vector3(0.1f, 0.2f, 1), Matrix4(), got, count, Volume::MAX_SUPPORTS);
	for (int i = 0; i < box.get_vertex_count(); i++) {
		box.set_vertex(i, box.get_vertex(i) * 2.0f);
	}
	std::mt19937 rng(7);
	for (int i = 0; i < 200; i++) {
		expect_plain_walk(box, direction(rng, i), Matrix4(), Volume::MAX_SUPPORTS, "moved corners, direction " + std::to_string(i));
	}
	// Face 0 given other corners and edge 0 another end: the faces and edges
	// holding each vertex change.
	box.set_face_index(0, 0, box.get_face_index(1, 0));
	box.set_edge_v1(0, box.get_edge_v2(1));
	for (int i = 0; i < 400; i++) {
		expect_plain_walk(box, direction(rng, i), Matrix4(), Volume::MAX_SUPPORTS, "other face and edge corners, direction " + std::to_string(i));
	}
}

} // namespace
