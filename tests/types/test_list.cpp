// List: linking at both ends, erasure, indexing reports, copies and the relinking quicksort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/container_test_helpers.h"
#include "types/list.h"
#include "types/string/rstring.h"
#include "types/string/string_test_helpers.h"

using container_test::Counted;
using container_test::CountingStaticPool;
using container_test::counting_pool;
using test_support::ReportCapture;

namespace {

// Walks the next links only, so it checks the forward chain. Tests that care about the last
// element push at the back afterwards, or ask back() or an index.
template <class T>
std::vector<T> contents(const List<T> &p_list) {
	std::vector<T> out;
	for (const typename List<T>::Iterator *it = p_list.begin(); it; it = it->next()) {
		out.push_back(it->get());
	}
	return out;
}

List<int> make(std::initializer_list<int> p_values) {
	List<int> l;
	for (int x : p_values) {
		l.push_back(x);
	}
	return l;
}

// Sorted by key alone, so that the tag shows where equal keys end up.
struct Tagged {
	int key = 0;
	char tag = 0;
	bool operator<(const Tagged &p_other) const { return key < p_other.key; }
};

// The report quotes the condition and the returned expression as they are written in the list's
// source, so rewording either there changes this text. The tests compare it exactly, spaces
// included.
const char *const BAD_INDEX = "Condition ' p_index<0 || p_index>=size() ' failed. returned: aux";

} // namespace

TEST(List, NewListHoldsNothing) {
	CountingStaticPool &pool = counting_pool();
	List<int> l;
	EXPECT_EQ(l.size(), 0);
	EXPECT_TRUE(l.empty());
	EXPECT_EQ(l.begin(), nullptr);
	EXPECT_EQ(pool.allocs, 0);
}

TEST(List, PushFrontOntoAnEmptyListMakesFirstAndLast) {
	CountingStaticPool &pool = counting_pool();
	List<int> l;
	List<int>::Iterator *e = l.push_front(5);
	ASSERT_NE(e, nullptr);
	EXPECT_EQ(pool.allocs, 2); // the list record and the element
	EXPECT_EQ(l.begin(), e);
	EXPECT_EQ(e->next(), nullptr);
	l.push_back(6); // appends after it, so it was also the last
	EXPECT_EQ(contents(l), (std::vector<int>{ 5, 6 }));

	// The last element goes first, then the only one left. Emptying the list also releases its
	// record, hence three frees: two elements and the record.
	l.erase(l.begin()->next());
	l.erase(l.begin());
	EXPECT_EQ(pool.frees, 3);
	EXPECT_TRUE(l.empty());
	EXPECT_EQ(l.begin(), nullptr);
}

TEST(List, PushAtBothEnds) {
	List<int> l;
	l.push_back(2);
	l.push_front(1);
	l.push_back(3);
	l.push_front(0);
	EXPECT_EQ(l.size(), 4);
	EXPECT_EQ(contents(l), (std::vector<int>{ 0, 1, 2, 3 }));
}

TEST(List, EraseRelinksTheNeighboursAndEnds) {
	struct Case {
		int position;
		std::vector<int> after;
	};
	const Case cases[] = { { 0, { 2, 3 } }, { 1, { 1, 3 } }, { 2, { 1, 2 } } };
	for (const Case &c : cases) {
		List<int> l = make({ 1, 2, 3 });
		List<int>::Iterator *it = l.begin();
		for (int i = 0; i < c.position; i++) {
			it = it->next();
		}
		l.erase(it);
		EXPECT_EQ(contents(l), c.after) << c.position;
		EXPECT_EQ(l.size(), 2) << c.position;
		// Both ends must still be right: add at each and read back.
		l.push_front(0);
		// push_front relies on the first link and push_back on the last one. Had erase left either
		// pointing at the removed element, the 0 or the 9 would be missing or misplaced.
		l.push_back(9);
		std::vector<int> expected = c.after;
		expected.insert(expected.begin(), 0);
		expected.push_back(9);
		EXPECT_EQ(contents(l), expected) << c.position;
	}
}

