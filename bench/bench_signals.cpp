// Signal benchmarks: emissions over plain and bound connections, connecting and disconnecting, and many signals connected to one object destroyed one by one (beside as many destroyed with no object in common).
#include <benchmark/benchmark.h>

#include <vector>

#include "os/memory.h"
#include "support/bench_main.h"
#include "support/bench_ratio.h"
#include "types/signals/signals.h"

namespace {

class Counter : public SignalTarget {
public:
	long long heard = 0;
	void hear(int p_value) { heard += p_value; }
	void hear_bound(int p_value, int p_extra) { heard += p_value + p_extra; }
};

// One emission over that many plain connections, each to its own object.
void BM_SignalEmit(benchmark::State &state) {
	const int connections = (int)state.range(0);
	std::vector<Counter> counters(connections);
	Signal<Method1<int> > signal;
	for (Counter &c : counters) {
		signal.connect(Method1<int>(&c, &Counter::hear));
	}
	for (auto _ : state) {
		signal.call(1);
	}
	benchmark::DoNotOptimize(counters[0].heard);
	state.SetItemsProcessed(state.iterations() * connections);
}
BENCHMARK(BM_SignalEmit)->Arg(1)->Arg(8)->Arg(64);

// The same through binders, as the GUI and the script bridge connect.
void BM_SignalEmitBound(benchmark::State &state) {
	const int connections = (int)state.range(0);
	std::vector<Counter> counters(connections);
	Signal<Method1<int> > signal;
	for (int i = 0; i < connections; i++) {
		signal.connect(Method1<int>(Method2<int, int>(&counters[i], &Counter::hear_bound), i));
	}
	for (auto _ : state) {
		signal.call(1);
	}
	benchmark::DoNotOptimize(counters[0].heard);
	state.SetItemsProcessed(state.iterations() * connections);
}
BENCHMARK(BM_SignalEmitBound)->Arg(1)->Arg(8)->Arg(64);

// One more connection to a signal of that many others, then dropped by id.
void BM_SignalConnectDisconnect(benchmark::State &state) {
	const int others = (int)state.range(0);
	std::vector<Counter> counters(others + 1);
	Signal<Method1<int> > signal;
	for (int i = 0; i < others; i++) {
		signal.connect(Method1<int>(&counters[i], &Counter::hear));
	}
	Counter &last = counters[others];
	for (auto _ : state) {
		int id = signal.connect(Method1<int>(&last, &Counter::hear));
		signal.disconnect(id);
	}
}
BENCHMARK(BM_SignalConnectDisconnect)->Arg(0)->Arg(8)->Arg(64);

// The same, dropped by its method.
void BM_SignalConnectDisconnectMethod(benchmark::State &state) {
	const int others = (int)state.range(0);
	std::vector<Counter> counters(others + 1);
	Signal<Method1<int> > signal;
	for (int i = 0; i < others; i++) {
		signal.connect(Method1<int>(&counters[i], &Counter::hear));
	}
	Counter &last = counters[others];
	for (auto _ : state) {
		signal.connect(Method1<int>(&last, &Counter::hear));
		signal.disconnect(Method1<int>(&last, &Counter::hear));
	}
}
BENCHMARK(BM_SignalConnectDisconnectMethod)->Arg(0)->Arg(8)->Arg(64);

// A target connected to that many signals and destroyed, every iteration.
void BM_SignalTargetDestroyed(benchmark::State &state) {
	const int signals = (int)state.range(0);
	std::vector<Signal<Method1<int> > > list(signals);
	for (auto _ : state) {
		Counter *c = memnew(Counter);
		for (Signal<Method1<int> > &s : list) {
			s.connect(Method1<int>(c, &Counter::hear));
		}
		memdelete(c);
	}
	state.SetItemsProcessed(state.iterations() * signals);
}
BENCHMARK(BM_SignalTargetDestroyed)->Arg(1)->Arg(64);

// That many signals, each connected to one object they all share, destroyed
// in the order they were made (as a container frees its items, each of them
// connected to it); making them is not timed.
void BM_SignalsOfOneTargetDestroyed(benchmark::State &state) {
	const int signals = (int)state.range(0);
	Counter target;
	std::vector<Signal<Method1<int> > *> list(signals);
	for (auto _ : state) {
		state.PauseTiming();
		for (int i = 0; i < signals; i++) {
			list[i] = memnew(Signal<Method1<int> >);
			list[i]->connect(Method1<int>(Method2<int, int>(&target, &Counter::hear_bound), i));
		}
		state.ResumeTiming();
		for (int i = 0; i < signals; i++) {
			memdelete(list[i]);
		}
	}
	state.SetItemsProcessed(state.iterations() * signals);
}
BENCHMARK(BM_SignalsOfOneTargetDestroyed)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The anchor: as many signals, each connected to an object of its own.
void BM_SignalsOfOwnTargetsDestroyed(benchmark::State &state) {
	const int signals = (int)state.range(0);
	std::vector<Counter> targets(signals);
	std::vector<Signal<Method1<int> > *> list(signals);
	for (auto _ : state) {
		state.PauseTiming();
		for (int i = 0; i < signals; i++) {
			list[i] = memnew(Signal<Method1<int> >);
			list[i]->connect(Method1<int>(Method2<int, int>(&targets[i], &Counter::hear_bound), i));
		}
		state.ResumeTiming();
		for (int i = 0; i < signals; i++) {
			memdelete(list[i]);
		}
	}
	state.SetItemsProcessed(state.iterations() * signals);
}
BENCHMARK(BM_SignalsOfOwnTargetsDestroyed)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &p_checks) {
		p_checks.at_most("2000 signals of one object destroyed / of their own objects", "BM_SignalsOfOneTargetDestroyed/2000", "BM_SignalsOfOwnTargetsDestroyed/2000", 2.0);
		p_checks.at_most("20000 signals of one object destroyed / of their own objects", "BM_SignalsOfOneTargetDestroyed/20000", "BM_SignalsOfOwnTargetsDestroyed/20000", 2.0);
	});
	return 0;
}
