// DVector: the shared, copy-on-write array kept in one lockable block of dynamic memory.
// Sections, in order:
//   Sharing
//   Sizing
//   Elements
//   Locks
#ifndef DVECTOR_H
#define DVECTOR_H

#include <stdint.h>

#include <cstddef>
#include <type_traits>

#include "os/memory.h"
#include "types/typedefs.h"

// Copies share one block and count their references; every write first makes
// the block private to the writer. The block holds a header and exactly size()
// elements, no spare room, so each append resizes it: producers that know the
// final size call resize once and fill through write_lock/write/write_unlock.
//
// Every access pins the block with its lock. While a read or write access is
// open, get, set, remove and resize of every vector sharing that block refuse.
// Element types must survive being moved byte for byte: the pool moves a block
// when it resizes it.
template <class T>
class DVector {
	// Padded to the largest fundamental alignment so that 8-byte elements
	// directly behind it stay aligned.
	struct alignas(std::max_align_t) Header {
		int32_t size;
		int32_t refcount;
	};

	MID mem;

	enum : uint32_t {
		// Block sizes go through the allocator as signed 32-bit values.
		MAX_BLOCK_BYTES = 0x7FFFFFFF,
	};

	static bool block_fits(int p_size) {
		return (uint64_t)p_size * sizeof(T) <= (uint64_t)MAX_BLOCK_BYTES - sizeof(Header);
	}

	static int block_bytes(int p_size) { return (int)(sizeof(Header) + (size_t)p_size * sizeof(T)); }

	// Only while the block is locked.
	Header *header() const { return (Header *)Memory::get(mem); }
	static T *elements(Header *p_header) { return (T *)((uint8_t *)p_header + sizeof(Header)); }

	Error grow(int p_from, int p_size);
	Error shrink(int p_from, int p_size);

public:
	// The element count: 0 for an empty vector.
	int size() const;
	// Keeps the first elements, default-constructs new ones (plain numbers stay
	// unset) and destroys dropped ones; 0 frees the block. A shared block is
	// made private first.
	Error resize(int p_size);
	void clear() { resize(0); }

	// A copy of the element; T() after a report when the index is out of range
	// or the block is locked.
	T get(int p_index) const;
	T operator[](int p_index) const { return get(p_index); }
	// Makes the block private, then assigns. Refused (nothing changes) for an
	// index out of range or while the block is locked.
	void set(int p_index, T p_value);
	// Appends one element: false on success, true when the array could not grow.
	bool push_back(T p_value);
	// Removes one element; the later ones move down by one.
	void remove(int p_index);

	// True while any lock on the block is held (false, with the memory
	// module's report, for an empty vector).
	bool is_locked() const { return Memory::is_locked(mem); }

	// Bulk write access: write_lock makes the block private and locks it;
	// write() gives element 0 until write_unlock. write() is null for an empty
	// vector, and also when the block could not be made private.
	void write_lock();
	T *write();
	void write_unlock();

	// Bulk read access without copying; read() gives element 0 until
	// read_unlock, null for an empty vector.
	void read_lock() const;
	const T *read() const;
	void read_unlock() const;

	// Shares the other vector's block; the current share is dropped first.
	void reference(const DVector &p_from);
	// Drops this vector's share; the last share destroys the elements and frees the block.
	void dereference();
	// Makes the block private before a write. Fails with ERR_OUT_OF_MEMORY (and
	// keeps the shared block, which must then not be written) when no copy can
	// be made.
	Error copy_on_write();

	// The handle of the block (null when empty), for callers that pin it themselves.
	const MID &get_mid() const { return mem; }
	// The number of vectors sharing the block, 0 when empty.
	int get_refcount() const;

	DVector() {}
	DVector(const DVector &p_from) { reference(p_from); }
	DVector &operator=(const DVector &p_from) {
		reference(p_from);
		return *this;
	}
	~DVector() { dereference(); }
};

/* Sharing */

template <class T>
int DVector<T>::size() const {
	if (mem.is_null()) {
		return 0;
	}
	Error err = Memory::lock(mem);
	ERR_FAIL_COND_V(err, 0);
	int s = header()->size;
	Memory::unlock(mem);
	return s;
}

