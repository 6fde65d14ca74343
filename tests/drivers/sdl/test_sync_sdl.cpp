// The SDL mutex and semaphore drivers: recursion, try_lock refusal, counting and time-outs.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>

#include "drivers/sdl/mutex_sdl.h"
#include "drivers/sdl/semaphore_sdl.h"
#include "os/memory.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

// The test and its helper thread share one of these. The locked flag turns true only once the
// helper has got the mutex, and it is atomic because the test may read it while the helper is
// still running.
struct LockProbe {
	Mutex *mutex;
	std::atomic<bool> locked{ false };
};

// Takes the mutex on another thread, so the test sees when it becomes free.
void *lock_from_other_thread(void *p_probe) {
	LockProbe *probe = (LockProbe *)p_probe;
	probe->mutex->lock();
	probe->locked = true;
	probe->mutex->unlock();
	return nullptr;
}

} // namespace

TEST(MutexSDL, CreateGivesTheSDLDriverOnceInstalled) {
	Mutex_SDL::set_as_default();
	Mutex *m = Mutex::create();
	ASSERT_NE(m, nullptr);
	EXPECT_NE(dynamic_cast<Mutex_SDL *>(m), nullptr);
	memdelete(m);
}

TEST(MutexSDL, HolderMayLockAgainAndReleasesAfterAsManyUnlocks) {
	Mutex_SDL::set_as_default();
	Mutex *m = Mutex::create();
	ASSERT_NE(m, nullptr);
	m->lock();
	m->lock(); // the object registry relies on this not deadlocking

	LockProbe probe{ m };
	pthread_t other;
	ASSERT_EQ(pthread_create(&other, nullptr, lock_from_other_thread, &probe), 0);
	m->unlock();
	// The 50 ms give the other thread time to take the mutex if a single unlock had freed it. A
	// thread that starts late cannot fail the check, since locked then just stays false.
	struct timespec wait = { 0, 50 * 1000 * 1000 };
	nanosleep(&wait, nullptr);
	EXPECT_FALSE(probe.locked) << "one unlock of two must keep the mutex held";
	m->unlock();
	pthread_join(other, nullptr);
	EXPECT_TRUE(probe.locked);
	memdelete(m);
}

TEST(MutexSDL, TryLockReportsAndLeavesTheMutexFree) {
	Mutex_SDL mutex;
	ReportCapture capture;
	EXPECT_FALSE(mutex.try_lock());
	EXPECT_EQ(capture.single(), "SDL_mutex can't try_lock()!");

	// The check needs another thread: the mutex is recursive, so this one could lock it even if
	// try_lock had kept it. Were it still held, the join would never return.
	LockProbe probe{ &mutex };
	pthread_t other;
	ASSERT_EQ(pthread_create(&other, nullptr, lock_from_other_thread, &probe), 0);
	pthread_join(other, nullptr);
	EXPECT_TRUE(probe.locked);
}

TEST(SemaphoreSDL, NewSemaphoreIsZeroAndCountsPosts) {
	Semaphore_SDL::set_as_default();
	Semaphore *s = Semaphore::create();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->get(), 0);
	EXPECT_EQ(s->try_wait(), ERR_TIMEOUT);
	EXPECT_EQ(s->wait_with_timeout(0), ERR_TIMEOUT);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->get(), 1);
	EXPECT_EQ(s->try_wait(), OK);
	EXPECT_EQ(s->get(), 0);
	// Two posts raise the count to 2; wait() and the timed wait each take one without blocking,
	// which brings it back to 0.
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->wait_with_timeout(10), OK);
	EXPECT_EQ(s->get(), 0);
	memdelete(s);
}

TEST(SemaphoreSDL, NegativeTimeoutDoesNotWaitForever) {
	Semaphore_SDL s;
	// Passed to SDL as an unsigned 32-bit time-out, -1 would equal SDL_MUTEX_MAXWAIT, a wait
	// without limit, and with no post coming the test would hang.
	EXPECT_EQ(s.wait_with_timeout(-1), ERR_TIMEOUT);
}

namespace {
void *post_later(void *p_sem) {
	// The 20 ms make it likely that the test is already blocked in wait() when the post comes. If
	// not, the count keeps the post and wait() still returns OK.
	struct timespec wait = { 0, 20 * 1000 * 1000 };
	nanosleep(&wait, nullptr);
	((Semaphore *)p_sem)->post();
	return nullptr;
}
} // namespace

TEST(SemaphoreSDL, WaitWakesOnAPostFromAnotherThread) {
	Semaphore_SDL s;
	pthread_t other;
	ASSERT_EQ(pthread_create(&other, nullptr, post_later, &s), 0);
	EXPECT_EQ(s.wait(), OK);
	pthread_join(other, nullptr);
	EXPECT_EQ(s.get(), 0);
}
