// The pool allocator: placement, freeing, compaction that moves pieces with their bytes, locking, stale ids, exhaustion.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/pool_allocator.h"

using test_support::ReportCapture;

namespace {

// The piece's offset in the pool, through its address.
long offset_of(PoolAllocator &p_pool, PoolAllocator::ID p_id, const uint8_t *p_base) {
	// In a pool with locking, get gives an address only for a locked piece, so the caller must
	// hold a lock on p_id there.
	return (long)((const uint8_t *)p_pool.get(p_id) - p_base);
}

// Writes a pattern that holds can recompute from the seed alone: seed 77 gives 77, 80, 83 and so
// on, wrapping at 256. Pieces with different seeds differ at the same index, so bytes moved to the
// wrong piece show up.
void fill(PoolAllocator &p_pool, PoolAllocator::ID p_id, uint8_t p_seed) {
	uint8_t *p = (uint8_t *)p_pool.get(p_id);
	for (int i = 0; i < p_pool.get_size(p_id); i++) {
		p[i] = (uint8_t)(p_seed + i * 3);
	}
}

// Fetches the address anew through the id, because compaction may have moved the piece since fill
// wrote it.
bool holds(PoolAllocator &p_pool, PoolAllocator::ID p_id, uint8_t p_seed) {
	const uint8_t *p = (const uint8_t *)p_pool.get(p_id);
	for (int i = 0; i < p_pool.get_size(p_id); i++) {
		if (p[i] != (uint8_t)(p_seed + i * 3)) {
			return false;
		}
	}
	return true;
}

} // namespace

TEST(PoolAllocator, PiecesArePlacedOneBehindTheOther) {
	uint8_t block[100];
	// The pool works inside the caller's block, so offsets can be measured from its start. The
	// last two arguments switch locking off and set the number of entries to 4.
	PoolAllocator pool(block, 100, false, 4);
	EXPECT_EQ(pool.get_free_mem(), 100);
	PoolAllocator::ID a = pool.alloc(30);
	PoolAllocator::ID b = pool.alloc(30);
	PoolAllocator::ID c = pool.alloc(30);
	EXPECT_EQ(offset_of(pool, a, block), 0);
	EXPECT_EQ(offset_of(pool, b, block), 30);
	EXPECT_EQ(offset_of(pool, c, block), 60);
	EXPECT_EQ(pool.get_free_mem(), 10);
	EXPECT_EQ(pool.get_size(b), 30);
}

