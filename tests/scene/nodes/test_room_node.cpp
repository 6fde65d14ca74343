// Room nodes: the geometry gathered from the subtree into the room's space, the hull around it, its box, and the hull's edges drawn as lines.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "scene/nodes/camera_node_test_support.h"
#include "scene/nodes/dummy_node.h"
#include "scene/nodes/room_node.h"
#include "scene/scene_test_support.h"
#include "support/test_support.h"

using camera_node_test::Command;
using test_support::ReportCapture;

namespace {

// A drawable node that shows a fixed set of triangles.
class Solid : public VisualNode {
public:
	DVector<Face3> faces;
	void draw(const SpatialRenderData &) override {}
	DVector<Face3> get_visible_geometry() const override { return faces; }
};

typedef IRef<RoomNode> RoomRef;

struct Box {
	double lo[3], hi[3];
};

// Bounds of a set of points, computed here.
Box bounds(const std::vector<Vector3> &p_points) {
	Box b = { { 1e30, 1e30, 1e30 }, { -1e30, -1e30, -1e30 } };
	for (const Vector3 &p : p_points) {
		const float c[3] = { p.x, p.y, p.z };
		for (int i = 0; i < 3; i++) {
			b.lo[i] = std::min(b.lo[i], (double)c[i]);
			b.hi[i] = std::max(b.hi[i], (double)c[i]);
		}
	}
	return b;
}

std::vector<Vector3> hull_points(const DVector<Face3> &p_faces) {
	std::vector<Vector3> out;
	for (int i = 0; i < p_faces.size(); i++) {
		for (int v = 0; v < 3; v++) {
			out.push_back(p_faces.get(i).vertex[v]);
		}
	}
	return out;
}

// Every edge of a closed surface is met once in each direction.
bool closed(const DVector<Face3> &p_faces) {
	typedef std::tuple<float, float, float, float, float, float> Edge;
	std::map<Edge, int> count;
	for (int i = 0; i < p_faces.size(); i++) {
		Face3 f = p_faces.get(i);
		for (int e = 0; e < 3; e++) {
			const Vector3 &a = f.vertex[e], &b = f.vertex[(e + 1) % 3];
			count[Edge(a.x, a.y, a.z, b.x, b.y, b.z)]++;
		}
	}
	for (const auto &entry : count) {
		Edge back(std::get<3>(entry.first), std::get<4>(entry.first), std::get<5>(entry.first), std::get<0>(entry.first),
				std::get<1>(entry.first), std::get<2>(entry.first));
		auto it = count.find(back);
		if (it == count.end() || it->second != entry.second) {
			return false;
		}
	}
	return true;
}

// The hull wraps exactly the given points: it lies within their bounds grown
// by the wrapping margin, and its own bounds reach them to within one cell.
void expect_hull_around(const RoomRef &p_room, const std::vector<Vector3> &p_points) {
	DVector<Face3> hull = p_room->get_visibility_faces();
	ASSERT_GT(hull.size(), 0);
	EXPECT_TRUE(closed(hull));
	Box want = bounds(p_points);
	Box got = bounds(hull_points(hull));
	for (int i = 0; i < 3; i++) {
		EXPECT_GE(got.lo[i], want.lo[i] - 0.0101) << i;
		EXPECT_LE(got.hi[i], want.hi[i] + 0.0101) << i;
		EXPECT_LE(got.lo[i], want.lo[i] + 1e-4) << i;
		EXPECT_GE(got.hi[i], want.hi[i] - 1e-4) << i;
	}
	Rect3 box = p_room->get_local_AABB();
	EXPECT_NEAR(box.pos.x, got.lo[0], 1e-5);
	EXPECT_NEAR(box.pos.y, got.lo[1], 1e-5);
	EXPECT_NEAR(box.pos.z, got.lo[2], 1e-5);
	EXPECT_NEAR(box.pos.x + box.size.x, got.hi[0], 1e-5);
	EXPECT_NEAR(box.pos.y + box.size.y, got.hi[1], 1e-5);
	EXPECT_NEAR(box.pos.z + box.size.z, got.hi[2], 1e-5);
}

DVector<Face3> one_triangle() {
	DVector<Face3> faces;
	faces.resize(1);
	faces.set(0, Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0.5f)));
	return faces;
}

class Rooms : public camera_node_test::RecorderTest {};

} // namespace

