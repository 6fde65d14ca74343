// The re-entry guard of recursive walks: what a stack holds while guards live, how deep it is, and whose entries each stack sees.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "types/reentry_guard.h"

namespace {

TEST(ReentryGuard, AnEmptyStackHoldsNothing) {
	ReentryStack<int> stack;
	EXPECT_FALSE(stack.has(0));
	EXPECT_EQ(stack.depth(), 0);
}

TEST(ReentryGuard, AKeyIsHeldForTheLifeOfItsGuard) {
	ReentryStack<int> stack;
	{
		ReentryGuard<int> guard(stack, 7);
		EXPECT_TRUE(stack.has(7));
		EXPECT_FALSE(stack.has(8));
		EXPECT_EQ(stack.depth(), 1);
	}
	EXPECT_FALSE(stack.has(7));
	EXPECT_EQ(stack.depth(), 0);
}

// Walks a chain of n keys, each inside the one before, and records at each
// level whether every outer key is still held and how deep the stack is.
bool walk(ReentryStack<int> &p_stack, int p_key, int p_last) {
	if (p_stack.has(p_key)) {
		return false;
	}
	ReentryGuard<int> guard(p_stack, p_key);
	if (p_stack.depth() != p_key + 1) {
		return false;
	}
	for (int outer = 0; outer <= p_key; outer++) {
		if (!p_stack.has(outer)) {
			return false;
		}
	}
	bool inner_ok = p_key == p_last || walk(p_stack, p_key + 1, p_last);
	// The inner guards are gone again; this level's key stays until it returns.
	return inner_ok && p_stack.depth() == p_key + 1 && !p_stack.has(p_key + 1) && p_stack.has(p_key);
}

TEST(ReentryGuard, NestedGuardsCountTheirDepthAndEndInnermostFirst) {
	ReentryStack<int> stack;
	EXPECT_TRUE(walk(stack, 0, 49));
	EXPECT_EQ(stack.depth(), 0);
	EXPECT_FALSE(stack.has(0));
}

TEST(ReentryGuard, AKeyMetAgainInsideItselfIsSeen) {
	ReentryStack<std::string> stack;
	ReentryGuard<std::string> a(stack, "a");
	ReentryGuard<std::string> b(stack, "b");
	EXPECT_TRUE(stack.has("a")) << "keys compare by value";
	EXPECT_TRUE(stack.has("b"));
	EXPECT_FALSE(stack.has("c"));
	EXPECT_EQ(stack.depth(), 2);
}

TEST(ReentryGuard, TwoStacksNeverSeeEachOthersKeys) {
	ReentryStack<int> first;
	ReentryStack<int> second;
	ReentryGuard<int> guard(first, 1);
	EXPECT_TRUE(first.has(1));
	EXPECT_FALSE(second.has(1));
	EXPECT_EQ(second.depth(), 0);
	ReentryGuard<int> other(second, 2);
	EXPECT_FALSE(first.has(2));
	EXPECT_EQ(first.depth(), 1);
}

thread_local ReentryStack<int> per_thread;

TEST(ReentryGuard, AThreadLocalStackHoldsOnlyItsOwnThreadsKeys) {
	ReentryGuard<int> guard(per_thread, 5);
	bool seen_elsewhere = true;
	int depth_elsewhere = -1;
	bool own_held = false;
	std::thread other([&] {
		seen_elsewhere = per_thread.has(5);
		depth_elsewhere = per_thread.depth();
		ReentryGuard<int> own(per_thread, 6);
		own_held = per_thread.has(6);
	});
	other.join();
	EXPECT_FALSE(seen_elsewhere);
	EXPECT_EQ(depth_elsewhere, 0);
	EXPECT_TRUE(own_held);
	EXPECT_FALSE(per_thread.has(6));
	EXPECT_EQ(per_thread.depth(), 1);
}

} // namespace