TEST(PoolAllocator, CompactionMovesPiecesDownWithTheirBytes) {
	uint8_t block[100];
	PoolAllocator pool(block, 100, false, 4);
	PoolAllocator::ID a = pool.alloc(30);
	PoolAllocator::ID b = pool.alloc(30);
	PoolAllocator::ID c = pool.alloc(30);
	fill(pool, a, 1);
	fill(pool, c, 77);
	pool.free(b);
	EXPECT_EQ(pool.get_free_mem(), 40);

	ReportCapture capture;
	// The 40 free bytes lie in two parts, 30 at offset 30 and 10 at the end, so the request fits
	// only after compaction. Ids stay valid through the move, but addresses taken from get before
	// it do not.
	PoolAllocator::ID d = pool.alloc(40);
	ASSERT_NE(d, PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(offset_of(pool, c, block), 30) << "the third piece moved down";
	EXPECT_EQ(offset_of(pool, d, block), 60);
	EXPECT_EQ(pool.get_free_mem(), 0);
	EXPECT_TRUE(holds(pool, a, 1));
	EXPECT_TRUE(holds(pool, c, 77)) << "the moved piece kept its bytes";
}

// Gaps are searched from the front. The 15 bytes go to offset 0; freeing the second piece then
// opens a gap from 15 to 40, whose 25 bytes take the next 20.
TEST(PoolAllocator, AFreedHoleIsReusedFirstFitWithoutCompacting) {
	uint8_t block[100];
	PoolAllocator pool(block, 100, false, 8);
	PoolAllocator::ID a = pool.alloc(20);
	PoolAllocator::ID b = pool.alloc(20);
	PoolAllocator::ID c = pool.alloc(20);
	fill(pool, c, 9);
	pool.free(a);
	PoolAllocator::ID d = pool.alloc(15);
	EXPECT_EQ(offset_of(pool, d, block), 0) << "before the first piece";
	pool.free(b);
	PoolAllocator::ID e = pool.alloc(20);
	EXPECT_EQ(offset_of(pool, e, block), 15) << "right behind its predecessor";
	EXPECT_EQ(offset_of(pool, c, block), 40) << "nothing was moved";
	EXPECT_TRUE(holds(pool, c, 9));
}

TEST(PoolAllocator, LockedPiecesStayWhereTheyAreAndGapsBehindThemAreUsed) {
	uint8_t block[100];
	PoolAllocator pool(block, 100, true, 8);
	PoolAllocator::ID a = pool.alloc(20);
	PoolAllocator::ID b = pool.alloc(20);
	PoolAllocator::ID c = pool.alloc(20);
	PoolAllocator::ID d = pool.alloc(20);
	ASSERT_EQ(pool.lock(c), OK);
	// This lock is needed just to fill the piece; it is given back below, so that the third piece
	// alone is held in place.
	ASSERT_EQ(pool.lock(d), OK);
	fill(pool, d, 50);
	pool.unlock(d);
	pool.free(a);
	pool.free(b);
	// 40 bytes are free before the locked c and 20 behind d: 30 fits before c.
	PoolAllocator::ID e = pool.alloc(30);
	ASSERT_NE(e, PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	ASSERT_EQ(pool.lock(e), OK);
	EXPECT_EQ(offset_of(pool, e, block), 0);
	pool.unlock(e);
	pool.free(e);

	// 50 fits nowhere, and compaction cannot move c (d already sits behind it).
	ReportCapture capture;
	// 60 bytes are free in all, 40 in front of the locked piece and 20 at the end, so the request
	// passes the check against the free bytes and fails only after compaction found nothing to
	// move.
	PoolAllocator::ID f = pool.alloc(50);
	EXPECT_EQ(f, PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ(capture.single(), "memory can't be compacted further");
	EXPECT_EQ(offset_of(pool, c, block), 40) << "the locked piece stayed";

	// The lock is taken again because offset_of and holds both go through get.
	ASSERT_EQ(pool.lock(d), OK);
	EXPECT_EQ(offset_of(pool, d, block), 60) << "the unlocked piece stayed packed behind the locked one";
	EXPECT_TRUE(holds(pool, d, 50));
	pool.unlock(d);
	pool.unlock(c);
}

TEST(PoolAllocator, ALockedPieceIsNotMovedWhileAnUnlockedOneIs) {
	uint8_t block[90];
	PoolAllocator pool(block, 90, true, 8);
	PoolAllocator::ID a = pool.alloc(30);
	PoolAllocator::ID b = pool.alloc(20);
	PoolAllocator::ID c = pool.alloc(20);
	ASSERT_EQ(pool.lock(c), OK);
	fill(pool, c, 3);
	pool.free(a);
	pool.free(b);
	// The second lock and the unlock after it leave the piece locked once, which keeps it at
	// offset 50 through the compaction below.
	ASSERT_EQ(pool.lock(c), OK); // locks nest
	pool.unlock(c);
	// 50 bytes free before c and 20 behind it: 60 does not fit anywhere.
	ReportCapture capture;
	// 70 bytes are free, so the size alone is no reason to refuse; the locked piece splits them
	// into 50 and 20.
	EXPECT_EQ(pool.alloc(60), PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ(offset_of(pool, c, block), 50);
	PoolAllocator::ID d = pool.alloc(20);
	ASSERT_EQ(pool.lock(d), OK);
	EXPECT_EQ(offset_of(pool, d, block), 0);
	pool.unlock(d);
	PoolAllocator::ID e = pool.alloc(20);
	ASSERT_EQ(pool.lock(e), OK);
	EXPECT_EQ(offset_of(pool, e, block), 20);
	pool.unlock(e);
	// The two pieces before it fill offsets 0 to 40 and leave 10 bytes in front of the locked
	// piece, too few for 20, so the search goes on to the gap behind it.
	PoolAllocator::ID f = pool.alloc(20);
	ASSERT_EQ(pool.lock(f), OK);
	EXPECT_EQ(offset_of(pool, f, block), 70) << "in the gap behind the locked piece";
	EXPECT_TRUE(holds(pool, c, 3));
}

// Locks are counted: two locks and one unlock still leave the address available. Asking for an
// address, or unlocking, at a count of zero is reported.
TEST(PoolAllocator, WithLockingAddressesNeedALock) {
	uint8_t block[64];
	PoolAllocator pool(block, 64, true, 4);
	PoolAllocator::ID a = pool.alloc(10);
	ReportCapture capture;
	EXPECT_EQ(pool.get(a), nullptr);
	EXPECT_EQ(capture.single(), "e->lock == 0");
	capture.clear();
	pool.unlock(a);
	EXPECT_EQ(capture.single(), "e->lock == 0");
	capture.clear();

	ASSERT_EQ(pool.lock(a), OK);
	const PoolAllocator &read_only = pool;
	EXPECT_EQ(read_only.get(a), block);
	ASSERT_EQ(pool.lock(a), OK);
	pool.unlock(a);
	EXPECT_EQ(pool.get(a), block) << "still locked once";

	// Freeing is refused while the count is above zero, since someone may still be using the
	// address. The piece keeps its size and can be freed after the last unlock.
	pool.free(a);
	EXPECT_EQ(capture.single(), "e->lock");
	EXPECT_EQ(pool.get_size(a), 10) << "a locked piece stays";
	pool.unlock(a);
	pool.free(a);
	EXPECT_EQ(pool.get_free_mem(), 64);
}

// With locking off, lock and unlock do nothing with the id, so unbalanced calls and a made-up id
// pass without a report.
TEST(PoolAllocator, WithoutLockingLockIsOkAndGetWorksWithoutIt) {
	uint8_t block[16];
	PoolAllocator pool(block, 16, false, 2);
	PoolAllocator::ID a = pool.alloc(4);
	ReportCapture capture;
	EXPECT_EQ(pool.lock(a), OK);
	EXPECT_EQ(pool.lock(12345), OK) << "not even looked at";
	pool.unlock(a);
	pool.unlock(a);
	EXPECT_EQ(pool.get(a), block);
	EXPECT_TRUE(capture.reports().empty());
}

// An id holds the entry index above the low 8 bits and a check value in them. Reusing an entry
// changes the check, which is how an old id is told from the live one.
TEST(PoolAllocator, StaleAndForgedIdsAreRefused) {
	uint8_t block[64];
	PoolAllocator pool(block, 64, true, 4);
	PoolAllocator::ID a = pool.alloc(8);
	pool.free(a);
	PoolAllocator::ID b = pool.alloc(8); // the same entry with the next check
	// The stale case needs the entry to be reused; with another entry, the old id would fail on
	// its length instead of its check.
	ASSERT_EQ(b >> 8, a >> 8);

	// The reports quote the macro argument after expansion, and GCC and Clang define NULL as
	// __null, hence that spelling.
	const std::string check_text = "Condition ' entry_array[entry].check!=check ' failed. returned: __null";
	const std::string len_text = "Condition ' entry_array[entry].len==0 ' failed. returned: __null";
	const std::string index_text = "Index entry out of size (entry_max).";
	struct {
		const char *name;
		PoolAllocator::ID id;
		std::string validation;
	} cases[] = {
		{ "freed, entry reused", a, check_text },
		{ "wrong check", (b & ~0xFF) | ((b + 5) & 0xFF), check_text },
		{ "free entry", (1 << 8), len_text },
		{ "entry past the table", (4 << 8), index_text },
		{ "negative", -1, index_text },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ReportCapture capture;
		EXPECT_EQ(pool.get(c.id), nullptr);
		// Two reports come in a fixed order, first the reason from the id check, then the one from
		// the method that got no entry. The unlock below leaves just the first.
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ c.validation, "Condition ' !e ' failed. returned: __null" }));
		capture.clear();
		EXPECT_EQ(pool.get_size(c.id), 0);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ c.validation, "!e" }));
		capture.clear();
		EXPECT_EQ(pool.lock(c.id), ERR_INVALID_PARAMETER);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ c.validation, "!e" }));
		capture.clear();
		pool.free(c.id);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ c.validation, "!e" }));
		capture.clear();
		pool.unlock(c.id);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ c.validation }));
	}
	EXPECT_EQ(pool.get_size(b), 8) << "the live piece is untouched";
	EXPECT_EQ(pool.get_free_mem(), 56);
}

