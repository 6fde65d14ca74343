// DVector: exact block sizes, sharing and copy-on-write, locking rules and the reports of refused operations.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "os/memory.h"
#include "support/test_support.h"
#include "types/container_test_helpers.h"
#include "types/dvector.h"
#include "types/string/rstring.h"
#include "types/string/string_test_helpers.h"

using container_test::Counted;
using container_test::CountingStaticPool;
using container_test::counting_pool;
using container_test::DynamicPoolExhauster;
using test_support::ReportCapture;

namespace {

// The elements start this many bytes into the block, so n elements need HEADER + n * sizeof(T).
// Where the strictest alignment is 16, three 4-byte ints give 16 + 12 = 28.
const int HEADER = (int)alignof(std::max_align_t);

// Fills the vector through push_back(), which returns true on failure. The result holds its block
// alone, and the sharing tests count from there.
template <class T>
DVector<T> make(std::initializer_list<T> p_values) {
	DVector<T> v;
	for (const T &x : p_values) {
		EXPECT_FALSE(v.push_back(x));
	}
	return v;
}

// Reads through get(), so the vector must not be locked: under an open access each get() would
// file a report and return 0 instead of the element.
std::vector<int> contents(const DVector<int> &p_v) {
	std::vector<int> out;
	for (int i = 0; i < p_v.size(); i++) {
		out.push_back(p_v.get(i));
	}
	return out;
}

int block_size(const MID &p_mid) {
	return Memory::get_size(p_mid);
}

// The texts must match the reports word for word, spaces included. get() has to return something
// when refused, so its report ends in "returned: ret"; set() and remove() return nothing.
const char *const LOCKED_GET = "Condition ' Memory::is_locked(mem) ' failed. returned: ret";
const char *const LOCKED_SET = "Condition ' Memory::is_locked(mem) ' failed.";
const char *const BAD_INDEX = "Index p_index out of size (size()).";

} // namespace

TEST(DVector, NewVectorHasNoBlockAndGetReportsTheIndex) {
	ReportCapture capture;
	DVector<int> v;
	EXPECT_EQ(v.size(), 0);
	EXPECT_TRUE(v.get_mid().is_null());
	// With no block to read, get() falls back to a default element, 0 for int.
	EXPECT_EQ(v.get(0), 0);
	EXPECT_EQ(capture.single(), BAD_INDEX);
	EXPECT_EQ(capture.reports()[0].file, "types/dvector");
}

TEST(DVector, BlockIsExactlyHeaderPlusElements) {
	ReportCapture capture;
	DVector<int> v;
	ASSERT_EQ(v.resize(3), OK);
	EXPECT_EQ(block_size(v.get_mid()), HEADER + 3 * (int)sizeof(int));
	EXPECT_EQ(v.get_refcount(), 1);

	struct Step {
		int size;
	};
	// The sizes go down, up, down and up again, so spare room kept in either direction would show
	// in the block size.
	for (Step s : { Step{ 1 }, Step{ 7 }, Step{ 2 }, Step{ 40 } }) {
		ASSERT_EQ(v.resize(s.size), OK) << s.size;
		EXPECT_EQ(v.size(), s.size);
		EXPECT_EQ(block_size(v.get_mid()), HEADER + s.size * (int)sizeof(int)) << s.size;
	}

	// The handle is kept past the resize, so is_valid() can show that the block was freed and not
	// just let go by the vector.
	MID old = v.get_mid();
	ASSERT_EQ(v.resize(0), OK);
	EXPECT_TRUE(v.get_mid().is_null());
	EXPECT_FALSE(Memory::is_valid(old));
	capture.clear(); // the stale handle's check reports in the pool
}

TEST(DVector, EightByteElementsAreAligned) {
	DVector<double> v;
	ASSERT_EQ(v.resize(5), OK);
	v.read_lock();
	EXPECT_EQ((uintptr_t)v.read() % alignof(std::max_align_t), 0u);
	v.read_unlock();
}