template <class T>
int DVector<T>::get_refcount() const {
	if (mem.is_null()) {
		return 0;
	}
	Error err = Memory::lock(mem);
	ERR_FAIL_COND_V(err, 0);
	int r = header()->refcount;
	Memory::unlock(mem);
	return r;
}

template <class T>
void DVector<T>::reference(const DVector &p_from) {
	if (&p_from == this) {
		return;
	}
	dereference();
	mem = p_from.mem;
	if (mem.is_null()) {
		return;
	}
	Error err = Memory::lock(mem);
	if (err) {
		// An uncounted share would be freed under us: hold nothing instead.
		mem = MID();
		ERR_FAIL_COND(err);
	}
	header()->refcount++;
	Memory::unlock(mem);
}

template <class T>
void DVector<T>::dereference() {
	if (mem.is_null()) {
		return;
	}
	Error err = Memory::lock(mem);
	ERR_FAIL_COND(err);
	int refcount = --header()->refcount;
	Memory::unlock(mem);
	if (refcount <= 0) {
		resize(0);
	}
	mem = MID();
}

template <class T>
Error DVector<T>::copy_on_write() {
	if (mem.is_null()) {
		return OK;
	}
	Error err = Memory::lock(mem);
	if (err) {
		ERR_PRINT("Condition ' err ' failed.");
		return err;
	}
	Header *old_header = header();
	if (old_header->refcount < 2) {
		Memory::unlock(mem);
		return OK;
	}
	int count = old_header->size;
	MID new_mem = Memory::alloc_dynamic(block_bytes(count), "DVector::copy_on_write()");
	if (new_mem.is_null()) {
		Memory::unlock(mem);
		ERR_FAIL_COND_V(new_mem.is_null(), ERR_OUT_OF_MEMORY);
	}
	err = Memory::lock(new_mem);
	if (err) {
		Memory::free_dynamic(new_mem);
		Memory::unlock(mem);
		ERR_PRINT("Condition ' err ' failed.");
		return err;
	}
	Header *new_header = (Header *)Memory::get(new_mem);
	new_header->size = count;
	new_header->refcount = 1;
	const T *src = elements(old_header);
	T *dst = elements(new_header);
	for (int i = 0; i < count; i++) {
		new (&dst[i], sizeof(T), "") T(src[i]);
	}
	old_header->refcount--;
	Memory::unlock(mem);
	Memory::unlock(new_mem);
	mem = new_mem;
	return OK;
}

/* Sizing */

template <class T>
Error DVector<T>::resize(int p_size) {
	ERR_FAIL_COND_V(p_size<0, ERR_INVALID_PARAMETER);
	int n = size();
	if (p_size == n) {
		return OK;
	}
	// Writing a block that others still share would change their contents.
	Error cow = copy_on_write();
	if (cow) {
		return cow;
	}
	if (n < p_size) {
		return grow(n, p_size);
	}
	return shrink(n, p_size);
}

template <class T>
Error DVector<T>::grow(int p_from, int p_size) {
	Error err;
	if (p_from == 0) {
		if (!block_fits(p_size)) {
			ERR_PRINT("Condition ' mem.is_null() ' failed. returned: ERR_OUT_OF_MEMORY");
			return ERR_OUT_OF_MEMORY;
		}
		mem = Memory::alloc_dynamic(block_bytes(p_size), "DVector::resize()");
		ERR_FAIL_COND_V(mem.is_null(), ERR_OUT_OF_MEMORY);
		err = Memory::lock(mem);
		ERR_FAIL_COND_V(err, err);
		header()->refcount = 1;
		header()->size = 0;
		Memory::unlock(mem);
	} else {
		if (!block_fits(p_size)) {
			ERR_PRINT("Condition ' Memory::resize_dynamic(mem,sizeof(Header)+p_size*sizeof(T)) ' failed. returned: ERR_OUT_OF_MEMORY");
			return ERR_OUT_OF_MEMORY;
		}
		ERR_FAIL_COND_V(Memory::resize_dynamic(mem,sizeof(Header)+p_size*sizeof(T)), ERR_OUT_OF_MEMORY);
	}
	err = Memory::lock(mem);
	ERR_FAIL_COND_V(err, err);
	Header *h = header();
	T *elems = elements(h);
	for (int i = p_from; i < p_size; i++) {
		new (&elems[i], sizeof(T), "") T;
	}
	h->size = p_size;
	Memory::unlock(mem);
	return OK;
}

