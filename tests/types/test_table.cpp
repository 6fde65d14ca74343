// Table: the fixed 8 buckets, chains and their iteration order, copies, erasure and the reports of missing keys.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/container_test_helpers.h"
#include "types/string/rstring.h"
#include "types/string/string_test_helpers.h"
#include "types/table.h"

using container_test::Counted;
using container_test::CountingStaticPool;
using container_test::counting_pool;
using test_support::ReportCapture;

namespace {

typedef Table<int, int> IntTable;

// Walks with next(): null asks for the first key, each returned key leads to the one after it, and
// null ends the walk. The result shows the chain order as well as the content.
template <class K, class V, class H>
std::vector<K> keys_in_order(const Table<K, V, H> &p_table) {
	std::vector<K> out;
	for (const K *k = p_table.next(nullptr); k; k = p_table.next(k)) {
		out.push_back(*k);
	}
	return out;
}

// Calls with an IntTable pick this overload over the template. The explicit template arguments in
// its body select the template, so it does not call itself.
std::vector<int> keys_in_order(const IntTable &p_table) {
	return keys_in_order<int, int, TableHahserDefault>(p_table);
}

// A key whose hash the test chooses, and which counts how often keys are compared.
struct ChosenKey {
	// Shared by all keys and never reset by itself: a test sets it to 0 just before the lookups it
	// counts.
	static int comparisons;
	int id = 0;
	uint32_t hash = 0;
	bool operator==(const ChosenKey &p_other) const {
		comparisons++;
		return id == p_other.id;
	}
};
int ChosenKey::comparisons = 0;

// Hands the chosen hash through unchanged, so a test can place keys in one bucket, or give unequal
// keys equal hashes.
struct ChosenHasher {
	static uint32_t hash(const ChosenKey &p_key) { return p_key.hash; }
};

// The report text of a failed get(), compared whole. It quotes the condition and the returned
// expression as written in the source, so renaming a variable there changes it.
const char *const MISSING = "Condition ' !res ' failed. returned: *res";

} // namespace

TEST(Table, NewTableHasNoBuckets) {
	ReportCapture capture;
	IntTable t;
	EXPECT_EQ(t.size(), 0);
	EXPECT_TRUE(t.empty());
	EXPECT_EQ(t.get_bucket_count(), 0);
	// With no bucket array yet, lookup, iteration and erasure must each stop before touching a
	// bucket. They answer "absent" and, as the last check shows, report nothing.
	EXPECT_FALSE(t.has(1));
	EXPECT_EQ(t.getptr(1), nullptr);
	EXPECT_EQ(t.next(nullptr), nullptr);
	EXPECT_FALSE(t.erase(1));
	EXPECT_TRUE(capture.reports().empty());
}

TEST(Table, FirstInsertionMakesEightBucketsThatNeverGrow) {
	CountingStaticPool &pool = counting_pool();
	IntTable t;
	t.set(0, 0);
	EXPECT_EQ(t.get_bucket_count(), 8);
	EXPECT_EQ(pool.allocs, 2); // the bucket array, then the entry
	// Counting starts afresh, so the next check sees the second insertion alone: the array exists
	// and only an entry is allocated.
	pool.reset();
	t.set(1, 1);
	EXPECT_EQ(pool.allocs, 1);

	// Keys 0 and 1 are already present and are overwritten, so the size ends at 100, not 102. With
	// eight buckets the chains grow to 12 or 13 entries.
	for (int k = 0; k < 100; k++) {
		t.set(k, k * 10);
	}
	EXPECT_EQ(t.size(), 100);
	EXPECT_EQ(t.get_bucket_count(), 8);
	for (int k = 0; k < 100; k++) {
		ASSERT_TRUE(t.has(k)) << k;
		EXPECT_EQ(t.get(k), k * 10) << k;
	}
	EXPECT_FALSE(t.has(100));
}

