// The allocator's checks, handle operations and array allocation.
#include <gtest/gtest.h>

#include "os/memory.h"
#include "support/test_support.h"

using test_support::ReportCapture;

TEST(Memory, StaticAllocationGoesThroughThePool) {
	void *p = Memory::alloc_static(16, "test");
	ASSERT_NE(p, nullptr);
	// The block may move when it grows, so only the returned pointer may be used and freed from
	// here on.
	p = Memory::realloc_static(p, 64);
	ASSERT_NE(p, nullptr);
	Memory::free_static(p);

	uint32_t *z = (uint32_t *)Memory::calloc_static(4, 4, "zeros");
	ASSERT_NE(z, nullptr);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(z[i], 0u);
	}
	Memory::free_static(z);
}

TEST(Memory, AllocDynamicWithBadPoolIndexGivesNullHandle) {
	ReportCapture capture;
	// Index 16 lies past the table, the current pool count is the first index not in use, and -1
	// lies below the range. The capture is cleared in each pass so that the report belongs to that
	// index alone.
	for (int pool : { 16, Memory::get_dynamic_pool_count(), -1 }) {
		capture.clear();
		MID m = Memory::alloc_dynamic(10, "x", pool);
		EXPECT_TRUE(m.is_null()) << pool;
		EXPECT_EQ(m._pool_index, -1) << pool;
		EXPECT_EQ(capture.single(), "Index p_pool_index out of size (memory_pools_in_use).") << pool;
	}
}

