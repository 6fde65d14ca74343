// Collision nodes: the body built on the volume and kept in the world and on the node, the stored properties' filters, and the debug display with and without a renderer.
#include <gtest/gtest.h>

#include "collision/convex_polygon_volume.h"
#include "collision/sphere_volume.h"
#include "physics/physics.h"
#include "physics/static_body.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/content_node_test_support.h"
#include "scene/nodes/scene_node.h"
#include "scene/scene_test_support.h"
#include "support/test_support.h"

using content_test::ContentNodeTest;
using test_support::ReportCapture;

namespace {

// Tests of a node that builds a static body from its volume. A case makes a node and gives it a
// volume first, because without one there is no body to look at. It then pushes changes through
// set() or the direct setters and reads the outcome from the body, the captured reports or the
// triangles recorded by a draw. One fixture has a recording renderer, reached as gl(); the other
// runs without a renderer to show how the debug display is refused.
IRef<CollisionNode> make_collision() {
	return iref_from_new<CollisionNode>(memnew(CollisionNode));
}

// The argument is a half extent: cube(1) reaches from -1 to 1 on each axis, which the face check
// in the drawing test relies on.
IRef<Volume> cube(float p_half) {
	return iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(p_half, p_half, p_half))));
}

class CollisionNodeTest : public ContentNodeTest {};
class CollisionNodeWithoutRenderer : public scene_test::SceneTest {};

} // namespace

TEST_F(CollisionNodeWithoutRenderer, TheDisplayCannotBeSwitchedOnAndSaysSo) {
	ASSERT_EQ(Renderer::get_singleton(), nullptr);
	IRef<CollisionNode> c = make_collision();
	c->set_volume(cube(1));
	ReportCapture capture;
	c->set("display", Variant(true));
	EXPECT_EQ(capture.single(), "Condition ' !visual_debug ' failed.");
	// The refused switch must not leave the property on, whether it is read by name or through the
	// getter.
	EXPECT_FALSE(c->get("display").get_bool());
	EXPECT_FALSE(c->is_display_on());
	// Switching off what is off is quiet.
	capture.clear();
	c->set("display", Variant(false));
	EXPECT_TRUE(capture.texts().empty());
}

TEST_F(CollisionNodeTest, TheBodyIsInTheWorldWhileTheNodeIsInTheScene) {
	SceneMainLoop loop;
	IRef<SceneNode> scene = iref_from_new<SceneNode>(memnew(SceneNode));
	loop.set_scene_tree(scene);
	IRef<CollisionNode> c = make_collision();
	c->set_volume(cube(1));
	StaticBody *outside = c->get_static_body();
	ASSERT_NE(outside, nullptr);
	EXPECT_EQ(outside->get_world(), nullptr);
	scene->add_child(c);
	EXPECT_EQ(outside->get_world(), loop.get_physics());
	// A new volume while inside: a fresh body registered at once, at the identity.
	c->set_volume(cube(2));
	// The body is fetched again because the new volume replaced the old one; the earlier pointer
	// must not be read from here on.
	StaticBody *inside = c->get_static_body();
	EXPECT_EQ(inside->get_world(), loop.get_physics());
	EXPECT_TRUE(inside->get_transform().is_identity());
	// Leaving the scene only unregisters the body, which is still on the node afterwards. Clearing
	// the volume is what removes it.
	scene->remove_child(c);
	EXPECT_EQ(inside->get_world(), nullptr);
	c->set_volume(IRef<Volume>());
	EXPECT_EQ(c->get_static_body(), nullptr);
	loop.set_scene_tree(IRef<SceneNode>());
}

TEST_F(CollisionNodeTest, AMoveReachesTheBodyAsMotionOrAsAJump) {
	// Without teleports the body keeps its place and holds the target as a pending move; with it
	// the transform is written at once. Nothing steps the physics here, so the pending move is
	// still there to read.
	for (bool teleports : { false, true }) {
		IRef<CollisionNode> c = make_collision();
		c->set_volume(cube(1));
		c->set("teleports", Variant(teleports));
		c->set_global_matrix(scene_test::translated(3, 4, 5));
		StaticBody *b = c->get_static_body();
		if (teleports) {
			EXPECT_EQ(b->get_transform().get_translation(), Vector3(3, 4, 5));
			EXPECT_FALSE(b->is_move_pending());
		} else {
			EXPECT_TRUE(b->is_move_pending());
			EXPECT_EQ(b->get_pending_transform().get_translation(), Vector3(3, 4, 5));
		}
	}
}

