// Octree per-frame work: moving 10k elements and culling them against a camera frustum, beside brute-force loops.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "support/bench_main.h"
#include "types/math/octree.h"

namespace {

struct Drawable {
	int id = 0;
};

typedef Octree<Drawable> DrawTree;

const int ELEMENTS = 10000;

// A scattered scene: boxes of 0.5 to 3 units over 1000 x 100 x 1000, each with a slow drift.
struct Scene {
	std::vector<Rect3> boxes;
	std::vector<Vector3> drift;

	Scene() {
		std::mt19937 rng(42);
		std::uniform_real_distribution<float> xz(-500, 500);
		std::uniform_real_distribution<float> y(0, 100);
		std::uniform_real_distribution<float> size(0.5f, 3);
		std::uniform_real_distribution<float> speed(-0.05f, 0.05f);
		for (int i = 0; i < ELEMENTS; i++) {
			boxes.push_back(Rect3(Vector3(xz(rng), y(rng), xz(rng)), Vector3(size(rng), size(rng), size(rng))));
			drift.push_back(Vector3(speed(rng), speed(rng), speed(rng)));
		}
	}

	// Moves every box one frame; every 200 frames the drift turns round so boxes stay in the scene.
	void step(int p_frame) {
		real_t sign = (p_frame / 200) % 2 ? -1.0f : 1.0f;
		for (int i = 0; i < ELEMENTS; i++) {
			boxes[i].pos += drift[i] * sign;
		}
	}
};

// A camera in the scene looking across it, 200 units deep.
ConvexGroup camera_frustum(int p_frame) {
	Matrix4 projection;
	projection.set_projection(60, 1.33f, 0.5f, 200);
	Matrix4 camera;
	real_t angle = p_frame * 0.01f;
	camera.set_lookat(Vector3(0, 50, 0), Vector3(Math::cos(angle) * 100, 40, Math::sin(angle) * 100), Vector3(0, 1, 0));
	ConvexGroup frustum;
	frustum.create_from_projection(projection * camera.inverse());
	return frustum;
}

struct TreeScene {
	Scene scene;
	DrawTree tree;
	std::vector<DrawTree::Element *> elements;
	std::vector<Drawable *> result;

	TreeScene() :
			result(ELEMENTS) {
		for (int i = 0; i < ELEMENTS; i++) {
			DrawTree::Element *e = memnew(DrawTree::Element);
			e->id = i;
			e->aabb = scene.boxes[i];
			tree.add_element(e);
			elements.push_back(e);
		}
	}
	~TreeScene() {
		for (DrawTree::Element *e : elements) {
			tree.remove_element(e);
			memdelete(e);
		}
	}

	// One frame of drift, every element moved in the tree after its box.
	void move(int p_frame) {
		scene.step(p_frame);
		for (int i = 0; i < ELEMENTS; i++) {
			tree.move(elements[i], scene.boxes[i]);
		}
	}

	int cull(int p_frame) {
		ConvexGroup frustum = camera_frustum(p_frame);
		return tree.cull_convex(frustum, result.data(), ELEMENTS);
	}
};

// Every box of the scene tested against the frame's frustum; the count of the visible ones.
int brute_force_cull(const Scene &p_scene, int p_frame, std::vector<int> &r_result) {
	ConvexGroup frustum = camera_frustum(p_frame);
	frustum.read_lock();
	const Plane *planes = frustum.read();
	int visible = 0;
	for (int i = 0; i < ELEMENTS; i++) {
		if (p_scene.boxes[i].intersects_convex_poly(planes, 6)) {
			r_result[visible++] = i;
		}
	}
	frustum.read_unlock();
	return visible;
}

void BM_Octree_MoveAndCull(benchmark::State &state) {
	TreeScene s;
	int frame = 0;
	int visible = 0;
	for (auto _ : state) {
		s.move(frame);
		visible = s.cull(frame);
		benchmark::DoNotOptimize(visible);
		frame++;
	}
	state.counters["visible"] = visible;
}

void BM_Octree_Cull(benchmark::State &state) {
	TreeScene s;
	int frame = 0;
	int visible = 0;
	for (auto _ : state) {
		visible = s.cull(frame);
		benchmark::DoNotOptimize(visible);
		frame++;
	}
	state.counters["visible"] = visible;
}

void BM_Octree_Move(benchmark::State &state) {
	TreeScene s;
	int frame = 0;
	for (auto _ : state) {
		s.move(frame);
		frame++;
	}
}

// The same frame without an index: every box tested against the frustum.
void BM_BruteForce_MoveAndCull(benchmark::State &state) {
	Scene scene;
	std::vector<int> result(ELEMENTS);
	int frame = 0;
	int visible = 0;
	for (auto _ : state) {
		scene.step(frame);
		visible = brute_force_cull(scene, frame, result);
		benchmark::DoNotOptimize(result.data());
		frame++;
	}
	state.counters["visible"] = visible;
}

void BM_BruteForce_Cull(benchmark::State &state) {
	Scene scene;
	std::vector<int> result(ELEMENTS);
	int frame = 0;
	int visible = 0;
	for (auto _ : state) {
		visible = brute_force_cull(scene, frame, result);
		benchmark::DoNotOptimize(result.data());
		frame++;
	}
	state.counters["visible"] = visible;
}

} // namespace

BENCHMARK(BM_Octree_MoveAndCull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForce_MoveAndCull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Octree_Move)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Octree_Cull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForce_Cull)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
