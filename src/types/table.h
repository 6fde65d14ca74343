// Table: the hash map with separate chaining over a fixed array of 8 buckets.
#ifndef TABLE_H
#define TABLE_H

#include <stdint.h>
#include <stdlib.h>

#include "os/memory.h"
#include "types/string/rstring.h"
#include "types/typedefs.h"

// String keys hash with String::hash, int keys to themselves.
struct TableHahserDefault {
	static uint32_t hash(const String &p_string) { return p_string.hash(); }
	static uint32_t hash(int p_int) { return (uint32_t)p_int; }
};

// Owns its entries and copies them when copied. The bucket array (2^3 heads)
// is made by the first insertion, freed with the last entry, and never grows:
// a chain holds about size() / 8 entries, comparing the stored hash before
// the key. Past INDEX_MIN_ENTRIES entries a lookup goes through an index of
// the same entries instead (open addressing on the stored hash), so it costs
// the same at any size; the chains, and so the iteration order, are unchanged.
// The last template argument is carried for existing type names and read by nothing.
template <class K, class V, class Hasher = TableHahserDefault, uint8_t MIN_HASH_TABLE_POWER = 3, uint8_t RELATIONSHIP = 16>
class Table {
public:
	struct Pair {
		K key;
		V data;

		Pair() :
				key(), data() {}
		Pair(const K &p_key, const V &p_data) :
				key(p_key), data(p_data) {}
	};

	struct Entry {
		uint32_t hash = 0;
		Entry *next = nullptr;
		Pair pair;
	};

private:
	enum : int {
		INDEX_MIN_ENTRIES = 32,
		INDEX_MIN_SLOTS = 64,
	};

	Entry **hash_table = nullptr;
	uint8_t hash_table_power = 0;
	int elements = 0;

	// Every entry once the table has more than INDEX_MIN_ENTRIES, at most half
	// the slots full; null below that size, or when its memory could not be
	// had. It lives outside the engine's pools, which count only the entries
	// and the bucket array.
	Entry **index = nullptr;
	uint32_t index_slots = 0; // a power of two
	uint8_t index_shift = 0; // 32 - log2(index_slots)

	uint32_t index_home(uint32_t p_hash) const { return (p_hash * 2654435769u) >> index_shift; }
	void index_free() {
		free(index);
		index = nullptr;
		index_slots = 0;
		index_shift = 0;
	}
	void index_place(Entry *p_entry) {
		uint32_t mask = index_slots - 1;
		uint32_t i = index_home(p_entry->hash);
		while (index[i]) {
			i = (i + 1) & mask;
		}
		index[i] = p_entry;
	}
	// Builds the index anew with room for p_entries at half load; without memory, no index.
	void index_rebuild(int p_entries) {
		uint32_t slots = INDEX_MIN_SLOTS;
		uint8_t power = 6;
		while (slots < 2u * (uint32_t)p_entries) {
			slots <<= 1;
			power++;
		}
		index_free();
		index = (Entry **)calloc(slots, sizeof(Entry *));
		if (!index) {
			return;
		}
		index_slots = slots;
		index_shift = (uint8_t)(32 - power);
		int buckets = 1 << hash_table_power;
		for (int b = 0; b < buckets; b++) {
			for (Entry *e = hash_table[b]; e; e = e->next) {
				index_place(e);
			}
		}
	}
	// Called after an entry was linked into its chain and counted.
	void index_add(Entry *p_entry) {
		if (!index && elements <= INDEX_MIN_ENTRIES) {
			return;
		}
		if (!index || 2u * (uint32_t)elements > index_slots) {
			index_rebuild(elements);
			return;
		}
		index_place(p_entry);
	}
	// Called before an entry is freed: moves later entries of its run back
	// into the gap, so that no probe stops early.
	void index_remove(Entry *p_entry) {
		if (!index) {
			return;
		}
		uint32_t mask = index_slots - 1;
		uint32_t i = index_home(p_entry->hash);
		while (index[i] != p_entry) {
			i = (i + 1) & mask;
		}
		uint32_t j = i;
		while (true) {
			j = (j + 1) & mask;
			if (!index[j]) {
				break;
			}
			uint32_t home = index_home(index[j]->hash);
			// Entry j may fill slot i when its home is not cyclically in (i, j].
			bool home_in_gap = (i <= j) ? (home > i && home <= j) : (home > i || home <= j);
			if (!home_in_gap) {
				index[i] = index[j];
				i = j;
			}
		}
		index[i] = nullptr;
	}

