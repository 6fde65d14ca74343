// Ratios between benchmarks of one run: each program names its pairs and targets, and they are printed after the table.
#ifndef TEST_SUPPORT_BENCH_RATIO_H
#define TEST_SUPPORT_BENCH_RATIO_H

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

#include "support/bench_main.h"

namespace test_support {

// The processor time this thread has run: unlike the wall clock it leaves out
// the time other processes of a loaded machine hold the processor.
inline double thread_seconds() {
	struct timespec ts;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
	return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// The processor time (user and system) of this process's children waited for so far.
inline double children_seconds() {
	struct rusage usage;
	getrusage(RUSAGE_CHILDREN, &usage);
	return (double)usage.ru_utime.tv_sec + (double)usage.ru_stime.tv_sec +
			((double)usage.ru_utime.tv_usec + (double)usage.ru_stime.tv_usec) * 1e-6;
}

// The counter in which a benchmark that runs child processes reports their
// processor seconds per iteration: the ratio lines add it to the benchmark's
// own processor time, which leaves the children out.
const char CHILD_CPU_COUNTER[] = "child_cpu_seconds";

// Counts the processor time of the children a benchmark waits for from its
// making to report(), as CHILD_CPU_COUNTER.
class ChildProcessorTime {
	double before = children_seconds();

public:
	void report(benchmark::State &p_state) const {
		if (p_state.iterations() > 0) {
			p_state.counters[CHILD_CPU_COUNTER] = (children_seconds() - before) / (double)p_state.iterations();
		}
	}
};

inline double median(std::vector<double> p_values) {
	if (p_values.empty()) {
		return 0;
	}
	std::sort(p_values.begin(), p_values.end());
	size_t n = p_values.size();
	return n % 2 ? p_values[n / 2] : (p_values[n / 2 - 1] + p_values[n / 2]) / 2;
}

// Keeps the processor seconds per iteration of every benchmark that ran, by
// its full name ("BM_Name/10000"), while printing as the console does: the
// "cpu_time" of its report, plus its CHILD_CPU_COUNTER where it runs child
// processes. Under repetitions the median of them stands for the benchmark
// (it is all there is with aggregates only), and so do the medians of its
// counters; processor time leaves out what other processes of a loaded
// machine take.
class RatioReporter : public benchmark::ConsoleReporter {
	void keep(const std::string &p_name, const Run &p_run) {
		double own = p_run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(p_run.time_unit);
		auto children = p_run.counters.find(CHILD_CPU_COUNTER);
		seconds[p_name] = own + (children == p_run.counters.end() ? 0.0 : children->second.value);
		for (const auto &c : p_run.counters) {
			counters[p_name][c.first] = c.second.value;
		}
	}

public:
	std::map<std::string, double> seconds;
	std::map<std::string, std::map<std::string, double>> counters;

	void ReportRuns(const std::vector<Run> &p_runs) override {
		benchmark::ConsoleReporter::ReportRuns(p_runs);
		for (const Run &run : p_runs) {
			if (run.error_occurred || run.iterations == 0) {
				continue;
			}
			if (run.run_type == Run::RT_Aggregate) {
				// The median arrives after the repetitions and replaces them.
				if (run.aggregate_name == "median" && run.aggregate_unit == benchmark::kTime) {
					keep(run.run_name.str(), run);
				}
				continue;
			}
			keep(run.benchmark_name(), run);
		}
	}
};

// One line per check; a pair that did not run (filtered out) is said to be missing.
class RatioChecks {
	const RatioReporter &reporter;
	int missed = 0;

	bool have(const std::string &p_name) const { return reporter.seconds.count(p_name) != 0; }

public:
	explicit RatioChecks(const RatioReporter &p_reporter) :
			reporter(p_reporter) {}

	// Prints time(p_ours) / time(p_theirs) and whether it is at most p_limit
	// (no target when p_limit is 0).
	void at_most(const std::string &p_label, const std::string &p_ours, const std::string &p_theirs, double p_limit) {
		if (!have(p_ours) || !have(p_theirs)) {
			printf("ratio %-52s not run\n", p_label.c_str());
			return;
		}
		double r = reporter.seconds.at(p_ours) / reporter.seconds.at(p_theirs);
		if (p_limit <= 0) {
			printf("ratio %-52s %8.3fx (no target)\n", p_label.c_str(), r);
			return;
		}
		bool ok = r <= p_limit;
		missed += ok ? 0 : 1;
		printf("ratio %-52s %8.3fx target <= %.2fx %s\n", p_label.c_str(), r, p_limit, ok ? "met" : "MISSED");
	}

	// Prints a ratio the benchmark measured itself (interleaved runs), kept as
	// counter p_counter (no target when p_limit is 0).
	void counter_at_most(const std::string &p_label, const std::string &p_name, const std::string &p_counter, double p_limit) {
		auto run = reporter.counters.find(p_name);
		if (run == reporter.counters.end() || !run->second.count(p_counter)) {
			printf("ratio %-52s not run\n", p_label.c_str());
			return;
		}
		double r = run->second.at(p_counter);
		if (p_limit <= 0) {
			printf("ratio %-52s %8.3fx (no target)\n", p_label.c_str(), r);
			return;
		}
		bool ok = r <= p_limit;
		missed += ok ? 0 : 1;
		printf("ratio %-52s %8.3fx target <= %.2fx %s\n", p_label.c_str(), r, p_limit, ok ? "met" : "MISSED");
	}

	// Prints counter p_counter of p_ours over the same counter of p_theirs,
	// for figures a benchmark measures beside its own time (no target when
	// p_limit is 0).
	void counters_at_most(const std::string &p_label, const std::string &p_ours, const std::string &p_theirs, const std::string &p_counter, double p_limit) {
		auto ours = reporter.counters.find(p_ours);
		auto theirs = reporter.counters.find(p_theirs);
		if (ours == reporter.counters.end() || theirs == reporter.counters.end() || !ours->second.count(p_counter) ||
				!theirs->second.count(p_counter) || !(theirs->second.at(p_counter) > 0)) {
			printf("ratio %-52s not run\n", p_label.c_str());
			return;
		}
		double r = ours->second.at(p_counter) / theirs->second.at(p_counter);
		if (p_limit <= 0) {
			printf("ratio %-52s %8.3fx (no target)\n", p_label.c_str(), r);
			return;
		}
		bool ok = r <= p_limit;
		missed += ok ? 0 : 1;
		printf("ratio %-52s %8.3fx target <= %.2fx %s\n", p_label.c_str(), r, p_limit, ok ? "met" : "MISSED");
	}

	// Prints counter p_counter of p_large over the same counter of p_small,
	// and whether it is at most p_limit: how a measured ratio grows with size.
	void counter_growth(const std::string &p_label, const std::string &p_small, const std::string &p_large, const std::string &p_counter, double p_limit) {
		auto small = reporter.counters.find(p_small);
		auto large = reporter.counters.find(p_large);
		if (small == reporter.counters.end() || large == reporter.counters.end() || !small->second.count(p_counter) ||
				!large->second.count(p_counter) || !(small->second.at(p_counter) > 0)) {
			printf("growth %-51s not run\n", p_label.c_str());
			return;
		}
		double g = large->second.at(p_counter) / small->second.at(p_counter);
		bool ok = g <= p_limit;
		missed += ok ? 0 : 1;
		printf("growth %-51s %8.3fx target <= %.2fx %s\n", p_label.c_str(), g, p_limit, ok ? "met" : "MISSED");
	}

	// Prints p_bytes / time(p_name) in GB/s and whether it reaches p_min_gbps.
	void rate_at_least(const std::string &p_label, const std::string &p_name, double p_bytes, double p_min_gbps) {
		if (!have(p_name)) {
			printf("rate  %-52s not run\n", p_label.c_str());
			return;
		}
		double gbps = p_bytes / reporter.seconds.at(p_name) / 1e9;
		bool ok = gbps >= p_min_gbps;
		missed += ok ? 0 : 1;
		printf("rate  %-52s %8.3f GB/s target >= %.2f GB/s %s\n", p_label.c_str(), gbps, p_min_gbps, ok ? "met" : "MISSED");
	}

	// Prints how time grows from p_small to p_large beside how the size grows.
	void growth(const std::string &p_label, const std::string &p_small, const std::string &p_large, double p_size_factor, double p_limit) {
		if (!have(p_small) || !have(p_large)) {
			printf("growth %-51s not run\n", p_label.c_str());
			return;
		}
		double g = reporter.seconds.at(p_large) / reporter.seconds.at(p_small);
		bool ok = g <= p_size_factor * p_limit;
		missed += ok ? 0 : 1;
		printf("growth %-51s %8.3fx for %.1fx the size (linear within %.2fx) %s\n", p_label.c_str(), g, p_size_factor, p_limit, ok ? "met" : "MISSED");
	}

	int missed_count() const { return missed; }
};

// Runs the selected benchmarks through the ratio reporter, then lets the
// program print its checks. Always exits 0: a missed target is a figure, not a failure.
template <class ChecksFn>
inline void run_benchmarks_with_ratios(ChecksFn p_checks) {
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	RatioChecks checks(reporter);
	printf("\n");
	p_checks(checks);
	fflush(stdout);
	benchmark::Shutdown();
}

} // namespace test_support

#endif
