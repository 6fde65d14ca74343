// Balls on a box floor at the speeds a busy floor gives them: none passes through the floor; one that leaves it has rolled off its edge.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "physics/physics.h"
#include "physics/physics_test_helpers.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"

using physics_test::PhysicsTest;
using physics_test::translated;

namespace {

const float DT = 1.0f / 60.0f;

class FloorSceneTest : public PhysicsTest {
protected:
	// A box of the half sizes given along X, Y and Z, its top face at y = 0.
	std::unique_ptr<StaticBody> floor(float p_half_x, float p_half_z, float p_centre_x, float p_centre_z) {
		// This box's extents give the half size along Y first, then X, then Z.
		std::unique_ptr<StaticBody> f(new StaticBody(iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(0.5f, p_half_x, p_half_z))))));
		f->teleport(translated(p_centre_x, -0.5f, p_centre_z));
		return f;
	}
};

} // namespace

// Dropped straight down far faster than any ball of a busy floor moves (at most
// about 8 units a second after a fall of 3): each comes to rest on the top face.
TEST_F(FloorSceneTest, AFastBallComesToRestOnTheFloorRatherThanPassingThrough) {
	const float speeds[] = { 2, 8, 16, 30, 60 };
	for (float speed : speeds) {
		Physics world;
		std::unique_ptr<StaticBody> f = floor(10, 10, 0, 0);
		RigidBody ball(sphere(0.5f), 1);
		ball.set_transform(translated(0, 1.5f, 0));
		ball.set_linear_velocity(Vector3(0, -speed, 0));
		world.register_body(f.get());
		world.register_body(&ball);
		for (int i = 0; i < 180; i++) {
			world.process(DT);
		}
		EXPECT_NEAR(ball.get_transform().get_translation().y, 0.5f, 0.05f) << "speed " << speed;
	}
}

// The benchmark's scene: balls placed at random over the floor, up to 3 high,
// some inside one another. A ball whose centre goes below the top face is off
// the floor's footprint (by at least nearly its radius): it rolled off.
TEST_F(FloorSceneTest, ABallBelowTheFloorsTopHasRolledOffItsEdge) {
	const int count = 50;
	const float side = 1.5f * std::sqrt((float)count);
	Physics world;
	std::unique_ptr<StaticBody> f = floor(side, side, side / 2, side / 2);
	world.register_body(f.get());
	std::mt19937 rng(5);
	std::uniform_real_distribution<float> across(0, side);
	std::uniform_real_distribution<float> up(0.5f, 3.0f);
	IRef<Volume> ball = sphere(0.5f);
	std::vector<std::unique_ptr<RigidBody> > balls;
	for (int i = 0; i < count; i++) {
		float x = across(rng);
		float y = up(rng);
		float z = across(rng);
		balls.emplace_back(new RigidBody(ball, 1));
		balls.back()->set_transform(translated(x, y, z));
		world.register_body(balls.back().get());
	}
	const float low = -side / 2, high = side * 1.5f;
	for (int step = 0; step < 1200; step++) {
		world.process(DT);
		for (int i = 0; i < count; i++) {
			Vector3 p = balls[i]->get_transform().get_translation();
			if (p.y > 0) {
				continue;
			}
			bool off = p.x < low + 0.1f || p.x > high - 0.1f || p.z < low + 0.1f || p.z > high - 0.1f;
			ASSERT_TRUE(off) << "ball " << i << " at step " << step << ": (" << p.x << ", " << p.y << ", " << p.z << ")";
		}
	}
}