TEST_F(CollisionNodeTest, PropertiesTakeOnlyTheirOwnKindsOfValue) {
	IRef<CollisionNode> c = make_collision();
	c->set_volume(cube(1));
	// The rows run in order on one node, so a refused value must leave what an earlier row stored:
	// the string "3" leaves the 5 that came from 5.7, and the integer 0 leaves collidable at true.
	const struct {
		const char *property;
		Variant value;
		const char *after; // the stored value's text form
	} cases[] = {
		{ "friction", Variant(1), "1" },
		{ "friction", Variant(0.25), "0.25" },
		{ "flags", Variant(5.7), "5" },
		{ "flags", Variant(String("3")), "5" },
		{ "flags", Variant(1), "1" },
		{ "collidable", Variant(0), "true" },
		{ "collidable", Variant(false), "false" },
		{ "teleports", Variant(1), "false" },
		{ "volume", Variant(), "" },
	};
	for (const auto &c2 : cases) {
		ReportCapture capture;
		c->set(c2.property, c2.value);
		EXPECT_TRUE(capture.texts().empty()) << c2.property;
		if (std::string(c2.property) != "volume") {
			EXPECT_EQ(std::string(c->get(c2.property).get_string().utf8().get_data()), c2.after) << c2.property;
		}
	}
	// A nil value was ignored without a report, so the cube is still set.
	EXPECT_FALSE(c->get_volume().is_null());
	// Not collidable, default flags: the body reports influence and static bits.
	EXPECT_EQ(c->get_static_body()->get_flags(), 9u);
	EXPECT_EQ(c->get_static_body()->get_friction(), 0.25f);
	ReportCapture capture;
	// The node itself is a valid object but no volume. Unlike nil, it passes the filter, fails the
	// cast with a report and clears the volume, and the body goes with it.
	c->set("volume", Variant(IObjRef(IRef<IAPI>(c))));
	EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	EXPECT_TRUE(c->get_volume().is_null());
	EXPECT_EQ(c->get_static_body(), nullptr);
}

TEST_F(CollisionNodeTest, TheDisplayDrawsConvexFacesAsTranslucentTriangles) {
	IRef<CollisionNode> c = make_collision();
	c->set_volume(cube(1));
	c->set("display", Variant(true));
	// Switching on twice must not build the display twice, which would show as more than the 12
	// triangles counted below.
	c->set("display", Variant(true));
	EXPECT_TRUE(c->is_display_on());
	gl()->primitives.clear();
	c->draw(SpatialRenderData());
	// Six square faces, two triangles each, on the faces' own planes.
	ASSERT_EQ(gl()->primitives.size(), 12u);
	for (const auto &p : gl()->primitives) {
		ASSERT_EQ(p.points.size(), 3u);
		ASSERT_EQ(p.colors.size(), 3u);
		EXPECT_EQ(p.colors[0].r, 60);
		EXPECT_EQ(p.colors[0].g, 100);
		EXPECT_EQ(p.colors[0].b, 150);
		EXPECT_EQ(p.colors[0].a, 100);
		// The cube's faces lie at distance 1 from the origin, so a vertex such as (1, 1, -1) on
		// the face with normal (1, 0, 0) gives 1. A normal pointing inwards would give -1.
		for (const Vector3 &v : p.points) {
			EXPECT_NEAR(v.dot(p.normals[0]), 1.0, 1e-5);
		}
	}
	// Other volumes show nothing.
	c->set_volume(iref_from_new<Volume>(memnew(SphereVolume(1))));
	gl()->primitives.clear();
	c->draw(SpatialRenderData());
	EXPECT_TRUE(gl()->primitives.empty());
	c->set("display", Variant(false));
	EXPECT_FALSE(c->is_display_on());
}
