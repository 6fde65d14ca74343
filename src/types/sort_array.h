// SortArray: the in-place introsort of plain arrays used where an order among equal keys must come out the same on every machine.
#ifndef SORT_ARRAY_H
#define SORT_ARRAY_H

template <class T>
struct _DefaultComparator {
	inline bool operator()(const T &p_a, const T &p_b) const { return p_a < p_b; }
};

// Not stable. Quicksort with the median of the first, middle and last elements
// as pivot down to ranges of 16 or fewer, which are left alone; a range whose
// depth limit (2 floor(log2 n)) is spent is heap-sorted; then one insertion
// sort over the whole array. The comparator must be a strict weak order: the
// unguarded insertion step relies on it to stop.
template <class T, class Comparator = _DefaultComparator<T> >
class SortArray {
	enum {
		INTROSORT_THRESHOLD = 16
	};

	static inline void swap(T &p_a, T &p_b) {
		T t = p_a;
		p_a = p_b;
		p_b = t;
	}

	inline const T &median_of_3(const T &p_a, const T &p_b, const T &p_c) const {
		if (compare(p_a, p_b)) {
			if (compare(p_b, p_c)) {
				return p_b;
			}
			return compare(p_a, p_c) ? p_c : p_a;
		}
		if (compare(p_a, p_c)) {
			return p_a;
		}
		return compare(p_b, p_c) ? p_c : p_b;
	}

	static inline int bitlog(int p_n) {
		int k = 0;
		for (; p_n != 1; p_n >>= 1) {
			k++;
		}
		return k;
	}

	void push_heap(int p_first, int p_hole, int p_top, T p_value, T *p_array) const {
		int parent = (p_hole - 1) / 2;
		while (p_hole > p_top && compare(p_array[p_first + parent], p_value)) {
			p_array[p_first + p_hole] = p_array[p_first + parent];
			p_hole = parent;
			parent = (p_hole - 1) / 2;
		}
		p_array[p_first + p_hole] = p_value;
	}

	void adjust_heap(int p_first, int p_hole, int p_len, T p_value, T *p_array) const {
		int top = p_hole;
		int second = 2 * p_hole + 2;
		while (second < p_len) {
			if (compare(p_array[p_first + second], p_array[p_first + second - 1])) {
				second--;
			}
			p_array[p_first + p_hole] = p_array[p_first + second];
			p_hole = second;
			second = 2 * (second + 1);
		}
		if (second == p_len) {
			p_array[p_first + p_hole] = p_array[p_first + second - 1];
			p_hole = second - 1;
		}
		push_heap(p_first, p_hole, top, p_value, p_array);
	}

	void heap_sort(int p_first, int p_last, T *p_array) const {
		int len = p_last - p_first;
		if (len < 2) {
			return;
		}
		for (int parent = (len - 2) / 2;; parent--) {
			adjust_heap(p_first, parent, len, p_array[p_first + parent], p_array);
			if (parent == 0) {
				break;
			}
		}
		for (int last = p_last; last - p_first > 1; last--) {
			T value = p_array[last - 1];
			p_array[last - 1] = p_array[p_first];
			adjust_heap(p_first, 0, last - 1 - p_first, value, p_array);
		}
	}

	int partitioner(int p_first, int p_last, T p_pivot, T *p_array) const {
		while (true) {
			while (compare(p_array[p_first], p_pivot)) {
				p_first++;
			}
			p_last--;
			while (compare(p_pivot, p_array[p_last])) {
				p_last--;
			}
			if (!(p_first < p_last)) {
				return p_first;
			}
			swap(p_array[p_first], p_array[p_last]);
			p_first++;
		}
	}

	void introsort(int p_first, int p_last, T *p_array, int p_max_depth) const {
		while (p_last - p_first > INTROSORT_THRESHOLD) {
			if (p_max_depth == 0) {
				heap_sort(p_first, p_last, p_array);
				return;
			}
			p_max_depth--;
			int cut = partitioner(p_first, p_last,
					median_of_3(p_array[p_first], p_array[p_first + (p_last - p_first) / 2], p_array[p_last - 1]), p_array);
			introsort(cut, p_last, p_array, p_max_depth);
			p_last = cut;
		}
	}

	// Needs an element before p_last that does not go after p_value.
	void unguarded_linear_insert(int p_last, T p_value, T *p_array) const {
		int next = p_last - 1;
		while (compare(p_value, p_array[next])) {
			p_array[p_last] = p_array[next];
			p_last = next;
			next--;
		}
		p_array[p_last] = p_value;
	}

	void linear_insert(int p_first, int p_last, T *p_array) const {
		T value = p_array[p_last];
		if (compare(value, p_array[p_first])) {
			for (int i = p_last; i > p_first; i--) {
				p_array[i] = p_array[i - 1];
			}
			p_array[p_first] = value;
		} else {
			unguarded_linear_insert(p_last, value, p_array);
		}
	}

	void insertion_sort(int p_first, int p_last, T *p_array) const {
		for (int i = p_first + 1; i < p_last; i++) {
			linear_insert(p_first, i, p_array);
		}
	}

	void final_insertion_sort(int p_first, int p_last, T *p_array) const {
		if (p_last - p_first > INTROSORT_THRESHOLD) {
			insertion_sort(p_first, p_first + INTROSORT_THRESHOLD, p_array);
			// The smallest element is among the first 16 now, which guards the rest.
			for (int i = p_first + INTROSORT_THRESHOLD; i < p_last; i++) {
				unguarded_linear_insert(i, p_array[i], p_array);
			}
		} else {
			insertion_sort(p_first, p_last, p_array);
		}
	}

public:
	Comparator compare;

	void sort(T *p_array, int p_len) const {
		if (p_len <= 1) {
			return;
		}
		introsort(0, p_len, p_array, bitlog(p_len) * 2);
		final_insertion_sort(0, p_len, p_array);
	}
};

#endif