TEST_F(Rooms, NoDrawableDescendantsLeaveTheRoomEmpty) {
	RoomRef room = iref_from_new<RoomNode>(memnew(RoomNode));
	room->add_child(iref_from_new<Node>(memnew(DummyNode)));
	Rect3 before = room->get_local_AABB();
	room->call("generate_visibility", List<Variant>());
	EXPECT_EQ(room->get_visibility_faces().size(), 0);
	EXPECT_EQ(room->get_local_AABB().size.x, before.size.x);
	room->draw(SpatialRenderData());
	EXPECT_TRUE(renderer->commands.empty());
	List<IAPI::MethodInfo> methods;
	room->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_TRUE(methods.begin()->get().name == "generate_visibility");
}

TEST_F(Rooms, ATriangleBelowIsWrappedAndDrawnAsLines) {
	RoomRef room = iref_from_new<RoomNode>(memnew(RoomNode));
	IRef<Solid> solid = iref_from_new<Solid>(memnew(Solid));
	solid->faces = one_triangle();
	room->add_child(solid);
	room->generate_visibility();
	expect_hull_around(room, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0.5f) });

	room->draw(SpatialRenderData());
	DVector<Face3> hull = room->get_visibility_faces();
	const std::vector<Command> &c = renderer->commands;
	ASSERT_EQ(c.size(), 2u + 3u * hull.size());
	EXPECT_EQ(c[0].kind, Command::MATRIX);
	EXPECT_EQ(c[1].kind, Command::MATERIAL);
	for (int i = 0; i < hull.size(); i++) {
		Face3 f = hull.get(i);
		for (int e = 0; e < 3; e++) {
			const Command &line = c[2 + 3 * i + e];
			ASSERT_EQ(line.points, 2);
			EXPECT_FALSE(line.normals || line.colors || line.uvs);
			EXPECT_EQ(line.vertices[0].x, f.vertex[e].x);
			EXPECT_EQ(line.vertices[1].y, f.vertex[(e + 1) % 3].y);
			EXPECT_EQ(line.vertices[1].z, f.vertex[(e + 1) % 3].z);
		}
	}
	// The same again without changes gives the same faces.
	room->generate_visibility();
	DVector<Face3> again = room->get_visibility_faces();
	ASSERT_EQ(again.size(), hull.size());
	for (int i = 0; i < hull.size(); i++) {
		EXPECT_EQ(again.get(i).vertex[2].x, hull.get(i).vertex[2].x);
	}
}

// The child's triangles reach the room's space through the child's matrix
// relative to the room, whatever the room's own placement.
TEST_F(Rooms, GeometryIsGatheredInTheRoomsSpace) {
	struct Case {
		float room_yaw, child_roll;
	} cases[] = { { 0, 0 }, { 1.5707963f, 0 }, { 0.6f, 1.5707963f } };
	for (const Case &k : cases) {
		RoomRef room = iref_from_new<RoomNode>(memnew(RoomNode));
		Matrix4 rm;
		rm.load_translate(10, 0, 0);
		rm.rotate_y(k.room_yaw);
		room->set_global_matrix(rm);
		IRef<Node> middle = iref_from_new<Node>(memnew(DummyNode));
		room->add_child(middle);
		IRef<Solid> solid = iref_from_new<Solid>(memnew(Solid));
		solid->faces = one_triangle();
		Matrix4 local;
		local.load_translate(2, 0, 0);
		local.rotate_z(k.child_roll);
		solid->set_local_matrix(local);
		middle->add_child(solid);
		room->generate_visibility();
		// In the room's space: roll about z by the angle, then 2 along x.
		double c = std::cos(k.child_roll), s = std::sin(k.child_roll);
		std::vector<Vector3> expected;
		for (const Vector3 &v : { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0.5f) }) {
			expected.push_back(Vector3((float)(c * v.x - s * v.y + 2), (float)(s * v.x + c * v.y), v.z));
		}
		expect_hull_around(room, expected);
		// Moving the child afterwards keeps the old faces until the next call.
		int before = room->get_visibility_faces().size();
		solid->set_local_matrix(scene_test::translated(50, 0, 0));
		EXPECT_EQ(room->get_visibility_faces().size(), before);
		// Drawing goes through the room's world matrix.
		renderer->commands.clear();
		room->draw(SpatialRenderData());
		ASSERT_FALSE(renderer->commands.empty());
		EXPECT_TRUE(camera_node_test::same_matrix(renderer->commands[0].matrix, rm));
	}
}
