// Contacts per second of the convex-convex separator on box-box placements, screened and in full, beside libccd's GJK and MPR penetration on the same placements.
#include <benchmark/benchmark.h>

#include <vector>

#include "collision/ccd_boxes.h"
#include "collision/convex_polygon_volume.h"
#include "collision/convex_separator.h"
#include "drivers/libc/time_posix.h"
#include "os/memory.h"
#include "support/bench_main.h"
#include "support/bench_ratio.h"

namespace {

const int PLACEMENTS = 1024;

struct Counter : VolumeContactHandler {
	int64_t contacts = 0;
	void add_contact(const VolumeContact &p_contact, bool) override {
		contacts++;
		benchmark::DoNotOptimize(p_contact);
	}
};

// The placements the overlap test checks against libccd, fewer of them.
const std::vector<ccd_boxes::Pair> &pairs() {
	static const std::vector<ccd_boxes::Pair> list = ccd_boxes::random_pairs(2026, PLACEMENTS);
	return list;
}

void report(benchmark::State &state, int64_t p_contacts, int64_t p_pairs_touching) {
	state.SetItemsProcessed(state.iterations() * PLACEMENTS);
	state.counters["contacts"] = benchmark::Counter((double)p_contacts, benchmark::Counter::kIsRate);
	state.counters["touching_pairs"] = benchmark::Counter((double)p_pairs_touching, benchmark::Counter::kIsRate);
}

void separator_box_box(benchmark::State &state, bool p_in_full) {
	std::vector<ConvexPolygonVolume *> a, b;
	for (const ccd_boxes::Pair &p : pairs()) {
		a.push_back(memnew(ConvexPolygonVolume(ccd_boxes::builder_extents(p.a.half))));
		b.push_back(memnew(ConvexPolygonVolume(ccd_boxes::builder_extents(p.b.half))));
	}
	ConvexSeparator separator;
	Counter counter;
	int64_t touching = 0;
	for (auto _ : state) {
		for (int i = 0; i < PLACEMENTS; i++) {
			int64_t before = counter.contacts;
			if (p_in_full) {
				separator.separate_in_full(*a[i], pairs()[i].a.transform, *b[i], pairs()[i].b.transform, &counter);
			} else {
				separator.separate(*a[i], pairs()[i].a.transform, *b[i], pairs()[i].b.transform, &counter);
			}
			touching += counter.contacts > before ? 1 : 0;
		}
	}
	report(state, counter.contacts, touching);
	for (int i = 0; i < PLACEMENTS; i++) {
		memdelete(a[i]);
		memdelete(b[i]);
	}
}

// Two boxes as the separator takes them: decided by their closed-form ranges.
void BM_BoxBox_Separator(benchmark::State &state) {
	separator_box_box(state, false);
}

// The same pairs with every axis projected in full, as any other hull pair.
void BM_BoxBox_SeparatorInFull(benchmark::State &state) {
	separator_box_box(state, true);
}

// libccd gives one penetration (depth, direction, point) per touching pair.
void ccd_box_box(benchmark::State &state, bool p_mpr) {
	std::vector<ccd_shapes::Box> a, b;
	for (const ccd_boxes::Pair &p : pairs()) {
		a.push_back(ccd_boxes::as_ccd(p.a, 0));
		b.push_back(ccd_boxes::as_ccd(p.b, 0));
	}
	ccd_t ccd = ccd_boxes::solver();
	int64_t touching = 0;
	for (auto _ : state) {
		for (int i = 0; i < PLACEMENTS; i++) {
			ccd_real_t depth;
			ccd_vec3_t dir, pos;
			int r = p_mpr ? ccdMPRPenetration(&a[i], &b[i], &ccd, &depth, &dir, &pos) : ccdGJKPenetration(&a[i], &b[i], &ccd, &depth, &dir, &pos);
			touching += r == 0 ? 1 : 0;
			benchmark::DoNotOptimize(depth);
		}
	}
	report(state, touching, touching);
}

void BM_BoxBox_LibccdGJK(benchmark::State &state) {
	ccd_box_box(state, false);
}

void BM_BoxBox_LibccdMPR(benchmark::State &state) {
	ccd_box_box(state, true);
}

} // namespace

BENCHMARK(BM_BoxBox_Separator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxBox_SeparatorInFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxBox_LibccdGJK)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxBox_LibccdMPR)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	// The contact solver times its cases through the metrics, as in the program.
	TimePosix time;
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		checks.at_most("box-box separator / libccd MPR", "BM_BoxBox_Separator", "BM_BoxBox_LibccdMPR", 0.8);
		checks.at_most("box-box separator / its full test", "BM_BoxBox_Separator", "BM_BoxBox_SeparatorInFull", 0.8);
	});
	return 0;
}
