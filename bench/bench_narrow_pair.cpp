// The narrow pair's step for a ball resting on a box: collecting the contacts, then ten solver passes, as the world runs them.
#include <benchmark/benchmark.h>

#include "collision/convex_polygon_volume.h"
#include "collision/sphere_convex_separator.h"
#include "collision/sphere_separator.h"
#include "collision/sphere_volume.h"
#include "collision/volume_separator_manager.h"
#include "os/memory.h"
#include "physics/narrow_pair.h"
#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "support/bench_scene_main.h"

namespace {

Matrix4 translated(float p_x, float p_y, float p_z) {
	Matrix4 m;
	m.load_translate(p_x, p_y, p_z);
	return m;
}

void run_pair(benchmark::State &state, IRef<Volume> p_resting) {
	SphereSeparator sphere_separator;
	SphereConvexSeparator sphere_convex_separator;
	VolumeSeparatorManager manager;
	manager.register_volume_separator(&sphere_separator);
	manager.register_volume_separator(&sphere_convex_separator);
	Physics world;
	StaticBody floor(iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(0.5f, 5, 5)))));
	floor.teleport(translated(0, -0.5f, 0));
	RigidBody ball(p_resting, 1);
	ball.set_transform(translated(0, 0.499f, 0));
	world.register_body(&floor);
	world.register_body(&ball);
	NarrowPair pair(&floor, &ball, &manager);
	for (auto _ : state) {
		ball.set_linear_velocity(Vector3(0.1f, -0.16f, 0));
		pair.process(1.0f / 60.0f);
		for (int i = 0; i < world.get_iterations(); i++) {
			pair.solve();
		}
		pair.avoid_penetration();
		benchmark::DoNotOptimize(ball.get_linear_velocity());
	}
	world.remove_body(&floor);
	world.remove_body(&ball);
}

void BM_NarrowPair_BallOnBox(benchmark::State &state) {
	run_pair(state, iref_from_new<Volume>(memnew(SphereVolume(0.5f))));
}

} // namespace

BENCHMARK(BM_NarrowPair_BallOnBox)->Unit(benchmark::kMicrosecond);

// The pair times its phases through the metrics, as in the program; stepped
// by itself, it needs no default broad phase.
int main(int argc, char **argv) {
	return test_support::scene_benchmark_main(argc, argv, test_support::BenchBroadPhase::NONE);
}