TEST(List, ErasingAnotherListsElementChangesNeither) {
	List<int> a = make({ 1, 2 });
	List<int> b = make({ 3 });
	// An element of another list and a null pointer are both ignored without touching either list.
	a.erase(b.begin());
	a.erase(nullptr);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 3 }));

	// A list that never held anything has no record yet, so here the ownership check has nothing
	// to compare the element with and must still leave b alone.
	List<int> empty;
	empty.erase(b.begin());
	EXPECT_EQ(contents(b), (std::vector<int>{ 3 }));
}

TEST(List, MoveToBackRelinksTheElementAsTheLast) {
	struct Case {
		int position;
		std::vector<int> after;
	};
	const Case cases[] = { { 0, { 2, 3, 1 } }, { 1, { 1, 3, 2 } }, { 2, { 1, 2, 3 } } };
	for (const Case &c : cases) {
		List<int> l = make({ 1, 2, 3 });
		List<int>::Iterator *it = l.begin();
		for (int i = 0; i < c.position; i++) {
			it = it->next();
		}
		// Fetched after the list is built, because building it allocates; the counts expected
		// below cover move_to_back alone.
		CountingStaticPool &pool = counting_pool();
		l.move_to_back(it);
		EXPECT_EQ(pool.allocs + pool.frees, 0) << c.position;
		EXPECT_EQ(contents(l), c.after) << c.position;
		EXPECT_EQ(l.size(), 3) << c.position;
		// Whatever position it started from, the moved element is now the third of three.
		// Comparing addresses tells a relinked element from a new one with an equal value.
		EXPECT_EQ(&l.begin()->next()->next()->get(), &it->get()) << c.position << ": the same element, not a copy";
		// Both ends must still be right.
		l.push_front(0);
		l.push_back(9);
		std::vector<int> expected = c.after;
		expected.insert(expected.begin(), 0);
		expected.push_back(9);
		EXPECT_EQ(contents(l), expected) << c.position;
	}
	List<int> a = make({ 1, 2 });
	List<int> b = make({ 3, 4 });
	a.move_to_back(b.begin());
	a.move_to_back(nullptr);
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 3, 4 }));
}

TEST(List, ClearAndDestructionReleaseEveryElement) {
	// Counted's tallies are shared by all its objects, so they are reset before the scope opens.
	// The check after the scope then covers the list's destructor as well as clear().
	Counted::reset();
	{
		List<Counted> l;
		for (int i = 0; i < 5; i++) {
			l.push_back(Counted(i));
		}
		// Five and not more: the temporaries handed to push_back are gone, and only the list's own
		// elements are left.
		EXPECT_EQ(Counted::alive, 5);
		l.clear();
		EXPECT_EQ(Counted::alive, 0);
		EXPECT_TRUE(l.empty());
		l.push_back(Counted(1));
	}
	EXPECT_EQ(Counted::alive, 0);
}

TEST(List, IndexingWalksAndReportsOutsideTheList) {
	List<int> l = make({ 10, 20, 30 });
	EXPECT_EQ(l[0], 10);
	EXPECT_EQ(l[2], 30);
	l[1] = 21;
	EXPECT_EQ(contents(l), (std::vector<int>{ 10, 21, 30 }));

	// The two nearest indexes outside a list of three: 3 is the size itself, one past the last
	// valid index, and -1 is just below the first.
	for (int index : { 3, -1 }) {
		ReportCapture capture;
		int &scratch = l[index];
		EXPECT_EQ(scratch, 0) << index;
		scratch = 5; // lost: the next bad index resets it
		// The const reference selects the const operator[]. It reports too, so each pass collects
		// two reports, and it must read 0 although 5 was just written to the scratch value.
		const List<int> &cl = l;
		EXPECT_EQ(cl[index], 0) << index;
		EXPECT_EQ(capture.texts(), std::vector<std::string>(2, BAD_INDEX)) << index;
		EXPECT_EQ(capture.reports()[0].file, "types/list");
	}
	ReportCapture capture;
	List<int> empty;
	EXPECT_EQ(empty[0], 0);
	EXPECT_EQ(capture.single(), BAD_INDEX);
}

