// Table past the size where lookups go through its index: lookups, iteration order and erasures match a model of the eight chains.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/string/rstring.h"
#include "types/table.h"

namespace {

// The chains as specified: bucket = hash & 7, newest entry first in its bucket.
template <class K>
class ChainModel {
	// The sequence number stands for the place in a chain: the higher it is, the nearer the entry
	// is to the bucket's head.
	struct Item {
		K key;
		uint32_t hash;
		int seq;
		int value;
	};
	std::map<int, Item> items; // by the number the key was made from
	int next_seq = 0;

public:
	void set(int p_id, const K &p_key, int p_value) {
		auto it = items.find(p_id);
		if (it != items.end()) {
			// An overwritten key keeps its sequence number, because setting an existing key in the
			// table does not move its entry. Erasing and setting it again gives a new number and
			// so a place at the head.
			it->second.value = p_value;
			return;
		}
		items.emplace(p_id, Item { p_key, TableHahserDefault::hash(p_key), next_seq++, p_value });
	}
	bool erase(int p_id) { return items.erase(p_id) != 0; }
	const int *find(int p_id) const {
		auto it = items.find(p_id);
		return it == items.end() ? nullptr : &it->second.value;
	}
	std::vector<K> order() const {
		std::vector<Item> sorted;
		for (const auto &it : items) {
			sorted.push_back(it.second);
		}
		// Lower buckets first, then higher sequence numbers. Hashes 9, 1 and 0 inserted in that
		// order come out as 0, 1, 9: bucket 0 first, then the newer of the two in bucket 1.
		// Sequence numbers are unique, so no two items tie.
		std::sort(sorted.begin(), sorted.end(), [](const Item &a, const Item &b) {
			if ((a.hash & 7) != (b.hash & 7)) {
				return (a.hash & 7) < (b.hash & 7);
			}
			return a.seq > b.seq;
		});
		std::vector<K> keys;
		for (const Item &it : sorted) {
			keys.push_back(it.key);
		}
		return keys;
	}
	int size() const { return (int)items.size(); }
};

template <class K>
std::vector<K> iteration(const Table<K, int> &p_table) {
	std::vector<K> keys;
	for (const K *k = p_table.next(nullptr); k; k = p_table.next(k)) {
		keys.push_back(*k);
		// The model runs use at most 2500 keys, so this limit is reached only when a broken link
		// makes the chain a ring. The test then fails instead of hanging.
		if (keys.size() > 1000000) {
			ADD_FAILURE() << "the iteration does not end";
			break;
		}
	}
	return keys;
}

// A key whose int hash is itself; many keys share low bits, some share whole hashes' slots.
int int_key(uint32_t p_i) {
	// Different inputs below 2500 must give different keys, as the model tells them apart by
	// input. The product's low two bits fix those of p_i, and the xor touches only bits 20 and 21,
	// so it can be undone. Inputs 1 and 9 give 1056495 and 1119847, both in bucket 7.
	return (int)((p_i * 7919u) ^ ((p_i & 3u) << 20));
}

String string_key(int p_i) {
	return String("key_") + String::num(p_i, 0);
}

template <class K, class KeyFn>
void check_against_model(KeyFn p_key, const char *p_name) {
	Table<K, int> t;
	ChainModel<K> model;
	uint32_t x = 1;
	const int ROUNDS = 6000;
	for (int r = 0; r < ROUNDS; r++) {
		// Unsigned arithmetic wraps, and the fixed start of 1 makes each run repeat the same
		// operations, so a reported round can be reached again.
		x = x * 1103515245u + 12345u;
		// The lowest bits of such a generator repeat after a few steps, so key and operation come
		// from higher ones. Round 0 gives x = 1103527590, hence key number 654 and operation 4, a
		// set.
		int k = (int)((x >> 8) % 2500);
		K key = p_key(k);
		uint32_t op = (x >> 4) % 10;
		// Six in ten operations set, three erase and one assigns through the index operator.
		if (op < 6) {
			t.set(key, r);
			model.set(k, key, r);
		} else if (op < 9) {
			// The results are compared too, so erasing an absent key must return false.
			ASSERT_EQ(t.erase(key), model.erase(k)) << p_name << " round " << r;
		} else {
			t[key] = r;
			model.set(k, key, r);
		}
		// The full comparison is costly, so it runs every 500 rounds and once at the end. It
		// probes all 2500 keys, which also finds erased keys that still turn up.
		if (r % 500 == 0 || r == ROUNDS - 1) {
			ASSERT_EQ(t.size(), model.size()) << p_name << " round " << r;
			for (int q = 0; q < 2500; q++) {
				K probe = p_key(q);
				const int *want = model.find(q);
				const int *got = t.getptr(probe);
				// Presence is settled first; the values are dereferenced only when both sides have
				// the key.
				ASSERT_EQ(got != nullptr, want != nullptr) << p_name << " round " << r << " key " << q;
				if (want) {
					ASSERT_EQ(*got, *want) << p_name << " round " << r << " key " << q;
				}
			}
			ASSERT_TRUE(iteration(t) == model.order()) << p_name << " round " << r;
		}
	}
}

} // namespace