TEST(Memory, NullHandleOperationsReportAndAnswerNeutrally) {
	ReportCapture capture;
	MID null_mid;
	null_mid._pool_index = 0; // a valid pool, so the null test is the one that fails

	// A default handle has no usable pool index either, yet resize_dynamic reports the null
	// handle, so it tests that first. lock tests the pool index first, as the last check of this
	// test shows.
	EXPECT_EQ(Memory::resize_dynamic(MID(), 4), ERR_PARAMETER_RANGE_ERROR);
	EXPECT_EQ(capture.single(), "Condition ' p_MID.is_null() ' failed. returned: ERR_PARAMETER_RANGE_ERROR");
	capture.clear();

	EXPECT_EQ(Memory::lock(null_mid), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.single(), "Condition ' p_MID.is_null() ' failed. returned: ERR_INVALID_PARAMETER");
	capture.clear();

	EXPECT_EQ(Memory::get_size(null_mid), -1);
	EXPECT_EQ(capture.single(), "Condition ' p_MID.is_null() ' failed. returned: -1");
	capture.clear();

	EXPECT_EQ(Memory::get(null_mid), nullptr);
	// NULL has been expanded to __null before the condition becomes text, so this expected string
	// depends on the toolchain.
	EXPECT_EQ(capture.single(), "Condition ' p_MID.is_null() ' failed. returned: __null");
	capture.clear();

	// Asking whether a handle is valid is a legitimate question about a null one, so it must
	// answer without a report.
	EXPECT_FALSE(Memory::is_valid(null_mid));
	EXPECT_TRUE(capture.reports().empty());

	EXPECT_EQ(Memory::lock(MID()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.single(), "Index p_MID._pool_index out of size (memory_pools_in_use).");
}

TEST(Memory, LockGetUnlockPattern) {
	ReportCapture capture;
	MID m = Memory::alloc_dynamic(32, "block");
	ASSERT_FALSE(m.is_null());
	EXPECT_EQ(m._pool_index, 0);
	EXPECT_EQ(Memory::get_size(m), 32);

	EXPECT_EQ(Memory::get(m), nullptr); // not locked
	EXPECT_EQ(capture.single(), "Condition ' alloc_item->lock==0 ' failed. returned: __null");
	capture.clear();

	ASSERT_EQ(Memory::lock(m), OK);
	void *a = Memory::get(m);
	void *b = Memory::get(m);
	EXPECT_NE(a, nullptr);
	EXPECT_EQ(a, b);
	EXPECT_TRUE(Memory::is_locked(m));
	// Resizing could move the block and leave a and b dangling, so it is refused until unlock.
	EXPECT_EQ(Memory::resize_dynamic(m, 64), ERR_LOCKED);
	Memory::unlock(m);
	EXPECT_FALSE(Memory::is_locked(m));
	// Drops anything reported while the block was locked, so the final check sees only what comes
	// after.
	capture.clear();

	EXPECT_EQ(Memory::resize_dynamic(m, 64), OK);
	EXPECT_EQ(Memory::get_size(m), 64);
	Memory::free_dynamic(m);
	EXPECT_FALSE(Memory::is_valid(m));
	// The empty test must come first, because back() on an empty list is undefined.
	EXPECT_TRUE(capture.reports().empty() || capture.texts().back().find("ptr==__null") != std::string::npos);
}

TEST(Memory, PoolTableHoldsAtMostSixteenPools) {
	// Fill the table with extra pools; the 17th is refused.
	ReportCapture capture;
	// Tops the table up from whatever count it has now. The pools are not removed afterwards, so
	// the table stays full for later tests in the same process.
	while (Memory::get_dynamic_pool_count() < Memory::MAX_MEMORY_POOLS) {
		Memory::add_dynamic_pool(nullptr);
	}
	capture.clear();
	Memory::add_dynamic_pool(nullptr);
	EXPECT_EQ(Memory::get_dynamic_pool_count(), 16);
	EXPECT_EQ(capture.single(), "Condition ' memory_pools_in_use == MAX_MEMORY_POOLS ' failed.");
}

namespace {
// Counts constructor and destructor runs. The counters are static, so a test must reset them
// before it counts.
struct Counted {
	static int constructed;
	static int destroyed;
	double value = 2.5;
	Counted() { constructed++; }
	~Counted() { destroyed++; }
};
int Counted::constructed = 0;
int Counted::destroyed = 0;
} // namespace

TEST(MemoryArrays, CountHeaderAndElementAlignment) {
	EXPECT_EQ(memnew_arr_template<Counted>(0), nullptr);

	Counted::constructed = Counted::destroyed = 0;
	Counted *arr = memnew_arr_template<Counted>(3, "three");
	ASSERT_NE(arr, nullptr);
	// The element count sits in the four bytes just before the first element. memdelete_arr is
	// given no count, yet has to run three destructors. The header must still leave the elements
	// aligned for std::max_align_t.
	EXPECT_EQ(*((uint32_t *)arr - 1), 3u);
	EXPECT_EQ(memarr_len(arr), 3u);
	EXPECT_EQ((uintptr_t)arr % alignof(std::max_align_t), 0u);
	EXPECT_EQ(Counted::constructed, 3);
	EXPECT_EQ(arr[2].value, 2.5);
	memdelete_arr(arr);
	EXPECT_EQ(Counted::destroyed, 3);
}

TEST(MemoryArrays, OversizedCountIsRefused) {
	ReportCapture capture;
	// 0x40000000 elements of 8 bytes make 0x200000000 bytes, whose low 32 bits are zero: a 32-bit
	// size would wrap to 0 and seem to fit.
	EXPECT_EQ(memnew_arr_template<double>(0x40000000u), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !mem ' failed. returned: failptr");
}

TEST(MemoryPlacement, RoomEqualToSizeSucceedsOneLessFails) {
	ReportCapture capture;
	alignas(8) unsigned char room[sizeof(double)];
	double *d = new (room, sizeof(double), "d") double(1.0);
	EXPECT_EQ((void *)d, (void *)room);
	EXPECT_TRUE(capture.reports().empty());
	// One byte short, 7 for an 8-byte double. The new expression must yield null and skip the
	// construction, or 1.0 would be written through a null pointer.
	double *e = new (room, sizeof(double) - 1, "e") double(1.0);
	EXPECT_EQ(e, nullptr);
	EXPECT_EQ(capture.single(), "Condition ' check < p_size ' failed. returned: failptr");
}

namespace {
struct Base1 {
	int a = 1;
	virtual ~Base1() {}
};
struct Base2 {
	int b = 2;
	virtual ~Base2() {}
};
struct Derived : Base1, Base2 {
	static bool gone;
	~Derived() override { gone = true; }
};
bool Derived::gone = false;
} // namespace

// With two polymorphic bases, the Base2 part lies at an offset inside Derived, so b is not the
// address that was allocated. memdelete has to find the start of the whole object before the
// destructor ends its dynamic type, and free that address.
TEST(MemoryObjects, MemdeleteThroughSecondaryBaseFreesTheWholeObject) {
	Derived *d = memnew(Derived);
	ASSERT_NE(d, nullptr);
	Base2 *b = d;
	// The casts to void * matter: comparing b with d directly would convert d to Base2 * and find
	// them equal.
	EXPECT_NE((void *)b, (void *)d);
	memdelete(b);
	EXPECT_TRUE(Derived::gone);
}