TEST(DVector, NegativeResizeIsRefusedAndKeepsContents) {
	ReportCapture capture;
	DVector<int> v = make<int>({ 4, 5 });
	EXPECT_EQ(v.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.single(), "Condition ' p_size<0 ' failed. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(contents(v), (std::vector<int>{ 4, 5 }));
}

TEST(DVector, ResizeToTheCurrentSizeKeepsTheBlockShared) {
	DVector<int> a = make<int>({ 1, 2 });
	DVector<int> b = a;
	// An unchanged size is no write, so b makes no private copy and the count stays at 2.
	EXPECT_EQ(b.resize(2), OK);
	EXPECT_EQ(a.get_mid(), b.get_mid());
	EXPECT_EQ(a.get_refcount(), 2);
}

TEST(DVector, CopiesShareOneBlockUntilTheFirstWrite) {
	DVector<int> a = make<int>({ 1, 2, 3 });
	DVector<int> b;
	b = a;
	EXPECT_EQ(a.get_mid(), b.get_mid());
	EXPECT_EQ(a.get_refcount(), 2);

	// b copies the block before it writes, which leaves each block with one holder.
	b.set(0, 99);
	EXPECT_NE(a.get_mid(), b.get_mid());
	EXPECT_EQ(a.get_refcount(), 1);
	EXPECT_EQ(b.get_refcount(), 1);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 99, 2, 3 }));
}

TEST(DVector, NoWriteToACopyReachesTheOriginal) {
	struct Case {
		const char *name;
		std::function<void(DVector<int> &)> write;
		std::vector<int> copy_after;
	};
	// Each case changes the copy through a different operation and names what the copy must hold
	// afterwards; the original is 1, 2, 3 in every round.
	const std::vector<Case> cases = {
		{ "set", [](DVector<int> &v) { v.set(1, 50); }, { 1, 50, 3 } },
		{ "push_back", [](DVector<int> &v) { v.push_back(4); }, { 1, 2, 3, 4 } },
		{ "remove", [](DVector<int> &v) { v.remove(0); }, { 2, 3 } },
		{ "resize down", [](DVector<int> &v) { v.resize(1); }, { 1 } },
		{ "clear", [](DVector<int> &v) { v.clear(); }, {} },
		{ "write access", [](DVector<int> &v) {
			 // write_lock() makes the block private, so write() must be called after it: a pointer
			 // taken earlier could still lead to the shared block.
			 v.write_lock();
			 v.write()[2] = 30;
			 v.write_unlock();
		 },
				{ 1, 2, 30 } },
	};
	for (const Case &c : cases) {
		DVector<int> original = make<int>({ 1, 2, 3 });
		DVector<int> copy(original);
		c.write(copy);
		EXPECT_EQ(contents(original), (std::vector<int>{ 1, 2, 3 })) << c.name;
		EXPECT_EQ(contents(copy), c.copy_after) << c.name;
		// A count of 1 shows that the copy let go of the shared block, also where it ended up with
		// no block at all, as after clear().
		EXPECT_EQ(original.get_refcount(), 1) << c.name;
	}
}

TEST(DVector, ReferenceToItselfChangesNothing) {
	DVector<int> a = make<int>({ 7 });
	MID m = a.get_mid();
	// The block has one holder here. Letting go of the old block before taking the new one would
	// drop the count to 0 and free the very block that is to be kept.
	a.reference(a);
	a = a;
	EXPECT_EQ(a.get_mid(), m);
	EXPECT_EQ(a.get_refcount(), 1);
	EXPECT_EQ(a.get(0), 7);
}

TEST(DVector, OnlyTheLastHolderDestroysTheElements) {
	// The counters are shared by all tests that use Counted, so they must start again from zero.
	Counted::reset();
	{
		DVector<Counted> a;
		ASSERT_EQ(a.resize(3), OK);
		EXPECT_EQ(Counted::alive, 3);
		{
			DVector<Counted> b = a;
			DVector<Counted> c = a;
			EXPECT_EQ(a.get_refcount(), 3);
			EXPECT_EQ(Counted::copies, 0); // sharing copies no element
		}
		// b and c are gone, which takes the count from 3 to 1 and runs no element destructor.
		EXPECT_EQ(a.get_refcount(), 1);
		EXPECT_EQ(Counted::alive, 3);
	}
	EXPECT_EQ(Counted::alive, 0);
}

TEST(DVector, DereferenceOfASharerOnlyLowersTheCount) {
	DVector<int> a = make<int>({ 1 });
	DVector<int> b = a;
	MID m = a.get_mid();
	b.dereference();
	EXPECT_TRUE(b.get_mid().is_null());
	EXPECT_EQ(a.get_mid(), m);
	EXPECT_EQ(a.get_refcount(), 1);
	EXPECT_EQ(a.get(0), 1);
}

