// The marks of objects whose operation runs: held for a guard's life, found through any of an object's class pointers, one stack per thread.
#include <gtest/gtest.h>

#include <thread>

#include "types/running_operation.h"

namespace {

struct Plain {
	int value = 0;
};

struct First {
	virtual ~First() {}
	int a = 0;
};

struct Second {
	virtual ~Second() {}
	int b = 0;
};

// Second lies at an offset inside Both: its pointer differs from the object's.
struct Both : public First, public Second {};

TEST(RunningOperation, AnObjectRunsForTheLifeOfItsGuardOnly) {
	Plain p, q;
	EXPECT_FALSE(RunningOperation::runs(&p));
	{
		RunningOperation running(&p);
		EXPECT_TRUE(RunningOperation::runs(&p));
		EXPECT_FALSE(RunningOperation::runs(&q));
		{
			RunningOperation inner(&q);
			EXPECT_TRUE(RunningOperation::runs(&p));
			EXPECT_TRUE(RunningOperation::runs(&q));
		}
		EXPECT_FALSE(RunningOperation::runs(&q));
		EXPECT_TRUE(RunningOperation::runs(&p)) << "an inner guard's end leaves the outer mark";
	}
	EXPECT_FALSE(RunningOperation::runs(&p));
}

TEST(RunningOperation, AnObjectMarkedThroughOneClassIsFoundThroughEvery) {
	Both both;
	const Second *as_second = &both;
	const First *as_first = &both;
	ASSERT_NE((const void *)as_second, (const void *)&both);
	{
		RunningOperation running(as_second);
		EXPECT_TRUE(RunningOperation::runs(&both));
		EXPECT_TRUE(RunningOperation::runs(as_first));
	}
	{
		RunningOperation running(&both);
		EXPECT_TRUE(RunningOperation::runs(as_second));
	}
	EXPECT_FALSE(RunningOperation::runs(as_second));
}

TEST(RunningOperation, NullIsNeverRunning) {
	const First *none = nullptr;
	RunningOperation running(none);
	EXPECT_FALSE(RunningOperation::runs(none));
}

TEST(RunningOperation, AnotherThreadSeesNoneOfThisThreadsMarks) {
	Plain p;
	RunningOperation running(&p);
	bool seen = true;
	std::thread other([&] { seen = RunningOperation::runs(&p); });
	other.join();
	EXPECT_FALSE(seen);
	EXPECT_TRUE(RunningOperation::runs(&p));
}

} // namespace
