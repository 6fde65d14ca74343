// Threads before any driver is installed: no thread, no wait, ID 0, and nothing reported.
#include <gtest/gtest.h>

#include "os/thread.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {
// Hands a counting method to both forms of Thread::create and checks that the result is null, the
// count stays 0 and no report appears. The second test pins the priority values, from high at 0 to
// low at 2, and the default in new settings.
struct Worker : SignalTarget {
	int calls = 0;
	void run() { calls++; }
};
} // namespace

TEST(Thread, WithoutDriverNothingStartsAndNothingIsReported) {
	ReportCapture capture;
	Worker w;
	EXPECT_EQ(Thread::create(Method(&w, &Worker::run)), nullptr);
	Thread::Settings settings;
	EXPECT_EQ(Thread::create(Method(&w, &Worker::run), settings), nullptr);
	Thread::wait_to_finish(nullptr);
	EXPECT_EQ(Thread::get_thread_ID(), 0u);
	EXPECT_EQ(w.calls, 0);
	EXPECT_TRUE(capture.reports().empty());
}

TEST(Thread, SettingsStartAtNormalPriority) {
	Thread::Settings settings;
	EXPECT_EQ(settings.priority, Thread::PRIORITY_NORMAL);
	EXPECT_EQ(Thread::PRIORITY_HIGH, 0);
	EXPECT_EQ(Thread::PRIORITY_NORMAL, 1);
	EXPECT_EQ(Thread::PRIORITY_LOW, 2);
}