TEST(PoolAllocator, RefusesBadSizesAndAFifthPiece) {
	uint8_t block[100];
	PoolAllocator pool(block, 100, false, 4);
	ReportCapture capture;
	for (int size : { 0, -5 }) {
		EXPECT_EQ(pool.alloc(size), PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
		EXPECT_EQ(capture.single(), "Condition ' p_size<1 ' failed. returned: POOL_ALLOCATOR_INVALID_ID");
		capture.clear();
	}
	EXPECT_EQ(pool.alloc(101), PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ(capture.single(), "Condition ' p_size>free_mem ' failed. returned: POOL_ALLOCATOR_INVALID_ID");
	capture.clear();

	for (int i = 0; i < 4; i++) {
		EXPECT_NE(pool.alloc(10), PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	}
	// 60 bytes are still free, so what refuses the fifth piece is the full entry table and not the
	// memory.
	EXPECT_EQ(pool.alloc(10), PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ(capture.single(), "entry_count==entry_max");
	EXPECT_EQ(pool.get_free_mem(), 60);
}

TEST(PoolAllocator, ASizeAboveTheFreeBytesIsRefusedBeforeCompacting) {
	uint8_t block[30];
	PoolAllocator pool(block, 30, false, 4);
	PoolAllocator::ID a = pool.alloc(10);
	PoolAllocator::ID b = pool.alloc(10);
	pool.free(a);
	ReportCapture capture;
	EXPECT_EQ(pool.alloc(21), PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ(capture.single(), "Condition ' p_size>free_mem ' failed. returned: POOL_ALLOCATOR_INVALID_ID");
	// A compaction would have moved this piece to offset 0, so the old offset shows that the size
	// check came first.
	EXPECT_EQ(offset_of(pool, b, block), 10) << "nothing was compacted";
}

TEST(PoolAllocator, FillingThePoolExactlyAndExhaustingIt) {
	// This constructor takes no block: the pool gets its own memory, so positions below are
	// compared between pieces.
	PoolAllocator pool(64, false, 16);
	std::vector<PoolAllocator::ID> ids;
	for (int i = 0; i < 8; i++) {
		ids.push_back(pool.alloc(8));
		fill(pool, ids.back(), (uint8_t)i);
	}
	EXPECT_EQ(pool.get_free_mem(), 0);
	ReportCapture capture;
	EXPECT_EQ(pool.alloc(1), PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ(capture.single(), "Condition ' p_size>free_mem ' failed. returned: POOL_ALLOCATOR_INVALID_ID");
	capture.clear();
	// Free every other piece: 32 bytes free in four holes of 8.
	for (int i = 0; i < 8; i += 2) {
		pool.free(ids[i]);
	}
	// No hole of 8 can hold 32. Compaction packs the four kept pieces into offsets 0 to 32, the
	// last of them at 24, and the new piece follows at 32.
	PoolAllocator::ID big = pool.alloc(32);
	ASSERT_NE(big, PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	EXPECT_TRUE(capture.reports().empty());
	for (int i = 1; i < 8; i += 2) {
		EXPECT_TRUE(holds(pool, ids[i], (uint8_t)i)) << i;
	}
	EXPECT_EQ((const uint8_t *)pool.get(big) - (const uint8_t *)pool.get(ids[7]), 8) << "packed behind the last piece";
}

// Lengths 5, 17 and 1 take up 16, 32 and 16 bytes, which puts the pieces at 0, 16 and 48 and
// leaves 36 of the 100 free. The free count goes by the rounded sizes, while get_size gives the
// requested one.
TEST(PoolAllocator, AlignmentRoundsSizesAndPositions) {
	PoolAllocator pool(16, 100, false, 8);
	PoolAllocator::ID a = pool.alloc(5);
	PoolAllocator::ID b = pool.alloc(17);
	PoolAllocator::ID c = pool.alloc(1);
	EXPECT_EQ((uintptr_t)pool.get(a) % 16, 0u);
	EXPECT_EQ((const uint8_t *)pool.get(b) - (const uint8_t *)pool.get(a), 16);
	EXPECT_EQ((const uint8_t *)pool.get(c) - (const uint8_t *)pool.get(b), 32);
	EXPECT_EQ(pool.get_size(b), 17) << "the size asked for, not rounded";
	EXPECT_EQ(pool.get_free_mem(), 100 - 16 - 32 - 16);
	pool.free(b);
	EXPECT_EQ(pool.get_free_mem(), 68);
	// 36 rounds to 48: it fits neither the hole of 32 nor the 36 at the end,
	// but behind the compacted pieces.
	PoolAllocator::ID d = pool.alloc(36);
	ASSERT_NE(d, PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ((const uint8_t *)pool.get(c) - (const uint8_t *)pool.get(a), 16);
	EXPECT_EQ((const uint8_t *)pool.get(d) - (const uint8_t *)pool.get(a), 32);
	EXPECT_EQ(pool.get_free_mem(), 20);
	// 20 bytes are free, but 20 rounds to 32.
	ReportCapture capture;
	// The check against the free bytes uses the size as asked, and 20 is not above 20, so the
	// refusal comes later, from the search for 32 bytes.
	EXPECT_EQ(pool.alloc(20), PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ(capture.single(), "memory can't be compacted further");
}

TEST(PoolAllocator, ResizeIsNotSupported) {
	PoolAllocator pool(32, false, 2);
	PoolAllocator::ID a = pool.alloc(8);
	ReportCapture capture;
	// The refusal does not depend on the arguments, and the piece keeps its old size.
	EXPECT_EQ(pool.resize(a, 16), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.single(), "Condition ' true ' failed. returned: ERR_UNAVAILABLE");
	EXPECT_EQ(pool.get_size(a), 8);
}

TEST(PoolAllocator, AFailedConstructionRefusesEveryPiece) {
	ReportCapture capture;
	PoolAllocator bad_align(0, 100, false, 4);
	EXPECT_EQ(capture.single(), "Condition ' p_align<1 ' failed.");
	capture.clear();
	EXPECT_EQ(bad_align.alloc(10), PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	// The 100 bytes asked for are not counted as free after a failed construction.
	EXPECT_EQ(bad_align.get_free_mem(), 0);
	capture.clear();

	PoolAllocator no_memory(0, false, 4);
	// The last report is checked because the failed memory request may leave reports of its own
	// before it.
	EXPECT_EQ(capture.texts().back(), "Condition ' !mem_ptr ' failed.");
	capture.clear();
	EXPECT_EQ(no_memory.alloc(1), PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	capture.clear();

	uint8_t block[16];
	PoolAllocator no_entries(block, 16, false, 0);
	EXPECT_EQ(no_entries.alloc(1), PoolAllocator::POOL_ALLOCATOR_INVALID_ID);
	// With an empty table even entry 0 is out of range, so the lookup gives null.
	EXPECT_EQ(no_entries.get(0), nullptr);
}
