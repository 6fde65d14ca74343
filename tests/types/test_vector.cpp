// Vector: exact reallocation per size change, insertion and removal, copies and refused operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/container_test_helpers.h"
#include "types/string/rstring.h"
#include "types/string/string_test_helpers.h"
#include "types/vector.h"

using container_test::Counted;
using container_test::CountingStaticPool;
using container_test::counting_pool;
using test_support::ReportCapture;

namespace {

// Copies the elements out so that a whole vector can be compared in one expectation. The indexes
// stay below size(), so reading adds no report to a capture.
std::vector<int> contents(const Vector<int> &p_v) {
	std::vector<int> out;
	for (int i = 0; i < p_v.size(); i++) {
		out.push_back(p_v[i]);
	}
	return out;
}

// push_back returns true on failure, hence EXPECT_FALSE. Building a vector this way costs one
// allocation and one reallocation for each further value.
Vector<int> make(std::initializer_list<int> p_values) {
	Vector<int> v;
	for (int x : p_values) {
		EXPECT_FALSE(v.push_back(x));
	}
	return v;
}

// The report of operator[] and set for a bad index, the same for every element type.
const char *const BAD_ELEMENT = "Condition ' p_index<0 || p_index>=element_count ' failed. returned: aux";

} // namespace

TEST(Vector, EveryAppendReallocatesToTheExactSize) {
	CountingStaticPool &pool = counting_pool();
	Vector<int> v;
	EXPECT_EQ(v.size(), 0);
	// An empty vector takes no memory until the first element arrives.
	EXPECT_EQ(pool.allocs, 0);

	struct Step {
		int value;
		int allocs;
		int reallocs;
	};
	// No spare room is kept: the first append allocates, and each later one reallocates. The size
	// asked for is exactly the element count times the element size, so the third append asks for
	// room for three ints.
	const Step steps[] = { { 10, 1, 0 }, { 20, 1, 1 }, { 30, 1, 2 } };
	for (const Step &s : steps) {
		EXPECT_FALSE(v.push_back(s.value));
		EXPECT_EQ(pool.allocs, s.allocs) << s.value;
		EXPECT_EQ(pool.reallocs, s.reallocs) << s.value;
		EXPECT_EQ(pool.last_size, v.size() * sizeof(int)) << s.value;
	}
	EXPECT_EQ(pool.last_description, "");
	EXPECT_EQ(contents(v), (std::vector<int>{ 10, 20, 30 }));

	// Resizing to 0 gives the block back instead of reallocating it to nothing.
	ASSERT_EQ(v.resize(0), OK);
	EXPECT_EQ(pool.frees, 1);
}

TEST(Vector, InsertAtEveryValidPositionAndRefuseOutside) {
	struct Case {
		int pos;
		Error result;
		std::vector<int> after;
	};
	// Position 3 equals the size and appends, so the valid range is one wider than for reading an
	// element. 4 and -1 lie just outside it and must leave the vector unchanged.
	const Case cases[] = {
		{ 0, OK, { 9, 1, 2, 3 } },
		{ 1, OK, { 1, 9, 2, 3 } },
		{ 3, OK, { 1, 2, 3, 9 } },
		{ 4, ERR_INVALID_PARAMETER, { 1, 2, 3 } },
		{ -1, ERR_INVALID_PARAMETER, { 1, 2, 3 } },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		Vector<int> v = make({ 1, 2, 3 });
		EXPECT_EQ(v.insert(c.pos, 9), c.result) << c.pos;
		EXPECT_EQ(contents(v), c.after) << c.pos;
		if (c.result == OK) {
			EXPECT_TRUE(capture.reports().empty()) << c.pos;
		} else {
			EXPECT_EQ(capture.single(), "Index p_pos out of size (size()+1).") << c.pos;
		}
	}
}

TEST(Vector, InsertOfItsOwnElementSurvivesTheMove) {
	Vector<int> v = make({ 1, 2, 3 });
	// The argument is a reference into the vector's own block. Growing may move that block and
	// shifting overwrites its slots, so the value 3 has to be saved before either happens.
	ASSERT_EQ(v.insert(0, v[2]), OK);
	EXPECT_EQ(contents(v), (std::vector<int>{ 3, 1, 2, 3 }));
}

