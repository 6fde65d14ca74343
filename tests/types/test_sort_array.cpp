// SortArray: every length and key pattern comes out in order and as a permutation of its input; a comparator of its own is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "types/sort_array.h"

namespace {

struct Keyed {
	float key;
	int tag;
	bool operator<(const Keyed &p_other) const { return key < p_other.key; }
};

struct Descending {
	bool operator()(int p_a, int p_b) const { return p_a > p_b; }
};

// Lengths about the 16-element threshold and beyond it, each as random,
// equal, sorted, reversed, few distinct and organ-pipe keys.
std::vector<std::vector<Keyed>> patterns() {
	std::vector<std::vector<Keyed>> out;
	std::mt19937 random(7);
	for (int n : { 0, 1, 2, 3, 15, 16, 17, 33, 100, 1000, 5000 }) {
		std::vector<Keyed> shuffled, equal, sorted, reversed, few_keys, pipes;
		for (int i = 0; i < n; i++) {
			shuffled.push_back({ (float)(random() % 100000), i });
			equal.push_back({ 1.5f, i });
			sorted.push_back({ (float)i, i });
			reversed.push_back({ (float)(n - i), i });
			few_keys.push_back({ (float)(random() % 3), i });
			pipes.push_back({ (float)(i < n / 2 ? i : n - i), i });
		}
		for (auto *p : { &shuffled, &equal, &sorted, &reversed, &few_keys, &pipes }) {
			out.push_back(*p);
		}
	}
	return out;
}

} // namespace

TEST(SortArray, EveryPatternComesOutInOrderAndWhole) {
	int index = 0;
	for (std::vector<Keyed> items : patterns()) {
		std::vector<Keyed> input = items;
		SortArray<Keyed>().sort(items.data(), (int)items.size());
		std::string name = "pattern " + std::to_string(index++) + " of " + std::to_string(items.size());
		for (size_t i = 1; i < items.size(); i++) {
			ASSERT_LE(items[i - 1].key, items[i].key) << name << ", at " << i;
		}
		std::vector<int> tags_in, tags_out;
		for (size_t i = 0; i < items.size(); i++) {
			tags_in.push_back(input[i].tag);
			tags_out.push_back(items[i].tag);
		}
		std::sort(tags_in.begin(), tags_in.end());
		std::sort(tags_out.begin(), tags_out.end());
		EXPECT_EQ(tags_in, tags_out) << name;
	}
}

TEST(SortArray, TheComparatorDecidesTheOrder) {
	std::vector<int> values;
	for (int i = 0; i < 300; i++) {
		values.push_back((i * 37) % 101);
	}
	std::vector<int> want = values;
	std::sort(want.begin(), want.end(), Descending());
	SortArray<int, Descending>().sort(values.data(), (int)values.size());
	EXPECT_EQ(values, want);
}
