// The world's whole step: 50 to 4,000 balls settling on a walled box floor, every phase of the step run, beside Bullet stepping the same scene with every body kept awake on both sides.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <stdio.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "collision/sphere_volume.h"
#include "os/memory.h"
#include "physics/broad_phase_basic.h"
#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "support/bench_main.h"
#include "support/bench_ratio.h"
#include "support/heap_count.h"
#include "support/physics_bench_scene.h"

namespace {

const float STEP = 1.0f / 60.0f;
// Steps before the allocation count starts: pairs are made as the balls first meet.
const int SETTLING_STEPS = 240;

// One static box: its centre and half sizes along X, Y and Z.
struct SceneBox {
	Vector3 centre;
	Vector3 half;
};

// The ball centres and the boxes both worlds are given, so both step the same
// scene: a floor whose top is at y = 0 and, a quarter of the side beyond the
// balls, four walls. Balls roll on without them (nothing brakes a rolling
// ball but damping) and fall off the floor's edge.
struct FloorScene {
	float side;
	std::vector<Vector3> balls;
	std::vector<SceneBox> boxes;
	explicit FloorScene(int p_count) :
			// The floor grows with the count, so the balls stand about as close as on a busy floor.
			side(1.5f * std::sqrt((float)p_count)) {
		const float margin = side / 4;
		const float across = side / 2 + margin + 1;
		boxes.push_back({ Vector3(side / 2, -0.5f, side / 2), Vector3(side, 0.5f, side) });
		boxes.push_back({ Vector3(-margin - 0.5f, 2, side / 2), Vector3(0.5f, 2.5f, across) });
		boxes.push_back({ Vector3(side + margin + 0.5f, 2, side / 2), Vector3(0.5f, 2.5f, across) });
		boxes.push_back({ Vector3(side / 2, 2, -margin - 0.5f), Vector3(across, 2.5f, 0.5f) });
		boxes.push_back({ Vector3(side / 2, 2, side + margin + 0.5f), Vector3(across, 2.5f, 0.5f) });
		place_balls(p_count);
	}
	bool inside(float p_x, float p_z) const { return p_x > -side / 4 && p_x < side * 1.25f && p_z > -side / 4 && p_z < side * 1.25f; }

private:
	void place_balls(int p_count) {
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

// Bullet's bodies would sleep once at rest: ours are kept awake alike.
class AwakeBall : public RigidBody {
public:
	bool can_freeze() const override { return false; }
	explicit AwakeBall(const IRef<Volume> &p_volume) :
			RigidBody(p_volume, 1.0f) {}
};

// A ball whose centre ends below the floor's top, or outside the walls, went through a box.
bool lost(const FloorScene &p_scene, float p_x, float p_y, float p_z) {
	return !(p_y > 0) || !p_scene.inside(p_x, p_z);
}

struct OurWorld {
	const FloorScene &scene;
	Physics world;
	std::vector<std::unique_ptr<StaticBody> > boxes;
	std::vector<std::unique_ptr<AwakeBall> > balls;

	explicit OurWorld(const FloorScene &p_scene) :
			scene(p_scene) {
		for (const SceneBox &b : p_scene.boxes) {
			// This box's extents give the half size along Y first, then X, then Z.
			boxes.emplace_back(new StaticBody(iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(b.half.y, b.half.x, b.half.z))))));
			boxes.back()->teleport(test_support::bench_at(b.centre.x, b.centre.y, b.centre.z));
			world.register_body(boxes.back().get());
		}
		IRef<Volume> ball = iref_from_new<Volume>(memnew(SphereVolume(0.5f)));
		for (const Vector3 &at : p_scene.balls) {
			balls.emplace_back(new AwakeBall(ball));
			balls.back()->set_transform(test_support::bench_at(at.x, at.y, at.z));
			world.register_body(balls.back().get());
		}
	}
	void step() { world.process(STEP); }
	int count_lost() const {
		int count = 0;
		for (const auto &b : balls) {
			Vector3 p = b->get_transform().get_translation();
			count += lost(scene, p.x, p.y, p.z) ? 1 : 0;
		}
		return count;
	}
	int pairs() { return world.get_broad_phase()->get_narrow_pair_list()->size(); }
};

// The same scene in Bullet: the same gravity, damping, friction and solver iterations (10).
struct BulletWorld {
	const FloorScene &scene;
	btDefaultCollisionConfiguration config;
	btCollisionDispatcher dispatcher;
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world;
	std::vector<std::unique_ptr<btBoxShape> > box_shapes;
	btSphereShape ball_shape;
	std::vector<std::unique_ptr<btDefaultMotionState> > states;
	std::vector<std::unique_ptr<btRigidBody> > bodies;

	explicit BulletWorld(const FloorScene &p_scene) :
			scene(p_scene),
			dispatcher(&config),
			world(&dispatcher, &broadphase, &solver, &config),
			ball_shape(0.5f) {
		world.setGravity(btVector3(0, -9.8f, 0));
		world.getSolverInfo().m_numIterations = 10;
		for (const SceneBox &b : p_scene.boxes) {
			box_shapes.emplace_back(new btBoxShape(btVector3(b.half.x, b.half.y, b.half.z)));
			add(box_shapes.back().get(), 0, b.centre.x, b.centre.y, b.centre.z);
		}
		for (const Vector3 &at : p_scene.balls) {
			add(&ball_shape, 1, at.x, at.y, at.z);
		}
	}
	~BulletWorld() {
		for (auto &b : bodies) {
			world.removeRigidBody(b.get());
		}
	}
	void add(btCollisionShape *p_shape, float p_mass, float p_x, float p_y, float p_z) {
		states.emplace_back(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(p_x, p_y, p_z))));
		btVector3 inertia(0, 0, 0);
		if (p_mass > 0) {
			p_shape->calculateLocalInertia(p_mass, inertia);
		}
		bodies.emplace_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(p_mass, states.back().get(), p_shape, inertia)));
		bodies.back()->setDamping(0.1f, 0.1f);
		bodies.back()->setFriction(1.0f);
		bodies.back()->setActivationState(DISABLE_DEACTIVATION);
		world.addRigidBody(bodies.back().get());
	}
	void step() { world.stepSimulation(STEP, 0, STEP); }
	int count_lost() const {
		int count = 0;
		for (size_t i = scene.boxes.size(); i < bodies.size(); i++) {
			const btVector3 &p = bodies[i]->getWorldTransform().getOrigin();
			count += lost(scene, p.x(), p.y(), p.z()) ? 1 : 0;
		}
		return count;
	}
};

