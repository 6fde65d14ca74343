// Render list per-frame work: recording and sorting a scene of 10,000 visuals, beside recording in order plus std::stable_sort on the same keys, with the heap allocations of each frame.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

#include "render/templates/render_list_test_resources.h"
#include "support/bench_main.h"
#include "support/bench_ratio.h"
#include "support/heap_count.h"
#include "types/iapi/iapi_persist.h"

namespace {

using render_list_test::SortKey;
using render_list_test::TestList;
using render_list_test::TestMaterial;
using render_list_test::TestSkeleton;
using render_list_test::TestSurface;
using render_list_test::make;

typedef RenderList<render_list_test::TestLight, render_list_test::TestTexture, TestSurface, TestSkeleton, TestMaterial, 8,
		RENDER_LIST_SORT_NONE>
		UnsortedList;

const int VISUALS = 10000;

// A scene as a game frame gives it: surfaces of a few materials and layers,
// some transparent, each at its own place in front of the camera.
struct Scene {
	std::vector<IRef<TestMaterial>> materials;
	std::vector<IRef<TestSurface>> surfaces;
	std::vector<Matrix4> placements;
	std::vector<int> surface_of;
	Matrix4 camera;

	Scene() {
		std::mt19937 rng(42);
		std::uniform_real_distribution<float> xz(-200, 200);
		std::uniform_real_distribution<float> y(-5, 5);
		for (int m = 0; m < 8; m++) {
			IRef<TestMaterial> material = make<TestMaterial>("material");
			material->layer = m % 3;
			material->alpha = m % 4 == 3;
			materials.push_back(material);
		}
		for (int s = 0; s < 32; s++) {
			IRef<TestSurface> surface = make<TestSurface>("surface");
			surface->aabb = Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2));
			surface->material = materials[s % materials.size()];
			surface->alpha = s % 7 == 0;
			surfaces.push_back(surface);
		}
		std::uniform_int_distribution<int> pick(0, (int)surfaces.size() - 1);
		for (int i = 0; i < VISUALS; i++) {
			Matrix4 m;
			m.elements[12] = xz(rng);
			m.elements[13] = y(rng);
			m.elements[14] = xz(rng);
			placements.push_back(m);
			surface_of.push_back(pick(rng));
		}
		camera.elements[14] = 250;
	}

	template <class T_List>
	void record(T_List &p_list) const {
		p_list.clear();
		p_list.cmd_clear(Renderer::CLEAR_COLOR_DEPTH, Color(), 1);
		p_list.cmd_set_matrix(Renderer::MATRIX_CAMERA, camera);
		p_list.cmd_scene_begin();
		for (int i = 0; i < VISUALS; i++) {
			p_list.cmd_set_matrix(Renderer::MATRIX_WORLD, placements[i]);
			p_list.cmd_add_surface(surfaces[surface_of[i]], IRef<TestSkeleton>(), IRef<TestMaterial>());
		}
		p_list.cmd_scene_end();
	}
};

struct Fixture {
	IAPI_Persist *store = memnew(IAPI_Persist(nullptr));
	Scene *scene = new Scene;
	TestList *list = new TestList(32768, 6144);
	UnsortedList *unsorted = new UnsortedList(32768, 6144);
	~Fixture() {
		delete unsorted;
		delete list;
		delete scene;
		memdelete(store);
	}
};

// Records and sorts one frame; counts the heap and pool allocations of each.
void BM_RecordAndSortFrame(benchmark::State &state) {
	Fixture f;
	f.scene->record(*f.list); // the first frame, outside the count
	uint64_t allocations = 0;
	uint64_t frames = 0;
	for (auto _ : state) {
		// Counted around the frame alone: the benchmark's own loop is not ours.
		uint64_t before = heap_allocations.load(std::memory_order_relaxed);
		f.scene->record(*f.list);
		allocations += heap_allocations.load(std::memory_order_relaxed) - before;
		benchmark::DoNotOptimize(f.list->get_elements());
		frames++;
	}
	state.counters["heap_allocs_per_frame"] = (double)allocations / frames;
	state.counters["visuals"] = VISUALS;
	if (allocations) {
		state.SkipWithError("a frame allocated memory");
	}
}
BENCHMARK(BM_RecordAndSortFrame)->Unit(benchmark::kMicrosecond);

// The same frame recorded into a list that leaves scenes in recording order:
// the difference to the one above is what the scene sort costs.
void BM_RecordFrameUnsorted(benchmark::State &state) {
	Fixture f;
	f.scene->record(*f.unsorted);
	for (auto _ : state) {
		f.scene->record(*f.unsorted);
		benchmark::DoNotOptimize(f.unsorted->get_elements());
	}
}
BENCHMARK(BM_RecordFrameUnsorted)->Unit(benchmark::kMicrosecond);

