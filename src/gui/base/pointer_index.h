// PointerIndex: a flat hash table keyed by object address, for the toolkit's lookups of frames, elements and windows.
#ifndef GUI_POINTER_INDEX_H
#define GUI_POINTER_INDEX_H

#include <stdint.h>
#include <stdlib.h>

namespace GUI {

// Open addressing with linear probing in one array: an insertion allocates
// only when the array grows (at half full), and a removal shifts the entries
// after it back, so that no removed entry is left to probe over. It shrinks
// when an eighth full. Keys are addresses that are never null. V is a plain
// value (copied bitwise). The array lives outside the engine's pools, as the
// indexes of Table do; without memory for a larger array the table fills
// its own up to the last free slot, and then refuses.
template <class V>
class PointerIndex {
	struct Slot {
		const void *key;
		V value;
	};
	Slot *slots = nullptr;
	uint32_t capacity = 0; // 0 or a power of two
	uint32_t used = 0;

	uint32_t home(const void *p_key) const {
		uint64_t k = (uint64_t)(uintptr_t)p_key;
		k ^= k >> 29;
		k *= 0x9E3779B97F4A7C15ull;
		return (uint32_t)(k >> 32) & (capacity - 1);
	}

	bool resize(uint32_t p_capacity) {
		Slot *fresh = (Slot *)calloc(p_capacity, sizeof(Slot));
		if (!fresh) {
			return false;
		}
		Slot *old = slots;
		uint32_t old_capacity = capacity;
		slots = fresh;
		capacity = p_capacity;
		for (uint32_t i = 0; i < old_capacity; i++) {
			if (old[i].key) {
				uint32_t j = home(old[i].key);
				while (slots[j].key) {
					j = (j + 1) & (capacity - 1);
				}
				slots[j] = old[i];
			}
		}
		free(old);
		return true;
	}

	Slot *find_slot(const void *p_key) const {
		if (!capacity || !p_key) {
			return nullptr;
		}
		for (uint32_t i = home(p_key);; i = (i + 1) & (capacity - 1)) {
			if (slots[i].key == p_key) {
				return &slots[i];
			}
			if (!slots[i].key) {
				return nullptr;
			}
		}
	}

public:
	PointerIndex() = default;
	PointerIndex(const PointerIndex &) = delete;
	PointerIndex &operator=(const PointerIndex &) = delete;
	~PointerIndex() { free(slots); }

	uint32_t size() const { return used; }
	void clear() {
		free(slots);
		slots = nullptr;
		capacity = 0;
		used = 0;
	}

	// The value of the key, or null; valid until the next insertion or removal.
	V *find(const void *p_key) const {
		Slot *s = find_slot(p_key);
		return s ? &s->value : nullptr;
	}
	bool has(const void *p_key) const { return find_slot(p_key) != nullptr; }

	// Sets the key's value, adding the key when missing; false when there was no room.
	bool set(const void *p_key, const V &p_value) {
		if (!p_key) {
			return false;
		}
		Slot *s = find_slot(p_key);
		if (s) {
			s->value = p_value;
			return true;
		}
		if ((used + 1) * 2 > capacity && !resize(capacity ? capacity * 2 : 16) && used + 1 >= capacity) {
			return false;
		}
		uint32_t i = home(p_key);
		while (slots[i].key) {
			i = (i + 1) & (capacity - 1);
		}
		slots[i].key = p_key;
		slots[i].value = p_value;
		used++;
		return true;
	}

	void erase(const void *p_key) {
		Slot *s = find_slot(p_key);
		if (!s) {
			return;
		}
		uint32_t mask = capacity - 1;
		uint32_t hole = (uint32_t)(s - slots);
		// Each entry after the hole that could not sit in it moves back into it.
		for (uint32_t i = (hole + 1) & mask; slots[i].key; i = (i + 1) & mask) {
			uint32_t h = home(slots[i].key);
			bool movable = hole <= i ? (h <= hole || h > i) : (h <= hole && h > i);
			if (movable) {
				slots[hole] = slots[i];
				hole = i;
			}
		}
		slots[hole].key = nullptr;
		used--;
		if (used == 0) {
			free(slots);
			slots = nullptr;
			capacity = 0;
		} else if (capacity > 16 && used * 8 < capacity) {
			resize(capacity / 2); // kept as it is without memory
		}
	}
};

} // namespace GUI

#endif