// Every ball must end on the floor within the walls, in both worlds.
void check_floor(benchmark::State &p_state, int p_lost, const char *p_world) {
	p_state.counters[std::string(p_world) + "_lost_balls"] = p_lost;
	if (p_lost > 0) {
		static char message[128];
		snprintf(message, sizeof(message), "%d balls of %s ended off the floor", p_lost, p_world);
		p_state.SkipWithError(message);
	}
}

// Pairs made through the broad phase's maker, counted so that the allocations per step can be set against them.
uint64_t pairs_made = 0;
BroadPhaseBasic::PairMaker counted_maker_target = nullptr;

NarrowPair *counted_pair_maker(PhysicsBody *p_a, PhysicsBody *p_b, VolumeSeparatorManager *p_manager) {
	pairs_made++;
	return counted_maker_target(p_a, p_b, p_manager);
}

void BM_PhysicsWorldStep(benchmark::State &p_state) {
	test_support::ensure_physics_store();
	BroadPhaseBasic::set_as_default();
	const FloorScene scene((int)p_state.range(0));
	OurWorld ours(scene);
	for (int i = 0; i < SETTLING_STEPS; i++) {
		ours.step();
	}
	counted_maker_target = BroadPhaseBasic::pair_maker;
	BroadPhaseBasic::pair_maker = counted_pair_maker;
	pairs_made = 0;
	uint64_t heap_before = heap_allocations.load();
	uint64_t steps = 0;
	for (auto _ : p_state) {
		ours.step();
		steps++;
	}
	uint64_t allocations = heap_allocations.load() - heap_before;
	BroadPhaseBasic::pair_maker = counted_maker_target;
	p_state.counters["heap_allocs_per_step"] = steps ? (double)allocations / (double)steps : 0;
	p_state.counters["new_pairs_per_step"] = steps ? (double)pairs_made / (double)steps : 0;
	p_state.counters["pairs"] = ours.pairs();
	check_floor(p_state, ours.count_lost(), "ours");
}

void BM_BulletWorldStep(benchmark::State &p_state) {
	const FloorScene scene((int)p_state.range(0));
	BulletWorld theirs(scene);
	for (int i = 0; i < SETTLING_STEPS; i++) {
		theirs.step();
	}
	for (auto _ : p_state) {
		theirs.step();
	}
	p_state.counters["pairs"] = theirs.dispatcher.getNumManifolds();
	check_floor(p_state, theirs.count_lost(), "bullet");
}

// Both worlds stepped in turn, each step timed by this thread's processor
// clock, so that the load of the machine weighs on both alike; the ratio is
// our total time over Bullet's.
void BM_WorldStepBesideBullet(benchmark::State &p_state) {
	test_support::ensure_physics_store();
	BroadPhaseBasic::set_as_default();
	const int count = (int)p_state.range(0);
	const FloorScene scene(count);
	OurWorld ours(scene);
	BulletWorld theirs(scene);
	for (int i = 0; i < SETTLING_STEPS; i++) {
		ours.step();
		theirs.step();
	}
	double our_seconds = 0, their_seconds = 0;
	for (auto _ : p_state) {
		double t0 = test_support::thread_seconds();
		ours.step();
		double t1 = test_support::thread_seconds();
		theirs.step();
		double t2 = test_support::thread_seconds();
		our_seconds += t1 - t0;
		their_seconds += t2 - t1;
	}
	double ratio = their_seconds > 0 ? our_seconds / their_seconds : 0;
	p_state.counters["ratio"] = ratio;
	check_floor(p_state, ours.count_lost(), "ours");
	check_floor(p_state, theirs.count_lost(), "bullet");
}

const int SIZES[] = { 50, 200, 1000, 4000 };
const double TARGET = 1.3;

std::string beside_run(int p_size) {
	return "BM_WorldStepBesideBullet/" + std::to_string(p_size);
}

// The lines read the "ratio" counter of the runs reported (the median one
// under repetitions), never the trial runs that size the iteration count.
void print_ratio_lines(test_support::RatioChecks &p_checks) {
	for (int size : SIZES) {
		p_checks.counter_at_most("world step, " + std::to_string(size) + " balls / Bullet, both awake", beside_run(size), "ratio", TARGET);
	}
	for (int size : SIZES) {
		if (size == SIZES[0]) {
			continue;
		}
		// Growing no faster than Bullet: the ratio at the larger size no more than at the smallest (5 % noise allowed).
		p_checks.counter_growth("ratio growth, " + std::to_string(SIZES[0]) + " -> " + std::to_string(size) + " balls",
				beside_run(SIZES[0]), beside_run(size), "ratio", 1.05);
	}
}

} // namespace

BENCHMARK(BM_PhysicsWorldStep)->Arg(50)->Arg(200)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletWorldStep)->Arg(50)->Arg(200)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldStepBesideBullet)->Arg(50)->Arg(200)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios(print_ratio_lines);
	return 0;
}
