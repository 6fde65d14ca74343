// Broad phase per-step work: 50, 200 and 1,000 balls jostling above a floor of immovable balls, each moved and re-filed, then paired.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "collision/sphere_volume.h"
#include "drivers/sdl/mutex_sdl.h"
#include "os/memory.h"
#include "physics/broad_phase_basic.h"
#include "physics/rigid_body.h"
#include "support/bench_main.h"
#include "support/physics_bench_scene.h"
#include "types/iapi/iapi_persist.h"

namespace {

// Times one step of pairing. Each iteration nudges the first `count` bodies, fires their
// transform_changed callback, then runs pre_process and process; the second half of the vector is
// the floor and stays put. Bodies are registered by raw pointer before the timing and removed
// after it, so the vector that owns them must keep them alive until then.
void BM_BroadPhaseStep(benchmark::State &p_state) {
	test_support::ensure_physics_store();
	const int count = (int)p_state.range(0);
	std::mt19937 rng(3);
	// The scene's area grows with the count, so the density stays that of a busy floor.
	const float side = 2.0f * std::sqrt((float)count);
	// With 200 balls the side is about 28.3 and the area 800, which leaves 4 square units per
	// moving ball at each count.
	std::uniform_real_distribution<float> across(0, side);
	std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
	IRef<Volume> ball = iref_from_new<Volume>(memnew(SphereVolume(0.5f)));
	std::vector<std::unique_ptr<RigidBody> > bodies;
	for (int i = 0; i < count; i++) {
		bodies.emplace_back(new RigidBody(ball, 1.0f));
		bodies.back()->set_transform(test_support::bench_at(across(rng), 0.6f + across(rng) * 0.1f, across(rng)));
	}
	for (int i = 0; i < count; i++) {
		bodies.emplace_back(new RigidBody(ball, -1.0f));
		bodies.back()->set_transform(test_support::bench_at(across(rng), 0, across(rng)));
	}
	BroadPhaseBasic bp;
	for (auto &b : bodies) {
		bp.register_body(b.get());
	}
	for (auto _ : p_state) {
		for (int i = 0; i < count; i++) {
			Matrix4 m = bodies[i]->get_transform();
			m.translate(jitter(rng), jitter(rng), jitter(rng));
			bodies[i]->set_transform(m);
			bodies[i]->transform_changed.call();
		}
		bp.pre_process(1.0f / 60.0f);
		bp.process(1.0f / 60.0f);
	}
	// This is the pair count after the last step, not an average over the steps.
	p_state.counters["pairs"] = (double)bp.get_pair_map().size();
	for (auto &b : bodies) {
		bp.remove_body(b.get());
	}
}

} // namespace

BENCHMARK(BM_BroadPhaseStep)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