TEST(Table, BucketArrayIsEightHeadsWithItsDescription) {
	CountingStaticPool &pool = counting_pool();
	IntTable t;
	t.make_hash_table();
	// The array holds chain heads only, 64 bytes where a pointer has 8; entries are allocated one
	// by one as keys arrive.
	EXPECT_EQ(pool.last_size, 8 * sizeof(void *));
	EXPECT_EQ(pool.last_description, "HashTable::Entry**");

	ReportCapture capture;
	// A second call must refuse: a new array would replace the one in use and lose its chains. The
	// allocation count of 1 below shows that it returns before allocating.
	t.make_hash_table();
	EXPECT_EQ(capture.single(), "Condition ' hash_table ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "types/table");
	EXPECT_EQ(pool.allocs, 1);
}

TEST(Table, IterationGoesByBucketThenNewestFirst) {
	IntTable t;
	for (int k : { 3, 1, 9, 0, 17, 11 }) {
		t.set(k, k);
	}
	// Buckets: 0 {0}, 1 {1, 9, 17}, 3 {3, 11}.
	EXPECT_EQ(keys_in_order(t), (std::vector<int>{ 0, 17, 9, 1, 11, 3 }));

	IntTable copy(t);
	// The order within each bucket is turned round: the source chain 17, 9, 1 is read from its
	// head and each entry goes in at the head of the new chain, which ends as 1, 9, 17. Code that
	// relies on iteration order sees a difference between a table and its copy.
	EXPECT_EQ(keys_in_order(copy), (std::vector<int>{ 0, 1, 9, 17, 3, 11 }));
	EXPECT_EQ(copy.size(), 6);
	for (int k : { 3, 1, 9, 0, 17, 11 }) {
		EXPECT_EQ(copy.get(k), k) << k;
	}
}

TEST(Table, LookupComparesKeysOnlyOnEqualHashes) {
	Table<ChosenKey, int, ChosenHasher> t;
	// Same bucket (low 3 bits 1), different hashes.
	t.set(ChosenKey{ 1, 1 }, 10);
	t.set(ChosenKey{ 2, 9 }, 20);
	t.set(ChosenKey{ 3, 17 }, 30);
	// Drops whatever the insertions counted.
	ChosenKey::comparisons = 0;
	ASSERT_NE(t.getptr(ChosenKey{ 1, 1 }), nullptr);
	EXPECT_EQ(*t.getptr(ChosenKey{ 1, 1 }), 10);
	// One comparison for each of the two lookups. The chain from its head has hashes 17, 9, 1, so
	// the wanted entry is last, and the two before it are passed by on their hashes without
	// comparing keys.
	EXPECT_EQ(ChosenKey::comparisons, 2);

	// Equal hashes, different keys: both live in one chain and are told apart by the key.
	t.set(ChosenKey{ 4, 9 }, 40);
	// The newer key 4 stands before key 2 with the same hash 9, so this lookup must go on after a
	// failed key comparison instead of taking the first equal hash.
	EXPECT_EQ(t.get(ChosenKey{ 2, 9 }), 20);
	EXPECT_EQ(t.get(ChosenKey{ 4, 9 }), 40);
	EXPECT_EQ(t.size(), 4);
}

TEST(Table, SetOverwritesAndIndexingInsertsADefault) {
	IntTable t;
	t.set(5, 1);
	t.set(5, 2);
	EXPECT_EQ(t.size(), 1);
	EXPECT_EQ(t.get(5), 2);

	// Reading through the index operator already inserts: the size goes from 1 to 2 although
	// nothing was assigned.
	EXPECT_EQ(t[6], 0);
	EXPECT_EQ(t.size(), 2);
	t[6] = 60;
	EXPECT_EQ(t.get(6), 60);
	t.set(IntTable::Pair(7, 70));
	EXPECT_EQ(t.get(7), 70);

	IntTable fresh;
	// The inserted value must start at zero, not uninitialised, for 0 + 3 to give 3. The same call
	// also has to make the buckets of a table that had none.
	fresh[1] += 3;
	EXPECT_EQ(fresh.get(1), 3);
	EXPECT_EQ(fresh.get_bucket_count(), 8);
}

TEST(Table, EraseUnlinksFromAnyPlaceInTheChain) {
	struct Case {
		int erased;
		std::vector<int> order_after;
	};
	// Chain of bucket 1 from its head: 17, 9, 1.
	const Case cases[] = { { 17, { 9, 1 } }, { 9, { 17, 1 } }, { 1, { 17, 9 } } };
	for (const Case &c : cases) {
		IntTable t;
		for (int k : { 1, 9, 17 }) {
			t.set(k, k);
		}
		EXPECT_TRUE(t.erase(c.erased)) << c.erased;
		// A second erase of the same key finds nothing and must leave the size at 2.
		EXPECT_FALSE(t.erase(c.erased)) << c.erased;
		EXPECT_FALSE(t.has(c.erased)) << c.erased;
		EXPECT_EQ(t.size(), 2) << c.erased;
		EXPECT_EQ(keys_in_order(t), c.order_after) << c.erased;
	}
}

TEST(Table, ErasingTheLastKeyFreesTheBuckets) {
	CountingStaticPool &pool = counting_pool();
	IntTable t;
	t.set(4, 4);
	EXPECT_TRUE(t.erase(4));
	EXPECT_EQ(t.get_bucket_count(), 0);
	// The entry and then the bucket array, which is not kept for later use.
	EXPECT_EQ(pool.frees, 2);
	EXPECT_TRUE(t.empty());

	// The emptied table is back in its first state, so the next insertion again pays for two
	// allocations.
	pool.reset();
	t.set(4, 8);
	EXPECT_EQ(t.get_bucket_count(), 8);
	EXPECT_EQ(pool.allocs, 2);
	EXPECT_EQ(t.get(4), 8);
}

TEST(Table, NextOfAGoneKeyReportsUntilTheTableIsEmpty) {
	IntTable t;
	t.set(1, 1);
	t.set(2, 2);
	t.erase(1);
	// A variable outside the table: next() finds its place by the key's value, not by the pointer
	// it is given.
	int gone = 1;
	{
		ReportCapture capture;
		// While key 2 remains, the missing key is looked up, not found and reported. The "false"
		// in the text is the check's own return expression; the caller receives null.
		EXPECT_EQ(t.next(&gone), nullptr);
		EXPECT_EQ(capture.single(), "Condition ' !e ' failed. returned: false");
	}
	// This erases the last key and frees the buckets. Without buckets, next() returns null before
	// any lookup, so the same gone key is no longer reported.
	t.erase(2);
	ReportCapture capture;
	EXPECT_EQ(t.next(&gone), nullptr);
	EXPECT_EQ(t.next(nullptr), nullptr);
	EXPECT_TRUE(capture.reports().empty());
}

TEST(Table, GetOfAMissingKeyReportsAndGivesAScratchValue) {
	IntTable t;
	{
		ReportCapture capture;
		// Even a table without buckets must give a reference to something, so a miss refers to a
		// spare value outside the entries.
		EXPECT_EQ(t.get(3), 0);
		EXPECT_EQ(capture.single(), MISSING);
	}
	t.set(1, 10);
	ReportCapture capture;
	int &scratch = t.get(3);
	EXPECT_EQ(scratch, 0);
	scratch = 99; // lost: the next miss resets it
	// The const overload must report and reset in the same way; the two texts checked below are
	// one from each overload.
	const IntTable &ct = t;
	EXPECT_EQ(ct.get(3), 0);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, MISSING));
	// Unlike the index operator, a failed get() adds no entry.
	EXPECT_EQ(t.size(), 1);
	EXPECT_FALSE(t.has(3));
}