// std::stable_sort over the keys the list computed, in recording order.
// The keys as the list computed them, in recording order: the list that does
// not sort holds them so.
std::vector<SortKey> recorded_keys(Fixture &p_fixture) {
	p_fixture.scene->record(*p_fixture.unsorted);
	std::vector<SortKey> recorded;
	for (int i = 0; i < p_fixture.unsorted->get_element_count(); i++) {
		const UnsortedList::Element *e = p_fixture.unsorted->get_element(i);
		if (e->type == UnsortedList::TYPE_SURFACE) {
			const UnsortedList::Visual *v = static_cast<const UnsortedList::Visual *>(e);
			recorded.push_back(SortKey{ v->layer, v->alpha, v->depth });
		}
	}
	return recorded;
}

void BM_StableSortSameKeys(benchmark::State &state) {
	Fixture f;
	std::vector<SortKey> recorded = recorded_keys(f);
	std::vector<SortKey> keys;
	keys.reserve(recorded.size());
	uint64_t heap_before = heap_allocations.load();
	uint64_t frames = 0;
	for (auto _ : state) {
		keys = recorded;
		std::stable_sort(keys.begin(), keys.end(), render_list_test::drawn_before);
		benchmark::DoNotOptimize(keys.data());
		frames++;
	}
	state.counters["heap_allocs_per_frame"] = (double)(heap_allocations.load() - heap_before) / frames;
	state.counters["visuals"] = (double)keys.size();
}
BENCHMARK(BM_StableSortSameKeys)->Unit(benchmark::kMicrosecond);

// The anchor of a whole frame: the same scene recorded in order, then its keys
// put in order by std::stable_sort; beside BM_RecordAndSortFrame.
void BM_RecordUnsortedThenStableSort(benchmark::State &state) {
	Fixture f;
	std::vector<SortKey> recorded = recorded_keys(f);
	std::vector<SortKey> keys;
	keys.reserve(recorded.size());
	for (auto _ : state) {
		f.scene->record(*f.unsorted);
		keys = recorded;
		std::stable_sort(keys.begin(), keys.end(), render_list_test::drawn_before);
		benchmark::DoNotOptimize(keys.data());
		benchmark::DoNotOptimize(f.unsorted->get_elements());
	}
}
BENCHMARK(BM_RecordUnsortedThenStableSort)->Unit(benchmark::kMicrosecond);

// The list's scene sort beside std::stable_sort, frame by frame: the sort is
// what recording into the sorting list costs over recording into the one that
// does not sort; the ratio is the median of the frames' processor-time ratios.
void BM_SceneSortBesideStableSort(benchmark::State &state) {
	Fixture f;
	std::vector<SortKey> recorded = recorded_keys(f);
	std::vector<SortKey> keys;
	keys.reserve(recorded.size());
	std::vector<double> ratios;
	std::vector<double> frame_ratios;
	for (auto _ : state) {
		double t0 = test_support::thread_seconds();
		f.scene->record(*f.list);
		double t1 = test_support::thread_seconds();
		f.scene->record(*f.unsorted);
		double t2 = test_support::thread_seconds();
		keys = recorded;
		std::stable_sort(keys.begin(), keys.end(), render_list_test::drawn_before);
		double t3 = test_support::thread_seconds();
		benchmark::DoNotOptimize(keys.data());
		ratios.push_back(((t1 - t0) - (t2 - t1)) / (t3 - t2));
		// The whole frame on both sides: recording and sorting in the list,
		// recording in order and std::stable_sort beside it.
		frame_ratios.push_back((t1 - t0) / (t3 - t1));
	}
	state.counters["sort_ratio"] = test_support::median(ratios);
	state.counters["frame_ratio"] = test_support::median(frame_ratios);
}
BENCHMARK(BM_SceneSortBesideStableSort)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &p_checks) {
		p_checks.counter_at_most("scene sort / std::stable_sort, same keys", "BM_SceneSortBesideStableSort", "sort_ratio", 1.5);
		p_checks.counter_at_most("record + sort / record + std::stable_sort", "BM_SceneSortBesideStableSort", "frame_ratio", 1.5);
		p_checks.at_most("record + sort frame / record + std::stable_sort frame", "BM_RecordAndSortFrame", "BM_RecordUnsortedThenStableSort", 1.5);
	});
	return 0;
}