TEST(DVector, ShrinkingAndGrowingRunConstructorsAndDestructors) {
	Counted::reset();
	DVector<Counted> v;
	ASSERT_EQ(v.resize(4), OK);
	// Exactly four constructions for four elements: no temporary is built on the way.
	EXPECT_EQ(Counted::constructed, 4);
	ASSERT_EQ(v.resize(1), OK);
	// Going from 4 to 1 destroys three elements; growing to 3 below constructs two new ones.
	EXPECT_EQ(Counted::alive, 1);
	ASSERT_EQ(v.resize(3), OK);
	EXPECT_EQ(Counted::alive, 3);
	v.clear();
	EXPECT_EQ(Counted::alive, 0);
}

TEST(DVector, OpenReadAccessBlocksGetAndSetOnEverySharer) {
	ReportCapture capture;
	DVector<int> a = make<int>({ 1, 2 });
	DVector<int> b = a;
	// The lock belongs to the block and not to the vector that took it, so b is locked as well.
	a.read_lock();
	EXPECT_TRUE(a.is_locked());
	EXPECT_TRUE(b.is_locked());

	// The refused read gives the default 0, not the stored 1.
	EXPECT_EQ(a.get(0), 0);
	EXPECT_EQ(capture.single(), LOCKED_GET);
	capture.clear();

	// Would have copied the block, yet is refused before any copy is made.
	b.set(0, 9);
	EXPECT_EQ(capture.single(), LOCKED_SET);
	EXPECT_EQ(a.get_mid(), b.get_mid());
	// The direct pointer stays usable for as long as the lock is held.
	EXPECT_EQ(a.read()[0], 1);
	a.read_unlock();

	EXPECT_FALSE(a.is_locked());
	EXPECT_EQ(contents(b), (std::vector<int>{ 1, 2 }));
}

TEST(DVector, OpenReadAccessRefusesRemoveWithoutLosingAnElement) {
	ReportCapture capture;
	DVector<int> a = make<int>({ 1, 2, 3 });
	DVector<int> b = a;
	a.read_lock();
	b.remove(0);
	// One report and no lost element: the refusal has to come before anything is moved down or cut
	// off.
	EXPECT_EQ(capture.single(), LOCKED_SET);
	a.read_unlock();
	EXPECT_EQ(contents(b), (std::vector<int>{ 1, 2, 3 }));
}

TEST(DVector, OpenAccessOnAPrivateBlockRefusesGrowth) {
	ReportCapture capture;
	DVector<int> v = make<int>({ 1, 2 });
	v.read_lock();
	// Growing could move the block while a read pointer is in use, so it is refused. The error
	// code is ERR_OUT_OF_MEMORY although memory is not short.
	EXPECT_EQ(v.resize(3), ERR_OUT_OF_MEMORY);
	// The resize's own report is the last one; deeper layers may have reported before it.
	EXPECT_EQ(capture.texts().back(),
			"Condition ' Memory::resize_dynamic(mem,sizeof(Header)+p_size*sizeof(T)) ' failed. returned: ERR_OUT_OF_MEMORY");
	EXPECT_TRUE(v.push_back(3));
	v.read_unlock();
	EXPECT_EQ(contents(v), (std::vector<int>{ 1, 2 }));
}

TEST(DVector, WriteAccessOnASharedBlockMakesItPrivateFirst) {
	ReportCapture capture;
	DVector<int> a = make<int>({ 1, 2, 3 });
	DVector<int> b = a;
	// The private copy comes first and the lock goes on the new block, which leaves the block of a
	// unlocked.
	b.write_lock();
	EXPECT_NE(a.get_mid(), b.get_mid());
	EXPECT_FALSE(a.is_locked()); // the other holder is not blocked
	int *w = b.write();
	ASSERT_NE(w, nullptr);
	for (int i = 0; i < 3; i++) {
		w[i] *= 10;
	}
	// Both vectors are written while b's access is still open, which works because their blocks
	// are now separate.
	a.set(0, 5);
	EXPECT_EQ(a.get(0), 5);
	b.write_unlock();
	EXPECT_FALSE(b.is_locked());
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(contents(a), (std::vector<int>{ 5, 2, 3 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 10, 20, 30 }));
}

