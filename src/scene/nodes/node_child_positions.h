// NodeChildPositions: a node's children by position, so that the n-th child, and a child's own list element, are found without walking the child list.
#ifndef NODE_CHILD_POSITIONS_H
#define NODE_CHILD_POSITIONS_H

#include <vector>

// One slot per child in the order the children were added, each holding the
// child's element (of type T) in the child list; a child taken out leaves a
// hole, and a tree of counts (a Fenwick tree over the slots) finds the n-th
// live slot past the holes in O(log N). While there is no hole, a position is
// its slot. Holes are squeezed out once they outnumber the live slots, so
// every operation is O(log N) amortised.
template <class T>
class NodeChildPositions {
	std::vector<T *> slots; // null: a hole
	std::vector<int> counts; // counts[i - 1]: live slots in (i - lowbit(i), i]
	int holes = 0;

	static int lowbit(int p_i) { return p_i & -p_i; }
	// Live slots among the first p_end.
	int live_before(int p_end) const {
		int sum = 0;
		for (int i = p_end; i > 0; i -= lowbit(i)) {
			sum += counts[i - 1];
		}
		return sum;
	}

public:
	int live_count() const { return (int)slots.size() - holes; }
	int slot_count() const { return (int)slots.size(); }
	// The element in a slot (null for a hole).
	T *slot(int p_slot) const { return p_slot >= 0 && p_slot < (int)slots.size() ? slots[p_slot] : nullptr; }

	// The slot the element now has: the last one.
	int append(T *p_element) {
		slots.push_back(p_element);
		int i = (int)slots.size(); // 1-based in the tree
		// The new entry covers (i - lowbit(i), i]: itself and earlier slots.
		counts.push_back(1 + live_before(i - 1) - live_before(i - lowbit(i)));
		return i - 1;
	}

	void remove(int p_slot) {
		if (!slot(p_slot)) {
			return;
		}
		slots[p_slot] = nullptr;
		holes++;
		if (holes == (int)slots.size()) {
			clear();
			return;
		}
		for (int i = p_slot + 1; i <= (int)counts.size(); i += lowbit(i)) {
			counts[i - 1]--;
		}
	}

	// The element at a live position 0 .. live_count() - 1; null outside.
	T *at(int p_position) const {
		if (p_position < 0 || p_position >= live_count()) {
			return nullptr;
		}
		if (holes == 0) {
			return slots[p_position];
		}
		// The smallest i with live_before(i) > p_position, down the tree.
		int size = (int)counts.size();
		int step = 1;
		while (step * 2 <= size) {
			step *= 2;
		}
		int i = 0;
		int left = p_position;
		for (; step > 0; step /= 2) {
			if (i + step <= size && counts[i + step - 1] <= left) {
				i += step;
				left -= counts[i - 1];
			}
		}
		return slots[i];
	}

	// Whether removals have left enough holes to squeeze them out.
	bool wants_compacting() const { return holes > 32 && holes > live_count(); }
	// Squeezes the holes out; the caller renumbers the slots it handed out
	// (slot_count, slot).
	void compact() {
		std::vector<T *> live;
		live.reserve(live_count());
		for (T *e : slots) {
			if (e) {
				live.push_back(e);
			}
		}
		slots.swap(live);
		holes = 0;
		// With no holes each entry counts its whole range.
		counts.resize(slots.size());
		for (int i = 1; i <= (int)counts.size(); i++) {
			counts[i - 1] = lowbit(i);
		}
	}

	void clear() {
		slots.clear();
		counts.clear();
		holes = 0;
	}
};

#endif