TEST(List, CopiesOwnTheirElements) {
	List<int> a = make({ 1, 2, 3 });
	List<int> b(a);
	b[0] = 100;
	b.push_back(4);
	List<int> c;
	c = b;
	c.erase(c.begin());
	EXPECT_EQ(contents(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 100, 2, 3, 4 }));
	EXPECT_EQ(contents(c), (std::vector<int>{ 2, 3, 4 }));
	// Self-assignment must keep the elements; an assignment that cleared its target before copying
	// would lose them here.
	c = c;
	EXPECT_EQ(contents(c), (std::vector<int>{ 2, 3, 4 }));
}

TEST(List, IteratorGetSetAndNext) {
	List<int> l = make({ 1, 2 });
	List<int>::Iterator *it = l.begin();
	it->set(7);
	it->next()->get() = 8;
	EXPECT_EQ(contents(l), (std::vector<int>{ 7, 8 }));
	EXPECT_EQ(it->next()->next(), nullptr);
}

TEST(List, SortOrdersAscending) {
	struct Case {
		std::vector<int> input;
	};
	const Case cases[] = {
		{ {} },
		{ { 1 } },
		{ { 2, 1 } },
		{ { 3, 1, 2 } },
		{ { 1, 2, 3, 4, 5 } },
		{ { 5, 4, 3, 2, 1 } },
		{ { 4, 1, 4, 2, 4, 1, 0 } },
		{ { 9, -3, 7, 7, 0, 12, -3, 5, 1, 8, 2 } },
	};
	for (const Case &c : cases) {
		List<int> l;
		for (int x : c.input) {
			l.push_back(x);
		}
		l.sort();
		std::vector<int> expected = c.input;
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(contents(l), expected) << ::testing::PrintToString(c.input);
		EXPECT_EQ(l.size(), (int)c.input.size());
		// The ends are relinked too: append at both and read back.
		l.push_front(-100);
		l.push_back(100);
		expected.insert(expected.begin(), -100);
		expected.push_back(100);
		EXPECT_EQ(contents(l), expected) << ::testing::PrintToString(c.input);
	}
}

TEST(List, SortOfLongListsInAnyOrder) {
	List<int> ascending, descending, mixed;
	std::vector<int> expected;
	for (int i = 0; i < 3000; i++) {
		ascending.push_back(i);
		descending.push_front(i);
		// 7919 shares no factor with 3000, so each value from 0 to 2999 comes up exactly once: i =
		// 1 gives 1919, i = 2 gives 838. The largest product, 2999 * 7919, still fits an int.
		mixed.push_back((i * 7919) % 3000);
		expected.push_back(i);
	}
	// Ordered input is the worst case for a quicksort whose pivot is the first element: nothing is
	// smaller, so each pass settles one element only. A reversed list is no better, as its first
	// pass turns it into an ascending one.
	ascending.sort();
	descending.sort();
	mixed.sort();
	EXPECT_EQ(contents(ascending), expected);
	EXPECT_EQ(contents(descending), expected);
	EXPECT_EQ(contents(mixed), expected);
}

TEST(List, SortPlacesElementsEqualToThePivotAfterIt) {
	struct Case {
		std::vector<Tagged> input;
		std::string tags_after;
	};
	const Case cases[] = {
		// The pivot (1,a) keeps the equal (1,c) after it.
		{ { { 1, 'a' }, { 0, 'b' }, { 1, 'c' } }, "bac" },
		// Both smaller elements move in front of the pivot one by one, each
		// before the previous one, and then stay in that order.
		{ { { 2, 'a' }, { 1, 'b' }, { 1, 'c' } }, "cba" },
		{ { { 1, 'a' }, { 1, 'b' }, { 1, 'c' } }, "abc" },
	};
	for (const Case &c : cases) {
		List<Tagged> l;
		for (const Tagged &t : c.input) {
			l.push_back(t);
		}
		l.sort(List<Tagged>::Comparer());
		std::string tags;
		for (const List<Tagged>::Iterator *it = l.begin(); it; it = it->next()) {
			tags += it->get().tag;
		}
		EXPECT_EQ(tags, c.tags_after);
	}
}

