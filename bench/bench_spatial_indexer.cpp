// Culling 10,000 registered objects through the spatial indexer beside a brute-force frustum test of every box.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "render/default_indexer.h"
#include "support/bench_main.h"
#include "support/fake_renderer.h"

namespace {

const int OBJECTS = 10000;

// Keeps each matrix under its mode and hands it back, so the projection set before the loop can be
// read again while rendering.
class MatrixRenderer : public test_support::FakeRenderer {
public:
	// Indexed directly by the mode, whose value must therefore be 0 to 2.
	Matrix4 matrices[3];
	void render_set_matrix(MatrixMode p_mode, const Matrix4 &p_matrix) override { matrices[p_mode] = p_matrix; }
	Matrix4 render_get_matrix(MatrixMode p_mode) const override { return matrices[p_mode]; }
};

class Counter : public SignalTarget {
public:
	int drawn = 0;
	void draw(const SpatialRenderData &) { drawn++; }
};

// Boxes scattered over a 200-unit cube around a camera that sees a quarter of it.
std::vector<Rect3> scene_boxes() {
	// The fixed seed gives both benchmarks the same boxes, so their "drawn" counters can be
	// compared.
	std::mt19937 rng(4242);
	std::uniform_real_distribution<float> coord(-100, 100);
	std::uniform_real_distribution<float> extent(0.5f, 3);
	std::vector<Rect3> boxes;
	for (int i = 0; i < OBJECTS; i++) {
		boxes.push_back(Rect3(Vector3(coord(rng), coord(rng), coord(rng)), Vector3(extent(rng), extent(rng), extent(rng))));
	}
	return boxes;
}

Matrix4 projection() {
	Matrix4 m;
	// The half-width equals the near distance, a 90-degree horizontal view: at depth 100 it spans
	// 200 by 150 units.
	m.set_frustum(-1, 1, -0.75f, 0.75f, 1, 150);
	return m;
}

void BM_Indexer_Render(benchmark::State &state) {
	MatrixRenderer *renderer = memnew(MatrixRenderer);
	renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, projection());
	DefaultIndexer *indexer = memnew(DefaultIndexer);
	Counter counter;
	std::vector<SpatialObject *> objects;
	for (const Rect3 &box : scene_boxes()) {
		SpatialObject *object = indexer->create_spatial_object();
		// The callback points at the local counter, which has to outlive the object's use of it.
		object->set_draw_callback(Method1<const SpatialRenderData &>(&counter, &Counter::draw));
		object->set_AABB(box);
		objects.push_back(object);
	}
	for (auto _ : state) {
		indexer->render();
	}
	// The counter adds up over the whole run, so it is averaged: 25,000 draws in 10 iterations
	// report 2,500.
	state.counters["drawn"] = (double)counter.drawn / (double)state.iterations();
	// Objects go back to the indexer that created them while it still exists.
	for (SpatialObject *object : objects) {
		indexer->remove_spatial_object(object);
	}
	memdelete(indexer);
	memdelete(renderer);
}

// The same frustum and boxes, every box tested against the six planes.
void BM_BruteForce_Cull(benchmark::State &state) {
	std::vector<Rect3> boxes = scene_boxes();
	ConvexGroup planes;
	planes.create_from_projection(projection());
	std::vector<const Rect3 *> visible;
	// Room for every box up front, and clear() keeps it, so no allocation is timed.
	visible.reserve(OBJECTS);
	for (auto _ : state) {
		visible.clear();
		for (const Rect3 &box : boxes) {
			if (planes.intersects_with_aabb(box)) {
				visible.push_back(&box);
			}
		}
		benchmark::DoNotOptimize(visible.data());
	}
	// The list is refilled each iteration, so its final size is already a per-iteration count.
	state.counters["drawn"] = (double)visible.size();
}

} // namespace

BENCHMARK(BM_Indexer_Render)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForce_Cull)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
