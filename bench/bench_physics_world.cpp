// The world's whole step: 50, 200 and 1,000 balls settling on a box floor, with every phase of the step run; Bullet steps the same scene beside it.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "collision/sphere_volume.h"
#include "drivers/sdl/mutex_sdl.h"
#include "os/memory.h"
#include "physics/broad_phase_basic.h"
#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "support/bench_main.h"
#include "support/physics_bench_scene.h"
#include "types/iapi/iapi_persist.h"

namespace {

// The ball centres and floor size both worlds are given, so both step the same scene.
struct FloorScene {
	float side;
	std::vector<Vector3> balls;
	explicit FloorScene(int p_count) :
			// The floor grows with the count, so the balls stand about as close as on a busy floor.
			side(1.5f * std::sqrt((float)p_count)) {
		std::mt19937 rng(5);
		std::uniform_real_distribution<float> across(0, side);
		std::uniform_real_distribution<float> up(0.5f, 3.0f);
		for (int i = 0; i < p_count; i++) {
			float x = across(rng);
			float y = up(rng);
			float z = across(rng);
			balls.push_back(Vector3(x, y, z));
		}
	}
};

void BM_PhysicsWorldStep(benchmark::State &p_state) {
	test_support::ensure_physics_store();
	BroadPhaseBasic::set_as_default();
	const FloorScene scene((int)p_state.range(0));
	const float side = scene.side;
	Physics world;
	StaticBody floor(iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(0.5f, side, side)))));
	floor.teleport(test_support::bench_at(side / 2, -0.5f, side / 2));
	world.register_body(&floor);
	IRef<Volume> ball = iref_from_new<Volume>(memnew(SphereVolume(0.5f)));
	std::vector<std::unique_ptr<RigidBody> > bodies;
	for (const Vector3 &at : scene.balls) {
		bodies.emplace_back(new RigidBody(ball, 1.0f));
		bodies.back()->set_transform(test_support::bench_at(at.x, at.y, at.z));
		world.register_body(bodies.back().get());
	}
	for (auto _ : p_state) {
		world.process(1.0f / 60.0f);
	}
	p_state.counters["pairs"] = (double)world.get_broad_phase()->get_narrow_pair_list()->size();
}

// The same scene in Bullet.
void BM_BulletWorldStep(benchmark::State &p_state) {
	const FloorScene scene((int)p_state.range(0));
	const float side = scene.side;
	btDefaultCollisionConfiguration config;
	btCollisionDispatcher dispatcher(&config);
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
	world.setGravity(btVector3(0, -9.8f, 0));
	btBoxShape floor_shape(btVector3(side, 0.5f, side));
	btSphereShape ball_shape(0.5f);
	std::vector<std::unique_ptr<btDefaultMotionState> > states;
	std::vector<std::unique_ptr<btRigidBody> > bodies;
	auto add = [&](btCollisionShape *p_shape, float p_mass, float p_x, float p_y, float p_z) {
		states.emplace_back(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(p_x, p_y, p_z))));
		btVector3 inertia(0, 0, 0);
		if (p_mass > 0) {
			p_shape->calculateLocalInertia(p_mass, inertia);
		}
		bodies.emplace_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(p_mass, states.back().get(), p_shape, inertia)));
		bodies.back()->setDamping(0.1f, 0.1f);
		world.addRigidBody(bodies.back().get());
	};
	add(&floor_shape, 0, side / 2, -0.5f, side / 2);
	for (const Vector3 &at : scene.balls) {
		add(&ball_shape, 1, at.x, at.y, at.z);
	}
	for (auto _ : p_state) {
		world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
	}
	p_state.counters["pairs"] = (double)dispatcher.getNumManifolds();
	for (auto &b : bodies) {
		world.removeRigidBody(b.get());
	}
}

} // namespace

BENCHMARK(BM_PhysicsWorldStep)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletWorldStep)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