	uint32_t bucket_of(uint32_t p_hash) const { return p_hash & ((1u << hash_table_power) - 1); }

	// The value given out for a missing key: reset to V() on every such use,
	// so nothing written through it survives and nothing real is reached.
	static V &fallback_value() {
		static V aux;
		aux = V();
		return aux;
	}

	Entry **alloc_buckets(int p_count) {
		Entry **buckets = (Entry **)Memory::alloc_static((uint32_t)(sizeof(Entry *) * p_count), "HashTable::Entry**");
		if (buckets) {
			for (int i = 0; i < p_count; i++) {
				buckets[i] = nullptr;
			}
		}
		return buckets;
	}
	void free_buckets() {
		index_free();
		Memory::free_static(hash_table);
		hash_table = nullptr;
		hash_table_power = 0;
		elements = 0;
	}
	void copy_entries_from(const Table &p_from);

public:
	// Creates the bucket array (8 null heads); an existing one is reported and kept.
	void make_hash_table();
	// The entry of the key, or null (also while there is no bucket array).
	Entry *get_entry(const K &p_key) const;
	// Links a new entry holding the key and a default value at the head of
	// its chain; null after a report when no memory could be had. The bucket
	// array must exist.
	Entry *create_entry(const K &p_key);

	int size() const { return elements; }
	bool empty() const { return elements == 0; }
	// The number of bucket heads: 8 while the table holds entries, 0 otherwise.
	int get_bucket_count() const { return hash_table ? (1 << hash_table_power) : 0; }

	bool has(const K &p_key) const { return hash_table && get_entry(p_key); }

	// The value of the key, null when absent.
	V *getptr(const K &p_key) {
		Entry *e = hash_table ? get_entry(p_key) : nullptr;
		return e ? &e->pair.data : nullptr;
	}
	const V *getptr(const K &p_key) const { return const_cast<Table *>(this)->getptr(p_key); }

	// The value of the key; after a report for a missing key, a scratch
	// value holding V().
	V &get(const K &p_key) {
		V *res = getptr(p_key);
		if (!res) {
			// The check's own text names the missing value it cannot return.
			ERR_PRINT("Condition ' !res ' failed. returned: *res");
			return fallback_value();
		}
		return *res;
	}
	const V &get(const K &p_key) const { return const_cast<Table *>(this)->get(p_key); }

	// Inserts the key or overwrites its value.
	void set(const K &p_key, const V &p_value);
	void set(const Pair &p_pair) { set(p_pair.key, p_pair.data); }

	// The value of the key, inserted with a default value when missing.
	V &operator[](const K &p_key);

	// True when an entry was removed. Removing the last entry frees the bucket array.
	bool erase(const K &p_key);
	void clear();

	// Iteration: next(null) gives the first key, next(key) the one after it,
	// null at the end. The order is bucket 0 to 7 and, within a bucket, from
	// the entry inserted last to the one inserted first. A key that is not in
	// the table is reported and ends the iteration.
	const K *next(const K *p_key) const;

	Table() {}
	Table(const Table &p_from) { copy_entries_from(p_from); }
	Table &operator=(const Table &p_from) {
		if (&p_from != this) {
			clear();
			copy_entries_from(p_from);
		}
		return *this;
	}
	~Table() { clear(); }
};

#define TABLE_TEMPLATE template <class K, class V, class Hasher, uint8_t MIN_HASH_TABLE_POWER, uint8_t RELATIONSHIP>
#define TABLE_CLASS Table<K, V, Hasher, MIN_HASH_TABLE_POWER, RELATIONSHIP>

TABLE_TEMPLATE
void TABLE_CLASS::make_hash_table() {
	ERR_FAIL_COND(hash_table);
	Entry **buckets = alloc_buckets(1 << MIN_HASH_TABLE_POWER);
	ERR_FAIL_COND(!buckets);
	hash_table = buckets;
	hash_table_power = MIN_HASH_TABLE_POWER;
	elements = 0;
}

TABLE_TEMPLATE
typename TABLE_CLASS::Entry *TABLE_CLASS::get_entry(const K &p_key) const {
	if (!hash_table) {
		return nullptr;
	}
	uint32_t hash = Hasher::hash(p_key);
	if (index) {
		uint32_t mask = index_slots - 1;
		for (uint32_t i = index_home(hash);; i = (i + 1) & mask) {
			Entry *e = index[i];
			if (!e) {
				return nullptr;
			}
			if (e->hash == hash && e->pair.key == p_key) {
				return e;
			}
		}
	}
	for (Entry *e = hash_table[bucket_of(hash)]; e; e = e->next) {
		if (e->hash == hash && e->pair.key == p_key) {
			return e;
		}
	}
	return nullptr;
}