TEST(TableIndex, IntKeysMatchTheChainModelThroughGrowthAndErasure) {
	check_against_model<int>([](int i) { return int_key((uint32_t)i); }, "int");
}

TEST(TableIndex, StringKeysMatchTheChainModelThroughGrowthAndErasure) {
	check_against_model<String>(string_key, "String");
}

TEST(TableIndex, ErasingDownAndGrowingAgainKeepsEveryKeyFound) {
	Table<int, int> t;
	for (int i = 0; i < 500; i++) {
		t.set(i * 8, i); // one bucket, one long chain
	}
	// Leaves the ten keys of 490 to 499, the newest, at the front of the chain.
	for (int i = 0; i < 490; i++) {
		ASSERT_TRUE(t.erase(i * 8)) << i;
	}
	// Growing again after many erasures must keep the ten survivors reachable as well as the
	// hundred new keys.
	for (int i = 1000; i < 1100; i++) {
		t.set(i * 8, i);
	}
	for (int i = 490; i < 500; i++) {
		ASSERT_NE(t.getptr(i * 8), nullptr) << i;
	}
	for (int i = 1000; i < 1100; i++) {
		ASSERT_NE(t.getptr(i * 8), nullptr) << i;
		EXPECT_EQ(*t.getptr(i * 8), i);
	}
	// Key 8 was erased early and must not come back through anything left over from before the
	// growth.
	EXPECT_EQ(t.getptr(8), nullptr);
	EXPECT_EQ(t.size(), 110);
}

TEST(TableIndex, KeysWithEqualHashesAreToldApartByTheirValue) {
	struct SameHash {
		// Every key lands in bucket 2 with the same full hash, so the hash rules out nothing and
		// the key comparison alone decides.
		static uint32_t hash(int) { return 42; }
	};
	Table<int, int, SameHash> t;
	for (int i = 0; i < 200; i++) {
		t.set(i, i * 2);
	}
	// Removes 67 of the 200 keys from among the others. A search that stopped at the place of an
	// erased key would lose keys with the same hash behind it.
	for (int i = 0; i < 200; i += 3) {
		t.erase(i);
	}
	for (int i = 0; i < 200; i++) {
		const int *v = t.getptr(i);
		if (i % 3 == 0) {
			EXPECT_EQ(v, nullptr) << i;
		} else {
			ASSERT_NE(v, nullptr) << i;
			EXPECT_EQ(*v, i * 2) << i;
		}
	}
}

TEST(TableIndex, CopiesAndAssignmentsOfALargeTableFindEveryKey) {
	Table<String, int> t;
	for (int i = 0; i < 1000; i++) {
		t.set(string_key(i), i);
	}
	Table<String, int> copy(t);
	Table<String, int> assigned;
	// An entry from before the assignment, which must not be found afterwards.
	assigned.set(String("old"), 1);
	assigned = t;
	for (const Table<String, int> *c : { &copy, &assigned }) {
		EXPECT_EQ(c->size(), 1000);
		for (int i = 0; i < 1000; i++) {
			const int *v = c->getptr(string_key(i));
			ASSERT_NE(v, nullptr) << i;
			EXPECT_EQ(*v, i);
		}
		EXPECT_EQ(c->getptr(String("old")), nullptr);
	}
	// After clear() a lookup must not reach a freed entry, and the table must be usable again with
	// a single key.
	copy.clear();
	EXPECT_EQ(copy.getptr(string_key(5)), nullptr);
	copy.set(string_key(5), 7);
	EXPECT_EQ(*copy.getptr(string_key(5)), 7);
	EXPECT_EQ(*t.getptr(string_key(5)), 5) << "the original keeps its own entries";
}
