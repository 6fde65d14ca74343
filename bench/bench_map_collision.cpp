// The map as a collision body: a physics step with 200 balls on a 64 x 8 x 64 block map, one volume against the cells it overlaps, and segments walked through the grid.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "collision/sphere_volume.h"
#include "game3/map.h"
#include "game3/map_collision.h"
#include "game3/map_data.h"
#include "physics/broad_phase_basic.h"
#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "support/bench_main.h"
#include "support/physics_bench_scene.h"

namespace {

const int FLOORS = 8, COLUMNS = 64, ROWS = 64;
const float CELL = 2, HEIGHT = 2;

// Not counting handler: the separators' work is what is measured.
class DiscardingHandler : public VolumeContactHandler {
public:
	int count = 0;
	void add_contact(const VolumeContact &, bool) override { count++; }
};

// A solid ground floor with hills of blocks on the floors above it, and the
// world the map body stands in.
// The store and the broad phase come before the world that uses them.
bool prepare_physics() {
	test_support::ensure_physics_store();
	BroadPhaseBasic::set_as_default();
	return true;
}

struct MapScene {
	bool prepared = prepare_physics();
	std::unique_ptr<Quorvel::MapData> data;
	IRef<Quorvel::Map> map;
	Physics world;
	std::unique_ptr<Quorvel::MapCollision> body;

	MapScene() {
		data.reset(new Quorvel::MapData());
		Quorvel::FloorThemeModel block;
		Plane planes[6] = {
			Plane(Vector3(1, 0, 0), CELL / 2), Plane(Vector3(-1, 0, 0), CELL / 2),
			Plane(Vector3(0, 1, 0), HEIGHT), Plane(Vector3(0, -1, 0), 0),
			Plane(Vector3(0, 0, 1), CELL / 2), Plane(Vector3(0, 0, -1), CELL / 2),
		};
		block.volume = iref_from_new<Volume>(memnew(ConvexPolygonVolume(planes, 6)));
		data->add_floor(block);
		map = iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(HEIGHT, CELL, FLOORS, COLUMNS, ROWS)));
		map->set_map_data(data.get());
		std::mt19937 rng(11);
		std::uniform_int_distribution<int> hill(0, 3);
		Quorvel::Cell cell;
		cell.floor_theme = 0;
		for (int c = 0; c < COLUMNS; c++) {
			for (int r = 0; r < ROWS; r++) {
				int top = (c % 8 == 0 || r % 8 == 0) ? 0 : hill(rng) / 3; // mostly flat, some single blocks
				for (int f = 0; f <= top; f++) {
					map->set_cell(f, c, r, &cell);
				}
			}
		}
		body.reset(new Quorvel::MapCollision(map, data.get()));
		world.register_body(body.get());
	}
	~MapScene() {
		body.reset();
		map = IRef<Quorvel::Map>();
		data.reset();
	}
};

void BM_MapPhysicsStep(benchmark::State &p_state) {
	MapScene scene;
	IRef<Volume> ball = iref_from_new<Volume>(memnew(SphereVolume(0.5f)));
	std::vector<std::unique_ptr<RigidBody> > bodies;
	std::mt19937 rng(5);
	std::uniform_real_distribution<float> across(1, COLUMNS * CELL - 1);
	std::uniform_real_distribution<float> up(2 * HEIGHT + 0.6f, 4 * HEIGHT);
	for (int i = 0; i < (int)p_state.range(0); i++) {
		bodies.emplace_back(new RigidBody(ball, 1.0f));
		bodies.back()->set_transform(test_support::bench_at(across(rng), up(rng), across(rng)));
		scene.world.register_body(bodies.back().get());
	}
	// Past the fall: the balls rest on the map and the pairs exist.
	for (int i = 0; i < 120; i++) {
		scene.world.process(1.0f / 60.0f);
	}
	for (auto _ : p_state) {
		scene.world.process(1.0f / 60.0f);
	}
	p_state.counters["pairs"] = (double)scene.world.get_broad_phase()->get_narrow_pair_list()->size();
	for (auto &b : bodies) {
		scene.world.remove_body(b.get());
	}
}

void BM_MapCollideVolume(benchmark::State &p_state) {
	MapScene scene;
	IRef<Volume> ball = iref_from_new<Volume>(memnew(SphereVolume(0.5f)));
	const Matrix4 resting = test_support::bench_at(33, HEIGHT + 0.45f, 33);
	DiscardingHandler handler;
	float friction = 1, extra = 0;
	for (auto _ : p_state) {
		scene.body->collide_volume(*ball.ptr(), resting, &handler, friction, extra);
	}
	benchmark::DoNotOptimize(handler.count);
}

void BM_MapSegmentWalk(benchmark::State &p_state) {
	MapScene scene;
	// Across the map just above the ground floor: the longest walks through empty cells.
	const Vector3 from(0.5f, HEIGHT + 0.3f, 1.3f), to(COLUMNS * CELL - 0.5f, HEIGHT + 0.2f, ROWS * CELL - 3.1f);
	Vector3 point, normal;
	int hits = 0;
	for (auto _ : p_state) {
		hits += scene.body->intersect_segment(from, to, point, normal);
	}
	benchmark::DoNotOptimize(hits);
}

} // namespace

BENCHMARK(BM_MapPhysicsStep)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapCollideVolume)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MapSegmentWalk)->Unit(benchmark::kNanosecond);

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
