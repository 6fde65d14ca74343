// The engine allocator: a static pool for fixed blocks and dynamic pools of lockable, movable blocks.
#ifndef MEMORY_H
#define MEMORY_H

#include <stddef.h>
#include <stdint.h>

#include <cstddef>
#include <new>
#include <type_traits>

#include "types/no_raise_scope.h"
#include "types/typedefs.h"

// A handle to a movable block of a dynamic pool. Owns nothing: blocks are freed
// explicitly. A default handle refers to nothing.
struct MemoryPoolDynamic_Handle {
	int16_t _pool_index = -1;
	uint32_t _check = 0;
	void *_item = nullptr; // the pool's own record, opaque to everyone else

	MemoryPoolDynamic_Handle() {}
	MemoryPoolDynamic_Handle(int16_t p_pool_index, uint32_t p_check, void *p_item) :
			_pool_index(p_pool_index), _check(p_check), _item(p_item) {}

	// Only the record is looked at, not the pool index.
	bool is_null() const { return _item == nullptr; }
	bool operator==(const MemoryPoolDynamic_Handle &p_other) const {
		return _pool_index == p_other._pool_index && _check == p_other._check && _item == p_other._item;
	}
	bool operator!=(const MemoryPoolDynamic_Handle &p_other) const { return !(*this == p_other); }
};

typedef MemoryPoolDynamic_Handle MID;

// The pool of fixed blocks; the most recently constructed one is the singleton.
class MemoryPoolStatic {
protected:
	// Protected: a pool that stands in for a while (a test's watching pool)
	// hands the place back to the one before it.
	static MemoryPoolStatic *singleton;

public:
	enum DebugLevel {
		LEVEL_NONE,
		LEVEL_SUMMARY,
		LEVEL_DETAIL,
		LEVEL_INSANE,
	};

	static MemoryPoolStatic *get_singleton();

	virtual void set_debug_level(int p_level) = 0;
	// A new block of p_bytes, or null.
	virtual void *alloc(uint32_t p_bytes, const char *p_description) = 0;
	// The block resized (possibly moved), or null.
	virtual void *realloc(void *p_memory, uint32_t p_bytes) = 0;
	virtual void free(void *p_ptr) = 0;
	virtual uint32_t get_total_mem_used() = 0;
	virtual int get_alloc_count() = 0;
	virtual void *get_alloc_ptr(int p_alloc_idx) = 0;
	virtual const char *get_alloc_description(int p_alloc_idx) = 0;
	virtual uint32_t get_alloc_size(int p_alloc_idx) = 0;
	virtual void debug_print_all_memory() = 0;

	MemoryPoolStatic();
	virtual ~MemoryPoolStatic();
};

// A pool of movable blocks. Lock counts nest; a locked block never moves, is
// never resized or freed; the address from get_mem stays valid until the
// matching unlock.
class MemoryPoolDynamic {
public:
	// A new unlocked block, or a null handle when full or out of memory.
	virtual MemoryPoolDynamic_Handle alloc_mem(uint32_t p_amount, const char *p_description) = 0;
	virtual bool is_mem_valid(const MemoryPoolDynamic_Handle &p_handle) = 0;
	virtual void free_mem(const MemoryPoolDynamic_Handle &p_handle) = 0;
	virtual Error realloc_mem(const MemoryPoolDynamic_Handle &p_handle, uint32_t p_new_amount) = 0;
	// Size in bytes, -1 for an invalid handle.
	virtual int32_t get_mem_size(const MemoryPoolDynamic_Handle &p_handle) = 0;
	virtual Error lock_mem(const MemoryPoolDynamic_Handle &p_handle) = 0;
	// The block's address; only while locked.
	virtual void *get_mem(const MemoryPoolDynamic_Handle &p_handle) = 0;
	virtual void unlock_mem(const MemoryPoolDynamic_Handle &p_handle) = 0;
	virtual bool is_locked(const MemoryPoolDynamic_Handle &p_handle) = 0;
	virtual uint32_t get_total_mem_used() = 0;

	virtual ~MemoryPoolDynamic() {}
};

class Memory {
public:
	enum {
		MAX_MEMORY_POOLS = 16,
		DEFAULT_MEMORY_POOL = 0, // the pool alloc_dynamic uses unless told otherwise
	};

private:
	static MemoryPoolDynamic *memory_pools[MAX_MEMORY_POOLS];
	static int memory_pools_in_use;

public:
	static void *alloc_static(uint32_t p_bytes, const char *p_description);
	static void *realloc_static(void *p_memory, uint32_t p_bytes);
	static void free_static(void *p_ptr);
	// count × size bytes, zero-filled; the product wraps in 32 bits.
	static void *calloc_static(uint32_t p_count, uint32_t p_size, const char *p_description);
	static uint32_t get_static_mem_usage();

