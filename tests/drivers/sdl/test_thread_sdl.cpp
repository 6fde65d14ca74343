// The SDL thread driver: a thread runs its own copy of the method once, is joined, and has its own ID.
#include <gtest/gtest.h>

#include <atomic>

#include "drivers/sdl/semaphore_sdl.h"
#include "drivers/sdl/thread_sdl.h"
#include "os/memory.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

// With go set, run() blocks until the test posts, so the test decides what happens before the call
// is counted; with go null it runs straight through. The results are atomic because another thread
// reads them.
struct Worker : SignalTarget {
	std::atomic<int> calls{ 0 };
	std::atomic<uint32_t> seen_id{ 0 };
	Semaphore *go = nullptr;

	void run() {
		if (go) {
			go->wait();
		}
		seen_id = Thread::get_thread_ID();
		calls++;
	}
};

} // namespace

TEST(ThreadSDL, RunsTheMethodOnceAndJoins) {
	Thread_SDL::set_as_default();
	Worker w;
	Thread *t = Thread::create(Method(&w, &Worker::run));
	ASSERT_NE(t, nullptr);
	Thread::wait_to_finish(t);
	EXPECT_EQ(w.calls, 1);
	memdelete(t);
	EXPECT_EQ(w.calls, 1);
}

TEST(ThreadSDL, TheCallersMethodMayGoAwayAtOnce) {
	Thread_SDL::set_as_default();
	Worker w;
	Semaphore_SDL go;
	// Set before the thread is created, as run() may read go at once.
	w.go = &go;
	Thread *t;
	{
		Method m(&w, &Worker::run);
		Thread::Settings settings;
		settings.priority = Thread::PRIORITY_LOW; // received, not applied
		t = Thread::create(m, settings);
	}
	ASSERT_NE(t, nullptr);
	go.post(); // the thread calls its method only after the caller's copy is gone
	Thread::wait_to_finish(t);
	EXPECT_EQ(w.calls, 1);
	memdelete(t);
}

TEST(ThreadSDL, EachThreadHasItsOwnID) {
	Thread_SDL::set_as_default();
	Worker w;
	uint32_t main_id = Thread::get_thread_ID();
	EXPECT_NE(main_id, 0u);
	Thread *t = Thread::create(Method(&w, &Worker::run));
	ASSERT_NE(t, nullptr);
	Thread::wait_to_finish(t);
	// seen_id starts at 0, so a non-zero value shows that run() stored a real ID.
	EXPECT_NE(w.seen_id.load(), 0u);
	EXPECT_NE(w.seen_id.load(), main_id);
	memdelete(t);
}

TEST(ThreadSDL, DeletingAnUnjoinedThreadWaitsForIt) {
	Thread_SDL::set_as_default();
	Worker w;
	Semaphore_SDL go;
	w.go = &go;
	Thread *t = Thread::create(Method(&w, &Worker::run));
	ASSERT_NE(t, nullptr);
	// The post must come before the delete: the delete waits for run(), which would otherwise stay
	// blocked on go for ever.
	go.post();
	// Nothing else joins the thread here. If the delete returned early, calls could still be 0 and
	// run() could use w and go after they are destroyed.
	memdelete(t);
	EXPECT_EQ(w.calls, 1);
}

TEST(ThreadSDL, WaitingTwiceIsHarmless) {
	Thread_SDL::set_as_default();
	Worker w;
	Thread *t = Thread::create(Method(&w, &Worker::run));
	ASSERT_NE(t, nullptr);
	Thread::wait_to_finish(t);
	// Capturing starts after the first wait, so the check covers the second one alone.
	ReportCapture capture;
	Thread::wait_to_finish(t);
	EXPECT_TRUE(capture.reports().empty()) << "a joined thread is simply joined";
	EXPECT_EQ(w.calls, 1);
	memdelete(t);
	EXPECT_EQ(w.calls, 1) << "deleting it runs nothing again";
}

TEST(ThreadSDL, WaitingForNoThreadOrAForeignOneReports) {
	Thread_SDL::set_as_default();
	ReportCapture capture;
	Thread::wait_to_finish(nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !t ' failed.");
	capture.clear();
	// A plain Thread is not a Thread_SDL, so although its address is not null it must fail the
	// same condition as nullptr does.
	Thread plain;
	Thread::wait_to_finish(&plain);
	EXPECT_EQ(capture.single(), "Condition ' !t ' failed.");
}