// The quicksort on the links, step by step on an array: the pivot is the
// first element; each smaller element after it, in order, moves to just
// before the range's current leftmost; then the moved part and the stayed
// part are sorted the same way.
void model_quicksort(std::vector<Tagged> &r_v, size_t p_from, size_t p_to) {
	if (p_to - p_from < 2) {
		return;
	}
	std::vector<Tagged> moved, stayed;
	for (size_t i = p_from + 1; i < p_to; i++) {
		if (r_v[i] < r_v[p_from]) {
			// Inserting at the front reverses the smaller elements, just as moving each one before
			// the current leftmost does on the links.
			moved.insert(moved.begin(), r_v[i]);
		} else {
			stayed.push_back(r_v[i]);
		}
	}
	// Copied out first, because writing the moved part back overwrites the pivot's slot.
	Tagged pivot = r_v[p_from];
	size_t at = p_from;
	for (const Tagged &t : moved) {
		r_v[at++] = t;
	}
	r_v[at++] = pivot;
	for (const Tagged &t : stayed) {
		r_v[at++] = t;
	}
	model_quicksort(r_v, p_from, p_from + moved.size());
	// Starts one past the pivot, which is already in its final place. The start is at most p_to,
	// so the unsigned subtraction at the top can't wrap.
	model_quicksort(r_v, p_from + moved.size() + 1, p_to);
}

// Lists of distinct keys (in order, reversed, shuffled) and with repeated
// keys, whole and by a range of their middle: each sorts as the quicksort on
// the links does, equal elements placed as it places them.
TEST(List, SortOrdersAsTheQuicksortOnTheLinksDoes) {
	// A fixed seed gives the same lists on each run, so a failing round can be repeated.
	std::mt19937 rng(1234);
	for (int round = 0; round < 300; round++) {
		int n = 1 + (int)(rng() % 60);
		int shape = round % 4;
		std::vector<Tagged> input;
		for (int i = 0; i < n; i++) {
			// In shape 2 the random part is a multiple of 61 and i stays below 60, so no two keys
			// are equal. Shape 3 draws from eight keys only, which makes repeats common.
			int key = shape == 0 ? i : shape == 1 ? n - i : shape == 2 ? (int)(rng() % 1000) * 61 + i : (int)(rng() % 8);
			// At most 60 elements gives tags from '!' (33) up to code 92: all distinct, all
			// printable.
			input.push_back({ key, (char)('!' + i) });
		}
		if (shape == 2) {
			std::shuffle(input.begin(), input.end(), rng);
		}
		// Three and four share no factor, so each of the four shapes gets ranged rounds as well as
		// whole ones. A ranged sort leaves out the first and last element.
		bool ranged = round % 3 == 0 && n > 4;
		size_t from = ranged ? 1 : 0;
		size_t to = ranged ? (size_t)n - 1 : (size_t)n; // (past the range's end)
		List<Tagged> l;
		std::vector<List<Tagged>::Iterator *> elements;
		for (const Tagged &t : input) {
			elements.push_back(l.push_back(t));
		}
		if (ranged) {
			// List::sort takes the last element of the range itself, not the one after it, hence
			// to - 1 where the model takes to.
			l.sort(List<Tagged>::Comparer(), elements[from], elements[to - 1]);
		} else {
			l.sort(List<Tagged>::Comparer());
		}
		std::vector<Tagged> want = input;
		model_quicksort(want, from, to);
		std::string want_tags, got_tags, back_tags;
		for (const Tagged &t : want) {
			want_tags += t.tag;
		}
		// The order is read in three ways: along the next links, by index, and at the last element
		// through back(). A relinking mistake may show in only one of them.
		for (const List<Tagged>::Iterator *it = l.begin(); it; it = it->next()) {
			got_tags += it->get().tag;
		}
		for (int i = 0; i < l.size(); i++) {
			back_tags += l[i].tag;
		}
		ASSERT_EQ(got_tags, want_tags) << "round " << round;
		ASSERT_EQ(back_tags, want_tags) << "round " << round;
		ASSERT_EQ(l.back()->get().tag, want.back().tag) << "round " << round;
	}
}