TEST(Table, ClearDestroysEveryEntry) {
	Counted::reset();
	{
		Table<int, Counted> t;
		for (int k = 0; k < 20; k++) {
			t.set(k, Counted(k));
		}
		// The temporaries passed to set() are gone by now, so what lives is exactly one value per
		// entry.
		EXPECT_EQ(Counted::alive, 20);
		t.clear();
		EXPECT_EQ(Counted::alive, 0);
		EXPECT_EQ(t.size(), 0);
		EXPECT_EQ(t.get_bucket_count(), 0);
		t.set(1, Counted(1));
		Table<int, Counted> copy(t);
		// One value in the table and one in its copy; both go at the end of the block, and a
		// missed or doubled destruction would leave the final count off zero.
		EXPECT_EQ(Counted::alive, 2);
	}
	EXPECT_EQ(Counted::alive, 0);
}

TEST(Table, CopiesOwnTheirEntries) {
	IntTable a;
	a.set(1, 1);
	a.set(2, 2);
	IntTable b(a);
	b.set(1, 100);
	b.erase(2);
	IntTable c;
	c.set(50, 50);
	// Assignment replaces the old content instead of merging: key 50 must be gone.
	c = a;
	EXPECT_EQ(a.get(1), 1);
	EXPECT_TRUE(a.has(2));
	EXPECT_EQ(b.size(), 1);
	EXPECT_EQ(c.size(), 2);
	EXPECT_FALSE(c.has(50));
	// Clearing the target before reading the source would empty the table here, since both are the
	// same object.
	c = c;
	EXPECT_EQ(c.size(), 2);

	IntTable empty;
	IntTable empty_copy(empty);
	// Copying an empty table allocates no bucket array.
	EXPECT_EQ(empty_copy.get_bucket_count(), 0);
}

