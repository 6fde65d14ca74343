// The malloc pools: record search, check values, nested locks and refusals.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/libc/memory_pool_static_malloc.h"
#include "support/engine_state.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {
// GoogleTest builds a new fixture for each test, so every test starts with an empty pool and check
// values that count from 1.
class DynamicPool : public ::testing::Test {
protected:
	std::unique_ptr<MemoryPoolDynamicMalloc> pool{ new MemoryPoolDynamicMalloc };
	ReportCapture capture;
};
} // namespace

TEST_F(DynamicPool, ChecksCountUpAndSearchStartsAtLastRecord) {
	MID a = pool->alloc_mem(8, "a");
	MID b = pool->alloc_mem(8, "b");
	EXPECT_EQ(a._check, 1u);
	EXPECT_EQ(b._check, 2u);
	EXPECT_EQ(a._pool_index, -1);
	EXPECT_GT(b._item, a._item);
	EXPECT_EQ(pool->get_total_mem_used(), 16u);
	EXPECT_EQ(pool->get_total_mem_allocs_used(), 2u);
	pool->free_mem(a);
	pool->free_mem(b);
	EXPECT_TRUE(capture.reports().empty());
}

// A freed handle is recognised in two ways. While its record is empty the null pointer gives it
// away; once the record is taken again, only the differing check value does.
TEST_F(DynamicPool, StaleHandlesAreRecognised) {
	MID a = pool->alloc_mem(8, "a");
	pool->free_mem(a);
	EXPECT_FALSE(pool->is_mem_valid(a));
	EXPECT_EQ(capture.single(), "Condition ' alloc_item->ptr==__null ' failed. returned: false");
	capture.clear();

	// Fill every record so the search wraps back onto a's record.
	std::vector<MID> all;
	// a was freed, so all MAX_ALLOCS records are available and filling them must reuse a's. That
	// also leaves none for the allocation after the loop, which gives a null handle.
	for (int i = 0; i < MemoryPoolDynamicMalloc::MAX_ALLOCS; i++) {
		all.push_back(pool->alloc_mem(1, "fill"));
		ASSERT_FALSE(all.back().is_null());
	}
	EXPECT_FALSE(pool->is_mem_valid(a));
	EXPECT_EQ(capture.single(), "Condition ' alloc_item->check!=get_check( p_handle ) ' failed. returned: false");
	capture.clear();

	MID none = pool->alloc_mem(1, "overflow");
	EXPECT_TRUE(none.is_null());
	EXPECT_EQ(capture.single(), "Condition ' free_idx==-1 ' failed. returned: MemoryPoolDynamic_Handle()");
	for (const MID &m : all) {
		pool->free_mem(m);
	}
}

// Locks are counted: two locks need two unlocks, and while the count is above zero both
// realloc_mem and free_mem refuse.
TEST_F(DynamicPool, LocksNestAndLockedBlocksAreProtected) {
	MID a = pool->alloc_mem(8, "a");
	ASSERT_EQ(pool->lock_mem(a), OK);
	ASSERT_EQ(pool->lock_mem(a), OK);
	EXPECT_EQ(pool->realloc_mem(a, 16), ERR_LOCKED);
	EXPECT_EQ(capture.single(), "Condition ' alloc_item->lock>0 ' failed. returned: ERR_LOCKED");
	capture.clear();
	pool->free_mem(a);
	EXPECT_EQ(capture.single(), "Condition ' true ' failed.");
	capture.clear();
	// The refused free must leave the block in place.
	EXPECT_TRUE(pool->is_mem_valid(a));

	pool->unlock_mem(a);
	EXPECT_TRUE(pool->is_locked(a));
	pool->unlock_mem(a);
	EXPECT_FALSE(pool->is_locked(a));
	// An unlock beyond the last lock is reported and must not take the count below zero, or the
	// block would not read as unlocked afterwards.
	pool->unlock_mem(a);
	EXPECT_EQ(capture.single(), "Condition ' alloc_item->lock==0 ' failed.");
	EXPECT_FALSE(pool->is_locked(a));
	pool->free_mem(a);
}

