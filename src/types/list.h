// List: a doubly linked list whose elements are allocated one by one in static memory.
#ifndef LIST_H
#define LIST_H

#include "os/memory.h"
#include "types/typedefs.h"

#include <algorithm>
#include <new>
#include <vector>

// Owns its elements and copies them when copied. Indexing walks from the
// nearest of the first element, the last and the one indexed last, so that
// reading by index in order costs one step per call; iterating with begin()
// and Iterator::next() is still the cheapest walk.
template <class T>
class List {
	struct _Data;

public:
	// One element: its value, its neighbours and the record of its list.
	class Iterator {
		friend class List<T>;

		T value = T();
		Iterator *next_ptr = nullptr;
		Iterator *prev_ptr = nullptr;
		_Data *data = nullptr;

		explicit Iterator(const T &p_value) :
				value(p_value) {}

	public:
		T &get() { return value; }
		const T &get() const { return value; }
		void set(const T &p_value) { value = p_value; }
		// The following element, null after the last.
		Iterator *next() { return next_ptr; }
		const Iterator *next() const { return next_ptr; }

		Iterator() {}
	};

	// Orders by T's operator< (ascending).
	struct Comparer {
		bool operator()(const T &p_a, const T &p_b) const { return p_a < p_b; }
	};

private:
	struct _Data {
		Iterator *first = nullptr;
		Iterator *last = nullptr;
		int size_cache = 0;
		// The element operator[] reached last and its index; null once a
		// change may have moved it.
		int cursor_index = 0;
		Iterator *cursor = nullptr;
	};

	// Null while the list has no elements.
	_Data *_data = nullptr;

	// The element given out for a bad index: reset to T() on every such use,
	// so nothing written through it survives and nothing real is reached.
	static T &fallback_element() {
		static T aux;
		aux = T();
		return aux;
	}

	bool make_data() {
		if (!_data) {
			_data = new ("") _Data;
		}
		return _data != nullptr;
	}
	void release_data_if_empty() {
		if (_data && _data->size_cache == 0) {
			memdelete(_data);
			_data = nullptr;
		}
	}

	// A new element of this list holding the value, counted but not linked in
	// yet; null, after a report, when there is no room for it.
	Iterator *new_element(const T &p_value);
	void unlink(Iterator *p_iter);
	void link_before(Iterator *p_iter, Iterator *p_where);
	template <class C>
	void sort_range(const C &p_comparator, Iterator *p_from, Iterator *p_to);
	template <class C>
	bool sort_distinct(const C &p_comparator, Iterator *p_from, Iterator *p_to);

public:
	int size() const { return _data ? _data->size_cache : 0; }
	bool empty() const { return !_data || _data->size_cache == 0; }

	// The first element, null when the list is empty.
	Iterator *begin() { return _data ? _data->first : nullptr; }
	const Iterator *begin() const { return _data ? _data->first : nullptr; }
	// The last element, null when the list is empty.
	Iterator *back() { return _data ? _data->last : nullptr; }
	const Iterator *back() const { return _data ? _data->last : nullptr; }

	// Appends (prepends) a copy of the value and returns its element, null
	// when no memory could be had.
	Iterator *push_back(const T &p_value);
	Iterator *push_front(const T &p_value);

	// Unlinks and destroys the element if it belongs to this list; any other
	// element is left alone.
	void erase(const Iterator *p_iter);
	// Makes the element the last of this list by relinking it, without
	// copying or allocating; an element of another list is left alone.
	void move_to_back(Iterator *p_iter);
	void clear() {
		while (begin()) {
			erase(begin());
		}
	}

	// The value at that position, found by walking from the first element;
	// after a report for a bad index, a scratch value holding T().
	T &operator[](int p_index);
	const T &operator[](int p_index) const { return const_cast<List *>(this)->operator[](p_index); }

	// Sorts the range (the whole list by default) in place by relinking its
	// elements; values are never copied. Elements that compare equal to a
	// pivot end up after it. The comparator answers "first is less".
	template <class C>
	void sort(const C &p_comparator, Iterator *p_from = nullptr, Iterator *p_to = nullptr);
	void sort() { sort(Comparer()); }