TEST(DVector, AccessesOfAnEmptyVectorDoNothing) {
	ReportCapture capture;
	DVector<int> v;
	v.write_lock();
	EXPECT_EQ(v.write(), nullptr);
	v.write_unlock();
	v.read_lock();
	EXPECT_EQ(v.read(), nullptr);
	v.read_unlock();
	EXPECT_TRUE(capture.reports().empty());

	// is_locked() hands the null handle on to the pool, whose index check reports it. The lock and
	// unlock calls above skip an empty vector before that point, hence the earlier check for no
	// reports.
	EXPECT_FALSE(v.is_locked());
	EXPECT_EQ(capture.single(), "Index p_MID._pool_index out of size (memory_pools_in_use).");
}

TEST(DVector, AppendAndRemoveResizeByExactlyOne) {
	ReportCapture capture;
	DVector<int> v;
	EXPECT_FALSE(v.push_back(10));
	EXPECT_EQ(block_size(v.get_mid()), HEADER + (int)sizeof(int));
	for (int i = 1; i < 5; i++) {
		EXPECT_FALSE(v.push_back(10 + i));
		EXPECT_EQ(block_size(v.get_mid()), HEADER + (i + 1) * (int)sizeof(int));
	}
	v.remove(v.size() - 1);
	EXPECT_EQ(contents(v), (std::vector<int>{ 10, 11, 12, 13 }));
	v.remove(1);
	EXPECT_EQ(contents(v), (std::vector<int>{ 10, 12, 13 }));
	v.remove(0);
	v.remove(0);
	// Removing the last remaining element frees the block, just as resize(0) does.
	v.remove(0);
	EXPECT_TRUE(v.get_mid().is_null());
	EXPECT_EQ(v.size(), 0);
	EXPECT_TRUE(capture.reports().empty());
}

TEST(DVector, OutOfRangeIndexesAreReportedAndChangeNothing) {
	DVector<int> v = make<int>({ 1, 2, 3 });
	// One index below the range, the first one past the end and one far beyond it.
	for (int index : { -1, 3, 100 }) {
		ReportCapture capture;
		EXPECT_EQ(v.get(index), 0) << index;
		EXPECT_EQ(v[index], 0) << index;
		v.set(index, 42);
		v.remove(index);
		// get(), operator[], set() and remove() each file the same report, so four copies of the
		// text are expected.
		EXPECT_EQ(capture.texts(), (std::vector<std::string>(4, BAD_INDEX))) << index;
		EXPECT_EQ(contents(v), (std::vector<int>{ 1, 2, 3 })) << index;
	}
}

TEST(DVector, CopyingAnOuterArrayLeavesInnerBlocksShared) {
	DVector<DVector<int> > a;
	{
		DVector<int> inner = make<int>({ 1, 2 });
		ASSERT_FALSE(a.push_back(inner));
		// The same inner vector goes in twice, so its block has three holders, and two once inner
		// leaves the scope.
		ASSERT_FALSE(a.push_back(inner));
	}
	DVector<DVector<int> > b = a;
	// Making the outer block private copies its two elements as vectors. That takes the inner
	// count from 2 to 4 and copies none of the ints.
	ASSERT_FALSE(b.push_back(DVector<int>())); // the outer block becomes private

	a.read_lock();
	b.read_lock();
	EXPECT_NE(a.get_mid(), b.get_mid());
	// The elements are looked at in place, since one returned by value would be a further holder
	// and raise the count.
	EXPECT_EQ(a.read()[0].get_mid(), b.read()[0].get_mid());
	EXPECT_EQ(a.read()[0].get_refcount(), 4); // two elements in each outer block
	a.read_unlock();
	b.read_unlock();

	b.clear();
	a.read_lock();
	// b's two elements are destroyed with its outer block, so the inner count falls from 4 back to
	// 2.
	EXPECT_EQ(a.read()[0].get_refcount(), 2);
	a.read_unlock();
}