TEST_F(DynamicPool, ReallocKeepsContentsAndSameSizeKeepsAddress) {
	MID a = pool->alloc_mem(4, "a");
	pool->lock_mem(a);
	// The address is fetched while the block is locked. It is kept past the unlock only to compare
	// it with the address after a realloc to the same size.
	unsigned char *p = (unsigned char *)pool->get_mem(a);
	for (int i = 0; i < 4; i++) {
		p[i] = (unsigned char)(i + 1);
	}
	pool->unlock_mem(a);
	EXPECT_EQ(pool->realloc_mem(a, 4), OK);
	pool->lock_mem(a);
	EXPECT_EQ(pool->get_mem(a), (void *)p);
	pool->unlock_mem(a);

	EXPECT_EQ(pool->realloc_mem(a, 4096), OK);
	EXPECT_EQ(pool->get_mem_size(a), 4096);
	pool->lock_mem(a);
	// Growing from 4 to 4096 bytes may move the block, so the old pointer must not be used again.
	p = (unsigned char *)pool->get_mem(a);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(p[i], i + 1);
	}
	pool->unlock_mem(a);
	pool->free_mem(a);
	EXPECT_TRUE(capture.reports().empty());
}

// lock_mem asks is_mem_valid first, which makes its own report; lock_mem then reports its refusal.
// The order of the two texts is part of what is checked.
TEST_F(DynamicPool, InvalidHandleGivesValidityReportThenOperationReport) {
	MID a = pool->alloc_mem(4, "a");
	pool->free_mem(a);
	capture.clear();
	EXPECT_EQ(pool->lock_mem(a), ERR_INVALID_PARAMETER);
	std::vector<std::string> texts = capture.texts();
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_EQ(texts[0], "Condition ' alloc_item->ptr==__null ' failed. returned: false");
	EXPECT_EQ(texts[1], "Condition ' !is_mem_valid(p_handle) ' failed. returned: ERR_INVALID_PARAMETER");
	capture.clear();
	EXPECT_EQ(pool->get_mem_size(a), -1);
	EXPECT_EQ(capture.texts().back(), "Condition ' !is_mem_valid(p_handle) ' failed. returned: -1");
}

TEST(StaticPool, RefusalsAndReallocForms) {
	ReportCapture capture;
	// Constructing the local pool makes it the singleton, so the current one has to be remembered
	// before that.
	MemoryPoolStatic *saved = MemoryPoolStatic::get_singleton();
	{
		MemoryPoolStaticMalloc pool;
		EXPECT_EQ(MemoryPoolStatic::get_singleton(), &pool);
		EXPECT_EQ(pool.alloc(0, "zero"), nullptr);
		EXPECT_EQ(capture.single(), "Condition ' p_bytes==0 ' failed. returned: 0");
		capture.clear();
		// A realloc of null allocates, and a realloc to size 0 frees and gives null, which is why
		// the total is back at 0 below without a call to free for p.
		void *p = pool.realloc(nullptr, 8);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(pool.realloc(p, 0), nullptr);
		pool.free(nullptr);
		EXPECT_EQ(capture.single(), "Condition ' p_ptr==0 ' failed.");
		EXPECT_EQ(pool.get_total_mem_used(), 0u);
		EXPECT_STREQ(pool.get_alloc_description(0), "");
	}
	// The destroyed pool is still the singleton: put the process's pool back.
	test_support::use_static_pool(saved);
}

// Growing and shrinking a block through sizes on both sides of the C library's
// small-block cache keeps every byte that fits.
TEST(StaticPool, ReallocKeepsTheBytesThroughEverySize) {
	MemoryPoolStatic *saved = MemoryPoolStatic::get_singleton();
	{
		MemoryPoolStaticMalloc pool;
		uint8_t *p = (uint8_t *)pool.alloc(16, "grown");
		ASSERT_NE(p, nullptr);
		uint32_t filled = 16;
		for (uint32_t i = 0; i < filled; i++) {
			// The value follows from the index alone, so any byte can be checked after any number
			// of moves.
			p[i] = (uint8_t)(i * 7 + 1);
		}
		for (uint32_t size : { 32u, 100u, 512u, 1000u, 1024u, 1025u, 2048u, 70000u, 600u, 24u }) {
			p = (uint8_t *)pool.realloc(p, size);
			ASSERT_NE(p, nullptr) << size;
			// Only the smaller of the two sizes survives. Going from 16 to 32 keeps 16 bytes and
			// the loop below fills 16 to 31; going from 70000 to 600 keeps 600 and fills nothing.
			uint32_t kept = filled < size ? filled : size;
			for (uint32_t i = 0; i < kept; i++) {
				ASSERT_EQ(p[i], (uint8_t)(i * 7 + 1)) << "byte " << i << " at " << size;
			}
			for (uint32_t i = kept; i < size; i++) {
				p[i] = (uint8_t)(i * 7 + 1);
			}
			filled = size;
		}
		pool.free(p);
	}
	test_support::use_static_pool(saved);
}
