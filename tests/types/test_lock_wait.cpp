// LockWait: nested scopes share one operation's wait, and a scope that a longjmp skips (as a Lua error does) leaves no operation open.
#include <gtest/gtest.h>

#include <setjmp.h>

#include "types/lock_wait.h"

namespace {

jmp_buf catcher;

// Opens an operation, waits in it, and leaves by longjmp: no destructor runs.
__attribute__((noinline)) void wait_then_jump(int p_ms) {
	LockWait wait;
	*LockWait::operation_waited_ms() += p_ms;
	longjmp(catcher, 1);
}

// The same one frame deeper, so that the skipped scope lies below a later one.
__attribute__((noinline)) void deeper_wait_then_jump(int p_ms) {
	volatile char room[256];
	room[0] = 0;
	wait_then_jump(p_ms + room[0]);
}

} // namespace

TEST(LockWait, NestedScopesShareTheOutermostsWait) {
	EXPECT_EQ(LockWait::operation_waited_ms(), nullptr) << "outside every operation";
	{
		LockWait outer;
		ASSERT_NE(LockWait::operation_waited_ms(), nullptr);
		*LockWait::operation_waited_ms() += 30;
		{
			LockWait inner;
			EXPECT_EQ(*LockWait::operation_waited_ms(), 30) << "the inner scope joins";
			*LockWait::operation_waited_ms() += 20;
		}
		EXPECT_EQ(*LockWait::operation_waited_ms(), 50);
	}
	EXPECT_EQ(LockWait::operation_waited_ms(), nullptr);
	LockWait next;
	EXPECT_EQ(*LockWait::operation_waited_ms(), 0) << "a new operation starts from nothing";
}

// Caught by a setjmp that does not undo the log, as a library's own protected
// call: the scope counts as ended once it is asked about from above it.
TEST(LockWait, AScopeSkippedByALongjmpThatNothingUndoesLeavesNoOperation) {
	for (int round = 0; round < 2; round++) {
		int mark = UnwindLog::size();
		if (setjmp(catcher) == 0) {
			deeper_wait_then_jump(5000);
		}
		EXPECT_EQ(LockWait::operation_waited_ms(), nullptr) << "round " << round;
		{
			LockWait fresh;
			ASSERT_NE(LockWait::operation_waited_ms(), nullptr) << "round " << round;
			EXPECT_EQ(*LockWait::operation_waited_ms(), 0) << "round " << round << ": the skipped wait is not this one's";
		}
		UnwindLog::unwind_to(mark, &mark);
	}
}

// Caught where the log is undone, as the engine's protected calls do.
TEST(LockWait, TheLogEndsASkippedOperationWhereTheErrorIsCaught) {
	int mark = UnwindLog::size();
	if (setjmp(catcher) == 0) {
		wait_then_jump(5000);
	}
	UnwindLog::unwind_to(mark, &mark);
	EXPECT_EQ(UnwindLog::size(), mark);
	LockWait fresh;
	ASSERT_NE(LockWait::operation_waited_ms(), nullptr);
	EXPECT_EQ(*LockWait::operation_waited_ms(), 0) << "a new operation, not the skipped one";
}