TEST(DVector, SizesBeyondTheBlockLimitAreRefused) {
	ReportCapture capture;
	DVector<int64_t> v;
	// 0x10000000 elements of 8 bytes need 0x80000000 bytes, one more than a signed 32-bit int can
	// hold, even before the header is added.
	EXPECT_EQ(v.resize(0x10000000), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.single(), "Condition ' mem.is_null() ' failed. returned: ERR_OUT_OF_MEMORY");
	EXPECT_TRUE(v.get_mid().is_null());
	capture.clear();

	ASSERT_FALSE(v.push_back(5));
	// A vector with a block takes the resize path, hence the other report. Cut to 32 bits the size
	// would be 0xFFFFFFF8, and a 16-byte header would wrap it to 8, so a narrow sum would pass as
	// a tiny block.
	EXPECT_EQ(v.resize(0x7FFFFFFF), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.single(),
			"Condition ' Memory::resize_dynamic(mem,sizeof(Header)+p_size*sizeof(T)) ' failed. returned: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(v.size(), 1);
	EXPECT_EQ(v.get(0), 5);
}

TEST(DVector, FailedPrivateCopyLeavesEveryHolderIntact) {
	// Both vectors are made before the pool is filled, since push_back() needs room there.
	DVector<int> a = make<int>({ 1, 2 });
	DVector<int> b = a;
	ReportCapture capture;
	{
		DynamicPoolExhauster full;
		// Drops whatever was reported while the pool was being filled.
		capture.clear();

		b.set(0, 9);
		EXPECT_EQ(capture.texts().back(), "Condition ' new_mem.is_null() ' failed. returned: ERR_OUT_OF_MEMORY");
		EXPECT_EQ(a.get_mid(), b.get_mid());
		capture.clear();

		EXPECT_TRUE(b.push_back(3));
		// Even shrinking fails here: the block is shared, and the private copy it needs first
		// cannot be made.
		EXPECT_EQ(b.resize(1), ERR_OUT_OF_MEMORY);
		b.remove(0);
		EXPECT_EQ(a.get_mid(), b.get_mid());
		EXPECT_EQ(b.size(), 2);
		capture.clear();

		// The access stays balanced, but hands out no pointer to the shared block.
		b.write_lock();
		EXPECT_EQ(b.write(), nullptr);
		EXPECT_EQ(capture.texts().back(), "Condition ' h->refcount>1 ' failed. returned: __null");
		b.write_unlock();
		// The refused write access must leave no lock behind on the block that a still uses.
		EXPECT_FALSE(a.is_locked());

		// A vector without a block allocates its first one on a path of its own, with its own
		// report.
		DVector<int> empty;
		capture.clear();
		EXPECT_TRUE(empty.push_back(1));
		EXPECT_EQ(capture.texts().back(), "Condition ' mem.is_null() ' failed. returned: ERR_OUT_OF_MEMORY");
		EXPECT_TRUE(empty.get_mid().is_null());
	}
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(a.get_refcount(), 2);
	// The pool has room again, so the same set() that failed above now makes the private copy: the
	// failure left nothing stuck.
	b.set(0, 9);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 9, 2 }));
}

TEST(DVectorOfStrings, LastHolderReleasesEveryString) {
	CountingStaticPool &pool = counting_pool();
	{
		DVector<String> a;
		for (const char *text : { "one", "two", "three" }) {
			String s = text;
			s += "!"; // a block of its own, held only by the array afterwards
			ASSERT_FALSE(a.push_back(s));
		}
		{
			DVector<String> b = a;
			// Reset just before b goes, so the frees counted next are those of its destruction
			// alone.
			pool.reset();
		}
		EXPECT_EQ(pool.frees, 0); // only the count went down
		EXPECT_EQ(a.get(2), String("three!"));
		// Forgets the blocks that the comparison above may have freed for its temporary strings.
		pool.reset();
	}
	// One free for each of the three strings, as the array was their last holder.
	EXPECT_EQ(pool.frees, 3);
}

TEST(DVectorOfStrings, WritesToACopyLeaveTheOriginalsText) {
	DVector<String> a;
	ASSERT_FALSE(a.push_back("x"));
	ASSERT_FALSE(a.push_back("y"));
	DVector<String> b = a;
	b.set(0, "changed");
	// b has its own block since the set() above, so this removal cannot shorten a.
	b.remove(1);
	EXPECT_EQ(a.size(), 2);
	EXPECT_EQ(a.get(0), String("x"));
	EXPECT_EQ(a.get(1), String("y"));
	EXPECT_EQ(b.size(), 1);
	EXPECT_EQ(b.get(0), String("changed"));
}

TEST(DVectorOfStrings, NewElementsAndBadIndexesGiveEmptyStrings) {
	ReportCapture capture;
	DVector<String> v;
	ASSERT_EQ(v.resize(2), OK);
	EXPECT_TRUE(v.get(1).empty());
	// Index 2 is the first past the end. It gives an empty string like the valid index 1 does, and
	// the report alone tells them apart.
	EXPECT_TRUE(v.get(2).empty());
	EXPECT_EQ(capture.single(), BAD_INDEX);
}