TEST(Vector, RemoveShiftsDownAndTheLastRemovalFreesTheArray) {
	CountingStaticPool &pool = counting_pool();
	ReportCapture capture;
	Vector<int> v = make({ 1, 2, 3 });
	v.remove(1);
	EXPECT_EQ(contents(v), (std::vector<int>{ 1, 3 }));
	// Two elements are left, so index 1 is now the last one and nothing has to shift. Only the
	// removal after it empties the vector and frees the block.
	v.remove(1);
	v.remove(0);
	EXPECT_EQ(v.size(), 0);
	EXPECT_EQ(pool.frees, 1);
	EXPECT_TRUE(capture.reports().empty());
}

TEST(Vector, RemoveOutOfRangeIsReportedAndChangesNothing) {
	for (int index : { -1, 3 }) {
		ReportCapture capture;
		Vector<int> v = make({ 1, 2, 3 });
		v.remove(index);
		EXPECT_EQ(capture.single(), "Index p_index out of size (element_count).") << index;
		EXPECT_EQ(contents(v), (std::vector<int>{ 1, 2, 3 })) << index;
	}
}

TEST(Vector, ShrinkingDestroysTheDroppedElements) {
	Counted::reset();
	{
		Vector<Counted> v;
		ASSERT_EQ(v.resize(5), OK);
		EXPECT_EQ(Counted::alive, 5);
		// The three dropped elements must be destroyed at once, not when the vector goes away.
		ASSERT_EQ(v.resize(2), OK);
		EXPECT_EQ(Counted::alive, 2);
	}
	EXPECT_EQ(Counted::alive, 0);
}

TEST(Vector, CopiesOwnTheirElements) {
	Vector<int> a = make({ 1, 2, 3 });
	Vector<int> b(a);
	// Vector copies its elements on copy and has no shared block, so this write must not reach a.
	b[0] = 100;
	b.set(2, 300);
	Vector<int> c;
	c = b;
	c.remove(0);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 100, 2, 300 }));
	EXPECT_EQ(contents(c), (std::vector<int>{ 2, 300 }));
	// Self-assignment must not clear the vector before copying from it.
	a = a;
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
}

TEST(Vector, BadIndexGivesAScratchElementThatHoldsNothing) {
	Vector<int> v = make({ 1, 2 });
	for (int index : { -1, 2 }) {
		ReportCapture capture;
		// The reference points to a scratch element outside the vector, so a write through it
		// never reaches the contents.
		int &e = v[index];
		EXPECT_EQ(e, 0) << index;
		e = 77; // lost: the next bad index resets it
		EXPECT_EQ(v[index], 0) << index;
		const Vector<int> &cv = v;
		EXPECT_EQ(cv[index], 0) << index;
		v.set(index, 55);
		// Four accesses used the bad index: two through v, one through the const reference and one
		// through set. Each reports once.
		EXPECT_EQ(capture.texts(), std::vector<std::string>(4, BAD_ELEMENT)) << index;
		EXPECT_EQ(contents(v), (std::vector<int>{ 1, 2 })) << index;
	}
}

TEST(Vector, NegativeResizeIsRefused) {
	ReportCapture capture;
	Vector<int> v = make({ 1 });
	EXPECT_EQ(v.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.single(), "Condition ' p_size<0 ' failed. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(contents(v), (std::vector<int>{ 1 }));
}

TEST(Vector, FailedGrowthLeavesTheVectorAsItWas) {
	CountingStaticPool &pool = counting_pool();
	ReportCapture capture;
	Vector<int> v;
	// The pool refuses the next allocation only. The test sets the counter again before each
	// operation that has to fail.
	pool.fail_allocs = 1;
	EXPECT_EQ(v.resize(2), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.single(), "Condition ' !ptr ' failed. returned: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(v.size(), 0);
	capture.clear();

	v = make({ 1, 2 });
	pool.fail_reallocs = 1;
	EXPECT_TRUE(v.push_back(3));
	// Two reports arrive in this order: resize reports the refused memory, then push_back reports
	// that its resize failed.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !ptrnew ' failed. returned: ERR_OUT_OF_MEMORY",
									   "Condition ' resize(element_count+1) ' failed. returned: true" }));
	EXPECT_EQ(contents(v), (std::vector<int>{ 1, 2 }));
	capture.clear();

	pool.fail_reallocs = 1;
	// Insertion must not shift anything before the growth has succeeded, or the contents would be
	// damaged on failure.
	EXPECT_EQ(v.insert(0, 5), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(contents(v), (std::vector<int>{ 1, 2 }));

	Vector<int> longer = make({ 7, 8, 9 });
	pool.fail_reallocs = 1;
	// Copying three elements over two needs a larger block. When that is refused, the old two
	// elements stay in place.
	v.copy_from(longer);
	EXPECT_EQ(contents(v), (std::vector<int>{ 1, 2 }));
}