TABLE_TEMPLATE
typename TABLE_CLASS::Entry *TABLE_CLASS::create_entry(const K &p_key) {
	Entry *e = new ("") Entry;
	ERR_FAIL_COND_V(!e, __null);
	e->hash = Hasher::hash(p_key);
	uint32_t bucket = bucket_of(e->hash);
	e->next = hash_table[bucket];
	hash_table[bucket] = e;
	e->pair.key = p_key;
	elements++;
	index_add(e);
	return e;
}

TABLE_TEMPLATE
void TABLE_CLASS::set(const K &p_key, const V &p_value) {
	if (!hash_table) {
		make_hash_table();
		if (!hash_table) {
			return;
		}
	}
	Entry *e = get_entry(p_key);
	if (!e) {
		e = create_entry(p_key);
		if (!e) {
			return;
		}
	}
	e->pair.data = p_value;
}

TABLE_TEMPLATE
V &TABLE_CLASS::operator[](const K &p_key) {
	if (!hash_table) {
		make_hash_table();
		if (!hash_table) {
			return fallback_value();
		}
	}
	Entry *e = get_entry(p_key);
	if (!e) {
		e = create_entry(p_key);
		if (!e) {
			return fallback_value();
		}
	}
	return e->pair.data;
}

TABLE_TEMPLATE
bool TABLE_CLASS::erase(const K &p_key) {
	if (!hash_table) {
		return false;
	}
	uint32_t hash = Hasher::hash(p_key);
	Entry **link = &hash_table[bucket_of(hash)];
	for (Entry *e = *link; e; link = &e->next, e = e->next) {
		if (e->hash == hash && e->pair.key == p_key) {
			*link = e->next;
			index_remove(e);
			memdelete(e);
			elements--;
			if (elements == 0) {
				free_buckets();
			}
			return true;
		}
	}
	return false;
}

TABLE_TEMPLATE
void TABLE_CLASS::clear() {
	if (hash_table) {
		index_free();
		int buckets = 1 << hash_table_power;
		for (int i = 0; i < buckets; i++) {
			while (hash_table[i]) {
				Entry *e = hash_table[i];
				hash_table[i] = e->next;
				memdelete(e);
			}
		}
		free_buckets();
	}
	hash_table = nullptr;
	hash_table_power = 0;
	elements = 0;
}

TABLE_TEMPLATE
const K *TABLE_CLASS::next(const K *p_key) const {
	if (!hash_table) {
		return nullptr;
	}
	int buckets = 1 << hash_table_power;
	uint32_t start = 0;
	if (p_key) {
		const Entry *e = get_entry(*p_key);
		if (!e) {
			// The check's own text names a result that is a null key here.
			ERR_PRINT("Condition ' !e ' failed. returned: false");
			return nullptr;
		}
		if (e->next) {
			return &e->next->pair.key;
		}
		start = bucket_of(e->hash) + 1;
	}
	for (uint32_t i = start; i < (uint32_t)buckets; i++) {
		if (hash_table[i]) {
			return &hash_table[i]->pair.key;
		}
	}
	return nullptr;
}

TABLE_TEMPLATE
void TABLE_CLASS::copy_entries_from(const Table &p_from) {
	if (!p_from.hash_table) {
		return;
	}
	int buckets = 1 << p_from.hash_table_power;
	hash_table = alloc_buckets(buckets);
	ERR_FAIL_COND(!hash_table);
	hash_table_power = p_from.hash_table_power;
	// Counted entry by entry, so that a copy cut short by a failed
	// allocation still counts exactly the entries it holds.
	elements = 0;
	bool out_of_memory = false;
	for (int i = 0; i < buckets && !out_of_memory; i++) {
		for (const Entry *src = p_from.hash_table[i]; src; src = src->next) {
			Entry *e = new ("") Entry;
			if (!e) {
				ERR_PRINT("Condition ' !e ' failed.");
				out_of_memory = true;
				break;
			}
			e->hash = src->hash;
			e->pair.key = src->pair.key;
			e->pair.data = src->pair.data;
			e->next = hash_table[i];
			hash_table[i] = e;
			elements++;
		}
	}
	if (elements == 0) {
		free_buckets(); // nothing could be copied: keep "no array while empty"
	} else if (elements > INDEX_MIN_ENTRIES) {
		index_rebuild(elements);
	}
}

#undef TABLE_TEMPLATE
#undef TABLE_CLASS

#endif
