// SerialPairIndex, the pair search's hash index, against an ordered map as the model through random sets and erasures.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>

#include "physics/serial_pair_index.h"

namespace {

typedef std::pair<uint64_t, uint64_t> Serials;

// Every key of the model answers its value, and a few absent keys answer nothing.
void expect_same(SerialPairIndex<int> &p_index, const std::map<Serials, int> &p_model, uint64_t p_range, int p_round) {
	ASSERT_EQ(p_index.size(), p_model.size()) << "round " << p_round;
	for (const auto &kv : p_model) {
		int *found = p_index.find(kv.first.first, kv.first.second);
		ASSERT_NE(found, nullptr) << "round " << p_round << " key " << kv.first.first << "," << kv.first.second;
		EXPECT_EQ(*found, kv.second) << "round " << p_round;
	}
	for (uint64_t a = 0; a < 4; a++) {
		Serials absent(p_range + a, a);
		EXPECT_EQ(p_index.find(absent.first, absent.second), nullptr) << "round " << p_round;
	}
}

} // namespace

TEST(SerialPairIndexTest, AnEmptyIndexFindsNothing) {
	SerialPairIndex<int> index;
	EXPECT_EQ(index.find(1, 2), nullptr);
	index.erase(1, 2);
	EXPECT_EQ(index.size(), 0u);
}

TEST(SerialPairIndexTest, TheOrderOfTheSerialsMatters) {
	SerialPairIndex<int> index;
	index.set(1, 2, 10);
	index.set(2, 1, 20);
	EXPECT_EQ(*index.find(1, 2), 10);
	EXPECT_EQ(*index.find(2, 1), 20);
	index.set(1, 2, 30);
	EXPECT_EQ(*index.find(1, 2), 30);
	EXPECT_EQ(index.size(), 2u);
}

// Dense serials over a small range make long probe runs, so erasing must move the entries after a hole.
TEST(SerialPairIndexTest, RandomSetsAndErasuresAgreeWithAnOrderedMap) {
	const uint64_t ranges[] = { 8, 40, 1000 };
	for (uint64_t range : ranges) {
		std::mt19937 rng((unsigned)range);
		std::uniform_int_distribution<uint64_t> serial(0, range - 1);
		SerialPairIndex<int> index;
		std::map<Serials, int> model;
		for (int round = 0; round < 20000; round++) {
			Serials key(serial(rng), serial(rng));
			if (rng() % 3 == 0) {
				index.erase(key.first, key.second);
				model.erase(key);
			} else {
				index.set(key.first, key.second, round);
				model[key] = round;
			}
			if (round % 997 == 0) {
				expect_same(index, model, range, round);
			}
		}
		expect_same(index, model, range, -1);
	}
}