TEST(List, SortRelinksWithoutCopyingValues) {
	List<Counted> l;
	std::vector<const Counted *> by_value(5);
	for (int v : { 3, 0, 4, 1, 2 }) {
		by_value[v] = &l.push_back(Counted(v))->get();
	}
	// Reset after filling, so that the copies made by push_back don't count and the zeros below
	// speak for the sort alone.
	Counted::reset();
	l.sort();
	EXPECT_EQ(Counted::copies, 0);
	EXPECT_EQ(Counted::constructed, 0);
	int i = 0;
	for (const List<Counted>::Iterator *it = l.begin(); it; it = it->next(), i++) {
		EXPECT_EQ(&it->get(), by_value[i]) << i;
	}
}

TEST(List, SortOfARangeLeavesTheRestInPlace) {
	List<int> l = make({ 5, 4, 3, 2, 1 });
	List<int>::Iterator *from = l.begin()->next();
	// Both ends belong to the range: from is the 4 and to is the 2, so 4 3 2 is sorted while the 5
	// and the 1 stay where they are.
	List<int>::Iterator *to = from->next()->next();
	l.sort(List<int>::Comparer(), from, to);
	EXPECT_EQ(contents(l), (std::vector<int>{ 5, 2, 3, 4, 1 }));
}

TEST(List, SortRefusesAnotherListsElements) {
	ReportCapture capture;
	List<int> a = make({ 3, 2, 1 });
	List<int> b = make({ 9 });
	// The first end does belong to a, so it is the second half of the condition that refuses the
	// call. Nothing has been relinked by then.
	a.sort(List<int>::Comparer(), a.begin(), b.begin());
	EXPECT_EQ(capture.single(), "Condition ' p_from->data!=_data || p_to->data!=_data ' failed.");
	EXPECT_EQ(contents(a), (std::vector<int>{ 3, 2, 1 }));
	EXPECT_EQ(contents(b), (std::vector<int>{ 9 }));
}

