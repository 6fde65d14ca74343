// The triangle volume: its type answers, no properties, and the centre, box, range, supports, segment answer and inertia of one placed face.
#include <gtest/gtest.h>

#include "collision/collision_test_helpers.h"
#include "collision/triangle_volume.h"

using collision_test::near;
using collision_test::placement;
using collision_test::text;
using collision_test::translation;

namespace {

// Tests on this fixture make their triangle directly; the factory test uses the one below.
class TriangleVolumeTest : public collision_test::CollisionTest {};

class TriangleFactory : public collision_test::WithStore {};

// (0, 0, 0), (1, 0, 0), (0, 1, 0): its clockwise normal is -Z.
Face3 corner_face() {
	return Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
}

} // namespace

TEST_F(TriangleVolumeTest, AnswersItsTypeAndEveryAncestor) {
	TriangleVolume triangle;
	collision_test::expect_volume_identity(triangle, "TriangleVolume", Volume::TRIANGLE, 3);
}

// An unknown name reads as nil, and setting it changes nothing: the second vertex is still at the
// origin afterwards.
TEST_F(TriangleVolumeTest, HasNoProperties) {
	TriangleVolume triangle;
	List<IAPI::PropertyInfo> list;
	triangle.get_property_list(&list);
	EXPECT_EQ(list.size(), 0);
	EXPECT_EQ(triangle.get("face").get_type(), Variant::NIL);
	triangle.set("face", Variant(1.0));
	// Called without an argument, set_face() reads the face; with one, it stores it.
	EXPECT_EQ(triangle.set_face().vertex[1], Vector3());
}

TEST_F(TriangleVolumeTest, ANewTriangleHasEveryVertexAtTheOrigin) {
	TriangleVolume triangle;
	Face3 face = triangle.set_face();
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(face.vertex[i], Vector3()) << i;
	}
	// The centre of three vertices at the origin is the origin, so the answer is the translation
	// itself.
	EXPECT_EQ(triangle.get_center(translation(4, 5, 6)), Vector3(4, 5, 6));
}

TEST_F(TriangleVolumeTest, TheFaceIsCopiedInAndReadBack) {
	TriangleVolume triangle;
	Face3 face = corner_face();
	triangle.set_face(face);
	// Changing the caller's face after the call must not reach the volume, which keeps its own
	// copy.
	face.vertex[0] = Vector3(9, 9, 9);
	EXPECT_EQ(triangle.set_face().vertex[0], Vector3(0, 0, 0));
	EXPECT_EQ(triangle.set_face().vertex[2], Vector3(0, 1, 0));
}

TEST_F(TriangleVolumeTest, CentreBoxAndRangeOfThePlacedFace) {
	// The centre is the mean of the vertices, (1/3, 1/3, 0) before placing. In the last case the
	// vertices land at (2, 0, 0), (1, 0, 0) and (2, -1, 0), so the box starts at (1, -1, 0) and x
	// runs from 1 to 2.
	struct {
		const char *name;
		Matrix4 at;
		Vector3 centre, box_pos, box_size;
		float min_x, max_x;
	} cases[] = {
		{ "at the identity", Matrix4(), Vector3(1 / 3.0f, 1 / 3.0f, 0), Vector3(0, 0, 0), Vector3(1, 1, 0), 0, 1 },
		{ "moved up Z", translation(0, 0, 5), Vector3(1 / 3.0f, 1 / 3.0f, 5), Vector3(0, 0, 5), Vector3(1, 1, 0), 0, 1 },
		// A half turn about Z: (1, 0, 0) goes to (-1, 0, 0) and (0, 1, 0) to (0, -1, 0).
		{ "turned and moved", placement(Vector3(0, 0, 1), 3.14159265f, Vector3(2, 0, 0)), Vector3(2 - 1 / 3.0f, -1 / 3.0f, 0),
				Vector3(1, -1, 0), Vector3(1, 1, 0), 1, 2 },
	};
	TriangleVolume triangle;
	triangle.set_face(corner_face());
	for (const auto &c : cases) {
		EXPECT_TRUE(near(triangle.get_center(c.at), c.centre)) << c.name;
		Rect3 box = triangle.compute_AABB(c.at);
		EXPECT_TRUE(near(box.pos, c.box_pos)) << c.name;
		EXPECT_TRUE(near(box.size, c.box_size)) << c.name;
		float lo = 0, hi = 0;
		triangle.project_range(Vector3(1, 0, 0), c.at, lo, hi);
		EXPECT_NEAR(lo, c.min_x, 1e-6) << c.name;
		EXPECT_NEAR(hi, c.max_x, 1e-6) << c.name;
	}
}

