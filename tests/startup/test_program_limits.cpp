// The limits the tests put on the programs they start: a program that spins is ended by the processor time it used, one that waits by the clock.
#include <gtest/gtest.h>

#include "support/clock.h"
#include "support/run_program.h"

#include <vector>

namespace {

struct LimitCase {
	const char *label;
	const char *script;
	long long limit_msec;
	int signal; // what ended it
};

TEST(ProgramLimits, AProgramThatNeverEndsIsEndedAndToldApart) {
	const LimitCase cases[] = {
		{ "spins", "while :; do :; done", 1000, SIGXCPU },
		{ "waits", "exec sleep 600", 250, SIGKILL },
	};
	std::vector<test_support::ProgramJob> jobs;
	for (const LimitCase &c : cases) {
		test_support::ProgramJob job;
		job.file = "/bin/sh";
		job.args = { "sh", "-c", c.script };
		job.cwd = "/";
		job.limits.time_msec = c.limit_msec;
		jobs.push_back(job);
	}
	long long start = test_support::now_msec();
	std::vector<test_support::ProgramRun> runs = test_support::run_programs(jobs, jobs.size());
	long long took = test_support::now_msec() - start;
	for (size_t i = 0; i < runs.size(); i++) {
		const LimitCase &c = cases[i];
		EXPECT_TRUE(runs[i].timed_out) << c.label;
		EXPECT_EQ(runs[i].signal, c.signal) << c.label;
		EXPECT_EQ(runs[i].status, -1) << c.label;
		// (on a busy machine the spinning one's clock runs past its limit)
		EXPECT_GE(took, c.limit_msec) << c.label;
	}
	EXPECT_LT(took, 60000);
}

TEST(ProgramLimits, AProgramWithinItsLimitsEndsAsItChose) {
	test_support::ProgramLimits limits;
	limits.time_msec = 5000;
	test_support::ProgramRun r = test_support::run_program("/bin/sh", { "sh", "-c", "echo done; exit 3" }, "/", {}, limits);
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.status, 3);
	EXPECT_EQ(r.signal, 0);
	EXPECT_EQ(r.out, "done\n");
}

} // namespace
