// SerialPairIndex: a hash index from a pair of body serials to a value, so the pair search finds a pair's entry without walking the ordered map.
#ifndef SERIAL_PAIR_INDEX_H
#define SERIAL_PAIR_INDEX_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Open addressing with linear probing; erasing shifts the entries after it back,
// so no tombstones build up. Its storage grows and never shrinks: a steady set
// of pairs allocates nothing.
template <class V>
class SerialPairIndex {
	struct Slot {
		uint64_t first = 0;
		uint64_t second = 0;
		V value = V();
		bool used = false;
	};
	std::vector<Slot> slots;
	size_t count = 0;

	static size_t hash(uint64_t p_first, uint64_t p_second) {
		uint64_t h = p_first * 0x9E3779B97F4A7C15ull ^ (p_second + 0x632BE59BD9B4E019ull);
		h ^= h >> 31;
		h *= 0xBF58476D1CE4E5B9ull;
		h ^= h >> 29;
		return (size_t)h;
	}
	size_t mask() const { return slots.size() - 1; }
	size_t home(const Slot &p_slot) const { return hash(p_slot.first, p_slot.second) & mask(); }

	// Index of the key's slot, or of the empty slot where it would go.
	size_t locate(uint64_t p_first, uint64_t p_second) const {
		size_t i = hash(p_first, p_second) & mask();
		while (slots[i].used && (slots[i].first != p_first || slots[i].second != p_second)) {
			i = (i + 1) & mask();
		}
		return i;
	}

	void grow() {
		std::vector<Slot> old;
		old.swap(slots);
		slots.assign(old.empty() ? 64 : old.size() * 2, Slot());
		count = 0;
		for (const Slot &s : old) {
			if (s.used) {
				set(s.first, s.second, s.value);
			}
		}
	}

public:
	// Null when the pair has no value.
	V *find(uint64_t p_first, uint64_t p_second) {
		if (slots.empty()) {
			return nullptr;
		}
		Slot &s = slots[locate(p_first, p_second)];
		return s.used ? &s.value : nullptr;
	}

	const V *find(uint64_t p_first, uint64_t p_second) const {
		if (slots.empty()) {
			return nullptr;
		}
		const Slot &s = slots[locate(p_first, p_second)];
		return s.used ? &s.value : nullptr;
	}

	// Asks the processor for the pair's first slot ahead of a find: the slots are spread over a large table.
	void prefetch(uint64_t p_first, uint64_t p_second) const {
		if (!slots.empty()) {
			__builtin_prefetch(&slots[hash(p_first, p_second) & mask()]);
		}
	}

	void set(uint64_t p_first, uint64_t p_second, const V &p_value) {
		// At most half full: probes stay short.
		if ((count + 1) * 2 > slots.size()) {
			grow();
		}
		Slot &s = slots[locate(p_first, p_second)];
		if (!s.used) {
			s.used = true;
			s.first = p_first;
			s.second = p_second;
			count++;
		}
		s.value = p_value;
	}

	void erase(uint64_t p_first, uint64_t p_second) {
		if (slots.empty()) {
			return;
		}
		size_t i = locate(p_first, p_second);
		if (!slots[i].used) {
			return;
		}
		// Each later entry of the run moves into the hole unless its home lies cyclically in (hole, entry].
		for (size_t j = (i + 1) & mask(); slots[j].used; j = (j + 1) & mask()) {
			size_t k = home(slots[j]);
			bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
			if (!stays) {
				slots[i] = slots[j];
				i = j;
			}
		}
		slots[i] = Slot();
		count--;
	}

	size_t size() const { return count; }
};

#endif