	List() {}
	List(const List &p_from) {
		for (const Iterator *it = p_from.begin(); it; it = it->next()) {
			push_back(it->get());
		}
	}
	List &operator=(const List &p_from) {
		if (&p_from != this) {
			clear();
			for (const Iterator *it = p_from.begin(); it; it = it->next()) {
				push_back(it->get());
			}
		}
		return *this;
	}
	~List() {
		clear();
		if (_data) {
			// Only a record whose count disagrees with its chain is left here.
			ERR_FAIL_COND(_data->size_cache);
			memdelete(_data);
		}
	}
};

template <class T>
typename List<T>::Iterator *List<T>::new_element(const T &p_value) {
	ERR_FAIL_COND_V(!make_data(), __null);
	Iterator *n = new ("") Iterator(p_value);
	if (!n) {
		release_data_if_empty();
		ERR_FAIL_COND_V(!n, __null);
	}
	n->data = _data;
	_data->size_cache++;
	return n;
}

template <class T>
typename List<T>::Iterator *List<T>::push_back(const T &p_value) {
	Iterator *n = new_element(p_value);
	if (!n) {
		return nullptr;
	}
	n->prev_ptr = _data->last;
	if (_data->last) {
		_data->last->next_ptr = n;
	} else {
		_data->first = n;
	}
	_data->last = n;
	return n;
}

template <class T>
typename List<T>::Iterator *List<T>::push_front(const T &p_value) {
	Iterator *n = new_element(p_value);
	if (!n) {
		return nullptr;
	}
	n->next_ptr = _data->first;
	_data->cursor = nullptr;
	if (_data->first) {
		_data->first->prev_ptr = n;
	} else {
		_data->last = n;
	}
	_data->first = n;
	return n;
}

template <class T>
void List<T>::unlink(Iterator *p_iter) {
	_data->cursor = nullptr;
	if (p_iter->prev_ptr) {
		p_iter->prev_ptr->next_ptr = p_iter->next_ptr;
	} else {
		_data->first = p_iter->next_ptr;
	}
	if (p_iter->next_ptr) {
		p_iter->next_ptr->prev_ptr = p_iter->prev_ptr;
	} else {
		_data->last = p_iter->prev_ptr;
	}
	p_iter->next_ptr = nullptr;
	p_iter->prev_ptr = nullptr;
}

template <class T>
void List<T>::link_before(Iterator *p_iter, Iterator *p_where) {
	_data->cursor = nullptr;
	p_iter->next_ptr = p_where;
	p_iter->prev_ptr = p_where->prev_ptr;
	if (p_where->prev_ptr) {
		p_where->prev_ptr->next_ptr = p_iter;
	} else {
		_data->first = p_iter;
	}
	p_where->prev_ptr = p_iter;
}

template <class T>
void List<T>::erase(const Iterator *p_iter) {
	if (!_data) {
		return;
	}
	if (p_iter && p_iter->data == _data) {
		Iterator *it = const_cast<Iterator *>(p_iter);
		unlink(it);
		memdelete(it);
		_data->size_cache--;
	}
	release_data_if_empty();
}

template <class T>
void List<T>::move_to_back(Iterator *p_iter) {
	if (!_data || !p_iter || p_iter->data != _data || p_iter == _data->last) {
		return;
	}
	unlink(p_iter);
	p_iter->prev_ptr = _data->last;
	_data->last->next_ptr = p_iter;
	_data->last = p_iter;
}

template <class T>
T &List<T>::operator[](int p_index) {
	if (__builtin_expect(p_index < 0 || p_index >= size(), 0)) {
		T &aux = fallback_element();
		ERR_FAIL_COND_V(p_index<0 || p_index>=size(), aux);
	}
	// From the nearest of the first element, the last and the cursor.
	Iterator *it = _data->first;
	int c = 0;
	int best = p_index;
	if (_data->size_cache - 1 - p_index < best) {
		it = _data->last;
		c = _data->size_cache - 1;
		best = c - p_index;
	}
	if (_data->cursor) {
		int d = p_index - _data->cursor_index;
		if ((d < 0 ? -d : d) < best) {
			it = _data->cursor;
			c = _data->cursor_index;
		}
	}
	while (it && c < p_index) {
		it = it->next_ptr;
		c++;
	}
	while (it && c > p_index) {
		it = it->prev_ptr;
		c--;
	}
	if (it) {
		_data->cursor = it;
		_data->cursor_index = c;
		return it->value;
	}
	// Only reached when the count disagrees with the chain.
	ERR_PRINT("Method/Function Failed, returning: *((T*)0)");
	return fallback_element();
}