TEST(List, FailedAllocationAddsNothing) {
	CountingStaticPool &pool = counting_pool();
	ReportCapture capture;
	List<int> l;
	// The first push allocates the list record before the element, so one failing allocation hits
	// the record.
	pool.fail_allocs = 1;
	EXPECT_EQ(l.push_back(1), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !make_data() ' failed. returned: __null");
	EXPECT_TRUE(l.empty());
	capture.clear();

	// The record is made, the element is not: the empty record goes again.
	pool.pass_allocs = 1;
	pool.fail_allocs = 1;
	EXPECT_EQ(l.push_front(1), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !n ' failed. returned: __null");
	EXPECT_EQ(l.begin(), nullptr);
	EXPECT_EQ(pool.frees, 1);
	capture.clear();

	l.push_back(1);
	// The record exists by now, so the failing allocation is the element's. The list keeps its
	// record and the 1 it already held.
	pool.fail_allocs = 1;
	EXPECT_EQ(l.push_back(2), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !n ' failed. returned: __null");
	EXPECT_EQ(contents(l), (std::vector<int>{ 1 }));
}

TEST(ListOfStrings, SortOrdersByStringLess) {
	struct Case {
		std::vector<const char *> input;
		std::vector<const char *> sorted;
	};
	const Case cases[] = {
		{ { "b", "a" }, { "a", "b" } },
		{ { "c", "a", "b" }, { "a", "b", "c" } },
		{ { "ab", "a", "", "b", "aa" }, { "", "a", "aa", "ab", "b" } },
		{ { "B", "a", "A", "b" }, { "A", "B", "a", "b" } },
	};
	for (const Case &c : cases) {
		List<String> l;
		for (const char *t : c.input) {
			l.push_back(t);
		}
		l.sort(List<String>::Comparer());
		std::vector<String> expected(c.sorted.begin(), c.sorted.end());
		EXPECT_EQ(contents(l), expected) << ::testing::PrintToString(contents(l));
	}
}

TEST(ListOfStrings, AStringEqualToThePivotEndsUpAfterIt) {
	List<String> l;
	const List<String>::Iterator *pivot = l.push_back("b");
	l.push_back("a");
	const List<String>::Iterator *equal = l.push_back("b");
	l.sort();
	const List<String>::Iterator *it = l.begin();
	EXPECT_EQ(it->get(), String("a"));
	// The two strings are equal, so only the element addresses can tell which one came first.
	EXPECT_EQ(it->next(), pivot);
	EXPECT_EQ(it->next()->next(), equal);
}

TEST(ListOfStrings, CopiesOwnTheirStrings) {
	List<String> a;
	a.push_back("x");
	List<String> b(a);
	b[0] += "y";
	EXPECT_EQ(a[0], String("x"));
	EXPECT_EQ(b[0], String("xy"));
}

// The element at that position, reached by walking the links.
static List<int>::Iterator *list_element_at(List<int> &p_list, size_t p_at) {
	List<int>::Iterator *it = p_list.begin();
	for (size_t i = 0; i < p_at; i++) {
		it = it->next();
	}
	return it;
}

// Reads by index, in order, backwards and at random, between every kind of
// change, agree with a vector holding the same values.
TEST(ListIndexing, ReadsByIndexAgreeWithAVectorThroughEveryChange) {
	for (unsigned seed : { 1u, 2u, 3u }) {
		std::mt19937 rng(seed);
		List<int> list;
		std::vector<int> model;
		int next = 0;
		for (int step = 0; step < 3000; step++) {
			int op = std::uniform_int_distribution<int>(0, 9)(rng);
			std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
			// An empty model forces a push: the other branches pick a position up to size() - 1,
			// which would wrap for an unsigned size of 0.
			if (op < 3 || model.empty()) {
				list.push_back(next);
				// Each value stored is a fresh one, so a read that lands on the wrong element
				// can't match by chance. The list is given next first, and the counter moves on
				// only with the model's copy.
				model.push_back(next++);
			} else if (op == 3) {
				list.push_front(next);
				model.insert(model.begin(), next++);
			} else if (op == 4) {
				size_t at = std::uniform_int_distribution<size_t>(0, model.size() - 1)(rng);
				List<int>::Iterator *it = list_element_at(list, at);
				list.erase(it);
				model.erase(model.begin() + at);
			} else if (op == 5) {
				size_t at = std::uniform_int_distribution<size_t>(0, model.size() - 1)(rng);
				List<int>::Iterator *it = list_element_at(list, at);
				list.move_to_back(it);
				int v = model[at];
				model.erase(model.begin() + at);
				model.push_back(v);
			} else if (op == 6 && step % 50 == 0) {
				list.sort();
				std::sort(model.begin(), model.end());
			} else if (op == 7) {
				// A write through the index lands on the element read back.
				int at = std::uniform_int_distribution<int>(0, (int)model.size() - 1)(rng);
				list[at] = -next;
				// Negated fresh values stay apart from the pushed ones. They also leave the list
				// unordered, so a later sort has work to do.
				model[at] = -next++;
			} else {
				// Besides 8 and 9, a 6 on a step that isn't a multiple of 50 ends up here, which
				// keeps sorts rare and reads frequent.
				int at = std::uniform_int_distribution<int>(0, (int)model.size() - 1)(rng);
				ASSERT_EQ(list[at], model[at]) << where << " at " << at;
			}
			// Full passes in both directions catch an element that the random reads happened to
			// miss.
			if (step % 200 == 0) {
				for (int i = 0; i < (int)model.size(); i++) {
					ASSERT_EQ(list[i], model[i]) << where << " forward " << i;
				}
				for (int i = (int)model.size() - 1; i >= 0; i--) {
					ASSERT_EQ(list[i], model[i]) << where << " backward " << i;
				}
			}
		}
		ASSERT_EQ(list.size(), (int)model.size());
		// Reads through the const operator[], which the loop above never uses.
		const List<int> &read = list;
		for (int i = 0; i < (int)model.size(); i++) {
			ASSERT_EQ(read[i], model[i]) << seed;
		}
	}
}
