// The world beside an independent rigid-body simulator (Bullet) on the same scenes: a dropped ball's first contact and a standing stack.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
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
const float GRAVITY = -9.8f;
const float DAMP = 0.1f;

// A Bullet world with our gravity, stepped exactly once per call by DT.
struct OracleWorld {
	btDefaultCollisionConfiguration config;
	btCollisionDispatcher dispatcher{ &config };
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world{ &dispatcher, &broadphase, &solver, &config };
	std::vector<std::unique_ptr<btCollisionShape> > shapes;
	std::vector<std::unique_ptr<btDefaultMotionState> > states;
	std::vector<std::unique_ptr<btRigidBody> > bodies;

	OracleWorld() { world.setGravity(btVector3(0, GRAVITY, 0)); }
	~OracleWorld() {
		for (auto &b : bodies) {
			world.removeRigidBody(b.get());
		}
	}
	// Mass 0 makes the body static.
	btRigidBody *add(btCollisionShape *p_shape, float p_mass, const btVector3 &p_at) {
		shapes.emplace_back(p_shape);
		states.emplace_back(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), p_at)));
		btVector3 inertia(0, 0, 0);
		if (p_mass > 0) {
			p_shape->calculateLocalInertia(p_mass, inertia);
		}
		btRigidBody::btRigidBodyConstructionInfo info(p_mass, states.back().get(), p_shape, inertia);
		bodies.emplace_back(new btRigidBody(info));
		bodies.back()->setDamping(DAMP, DAMP);
		world.addRigidBody(bodies.back().get());
		return bodies.back().get();
	}
	void step() { world.stepSimulation(DT, 0, DT); }
};

// Our box volume takes its half extents as (y, x, z).
IRef<Volume> box(float p_hx, float p_hy, float p_hz) {
	return iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(p_hy, p_hx, p_hz))));
}

// The first step after which the body's fall stops speeding up: contact has pushed back.
template <class Step, class Velocity>
int first_contact_step(Step p_step, Velocity p_vy, int p_max) {
	float previous = p_vy();
	for (int i = 1; i <= p_max; i++) {
		p_step();
		float vy = p_vy();
		if (vy > previous + 1e-4f) {
			return i;
		}
		previous = vy;
	}
	return -1;
}

class OracleTest : public PhysicsTest {};

TEST_F(OracleTest, DroppedSphereFirstTouchesTheBoxWithinOneStepOfTheOracle) {
	const float radius = 0.5f, start = 3.0f;

	Physics world;
	StaticBody floor(box(10, 0.5f, 10));
	floor.teleport(translated(0, -0.5f, 0));
	RigidBody ball(sphere(radius), 1);
	ball.set_transform(translated(0, start, 0));
	world.register_body(&floor);
	world.register_body(&ball);
	int ours = first_contact_step([&] { world.process(DT); }, [&] { return ball.get_linear_velocity().y; }, 600);

	OracleWorld oracle;
	oracle.add(new btBoxShape(btVector3(10, 0.5f, 10)), 0, btVector3(0, -0.5f, 0));
	btRigidBody *oball = oracle.add(new btSphereShape(radius), 1, btVector3(0, start, 0));
	int theirs = first_contact_step([&] { oracle.step(); }, [&] { return (float)oball->getLinearVelocity().y(); }, 600);

	ASSERT_GT(ours, 0);
	ASSERT_GT(theirs, 0);
	EXPECT_LE(std::abs(ours - theirs), 1) << "ours " << ours << ", oracle " << theirs;
	// Both near the free fall time of 2.5 to the surface.
	EXPECT_NEAR(theirs * DT, std::sqrt(2 * (start - radius) / -GRAVITY), 0.1f);
}

TEST_F(OracleTest, StackOfBoxesStaysStandingInBoth) {
	const int count = 4;
	const float seconds = 4.0f;
	const int steps = (int)(seconds / DT);

	Physics world;
	StaticBody floor(box(10, 0.5f, 10));
	floor.teleport(translated(0, -0.5f, 0));
	world.register_body(&floor);
	std::vector<std::unique_ptr<RigidBody> > ours;
	for (int i = 0; i < count; i++) {
		ours.emplace_back(new RigidBody(box(0.5f, 0.5f, 0.5f), 1));
		ours.back()->set_transform(translated(0, 0.5f + i * 1.0f, 0));
		world.register_body(ours.back().get());
	}

	OracleWorld oracle;
	oracle.add(new btBoxShape(btVector3(10, 0.5f, 10)), 0, btVector3(0, -0.5f, 0));
	btRigidBody *otop = nullptr;
	for (int i = 0; i < count; i++) {
		otop = oracle.add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), 1, btVector3(0, 0.5f + i * 1.0f, 0));
	}

	for (int i = 0; i < steps; i++) {
		world.process(DT);
		oracle.step();
	}
	const float top_height = 0.5f + (count - 1) * 1.0f;
	Vector3 top = ours.back()->get_transform().get_translation();
	btVector3 otop_at = otop->getWorldTransform().getOrigin();
	// The oracle confirms the scene stands; ours must stand as well.
	ASSERT_NEAR(otop_at.y(), top_height, 0.1f);
	ASSERT_LT(std::hypot(otop_at.x(), otop_at.z()), 0.05f);
	EXPECT_NEAR(top.y, top_height, 0.1f);
	EXPECT_LT(std::hypot(top.x, top.z), 0.05f);
	EXPECT_NEAR(top.y, otop_at.y(), 0.1f);
}

// A ball shot down at a thin static plate at speeds where it moves at least a third of its extent per step: the sweep covers these.
TEST_F(OracleTest, FastBallsNeverTunnelThroughAThinPlate) {
	const float radius = 0.25f, half_thickness = 0.01f;
	for (float speed : { 20.0f, 60.0f, 150.0f, 400.0f, 1000.0f }) {
		SCOPED_TRACE(speed);
		// Inside the stopping rule: a third of the ball's extent moved in one step, or more.
		ASSERT_GE(speed * DT, 2 * radius / 3.0f);
		Physics world;
		StaticBody plate(box(5, half_thickness, 5));
		world.register_body(&plate);
		RigidBody ball(sphere(radius), 1);
		ball.set_transform(translated(0, 2, 0));
		ball.set_linear_velocity(Vector3(0, -speed, 0));
		world.register_body(&ball);
		float lowest = 2;
		for (int i = 0; i < 120; i++) {
			world.process(DT);
			lowest = std::min(lowest, ball.get_transform().get_translation().y);
		}
		// Its centre never passes below the plate's underside.
		EXPECT_GT(lowest, -half_thickness);
		EXPECT_GT(ball.get_transform().get_translation().y, 0.0f);
	}
}

} // namespace