TEST(Vector, FailedShrinkStillDropsTheDestroyedElements) {
	CountingStaticPool &pool = counting_pool();
	Counted::reset();
	{
		ReportCapture capture;
		Vector<Counted> v;
		ASSERT_EQ(v.resize(4), OK);
		v[0].value = 5;
		pool.fail_reallocs = 1;
		// The three dropped elements are destroyed before the block is shrunk, and that cannot be
		// undone. So the size has to become 1 although an error is returned, or the vector would
		// destroy them a second time later.
		EXPECT_EQ(v.resize(1), ERR_OUT_OF_MEMORY);
		EXPECT_EQ(capture.single(), "Condition ' !ptrnew ' failed. returned: ERR_OUT_OF_MEMORY");
		EXPECT_EQ(v.size(), 1);
		EXPECT_EQ(Counted::alive, 1);
		EXPECT_EQ(v[0].value, 5);
		// The vector stays usable after the failed shrink, and the new element takes slot 1, right
		// behind the one that was kept.
		EXPECT_FALSE(v.push_back(Counted(6)));
		EXPECT_EQ(v[1].value, 6);
	}
	EXPECT_EQ(Counted::alive, 0);
}

TEST(Vector, SizesBeyondTheAllocatorAreRefused) {
	ReportCapture capture;
	Vector<int64_t> v;
	// 0x20000000 elements of 8 bytes make exactly 2^32 bytes. A 32-bit byte count would wrap to 0,
	// so the request must be refused and not granted as a tiny block.
	EXPECT_EQ(v.resize(0x20000000), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.single(), "Condition ' !ptr ' failed. returned: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(v.size(), 0);
	capture.clear();

	// With one element present the same request goes through reallocation instead of a first
	// allocation, and the element must survive the refusal.
	ASSERT_FALSE(v.push_back(1));
	EXPECT_EQ(v.resize(0x20000000), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.single(), "Condition ' !ptrnew ' failed. returned: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(v.size(), 1);
}

TEST(Vector, NestedVectorsSurviveBeingMoved) {
	Vector<Vector<int> > outer;
	for (int i = 0; i < 20; i++) {
		Vector<int> inner = make({ i, i + 1 });
		// Each append reallocates the outer block, so the earlier inner vectors can change address
		// up to 19 times while keeping their own elements.
		ASSERT_FALSE(outer.push_back(inner));
	}
	for (int i = 0; i < 20; i++) {
		EXPECT_EQ(contents(outer[i]), (std::vector<int>{ i, i + 1 })) << i;
	}
}

TEST(VectorOfStrings, CopiesAndShiftsKeepEveryText) {
	Vector<String> a;
	for (const char *t : { "a", "b", "c" }) {
		ASSERT_FALSE(a.push_back(t));
	}
	Vector<String> b = a;
	// Only the text in b changes; a[0] is still "a" below.
	b[0] += "!";
	ASSERT_EQ(b.insert(1, "new"), OK);
	// After the insertion b holds "a!", "new", "b" and "c", so index 3 removes "c" and leaves
	// three texts.
	b.remove(3);
	EXPECT_EQ(a.size(), 3);
	EXPECT_EQ(a[0], String("a"));
	EXPECT_EQ(a[2], String("c"));
	ASSERT_EQ(b.size(), 3);
	EXPECT_EQ(b[0], String("a!"));
	EXPECT_EQ(b[1], String("new"));
	EXPECT_EQ(b[2], String("b"));

	ReportCapture capture;
	EXPECT_TRUE(b[5].empty());
	EXPECT_EQ(capture.single(), BAD_ELEMENT);
}
