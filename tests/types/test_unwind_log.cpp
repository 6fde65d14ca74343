// The unwind log after a longjmp that a catcher not its own caught: a scope that starts next undoes what the scopes that are gone left, and never what a live scope holds.
#include <gtest/gtest.h>

#include <setjmp.h>

#include "gui/base/frame.h"
#include "gui/base/object_watch.h"
#include "main/main.h"
#include "types/lock_wait.h"
#include "types/reentry_guard.h"
#include "types/unwind_log.h"

namespace {

ReentryStack<int> walks;
int counter = 0;
jmp_buf catcher;

// Enters p_depth + 1 nested scopes, one frame each, and at the innermost
// longjmps to the catcher (which undoes nothing, as a library's protected
// call does not), or else notes what the innermost sees.
struct Seen {
	int depth = -1;
	int counter = -1;
};
__attribute__((noinline)) void nest(int p_depth, bool p_escape, Seen *r_seen) {
	ReentryGuard<int> walk(walks, p_depth);
	UnwindSet<int> count(counter, counter + 1);
	if (p_depth > 0) {
		nest(p_depth - 1, p_escape, r_seen);
		return;
	}
	if (p_escape) {
		longjmp(catcher, 1);
	}
	r_seen->depth = walks.depth();
	r_seen->counter = counter;
}

// Escapes from p_depth + 1 scopes to a catcher in this frame.
__attribute__((noinline)) void escape_from(int p_depth) {
	if (setjmp(catcher) == 0) {
		nest(p_depth, true, nullptr);
	}
}

// As nest, one guard a frame.
__attribute__((noinline)) void walk(int p_depth, bool p_escape, int *r_depth) {
	ReentryGuard<int> guard(walks, p_depth);
	if (p_depth > 0) {
		walk(p_depth - 1, p_escape, r_depth);
		return;
	}
	if (p_escape) {
		longjmp(catcher, 1);
	}
	*r_depth = walks.depth();
}

// The walk from this frame: escaping to a catcher in it, or not.
__attribute__((noinline)) void walk_from(int p_depth, bool p_escape, int *r_depth) {
	if (!p_escape) {
		walk(p_depth, false, r_depth);
	} else if (setjmp(catcher) == 0) {
		walk(p_depth, true, r_depth);
	}
}

} // namespace

TEST(UnwindLog, ACatcherNotOursLeavesTheEntriesUntilAScopeStarts) {
	int base = UnwindLog::size();
	escape_from(5);
	EXPECT_EQ(UnwindLog::size(), base + 12) << "nothing undid the six guards and six sets";
	{
		ReentryGuard<int> after(walks, 99);
		EXPECT_EQ(walks.depth(), 1) << "the gone guards are off the stack";
		EXPECT_TRUE(walks.has(99));
		EXPECT_FALSE(walks.has(0));
		EXPECT_EQ(counter, 0) << "the gone sets put their values back";
		EXPECT_EQ(UnwindLog::size(), base + 1);
	}
	EXPECT_EQ(UnwindLog::size(), base);
}

TEST(UnwindLog, TheSamePathRunAgainAtTheSameDepthSeesOnlyItsOwnScopes) {
	// The first guard of the second run lies where the first run's did, and
	// deeper ones where theirs did: no scope runs in between.
	int base = UnwindLog::size();
	for (int round = 0; round < 3; round++) {
		int depth = -1;
		walk_from(7, true, &depth);
		walk_from(7, false, &depth);
		EXPECT_EQ(depth, 8) << "round " << round;
		EXPECT_EQ(walks.depth(), 0) << "round " << round;
		EXPECT_EQ(UnwindLog::size(), base) << "round " << round;
	}
}

TEST(UnwindLog, LiveScopesOfOneFrameStayWhateverTheirOrderInIt) {
	int base = UnwindLog::size();
	{
		ReentryGuard<int> a(walks, 1);
		UnwindSet<int> b(counter, 5);
		ReentryGuard<int> c(walks, 2);
		UnwindSet<int> d(counter, 6);
		ReentryGuard<int> e(walks, 3);
		EXPECT_EQ(walks.depth(), 3);
		EXPECT_TRUE(walks.has(1));
		EXPECT_EQ(counter, 6);
		EXPECT_EQ(UnwindLog::size(), base + 5);
		Seen seen;
		nest(2, false, &seen);
		EXPECT_EQ(seen.depth, 6);
		EXPECT_EQ(seen.counter, 9);
		EXPECT_EQ(UnwindLog::size(), base + 5);
	}
	EXPECT_EQ(counter, 0);
	EXPECT_EQ(walks.depth(), 0);
	EXPECT_EQ(UnwindLog::size(), base);
}

TEST(UnwindLog, AnEscapeFromInsideLiveScopesUndoesOnlyTheGoneOnes) {
	int base = UnwindLog::size();
	{
		ReentryGuard<int> outer(walks, 100);
		UnwindSet<int> set(counter, 50);
		escape_from(4);
		EXPECT_EQ(UnwindLog::size(), base + 2 + 10);
		{
			ReentryGuard<int> after(walks, 101);
			EXPECT_EQ(walks.depth(), 2);
			EXPECT_TRUE(walks.has(100));
			EXPECT_FALSE(walks.has(4));
			EXPECT_EQ(counter, 50);
		}
		EXPECT_EQ(UnwindLog::size(), base + 2);
	}
	EXPECT_EQ(counter, 0);
	EXPECT_EQ(UnwindLog::size(), base);
}

namespace {

// The scopes of a widget's watch, a handler's walk, a run of the main loop
// and a database operation, each entered in a frame of its own and left by a
// longjmp to a catcher that undoes nothing.
int watched_object = 0;
__attribute__((noinline)) void in_object_watch() {
	GUI::ObjectWatch watch(&watched_object);
	longjmp(catcher, 1);
}
__attribute__((noinline)) void in_handler_scope() {
	GUI::HandlerScope scope;
	longjmp(catcher, 1);
}
__attribute__((noinline)) void in_run_scope() {
	Main::RunScope run;
	longjmp(catcher, 1);
}
__attribute__((noinline)) void in_lock_wait() {
	LockWait wait;
	longjmp(catcher, 1);
}

struct LeftScope {
	const char *name;
	void (*enter_and_escape)();
	bool (*seen_running)(); // what code outside every scope of the kind reads
};

const LeftScope LEFT_SCOPES[] = {
	{ "a widget's watch of itself", in_object_watch, [] { return GUI::ObjectWatch::watched(&watched_object); } },
	{ "a handler scope", in_handler_scope, [] { return GUI::HandlerScope::active(); } },
	{ "a run of the main loop", in_run_scope, [] { return Main::is_run_going_on(); } },
	{ "a database operation's wait", in_lock_wait, [] { return LockWait::operation_waited_ms() != nullptr; } },
};

__attribute__((noinline)) void escape_from_scope(void (*p_scope)()) {
	if (setjmp(catcher) == 0) {
		p_scope();
	}
}

} // namespace

TEST(UnwindLog, EachKindOfScopeLeftToACatcherNotOursIsOverWhenItsStateIsRead) {
	for (const LeftScope &c : LEFT_SCOPES) {
		int base = UnwindLog::size();
		escape_from_scope(c.enter_and_escape);
		EXPECT_GT(UnwindLog::size(), base) << c.name << ": nothing undid its entries";
		EXPECT_FALSE(c.seen_running()) << c.name;
		EXPECT_EQ(UnwindLog::size(), base) << c.name << ": the read undid it";
	}
}
