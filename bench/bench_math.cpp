// Math hot paths: matrix products, inversion, point and box transforms, slerp, plane clipping.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/bench_main.h"
#include "types/math/matrix4.h"
#include "types/math/polygon_clipper.h"

namespace {

Matrix4 sample_matrix() {
	Matrix4 m;
	m.load_translate(1, -2, 3);
	m.rotate(Vector3(1, 2, 3).get_normalized(), 0.7f);
	m.scale(1.5f, 0.5f, 2);
	return m;
}

void BM_Matrix4_Mul(benchmark::State &state) {
	Matrix4 a = sample_matrix();
	Matrix4 b = sample_matrix().inverse();
	for (auto _ : state) {
		Matrix4 c = a * b;
		benchmark::DoNotOptimize(c);
		a.elements[12] += 1e-7f;
	}
}

void BM_Matrix4_Inverse(benchmark::State &state) {
	Matrix4 a = sample_matrix();
	for (auto _ : state) {
		Matrix4 i = a.inverse();
		benchmark::DoNotOptimize(i);
		a.elements[13] += 1e-7f;
	}
}

// A batch of points through one matrix, as a mesh or particle update does.
void BM_Matrix4_TransformPoints(benchmark::State &state) {
	const int count = (int)state.range(0);
	Matrix4 m = sample_matrix();
	std::vector<Vector3> points(count);
	std::vector<Vector3> out(count);
	for (int i = 0; i < count; i++) {
		points[i] = Vector3((float)i, (float)(i * 2), (float)(-i));
	}
	for (auto _ : state) {
		for (int i = 0; i < count; i++) {
			m.transform_copy(points[i], out[i]);
		}
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_Matrix4_TransformAABB(benchmark::State &state) {
	Matrix4 m = sample_matrix();
	Rect3 box(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	for (auto _ : state) {
		Rect3 b = box;
		m.transform_aabb(b);
		benchmark::DoNotOptimize(b);
	}
}

void BM_Quat_SlerpNormalize(benchmark::State &state) {
	Quat a(Vector3(0, 1, 0), 0.3f);
	Quat b(Vector3(1, 1, 0), 2.1f);
	float t = 0;
	for (auto _ : state) {
		Quat q;
		q.slerp(a, b, t);
		q.normalize();
		benchmark::DoNotOptimize(q);
		t = t > 1 ? 0 : t + 0.001f;
	}
}

// A floor outline cut to a six-plane frustum, as the map renderer does per floor.
void BM_PolygonClipper_Frustum(benchmark::State &state) {
	const Plane planes[6] = {
		Plane(Vector3(1, 0, 0), 5),
		Plane(Vector3(-1, 0, 0), 5),
		Plane(Vector3(0, 0, 1), 5),
		Plane(Vector3(0, 0, -1), 5),
		Plane(Vector3(1, 0, 1).get_normalized(), 6),
		Plane(Vector3(-1, 0, 1).get_normalized(), 6),
	};
	// One clipper reused, as its owner keeps it: a new one zeroes both buffers.
	PolygonClipper c;
	for (auto _ : state) {
		c.clear();
		c.add_point(Vector3(-10, 0, -10));
		c.add_point(Vector3(10, 0, -10));
		c.add_point(Vector3(10, 0, 10));
		c.add_point(Vector3(-10, 0, 10));
		for (const Plane &p : planes) {
			c.clip(p);
		}
		benchmark::DoNotOptimize(c.get_point_count());
	}
}

} // namespace

BENCHMARK(BM_Matrix4_Mul);
BENCHMARK(BM_Matrix4_Inverse);
BENCHMARK(BM_Matrix4_TransformPoints)->Arg(64)->Arg(4096);
BENCHMARK(BM_Matrix4_TransformAABB);
BENCHMARK(BM_Quat_SlerpNormalize);
BENCHMARK(BM_PolygonClipper_Frustum);

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