// The number of supports follows from how the direction lies to the face, and the caller's maximum
// limits it.
TEST_F(TriangleVolumeTest, SupportsAreAVertexAnEdgeOrTheFace) {
	TriangleVolume triangle;
	triangle.set_face(corner_face());
	Matrix4 at = translation(0, 0, 2);
	// Along the normal all three vertices are level, so the face is the answer. Along (1, 1, 0)
	// the vertices (1, 0, 0) and (0, 1, 0) are level and the origin lies behind, which leaves an
	// edge. Along (1, -0.3, 0) the products before scaling are 0, 1 and -0.3, so (1, 0, 0) stands
	// alone.
	struct {
		const char *name;
		Vector3 direction;
		int max;
		int count;
	} cases[] = {
		{ "the face, along its normal", Vector3(0, 0, -1), Volume::MAX_SUPPORTS, 3 },
		{ "a vertex, when one point is asked for", Vector3(0, 0, -1), 1, 1 },
		{ "the far vertex", Vector3(1, -0.3f, 0).get_normalized(), Volume::MAX_SUPPORTS, 1 },
		{ "the edge across the diagonal", Vector3(1, 1, 0).get_normalized(), Volume::MAX_SUPPORTS, 2 },
	};
	for (const auto &c : cases) {
		Vector3 points[Volume::MAX_SUPPORTS];
		int count = 0;
		triangle.get_support(c.direction, at, points, count, c.max);
		EXPECT_EQ(count, c.count) << c.name;
		for (int i = 0; i < count; i++) {
			// The placement lifts the face to z = 2, so a support left in local space would show z
			// = 0.
			EXPECT_EQ(points[i].z, 2.0f) << c.name << ", point " << i;
		}
	}
	Vector3 far_vertex;
	int count = 0;
	// The buffer is a single vector, so the maximum has to be 1.
	triangle.get_support(Vector3(1, -0.3f, 0).get_normalized(), at, &far_vertex, count, 1);
	EXPECT_EQ(far_vertex, Vector3(1, 0, 2));
}

// The segment crosses the face at (0.2, 0.2, 0), well inside it, and the answer is still no hit.
TEST_F(TriangleVolumeTest, NeverReportsASegmentHitAndLeavesTheOutputsAlone) {
	TriangleVolume triangle;
	triangle.set_face(corner_face());
	// Two different marks, so that writing either output, or swapping them, would be seen.
	Vector3 point(9, 9, 9), normal(8, 8, 8);
	EXPECT_FALSE(triangle.intersect_segment(Matrix4(), Vector3(0.2f, 0.2f, -1), Vector3(0.2f, 0.2f, 1), point, normal));
	EXPECT_EQ(point, Vector3(9, 9, 9));
	EXPECT_EQ(normal, Vector3(8, 8, 8));
}

// No face is set, so the answer depends neither on the vertices nor on the mass, and a mass of 0
// needs no special case.
TEST_F(TriangleVolumeTest, InertiaIsOneWhateverTheMass) {
	TriangleVolume triangle;
	EXPECT_EQ(triangle.get_local_inertia(10), Vector3(1, 1, 1));
	EXPECT_EQ(triangle.get_local_inertia(0), Vector3(1, 1, 1));
}

TEST_F(TriangleFactory, MakesADefaultTriangleReadingNoParameter) {
	Table<String, Variant> params;
	// A number is no face. It must be passed over without a report, and the vertices must stay at
	// the origin.
	params.set("face", Variant(3.0));
	test_support::ReportCapture capture;
	IAPIRef made = TriangleVolume::_iapi_default_instance_func("TriangleVolume", params);
	ASSERT_FALSE(made.is_null());
	EXPECT_TRUE(capture.texts().empty());
	// The cast proves the type made; the reference above has to outlive this pointer.
	TriangleVolume *triangle = dynamic_cast<TriangleVolume *>(made.ptr());
	ASSERT_NE(triangle, nullptr);
	EXPECT_EQ(triangle->set_face().vertex[2], Vector3());
}