TEST(Table, FailedAllocationsInsertNothing) {
	CountingStaticPool &pool = counting_pool();
	ReportCapture capture;
	IntTable t;
	// The first allocation of an insertion into a new table is the bucket array, so that is the
	// one that fails.
	pool.fail_allocs = 1;
	t.set(1, 1);
	EXPECT_EQ(capture.single(), "Condition ' !buckets ' failed.");
	EXPECT_EQ(t.size(), 0);
	EXPECT_EQ(t.get_bucket_count(), 0);
	capture.clear();

	t.set(1, 1);
	// The buckets and key 1 exist now, so the two failures hit the entries of key 2 and key 3.
	pool.fail_allocs = 2;
	t.set(2, 2);
	// The operator has to return a reference even when no entry could be made; it refers to a zero
	// value that belongs to no key.
	int &scratch = t[3];
	// NULL is expanded before it is quoted, so the text holds __null, its definition in GCC and
	// Clang.
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' !e ' failed. returned: __null"));
	EXPECT_EQ(scratch, 0);
	EXPECT_EQ(t.size(), 1);
	EXPECT_EQ(keys_in_order(t), (std::vector<int>{ 1 }));
	capture.clear();

	// A copy cut short counts only what it holds.
	t.set(2, 2);
	t.set(3, 3);
	pool.pass_allocs = 2; // the bucket array and one entry
	// Only one allocation fails, so a third entry could still be made. The size of 1 shows that
	// copying stops at the first failure.
	pool.fail_allocs = 1;
	IntTable copy(t);
	EXPECT_EQ(capture.single(), "Condition ' !e ' failed.");
	EXPECT_EQ(copy.size(), 1);
	// The chains are counted by walking them, to show that the stored size agrees with them.
	EXPECT_EQ((int)keys_in_order(copy).size(), 1);
}

TEST(TableStringKeys, BucketIsTheLowBitsOfTheStringHash) {
	// hash("a") = 5381 * 33 + 97 = 177670: bucket 6; "b" bucket 7; "c" 177672: bucket 0.
	Table<String, int> t;
	t.set("a", 1);
	t.set("b", 2);
	t.set("c", 3);
	// 177672, 177670 and 177671 have low three bits 0, 6 and 7, so "c" comes first although it was
	// inserted last.
	EXPECT_EQ(keys_in_order(t), (std::vector<String>{ "c", "a", "b" }));
	EXPECT_EQ(TableHahserDefault::hash(String("a")), 177670u);
}

TEST(TableStringKeys, KeysAreFoundByTheirText) {
	Table<String, int> t;
	// Joined at run time, so its text matches the literal below only by content, not by address.
	String built = String("con") + String("fig");
	t.set(built, 7);
	EXPECT_TRUE(t.has("config"));
	EXPECT_FALSE(t.has("Config"));
	EXPECT_FALSE(t.has(""));
	ASSERT_NE(t.getptr(String("config")), nullptr);
	EXPECT_EQ(t.get("config"), 7);
	t.set("config", 8);
	EXPECT_EQ(t.size(), 1);
	EXPECT_EQ(t.get(built), 8);
	// The table held this one entry under both spellings, so erasing it also frees the buckets.
	EXPECT_TRUE(t.erase("config"));
	EXPECT_EQ(t.get_bucket_count(), 0);
}

TEST(TableStringKeys, IndexingAMissingKeyInsertsAnEmptyValue) {
	Table<String, String> t;
	t.set("name", "value");
	EXPECT_TRUE(t["other"].empty());
	EXPECT_EQ(t.size(), 2);
	t["other"] += "text";
	EXPECT_EQ(t.get("other"), String("text"));
	EXPECT_EQ(t.get("name"), String("value"));
}

TEST(TableStringKeys, EmptyStringIsAKeyOfBucketZero) {
	Table<String, int> t;
	t.set("c", 1);
	t.set("", 2);
	EXPECT_EQ(t.get(""), 2);
	// Both in bucket 0, the newer first.
	EXPECT_EQ(keys_in_order(t), (std::vector<String>{ "", "c" }));
}

TEST(TableStringKeys, CopiesOwnTheirKeysAndValues) {
	Table<String, String> a;
	a.set("k", "v");
	Table<String, String> b(a);
	// Appending in the copy must not reach the original's text, even if the two strings shared
	// storage until now.
	b["k"] += "2";
	b.set("new", "x");
	EXPECT_EQ(a.get("k"), String("v"));
	EXPECT_EQ(a.size(), 1);
	EXPECT_EQ(b.get("k"), String("v2"));
}

TEST(TableStringKeys, MissingKeyOfAStringTableReportsAndGivesAnEmptyString) {
	ReportCapture capture;
	Table<String, String> t;
	EXPECT_TRUE(t.get("nothing").empty());
	EXPECT_EQ(capture.single(), MISSING);
}
