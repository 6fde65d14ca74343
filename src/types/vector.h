// Vector: an owned array in static memory whose capacity always equals its size.
#ifndef VECTOR_H
#define VECTOR_H

#include <stdint.h>

#include <type_traits>

#include "os/memory.h"
#include "types/typedefs.h"

// Trades append speed for memory: every size change reallocates the array to
// exactly size() elements, so code that builds a long Vector sizes it once with
// resize and fills it with set or operator[]. Elements are moved byte for byte
// when the array moves: they must not point into themselves.
template <class T>
class Vector {
	T *ptr = nullptr;
	int element_count = 0;

	// The element given out for a bad index: reset to T() on every such use,
	// so nothing written through it survives and nothing real is reached.
	static T &fallback_element() {
		static T aux;
		aux = T();
		return aux;
	}

	static bool bytes_fit(int p_size) { return (uint64_t)p_size * sizeof(T) <= 0xFFFFFFFFull; }

public:
	int size() const { return element_count; }

	// The element; after a report for a bad index, a scratch element holding T().
	T &operator[](int p_index) {
		if (__builtin_expect(p_index < 0 || p_index >= element_count, 0)) {
			T &aux = fallback_element();
			ERR_FAIL_COND_V(p_index<0 || p_index>=element_count, aux);
		}
		return ptr[p_index];
	}
	const T &operator[](int p_index) const {
		if (__builtin_expect(p_index < 0 || p_index >= element_count, 0)) {
			const T &aux = fallback_element();
			ERR_FAIL_COND_V(p_index<0 || p_index>=element_count, aux);
		}
		return ptr[p_index];
	}

	// Assigns the element; a bad index is reported and nothing is written.
	void set(int p_index, T p_value) {
		if (p_index < 0 || p_index >= element_count) {
			(void)operator[](p_index);
			return;
		}
		ptr[p_index] = p_value;
	}

	// Keeps the first elements, default-constructs new ones and destroys
	// dropped ones (in ascending order); 0 frees the array.
	Error resize(int p_size);
	// Appends one element: false on success, true when the array could not grow.
	bool push_back(T p_value) {
		if (element_count == 0x7FFFFFFF) {
			ERR_PRINT("Condition ' resize(element_count+1) ' failed. returned: true");
			return true;
		}
		ERR_FAIL_COND_V(resize(element_count+1), true);
		ptr[element_count - 1] = p_value;
		return false;
	}
	// Inserts before p_pos (0 … size()); the later elements move up by one.
	Error insert(int p_pos, const T &p_value);
	// Removes one element; the later ones move down by one.
	void remove(int p_index);
	// Makes this an element-by-element copy of the other vector. When the
	// array cannot be sized, this vector is left as it was.
	void copy_from(const Vector &p_from);

	Vector() {}
	Vector(const Vector &p_from) { copy_from(p_from); }
	Vector &operator=(const Vector &p_from) {
		copy_from(p_from);
		return *this;
	}
	~Vector() { resize(0); }
};

template <class T>
Error Vector<T>::resize(int p_size) {
	ERR_FAIL_COND_V(p_size<0, ERR_INVALID_PARAMETER);
	if (element_count < p_size) {
		if (element_count == 0) {
			T *ptr = bytes_fit(p_size) ? (T *)Memory::alloc_static((uint32_t)(p_size * sizeof(T)), "") : nullptr;
			ERR_FAIL_COND_V(!ptr, ERR_OUT_OF_MEMORY);
			this->ptr = ptr;
		} else {
			T *ptrnew = bytes_fit(p_size) ? (T *)Memory::realloc_static(ptr, (uint32_t)(p_size * sizeof(T))) : nullptr;
			ERR_FAIL_COND_V(!ptrnew, ERR_OUT_OF_MEMORY);
			ptr = ptrnew;
		}
		for (int i = element_count; i < p_size; i++) {
			new (&ptr[i], sizeof(T), "") T;
		}
	} else if (p_size < element_count) {
		if (!std::is_trivially_destructible<T>::value) {
			for (int i = p_size; i < element_count; i++) {
				ptr[i].~T();
			}
		}
		if (p_size == 0) {
			Memory::free_static(ptr);
			ptr = nullptr;
		} else {
			T *ptrnew = (T *)Memory::realloc_static(ptr, (uint32_t)(p_size * sizeof(T)));
			// The dropped elements are gone either way: the count must stop
			// covering them, while the larger old array stays in use.
			if (!ptrnew) {
				element_count = p_size;
				ERR_FAIL_COND_V(!ptrnew, ERR_OUT_OF_MEMORY);
			}
			ptr = ptrnew;
		}
	}
	element_count = p_size;
	return OK;
}

template <class T>
Error Vector<T>::insert(int p_pos, const T &p_value) {
	ERR_FAIL_INDEX_V(p_pos, size()+1, ERR_INVALID_PARAMETER);
	if (element_count == 0x7FFFFFFF) {
		ERR_PRINT("Condition ' !ptrnew ' failed. returned: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}
	// The value may be one of our own elements, which the resize can move.
	T value = p_value;
	Error err = resize(element_count + 1);
	if (err) {
		return err;
	}
	for (int i = element_count - 1; i > p_pos; i--) {
		ptr[i] = ptr[i - 1];
	}
	ptr[p_pos] = value;
	return OK;
}

template <class T>
void Vector<T>::remove(int p_index) {
	ERR_FAIL_INDEX(p_index, element_count);
	for (int i = p_index; i < element_count - 1; i++) {
		ptr[i] = ptr[i + 1];
	}
	resize(element_count - 1);
}

template <class T>
void Vector<T>::copy_from(const Vector &p_from) {
	if (&p_from == this) {
		return;
	}
	resize(p_from.element_count);
	if (element_count != p_from.element_count) {
		return; // could not grow: writing on would pass the end of the array
	}
	for (int i = 0; i < element_count; i++) {
		ptr[i] = p_from.ptr[i];
	}
}

#endif
