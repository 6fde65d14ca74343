// Container speed beside the standard library: Table lookups with many keys, DVector appends.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "support/bench_ratio.h"
#include "types/dvector.h"
#include "types/string/rstring.h"
#include "types/table.h"

namespace {

// Spread keys so that they fill all 8 buckets evenly, as real hashes do.
int key_of(int p_i) {
	// The int is converted to unsigned for the product, so overflow wraps modulo 2^32 instead of
	// being undefined. The shift applies after the multiplication and clears the top bit, so the
	// result fits a non-negative int: 1 gives 2654435761 >> 1 = 1327217880, and 2 wraps to
	// 1013904226 and gives 506952113.
	return p_i * 2654435761u >> 1;
}

void BM_TableLookupInt(benchmark::State &state) {
	const int count = (int)state.range(0);
	// Filled before the timed loop, so only lookups count; every key asked for below was set here.
	Table<int, int> t;
	for (int i = 0; i < count; i++) {
		t.set(key_of(i), i);
	}
	int i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(t.getptr(key_of(i)));
		// Visits the keys in insertion order and starts over after the last; count must not be
		// zero.
		i = (i + 1) % count;
	}
	state.SetItemsProcessed(state.iterations());
}
// Each argument becomes a suffix of the benchmark's name, as in BM_TableLookupInt/10000, which
// main uses to pick the pairs to compare.
BENCHMARK(BM_TableLookupInt)->Arg(10000)->Arg(30000);

void BM_StdUnorderedMapLookupInt(benchmark::State &state) {
	const int count = (int)state.range(0);
	std::unordered_map<int, int> m;
	for (int i = 0; i < count; i++) {
		m[key_of(i)] = i;
	}
	int i = 0;
	for (auto _ : state) {
		auto it = m.find(key_of(i));
		benchmark::DoNotOptimize(it);
		i = (i + 1) % count;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdUnorderedMapLookupInt)->Arg(10000)->Arg(30000);

// Keys as the engine's tables meet them: names of a few characters.
std::vector<String> string_keys(int p_count) {
	std::vector<String> keys;
	for (int i = 0; i < p_count; i++) {
		keys.push_back(String("property_") + String::num(i, 0));
	}
	return keys;
}

void BM_TableLookupString(benchmark::State &state) {
	const int count = (int)state.range(0);
	// Keys are built up front so that making strings stays out of the timing.
	std::vector<String> keys = string_keys(count);
	Table<String, int> t;
	for (int i = 0; i < count; i++) {
		t.set(keys[i], i);
	}
	int i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(t.getptr(keys[i]));
		i = (i + 1) % count;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableLookupString)->Arg(10000)->Arg(30000);

void BM_StdUnorderedMapLookupString(benchmark::State &state) {
	const int count = (int)state.range(0);
	std::vector<std::string> keys;
	for (int i = 0; i < count; i++) {
		keys.push_back("property_" + std::to_string(i));
	}
	std::unordered_map<std::string, int> m;
	for (int i = 0; i < count; i++) {
		m[keys[i]] = i;
	}
	int i = 0;
	for (auto _ : state) {
		auto it = m.find(keys[i]);
		benchmark::DoNotOptimize(it);
		i = (i + 1) % count;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdUnorderedMapLookupString)->Arg(10000)->Arg(30000);

// Shared by the three append benchmarks, so that one iteration of each handles the same number of
// elements.
constexpr int APPENDS = 1000000;

void BM_DVectorAppend1M(benchmark::State &state) {
	for (auto _ : state) {
		// Made anew in each iteration, so growth from empty and the final destruction are both
		// timed.
		DVector<int> v;
		for (int i = 0; i < APPENDS; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.size());
	}
	state.SetItemsProcessed(state.iterations() * APPENDS);
}
BENCHMARK(BM_DVectorAppend1M)->Unit(benchmark::kMillisecond);

// The pattern recommended to producers that know the final size.
void BM_DVectorResizeAndWrite1M(benchmark::State &state) {
	for (auto _ : state) {
		DVector<int> v;
		// The size must be set before the pointer is taken, as the loop writes indices 0 to
		// APPENDS - 1 through it without growing anything.
		v.resize(APPENDS);
		v.write_lock();
		int *w = v.write();
		for (int i = 0; i < APPENDS; i++) {
			w[i] = i;
		}
		// w must not be used after this point.
		v.write_unlock();
		benchmark::DoNotOptimize(v.size());
	}
	state.SetItemsProcessed(state.iterations() * APPENDS);
}
BENCHMARK(BM_DVectorResizeAndWrite1M)->Unit(benchmark::kMillisecond);

void BM_StdVectorAppend1M(benchmark::State &state) {
	for (auto _ : state) {
		// Nothing is reserved, so the cost of reallocating while growing is included.
		std::vector<int> v;
		for (int i = 0; i < APPENDS; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * APPENDS);
}
BENCHMARK(BM_StdVectorAppend1M)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		for (const char *n : { "10000", "30000" }) {
			// A std::string, so that the + below joins text; the results must match the registered
			// names exactly, such as BM_TableLookupString/30000.
			std::string keys = n;
			checks.at_most("Table<int> lookup / std::unordered_map, " + keys + " keys", "BM_TableLookupInt/" + keys, "BM_StdUnorderedMapLookupInt/" + keys, 3.0);
			checks.at_most("Table<String> lookup / std::unordered_map, " + keys + " keys", "BM_TableLookupString/" + keys, "BM_StdUnorderedMapLookupString/" + keys, 3.0);
		}
		checks.at_most("DVector append / std::vector (each append resizes)", "BM_DVectorAppend1M", "BM_StdVectorAppend1M", 0);
		checks.at_most("DVector resize and write / std::vector append", "BM_DVectorResizeAndWrite1M", "BM_StdVectorAppend1M", 0);
	});
	return 0;
}
