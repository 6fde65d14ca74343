// Handles and values: copying a handle, taking and releasing a slot, and copying Variants of the inline, boxed and shared kinds.
#include <benchmark/benchmark.h>

#include <memory>

#include "fileio/iapi_data.h"
#include "support/bench_main.h"
#include "support/bench_services.h"
#include "types/variant.h"

namespace {

IAPI_Persist *store = nullptr;

// A handle copy is one count change: no lookup, no allocation.
void BM_IRef_Copy(benchmark::State &state) {
	IAPIRef obj(memnew(IAPIData));
	for (auto _ : state) {
		IAPIRef copy(obj);
		benchmark::DoNotOptimize(copy.get_ishared());
	}
}

// With most slots taken, the search still starts at the slot handed out last.
void BM_Slot_TakeAndRelease(benchmark::State &state) {
	const int occupied = (int)state.range(0);
	std::unique_ptr<IAPIRef[]> held(new IAPIRef[occupied]);
	for (int i = 0; i < occupied; i++) {
		held[i] = IAPIRef(memnew(IAPIData));
	}
	for (auto _ : state) {
		IAPIRef obj(memnew(IAPIData));
		benchmark::DoNotOptimize(obj.get_ishared());
	}
}

void BM_Variant_CopyInt(benchmark::State &state) {
	Variant v(42);
	for (auto _ : state) {
		Variant copy(v);
		benchmark::DoNotOptimize(&copy);
	}
}

// A math value is boxed per copy: one small allocation.
void BM_Variant_CopyVector3(benchmark::State &state) {
	Variant v(Vector3(1, 2, 3));
	for (auto _ : state) {
		Variant copy(v);
		benchmark::DoNotOptimize(&copy);
	}
}

// An array copy shares the block: a box and a count change, whatever the length.
void BM_Variant_CopyIntArray(benchmark::State &state) {
	Variant v(Variant::INT_ARRAY, (int)state.range(0));
	for (auto _ : state) {
		Variant copy(v);
		benchmark::DoNotOptimize(&copy);
	}
}

void BM_Variant_CopyObject(benchmark::State &state) {
	Variant v(IAPIRef(memnew(IAPIData)));
	for (auto _ : state) {
		Variant copy(v);
		benchmark::DoNotOptimize(&copy);
	}
}

BENCHMARK(BM_IRef_Copy);
BENCHMARK(BM_Slot_TakeAndRelease)->Arg(0)->Arg(16384)->Arg(32000);
BENCHMARK(BM_Variant_CopyInt);
BENCHMARK(BM_Variant_CopyVector3);
BENCHMARK(BM_Variant_CopyIntArray)->Arg(4)->Arg(4096);
BENCHMARK(BM_Variant_CopyObject);

} // namespace

// Objects need the memory pools and the object store, as after start-up.
int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	store = test_support::start_object_store();
	test_support::run_benchmarks();
	memdelete(store);
	return 0;
}