	static void add_dynamic_pool(MemoryPoolDynamic *p_pool);
	static int get_dynamic_pool_count() { return memory_pools_in_use; }
	static MID alloc_dynamic(int p_bytes, const char *p_descr, int p_pool_index = 0);
	static Error resize_dynamic(const MID &p_MID, int p_bytes);
	static void free_dynamic(const MID &p_MID);
	static bool is_locked(const MID &p_MID);
	static Error lock(const MID &p_MID);
	static void *get(const MID &p_MID);
	static void unlock(const MID &p_MID);
	static int get_size(const MID &p_MID);
	static bool is_valid(const MID &p_MID);
	static uint32_t get_dynamic_mem_usage();
};

// Object allocation from the static pool, tagged with a description. noexcept so
// that a failed allocation yields null instead of constructing at null.
void *operator new(size_t p_size, const char *p_description) noexcept;
void operator delete(void *p_mem, const char *p_description) noexcept;

// Placement construction with a room test: null when the room is too small.
void *operator new(size_t p_size, void *p_pointer, size_t p_check, const char *p_description) noexcept;
void operator delete(void *p_mem, void *p_pointer, size_t p_check, const char *p_description) noexcept;

// Allocates a locked block of pool 0 into *p_mid (which must be null) and returns
// its address plus the header size.
void *operator new(size_t p_size, MID *p_mid, int p_ignored, size_t p_header) noexcept;
void operator delete(void *p_mem, MID *p_mid, int p_ignored, size_t p_header) noexcept;

#define memnew(m_class) (new (#m_class) m_class)
#define memnew_placement(m_placement, m_class) (new (m_placement, sizeof(m_class), "") m_class)

// The address of the complete object (dynamic_cast<void*> for polymorphic types).
template <class T>
inline void *memory_complete_object(T *p_ptr) {
	if constexpr (std::is_polymorphic<T>::value) {
		return dynamic_cast<void *>(p_ptr);
	} else {
		return (void *)p_ptr;
	}
}

// Destroys an object made with memnew and returns its block. The pointer must
// not be null.
template <class T>
void memdelete(T *p_class) {
	// Through a secondary base the complete object starts elsewhere: find it
	// before the destructor runs.
	void *block = memory_complete_object(p_class);
	if (!std::is_trivially_destructible<T>::value) {
		// No script error may leave a destructor: what it calls in scripts
		// (a signal's slots, a hook) is made protected while it runs.
		NoRaiseScope no_raise;
		p_class->~T();
	}
	Memory::free_static(block);
}

// Arrays keep their element count in a 32-bit word just before the first element,
// inside a header padded to the largest fundamental alignment so that 8-byte
// elements stay aligned.
enum {
	MEMNEW_ARR_HEADER = alignof(std::max_align_t),
};

template <class T>
T *memnew_arr_template(uint32_t p_elements, const char *p_descr = "") {
	if (p_elements == 0) {
		return nullptr;
	}
	// Refuse counts whose byte size does not fit the 32-bit allocator.
	if ((uint64_t)p_elements * sizeof(T) + MEMNEW_ARR_HEADER > 0xFFFFFFFFull) {
		ERR_PRINT("Condition ' !mem ' failed. returned: failptr");
		return nullptr;
	}
	uint32_t len = (uint32_t)(MEMNEW_ARR_HEADER + p_elements * sizeof(T));
	uint8_t *mem = (uint8_t *)Memory::alloc_static(len, p_descr);
	if (!mem) {
		ERR_PRINT("Condition ' !mem ' failed. returned: failptr");
		return nullptr;
	}
	T *elems = (T *)(mem + MEMNEW_ARR_HEADER);
	*((uint32_t *)elems - 1) = p_elements;
	for (uint32_t i = 0; i < p_elements; i++) {
		new (&elems[i], sizeof(T), p_descr) T;
	}
	return elems;
}

#define memnew_arr(m_class, m_count) memnew_arr_template<m_class>(m_count, "memnew_arr(" #m_class ")")

// The element count stored in front of an array made by memnew_arr_template.
template <class T>
uint32_t memarr_len(const T *p_class) {
	return *((const uint32_t *)p_class - 1);
}

template <class T>
void memdelete_arr(T *p_class) {
	uint32_t elems = memarr_len(p_class);
	if (!std::is_trivially_destructible<T>::value) {
		for (uint32_t i = 0; i < elems; i++) {
			p_class[i].~T();
		}
	}
	Memory::free_static((uint8_t *)p_class - MEMNEW_ARR_HEADER);
}

#endif