template <class T>
template <class C>
void List<T>::sort(const C &p_comparator, Iterator *p_from, Iterator *p_to) {
	if (!_data) {
		return;
	}
	if (!p_from) {
		p_from = _data->first;
	}
	if (!p_to) {
		p_to = _data->last;
	}
	// Relinking another list's elements into this one would break both.
	ERR_FAIL_COND(p_from->data!=_data || p_to->data!=_data);
	if (!sort_distinct(p_comparator, p_from, p_to)) {
		sort_range(p_comparator, p_from, p_to);
	}
}

// Elements that are all distinct have one order, whatever sorts them: they
// are put in it through a sorted array of the elements, in N log N steps,
// where the quicksort below takes N² on a range already in order (as a
// table's keys often are). Where two elements are equal, the quicksort's own
// placing of them is kept: false, with the list untouched. The range is the
// quicksort's: from p_from up to p_to, or to the end when p_to does not
// follow it.
template <class T>
template <class C>
bool List<T>::sort_distinct(const C &p_comparator, Iterator *p_from, Iterator *p_to) {
	std::vector<Iterator *> order;
	Iterator *last = p_from;
	try {
		for (Iterator *it = p_from; it; it = it->next_ptr) {
			order.push_back(it);
			last = it;
			if (it == p_to) {
				break;
			}
		}
	} catch (const std::bad_alloc &) {
		return false;
	}
	std::sort(order.begin(), order.end(), [&](const Iterator *a, const Iterator *b) {
		return p_comparator(a->value, b->value);
	});
	for (size_t i = 1; i < order.size(); i++) {
		if (!p_comparator(order[i - 1]->value, order[i]->value)) {
			return false;
		}
	}
	Iterator *before = p_from->prev_ptr;
	Iterator *after = last->next_ptr;
	Iterator *prev = before;
	for (Iterator *it : order) {
		it->prev_ptr = prev;
		if (prev) {
			prev->next_ptr = it;
		} else {
			_data->first = it;
		}
		prev = it;
	}
	prev->next_ptr = after;
	if (after) {
		after->prev_ptr = prev;
	} else {
		_data->last = prev;
	}
	_data->cursor = nullptr;
	return true;
}

// Quicksort on the links with the first element as pivot. The smaller part is
// sorted by recursion and the larger one by the loop, so an already sorted
// list does not nest one call per element; the parts are disjoint, so the
// order in which they are sorted does not change the result.
template <class T>
template <class C>
void List<T>::sort_range(const C &p_comparator, Iterator *p_from, Iterator *p_to) {
	while (p_from != p_to) {
		Iterator *pivot = p_from;
		Iterator *leftmost = pivot;
		Iterator *last_stayed = nullptr;
		int moved = 0;
		int stayed = 0;

		// The successor is taken before an element is handled: a moved
		// element no longer leads to the rest of the range.
		Iterator *cur = pivot->next_ptr;
		while (cur) {
			Iterator *succ = cur->next_ptr;
			bool at_end = (cur == p_to);
			if (p_comparator(cur->value, pivot->value)) {
				unlink(cur);
				link_before(cur, leftmost);
				leftmost = cur;
				moved++;
			} else {
				last_stayed = cur;
				stayed++;
			}
			if (at_end) {
				break;
			}
			cur = succ;
		}

		Iterator *lower_from = leftmost;
		Iterator *lower_to = pivot->prev_ptr;
		Iterator *upper_from = pivot->next_ptr;
		Iterator *upper_to = last_stayed;
		if (moved && stayed) {
			if (moved < stayed) {
				sort_range(p_comparator, lower_from, lower_to);
				p_from = upper_from;
				p_to = upper_to;
			} else {
				sort_range(p_comparator, upper_from, upper_to);
				p_from = lower_from;
				p_to = lower_to;
			}
		} else if (moved) {
			p_from = lower_from;
			p_to = lower_to;
		} else if (stayed) {
			p_from = upper_from;
			p_to = upper_to;
		} else {
			return;
		}
	}
}

#endif