template <class T>
Error DVector<T>::shrink(int p_from, int p_size) {
	Error err = Memory::lock(mem);
	ERR_FAIL_COND_V(err, err);
	Header *h = header();
	T *elems = elements(h);
	if (!std::is_trivially_destructible<T>::value) {
		for (int i = p_size; i < p_from; i++) {
			elems[i].~T();
		}
	}
	h->size = p_size;
	Memory::unlock(mem);
	if (p_size == 0) {
		Memory::free_dynamic(mem);
		mem = MID();
		return OK;
	}
	err = Memory::resize_dynamic(mem, block_bytes(p_size));
	ERR_FAIL_COND_V(err, err);
	return OK;
}

/* Elements */

template <class T>
T DVector<T>::get(int p_index) const {
	T ret = T();
	ERR_FAIL_INDEX_V(p_index, size(), ret);
	ERR_FAIL_COND_V(Memory::is_locked(mem), ret);
	Error err = Memory::lock(mem);
	ERR_FAIL_COND_V(err, ret);
	ret = elements(header())[p_index];
	Memory::unlock(mem);
	return ret;
}

template <class T>
void DVector<T>::set(int p_index, T p_value) {
	ERR_FAIL_INDEX(p_index, size());
	ERR_FAIL_COND(Memory::is_locked(mem));
	if (copy_on_write()) {
		return; // still shared: the others must keep their element
	}
	Error err = Memory::lock(mem);
	ERR_FAIL_COND(err);
	elements(header())[p_index] = p_value;
	Memory::unlock(mem);
}

template <class T>
bool DVector<T>::push_back(T p_value) {
	// The block size limit keeps s far below the int range.
	int s = size();
	if (resize(s + 1)) {
		return true;
	}
	set(s, p_value);
	return false;
}

template <class T>
void DVector<T>::remove(int p_index) {
	int s = size();
	ERR_FAIL_INDEX(p_index, size());
	// Shifting element by element under a lock would be refused, and the
	// final shrink would then drop the wrong element.
	ERR_FAIL_COND(Memory::is_locked(mem));
	if (copy_on_write()) {
		return;
	}
	Error err = Memory::lock(mem);
	ERR_FAIL_COND(err);
	T *elems = elements(header());
	for (int i = p_index; i < s - 1; i++) {
		elems[i] = elems[i + 1];
	}
	Memory::unlock(mem);
	resize(s - 1);
}

/* Locks */

template <class T>
void DVector<T>::write_lock() {
	if (mem.is_null()) {
		return;
	}
	// When no private copy can be made the block is still locked, so that
	// write_unlock stays balanced; write() then refuses to hand it out.
	copy_on_write();
	Error err = Memory::lock(mem);
	ERR_FAIL_COND(err);
}

template <class T>
T *DVector<T>::write() {
	if (mem.is_null()) {
		return nullptr;
	}
	Header *h = header();
	if (!h) {
		return nullptr; // not locked: the memory module has reported it
	}
	ERR_FAIL_COND_V(h->refcount>1, __null);
	return elements(h);
}

template <class T>
void DVector<T>::write_unlock() {
	if (mem.is_null()) {
		return;
	}
	Memory::unlock(mem);
}

template <class T>
void DVector<T>::read_lock() const {
	if (mem.is_null()) {
		return;
	}
	Error err = Memory::lock(mem);
	ERR_FAIL_COND(err);
}

template <class T>
const T *DVector<T>::read() const {
	if (mem.is_null()) {
		return nullptr;
	}
	Header *h = header();
	if (!h) {
		return nullptr; // not locked: the memory module has reported it
	}
	return elements(h);
}

template <class T>
void DVector<T>::read_unlock() const {
	if (mem.is_null()) {
		return;
	}
	Memory::unlock(mem);
}

#endif
