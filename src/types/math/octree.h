// Octree: the spatial index over axis-aligned boxes under the physics broad phase and the render indexer.
#ifndef OCTREE_H
#define OCTREE_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <limits>
#include <new>
#include <type_traits>

#include "os/memory.h"
#include "types/math/convex_group.h"
#include "types/performance_metrics.h"

// A tree of cubic cells that grows around the origin on demand and prunes
// cells as elements leave. An element is stored in every cell of one size that
// its box touches (boxes are closed), at the level where descent stops.
//
// The owner allocates each Element (memnew), sets its aabb, adds it, and frees
// it only after remove_element; the octree never frees an element, not even
// when it is destroyed itself, so elements still stored then keep entries that
// point into freed cells: remove them first.
//
// Queries write pass marks into the elements, so no two operations on one
// octree may overlap; main thread only. Queries allocate nothing and stop as
// soon as the caller's array is full.
//
// A move costs what the element's change asks for. Each filing records the
// range of boxes that would be filed into exactly the same cells (every
// comparison the filing made keeps its answer); a new box inside that range
// only gives the element a new filing stamp and touches no list. Otherwise the element is filed again from the nearest
// cell around its new box where the cells tile their parents exactly (so
// that the walk from the root would pass through it alone), else from the root.
//
// A cell's list is in storing order when it is read: each filing stamps its
// element with the next number of a counter, so the order in which elements
// were last stored in a cell is the order of their stamps. Filing appends new
// entries (their stamps are the newest) and leaves the entries of cells it
// files into again where they are; the list is sorted by stamp only when a
// query or a reader walks it and finds it out of order.
//
// Each place of an element in a cell is one record, linked both into the
// cell's list and into the element's owner list. The first few records of an
// element live inside it, so that walking a cell's list reads the elements
// themselves and little else; further records and the cells come from blocks
// the octree keeps, so that filing seldom allocates and the owner's own
// allocations are not scattered among the octree's.
template <class T>
class Octree {
public:
	struct Octant;
	struct Element;
	struct ElementEntry;
	struct OwnerEntry;
	struct Membership;

	struct OctantOwner {
		ElementEntry *list_entry = nullptr;
		Octant *octant = nullptr;
	};

	// An element's entry in a cell's list.
	struct ElementEntry {
		Element *get() const { return element; }
		// The following entry of the cell, null after the last.
		ElementEntry *next() { return cell_next; }
		const ElementEntry *next() const { return cell_next; }

	private:
		friend class Octree;
		Element *element = nullptr;
		ElementEntry *cell_next = nullptr;
		ElementEntry *cell_prev = nullptr;
	};

	// A cell's entry in an element's owner list.
	struct OwnerEntry {
		// The cell and the element's entry in its list.
		OctantOwner get() const;
		// The following owner of the element, null after the last.
		OwnerEntry *next() { return owner_next; }
		const OwnerEntry *next() const { return owner_next; }

	private:
		friend class Octree;
		Octant *octant = nullptr;
		OwnerEntry *owner_next = nullptr;
	};

	// One element in one cell: both entries in one record.
	struct Membership : ElementEntry, OwnerEntry {};

	// Every cell that stores an element, in storing order.
	class OwnerList {
		friend class Octree;
		enum {
			INLINE_ENTRIES = 4,
		};
		OwnerEntry *first = nullptr;
		OwnerEntry *last = nullptr;
		uint8_t inline_used = 0; // bit i: inline_entries[i] holds a place
		Membership inline_entries[INLINE_ENTRIES];

		bool holds_inline(const Membership *p_entry) const {
			return p_entry >= inline_entries && p_entry < inline_entries + INLINE_ENTRIES;
		}

	public:
		OwnerEntry *begin() { return first; }
		const OwnerEntry *begin() const { return first; }
		bool empty() const { return !first; }
		int size() const {
			int count = 0;
			for (const OwnerEntry *it = first; it; it = it->next()) {
				count++;
			}
			return count;
		}

		OwnerList() {}
		// Its entries are linked into cells by address: never copied.
		OwnerList(const OwnerList &) = delete;
		OwnerList &operator=(const OwnerList &) = delete;
	};

	// The elements a cell stores, in the order they were stored. Reading its
	// ends puts the entries in that order first (a reordering of the cell's
	// own links, which every reader would otherwise have to make).
	class ElementList {
		friend class Octree;
		mutable ElementEntry *first = nullptr;
		mutable ElementEntry *last = nullptr;

		static uint64_t stamp_of(const ElementEntry *p_entry) { return p_entry->element->filed_stamp; }
		// Whether the entries already come in stamp order.
		bool in_order() const;
		// Sorts the entries by stamp: allocation-free merge of runs, in time
		// n log(runs), so a list with a few entries out of place costs little more
		// than one walk.
		void sort() const;
		static ElementEntry *merge(ElementEntry *p_a, ElementEntry *p_b);
		void put_in_order() const {
			if (!in_order()) {
				sort();
			}
		}

		ElementEntry *ordered_first() const {
			put_in_order();
			return first;
		}
		ElementEntry *ordered_last() const {
			put_in_order();
			return last;
		}

	public:
		ElementEntry *begin() { return ordered_first(); }
		const ElementEntry *begin() const { return ordered_first(); }
		ElementEntry *back() { return ordered_last(); }
		const ElementEntry *back() const { return ordered_last(); }
		bool empty() const { return !first; }
	};

	// The boxes that file into the cells an element is in now, as closed
	// ranges of the box's position, its far corner (pos + size) and its
	// longest side; it holds while its epoch is the tree's (0: no range).
	struct FilingRange {
		real_t pos_min[3];
		real_t pos_max[3];
		real_t end_min[3];
		real_t end_max[3];
		real_t longest_min;
		real_t longest_max;
		uint32_t epoch = 0;
	};

	enum {
		// Cells a move asks for ahead of its walk, in all: the first cell and
		// its nearest ancestors (a box that drifts across a cell's side seldom
		// starts its walk higher).
		CELL_HINTS = 5,
	};

	// The owner's object extended by the octree's bookkeeping: a T pointer and
	// its element convert into each other with a static_cast.
	struct Element : public T {
		uint32_t last_pass = 0; // the pass of the last query that examined it
		// The tree's filing count when it was last filed: its place in every
		// cell's storing order. Beside last_pass, which queries read with it.
		uint64_t filed_stamp = 0;
		Rect3 aabb;
		FilingRange filing; // the octree's own, for move
		// Its first cell and that cell's ancestors when it was filed, nearest
		// first: only ever asked for ahead of a move's walk, never read. The
		// walk climbs from the first cell to where it starts and descends again,
		// one cell after another; asked for together, their fetches overlap the
		// owner list's (a stale one costs a wasted fetch).
		const Octant *cell_hints[CELL_HINTS] = {};
		OwnerList octant_owners; // every cell that stores it, in storing order
	};

	// Two aligned cache lines: the first holds all that filing, storing and
	// pruning read of a cell, the second its child pointers.
	struct alignas(128) Octant {
		// What filing and pruning read of every octant they pass comes first,
		// the child pointers after it.
		Rect3 aabb;
		Octant *parent = nullptr;
		ElementList elements; // in the order they were stored
		// Only while a move files its element again, in a cell that stored
		// it: the element's entry here.
		Membership *leaving = nullptr;
		// Children whose box is not the one the child convention computes from
		// this box (an old root adopted by a grown one, where float rounding
		// moved it): only for these is the child's own box read.
		uint8_t irregular_children = 0;
		// Its children, as computed or adopted, do not tile it exactly.
		bool inexact = false;
		// Bit i set while children[i] is: whether a cell has children, and
		// which, is answered from the line that holds its box.
		uint8_t child_mask = 0;
		// Halving its box still gives distinct coordinates (can_split), kept
		// with the box: filing asks at every cell it passes.
		bool splits = false;
		Octant *children[8] = {};

		bool is_empty() const { return elements.empty() && !child_mask; }
	};

	static_assert(sizeof(Octant) == 128, "a cell fills two cache lines");

private:
	// Records of one kind carved from blocks of the static pool and reused
	// through a free list. Blocks go back only when no record is in use.
	template <class N, int PER_BLOCK>
	class Pool {
		static_assert(std::is_trivially_destructible<N>::value, "blocks are freed without destroying their records");
		union Slot {
			Slot *next_free;
			alignas(N) unsigned char bytes[sizeof(N)];
		};
		// The slots follow the header at their own alignment, which may be
		// more than the static pool gives.
		struct Block {
			Block *next;
		};
		enum {
			BLOCK_BYTES = sizeof(Block) + alignof(Slot) - 1 + PER_BLOCK * sizeof(Slot),
		};
		Block *blocks = nullptr;
		Slot *free_slots = nullptr;
		int used = 0;

	public:
		// A new record, null when no block could be had.
		N *take() {
			if (!free_slots) {
				Block *block = (Block *)Memory::alloc_static(BLOCK_BYTES, "");
				if (!block) {
					return nullptr;
				}
				block->next = blocks;
				blocks = block;
				uintptr_t first = ((uintptr_t)(block + 1) + alignof(Slot) - 1) & ~(uintptr_t)(alignof(Slot) - 1);
				Slot *slots = reinterpret_cast<Slot *>(first);
				// Handed out from the block's start on, neighbours in memory.
				for (int i = PER_BLOCK - 1; i >= 0; i--) {
					slots[i].next_free = free_slots;
					free_slots = &slots[i];
				}
			}
			Slot *slot = free_slots;
			free_slots = slot->next_free;
			used++;
			return new (slot->bytes) N;
		}
		void give_back(N *p_record) {
			Slot *slot = reinterpret_cast<Slot *>(p_record);
			slot->next_free = free_slots;
			free_slots = slot;
			used--;
		}
		void release_if_unused() {
			if (used != 0) {
				return;
			}
			while (blocks) {
				Block *next = blocks->next;
				Memory::free_static(blocks);
				blocks = next;
			}
			free_slots = nullptr;
		}

		Pool() {}
		~Pool() {
			used = 0;
			release_if_unused();
		}
	};

	enum {
		OCTANTS_PER_BLOCK = 64,
		ENTRIES_PER_BLOCK = 128,
		// A move keeps the element's entries in the cells it stays in when it
		// is in at most this many; beyond, it files the element with new ones.
		MAX_KEPT_CELLS = 16,
	};

	// The cells a move is taking its element out of, each marked with the
	// element's entry (Octant::leaving) until the filing takes it again.
	struct Leaving {
		Octant **cells = nullptr;
		int count = 0;
	};

	Octree(const Octree &) = delete;
	Octree &operator=(const Octree &) = delete;

	static bool contains(const Rect3 &p_a, const Rect3 &p_b);
	static bool overlaps(const Rect3 &p_a, const Rect3 &p_b);
	static bool is_finite_box(const Rect3 &p_box);
	static bool can_split(const Rect3 &p_box);
	// Inlined wherever used: every walk calls these for each child slot.
	__attribute__((always_inline)) static inline Rect3 child_box(const Rect3 &p_box, int p_child);
	__attribute__((always_inline)) static inline Rect3 box_of_child(const Octant *p_octant, int p_child);
	static bool grow_box(const Rect3 &p_box, Rect3 &r_grown, int &r_old_child);
	__attribute__((always_inline)) static inline bool outside_convex(const Rect3 &p_box, const Plane *p_planes, int p_plane_count);
	static bool tiles_exactly(const Rect3 &p_box);
	static bool strictly_contains(const Rect3 &p_a, const Rect3 &p_b);
	static real_t next_up(real_t p_value);
	static real_t next_down(real_t p_value) { return -next_up(-p_value); }
	// Rect3::get_longest_axis_size, inline: filing takes two per level.
	static real_t longest_side(const Rect3 &p_box) {
		real_t longest = p_box.size.x;
		if (p_box.size.y > longest) {
			longest = p_box.size.y;
		}
		if (p_box.size.z > longest) {
			longest = p_box.size.z;
		}
		return longest;
	}
	// The longest side of the cell's parent where every cell tiles its parent
	// exactly (a local filing): twice its own, without reading the parent.
	static real_t parent_side(const Octant *p_cell) { return longest_side(p_cell->aabb) * 2.0f; }
	static real_t min_of(real_t p_a, real_t p_b) { return p_b < p_a ? p_b : p_a; }
	static real_t max_of(real_t p_a, real_t p_b) { return p_b > p_a ? p_b : p_a; }

	// The filing range: opened unbounded, narrowed by every comparison the
	// filing makes, tested by move.
	static void open_range(FilingRange &r_range);
	static bool overlaps_recorded(const Rect3 &p_cell, const Rect3 &p_box, FilingRange *p_range);
	// The children (bit i for child i) whose boxes, as the child convention
	// computes them, the box overlaps: overlaps_recorded of all eight, from
	// the four comparisons per axis they share.
	static uint8_t overlapped_children_recorded(const Rect3 &p_cell, const Rect3 &p_box, FilingRange *p_range);
	bool descends_recorded(const Octant *p_octant, const Element *p_element, FilingRange *p_range) const;
	static bool in_range(const FilingRange &p_range, const Rect3 &p_box);

	// The two lists a record is linked into.
	static void append_to_cell(Octant *p_cell, Membership *p_entry);
	static void unlink_from_cell(Octant *p_cell, Membership *p_entry);
	static void append_to_owners(Element *p_element, Membership *p_entry);
	// A record for one more place of the element: a free one inside it, else
	// its record in a cell it is leaving that the new box does not touch (a
	// move passing from cell to cell thus keeps its records inside the
	// element), else one from the blocks; null when none could be had.
	Membership *take_entry(Element *p_element, const Leaving *p_leaving);
	void give_back_entry(Membership *p_entry);

	Octant *create_octant(Octant *p_parent, const Rect3 &p_aabb);
	// Destroys one octant that has no children and no elements.
	void destroy_octant(Octant *p_octant);
	// Sets an octant's box, counting it among the inexact ones or not.
	void set_octant_box(Octant *p_octant, const Rect3 &p_aabb);
	bool grow_root_to(const Rect3 &p_aabb);
	// Files the element from the root, or (p_start not null) from that cell,
	// which the caller has found to hold the box as the root would reach it.
	// p_leaving: the cells a move is taking the element out of, or null.
	void file_element(Element *p_element, Octant *p_start, const Leaving *p_leaving);
	// The nearest ancestor of p_from whose interior holds the box and below
	// which filing gives what filing from the root gives; null for none.
	Octant *local_start(Octant *p_from, const Rect3 &p_box) const;
	// False, with the range dropped, when a cell or an entry could not be had.
	bool add_element_to_octant(Octant *p_octant, Element *p_element, FilingRange *p_range, const Leaving *p_leaving);
	// Stores the element in the octant: its entry is kept when it was there
	// already (moved to the end of the list), else appended.
	bool store_in_octant(Octant *p_octant, Element *p_element, const Leaving *p_leaving);
	void attempt_remove_octant(Octant *p_octant);
	// Ends every filing range made so far (0 is skipped: it marks none).
	void next_epoch() {
		if (++epoch == 0) {
			epoch = 1;
		}
	}
	static void clear_hints(Element *p_element) {
		for (int i = 0; i < CELL_HINTS; i++) {
			p_element->cell_hints[i] = nullptr;
		}
	}
	// Asks for the element's owner list with its inline entries, which a walk
	// through them would otherwise fetch one after another.
	static void prefetch_owners(const Element *p_element) {
		const char *from = reinterpret_cast<const char *>(&p_element->octant_owners);
		for (size_t offset = 0; offset < sizeof(OwnerList); offset += 64) {
			__builtin_prefetch(from + offset);
		}
		__builtin_prefetch(from + sizeof(OwnerList) - 1);
	}
	void refile(Element *p_element, const Rect3 &p_aabb);
	void refile_cells(Element *p_element, const Rect3 &p_aabb);
	static void clear_marks(Octant *p_octant);

	// The queries' walk: a new pass, then every element whose box p_touches
	// accepts, looking only into cells whose boxes it accepts.
	template <class Touches>
	int cull(const Touches &p_touches, T **p_result, int p_max);
	template <class Touches>
	void cull(Octant *p_octant, const Touches &p_touches, T **p_result, int *p_count, int p_max) {
		cull(p_octant, p_touches, p_touches, p_result, p_count, p_max);
	}
	// As above, with p_enters deciding which child cells the walk enters.
	template <class Touches, class Enters>
	void cull(Octant *p_octant, const Touches &p_touches, const Enters &p_enters, T **p_result, int *p_count, int p_max);

	Pool<Octant, OCTANTS_PER_BLOCK> octant_pool;
	Pool<Membership, ENTRIES_PER_BLOCK> entry_pool;

protected:
	Octant *root = nullptr;
	real_t split_ratio = 0.5;
	real_t unit_size = 1.0;
	uint32_t pass = 0;
	// Changes whenever a filing range may stop holding: the root grows or
	// goes, or an adopted child with a box of its own is pruned.
	uint32_t epoch = 1;
	// Filings so far: the next filing's stamp follows it. 64 bits never wrap.
	uint64_t filings = 0;
	int inexact_octants = 0;

public:
	// Stores a new element that is in no octant; its aabb must hold its box.
	// A box with an empty area is not stored. A box that no finite root can hold
	// (infinite or not a number, or beyond the float range once grown) is
	// reported and not stored.
	void add_element(Element *e);
	// Gives the element a new box and files it again; octants it leaves and does
	// not re-enter are pruned. Cells, lists and their order end as filing it
	// again from the root leaves them: the element comes last in each of its
	// cells. Timed as the area "octree_move" of SECTION_PROCESS.
	void move(T *p_object, const Rect3 &p_aabb);
	// Takes the element out of every octant; the owner frees it afterwards.
	void remove_element(Element *p_element);

	// Each query writes up to p_max object pointers, every element at most once,
	// and answers how many it wrote. Results come depth first: a cell's own
	// elements (in storing order) before its children, children in index order.
	int cull_AABB(const Rect3 &p_aabb, T **p_result, int p_max);
	int cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_result, int p_max);
	// Elements not wholly over one of the planes (conservative, as ConvexGroup).
	int cull_convex(const ConvexGroup &p_planes, T **p_result, int p_max);

	// The collectors for owners that run the search themselves: start a pass,
	// set the count to 0, then call one with the root (get_root). Each adds to
	// p_result at *p_count, at most up to p_max, the elements of the cell and
	// its subtree that the box overlaps or the segment crosses and that this
	// pass has not examined yet, in the order the queries above give.
	void cull_AABB(Octant *p_octant, const Rect3 &p_aabb, T **p_result, int *p_count, int p_max);
	void cull_segment(Octant *p_octant, const Vector3 &p_from, const Vector3 &p_to, T **p_result, int *p_count, int p_max);
	// Starts a new pass of the collectors (the queries above start their own)
	// and gives its number; every element counts as not yet examined in it.
	uint32_t start_pass();

	// The top cell, null while no element is stored.
	const Octant *get_root() const { return root; }
	Octant *get_root() { return root; }
	// The number of queries run, modulo 2^32.
	uint32_t get_pass() const { return pass; }

	Octree() {}
	// The cells go with their blocks; the elements stay.
	~Octree() {}
};

template <class T>
typename Octree<T>::OctantOwner Octree<T>::OwnerEntry::get() const {
	Membership *entry = static_cast<Membership *>(const_cast<OwnerEntry *>(this));
	OctantOwner owner;
	owner.list_entry = entry;
	owner.octant = octant;
	return owner;
}

template <class T>
bool Octree<T>::ElementList::in_order() const {
	if (!first) {
		return true;
	}
	uint64_t previous = stamp_of(first);
	for (const ElementEntry *it = first->cell_next; it; it = it->cell_next) {
		uint64_t stamp = stamp_of(it);
		if (stamp < previous) {
			return false;
		}
		previous = stamp;
	}
	return true;
}

template <class T>
typename Octree<T>::ElementEntry *Octree<T>::ElementList::merge(ElementEntry *p_a, ElementEntry *p_b) {
	ElementEntry *head = nullptr;
	ElementEntry **tail = &head;
	while (p_a && p_b) {
		ElementEntry **smaller = stamp_of(p_b) < stamp_of(p_a) ? &p_b : &p_a;
		*tail = *smaller;
		tail = &(*smaller)->cell_next;
		*smaller = (*smaller)->cell_next;
	}
	*tail = p_a ? p_a : p_b;
	return head;
}

template <class T>
void Octree<T>::ElementList::sort() const {
	// bins[i] holds, sorted, a merge of 2^i runs, as a binary counter: each
	// run is merged upwards with the bins it carries into. 64 bins hold any
	// number of runs a machine can store.
	ElementEntry *bins[64] = {};
	int used_bins = 0;
	ElementEntry *it = first;
	while (it) {
		ElementEntry *run = it;
		while (it->cell_next && stamp_of(it->cell_next) > stamp_of(it)) {
			it = it->cell_next;
		}
		ElementEntry *rest = it->cell_next;
		it->cell_next = nullptr;
		it = rest;
		int i = 0;
		while (i < 63 && bins[i]) {
			run = merge(bins[i], run);
			bins[i] = nullptr;
			i++;
		}
		if (bins[i]) {
			run = merge(bins[i], run); // the last bin takes every further run
		}
		bins[i] = run;
		if (i >= used_bins) {
			used_bins = i + 1;
		}
	}
	ElementEntry *sorted = nullptr;
	for (int i = 0; i < used_bins; i++) {
		if (bins[i]) {
			sorted = sorted ? merge(bins[i], sorted) : bins[i];
		}
	}
	// The back links follow the new order.
	first = sorted;
	last = nullptr;
	for (ElementEntry *entry = sorted; entry; entry = entry->cell_next) {
		entry->cell_prev = last;
		last = entry;
	}
}

// Closed box relations: touching counts.
template <class T>
bool Octree<T>::contains(const Rect3 &p_a, const Rect3 &p_b) {
	return p_a.pos.x <= p_b.pos.x && p_b.pos.x + p_b.size.x <= p_a.pos.x + p_a.size.x &&
			p_a.pos.y <= p_b.pos.y && p_b.pos.y + p_b.size.y <= p_a.pos.y + p_a.size.y &&
			p_a.pos.z <= p_b.pos.z && p_b.pos.z + p_b.size.z <= p_a.pos.z + p_a.size.z;
}

template <class T>
bool Octree<T>::overlaps(const Rect3 &p_a, const Rect3 &p_b) {
	return p_b.pos.x <= p_a.pos.x + p_a.size.x && p_a.pos.x <= p_b.pos.x + p_b.size.x &&
			p_b.pos.y <= p_a.pos.y + p_a.size.y && p_a.pos.y <= p_b.pos.y + p_b.size.y &&
			p_b.pos.z <= p_a.pos.z + p_a.size.z && p_a.pos.z <= p_b.pos.z + p_b.size.z;
}

template <class T>
bool Octree<T>::is_finite_box(const Rect3 &p_box) {
	const real_t *pos = &p_box.pos.x;
	const real_t *size = &p_box.size.x;
	for (int i = 0; i < 3; i++) {
		if (!isfinite(pos[i]) || !isfinite(size[i]) || !isfinite(pos[i] + size[i])) {
			return false;
		}
	}
	return true;
}

// Whether halving still gives distinct coordinates on every axis. Past the
// float precision at the cell's position, children would repeat their parent's
// box and a small element would be filed in all eight of them at every further
// level, without end in sight: such a cell stores the element itself.
template <class T>
bool Octree<T>::can_split(const Rect3 &p_box) {
	const real_t *pos = &p_box.pos.x;
	const real_t *size = &p_box.size.x;
	for (int i = 0; i < 3; i++) {
		real_t half = size[i] * 0.5f;
		real_t mid = pos[i] + half;
		if (!(half > 0) || !(mid > pos[i]) || !(mid < pos[i] + size[i])) {
			return false;
		}
	}
	return true;
}

// Bit 0 of the index selects the upper half along x, bit 1 along y, bit 2 along z.
template <class T>
Rect3 Octree<T>::child_box(const Rect3 &p_box, int p_child) {
	Vector3 half = p_box.size * 0.5f;
	Rect3 box(p_box.pos, half);
	if (p_child & 1) {
		box.pos.x += half.x;
	}
	if (p_child & 2) {
		box.pos.y += half.y;
	}
	if (p_child & 4) {
		box.pos.z += half.z;
	}
	return box;
}

// The box of a child slot, existing or not, without touching the child's own
// memory unless its box is irregular: descent and queries test all eight slots,
// and most of them fail.
template <class T>
Rect3 Octree<T>::box_of_child(const Octant *p_octant, int p_child) {
	if (p_octant->irregular_children & (1 << p_child)) {
		return p_octant->children[p_child]->aabb;
	}
	return child_box(p_octant->aabb, p_child);
}

// Whether the box's two halves on each axis, as the child convention computes
// them, meet exactly in its middle and end exactly at its far side.
template <class T>
bool Octree<T>::tiles_exactly(const Rect3 &p_box) {
	const real_t *pos = &p_box.pos.x;
	const real_t *size = &p_box.size.x;
	for (int i = 0; i < 3; i++) {
		real_t half = size[i] * 0.5f;
		real_t mid = pos[i] + half;
		real_t end = pos[i] + size[i];
		// Differences of two floats are exact in double at the magnitudes where
		// the halves are still distinct; where they are not, the test fails.
		if (!(half > 0) || half + half != size[i] || (double)mid - (double)pos[i] != (double)half ||
				(double)end - (double)mid != (double)half) {
			return false;
		}
	}
	return true;
}

template <class T>
bool Octree<T>::strictly_contains(const Rect3 &p_a, const Rect3 &p_b) {
	return p_a.pos.x < p_b.pos.x && p_b.pos.x + p_b.size.x < p_a.pos.x + p_a.size.x &&
			p_a.pos.y < p_b.pos.y && p_b.pos.y + p_b.size.y < p_a.pos.y + p_a.size.y &&
			p_a.pos.z < p_b.pos.z && p_b.pos.z + p_b.size.z < p_a.pos.z + p_a.size.z;
}

// The next float above the value (nextafterf towards +infinity, inline: filing
// takes several per level).
template <class T>
real_t Octree<T>::next_up(real_t p_value) {
	if (p_value != p_value || p_value == INFINITY) {
		return p_value;
	}
	if (p_value == 0) {
		return std::numeric_limits<real_t>::denorm_min();
	}
	uint32_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	bits = p_value > 0 ? bits + 1 : bits - 1;
	real_t result;
	memcpy(&result, &bits, sizeof(result));
	return result;
}

template <class T>
void Octree<T>::open_range(FilingRange &r_range) {
	for (int i = 0; i < 3; i++) {
		r_range.pos_min[i] = -INFINITY;
		r_range.pos_max[i] = INFINITY;
		r_range.end_min[i] = -INFINITY;
		r_range.end_max[i] = INFINITY;
	}
	r_range.longest_min = -INFINITY;
	r_range.longest_max = INFINITY;
	r_range.epoch = 0;
}

// overlaps(), with each of its six comparisons narrowing the range to the
// boxes for which it answers the same. A strict bound becomes a closed one on
// the next float.
template <class T>
bool Octree<T>::overlaps_recorded(const Rect3 &p_cell, const Rect3 &p_box, FilingRange *p_range) {
	if (!p_range) {
		return overlaps(p_cell, p_box);
	}
	const real_t *cell_pos = &p_cell.pos.x;
	const real_t *cell_size = &p_cell.size.x;
	const real_t *pos = &p_box.pos.x;
	const real_t *size = &p_box.size.x;
	bool result = true;
	for (int i = 0; i < 3; i++) {
		real_t cell_end = cell_pos[i] + cell_size[i];
		real_t end = pos[i] + size[i];
		if (pos[i] <= cell_end) {
			p_range->pos_max[i] = min_of(p_range->pos_max[i], cell_end);
		} else {
			p_range->pos_min[i] = max_of(p_range->pos_min[i], next_up(cell_end));
			result = false;
		}
		if (cell_pos[i] <= end) {
			p_range->end_min[i] = max_of(p_range->end_min[i], cell_pos[i]);
		} else {
			p_range->end_max[i] = min_of(p_range->end_max[i], next_down(cell_pos[i]));
			result = false;
		}
	}
	return result;
}

template <class T>
uint8_t Octree<T>::overlapped_children_recorded(const Rect3 &p_cell, const Rect3 &p_box, FilingRange *p_range) {
	const real_t *cell_pos = &p_cell.pos.x;
	const real_t *cell_size = &p_cell.size.x;
	const real_t *pos = &p_box.pos.x;
	const real_t *size = &p_box.size.x;
	// Child c takes the upper half on each axis whose bit is set: these are
	// the children in the lower half of each axis.
	static const uint8_t LOWER_CHILDREN[3] = { 0x55, 0x33, 0x0F };
	uint8_t mask = 0xFF;
	for (int i = 0; i < 3; i++) {
		// The same sums as child_box and overlaps(): the lower half ends where
		// the upper one starts, at pos + half; the upper one ends at that + half.
		real_t half = cell_size[i] * 0.5f;
		real_t mid = cell_pos[i] + half;
		real_t upper_end = mid + half;
		real_t end = pos[i] + size[i];
		bool in_lower = true;
		bool in_upper = true;
		if (pos[i] <= mid) {
			p_range->pos_max[i] = min_of(p_range->pos_max[i], mid);
		} else {
			p_range->pos_min[i] = max_of(p_range->pos_min[i], next_up(mid));
			in_lower = false;
		}
		if (cell_pos[i] <= end) {
			p_range->end_min[i] = max_of(p_range->end_min[i], cell_pos[i]);
		} else {
			p_range->end_max[i] = min_of(p_range->end_max[i], next_down(cell_pos[i]));
			in_lower = false;
		}
		if (pos[i] <= upper_end) {
			p_range->pos_max[i] = min_of(p_range->pos_max[i], upper_end);
		} else {
			p_range->pos_min[i] = max_of(p_range->pos_min[i], next_up(upper_end));
			in_upper = false;
		}
		if (mid <= end) {
			p_range->end_min[i] = max_of(p_range->end_min[i], mid);
		} else {
			p_range->end_max[i] = min_of(p_range->end_max[i], next_down(mid));
			in_upper = false;
		}
		uint8_t halves = (uint8_t)((in_lower ? LOWER_CHILDREN[i] : 0) | (in_upper ? ~LOWER_CHILDREN[i] : 0));
		mask &= halves;
	}
	return mask;
}

// Whether filing goes below the octant, narrowing the range on the element's
// longest side where the size decides.
template <class T>
bool Octree<T>::descends_recorded(const Octant *p_octant, const Element *p_element, FilingRange *p_range) const {
	if (!p_octant->splits) {
		return false;
	}
	real_t limit = longest_side(p_octant->aabb) * split_ratio;
	bool descends = limit >= longest_side(p_element->aabb);
	if (p_range) {
		if (descends) {
			p_range->longest_max = min_of(p_range->longest_max, limit);
		} else {
			p_range->longest_min = max_of(p_range->longest_min, next_up(limit));
		}
	}
	return descends;
}

template <class T>
bool Octree<T>::in_range(const FilingRange &p_range, const Rect3 &p_box) {
	const real_t *pos = &p_box.pos.x;
	const real_t *size = &p_box.size.x;
	for (int i = 0; i < 3; i++) {
		real_t end = pos[i] + size[i];
		if (!(pos[i] >= p_range.pos_min[i] && pos[i] <= p_range.pos_max[i] && end >= p_range.end_min[i] &&
					end <= p_range.end_max[i])) {
			return false;
		}
	}
	real_t longest = longest_side(p_box);
	return longest >= p_range.longest_min && longest <= p_range.longest_max;
}

// The next larger root around the origin; only the x axis decides, for all
// three. False when the grown box would leave the float range.
template <class T>
bool Octree<T>::grow_box(const Rect3 &p_box, Rect3 &r_grown, int &r_old_child) {
	const Vector3 &p = p_box.pos;
	const Vector3 &s = p_box.size;
	if (Math::absf(p.x + s.x) > Math::absf(p.x)) {
		r_grown = Rect3(p - s, s * 2.0f);
		r_old_child = 7;
	} else {
		r_grown = Rect3(p, s * 2.0f);
		r_old_child = 0;
	}
	return is_finite_box(r_grown);
}

template <class T>
void Octree<T>::append_to_cell(Octant *p_cell, Membership *p_entry) {
	ElementEntry *entry = p_entry;
	entry->cell_next = nullptr;
	entry->cell_prev = p_cell->elements.last;
	if (p_cell->elements.last) {
		p_cell->elements.last->cell_next = entry;
	} else {
		p_cell->elements.first = entry;
	}
	p_cell->elements.last = entry;
}

template <class T>
void Octree<T>::unlink_from_cell(Octant *p_cell, Membership *p_entry) {
	ElementEntry *entry = p_entry;
	if (entry->cell_prev) {
		entry->cell_prev->cell_next = entry->cell_next;
	} else {
		p_cell->elements.first = entry->cell_next;
	}
	if (entry->cell_next) {
		entry->cell_next->cell_prev = entry->cell_prev;
	} else {
		p_cell->elements.last = entry->cell_prev;
	}
	entry->cell_next = nullptr;
	entry->cell_prev = nullptr;
}

template <class T>
void Octree<T>::append_to_owners(Element *p_element, Membership *p_entry) {
	OwnerList &owners = p_element->octant_owners;
	OwnerEntry *entry = p_entry;
	entry->owner_next = nullptr;
	if (owners.last) {
		owners.last->owner_next = entry;
	} else {
		owners.first = entry;
	}
	owners.last = entry;
}

template <class T>
typename Octree<T>::Membership *Octree<T>::take_entry(Element *p_element, const Leaving *p_leaving) {
	OwnerList &owners = p_element->octant_owners;
	for (int i = 0; i < OwnerList::INLINE_ENTRIES; i++) {
		if (!(owners.inline_used & (1 << i))) {
			owners.inline_used |= (uint8_t)(1 << i);
			return &owners.inline_entries[i];
		}
	}
	// A cell the new box does not touch is never entered again by this filing:
	// unlinked now, it is left as pruning would leave it, and pruned later.
	for (int i = 0; p_leaving && i < p_leaving->count; i++) {
		Octant *cell = p_leaving->cells[i];
		Membership *entry = cell->leaving;
		if (entry && owners.holds_inline(entry) && !overlaps(cell->aabb, p_element->aabb)) {
			unlink_from_cell(cell, entry);
			cell->leaving = nullptr;
			return entry;
		}
	}
	Membership *entry = entry_pool.take();
	ERR_FAIL_COND_V(!entry, nullptr);
	return entry;
}

template <class T>
void Octree<T>::give_back_entry(Membership *p_entry) {
	OwnerList &owners = p_entry->element->octant_owners;
	if (owners.holds_inline(p_entry)) {
		owners.inline_used &= (uint8_t) ~(1 << (p_entry - owners.inline_entries));
		return;
	}
	entry_pool.give_back(p_entry);
}

template <class T>
typename Octree<T>::Octant *Octree<T>::create_octant(Octant *p_parent, const Rect3 &p_aabb) {
	Octant *octant = octant_pool.take();
	if (!octant) {
		ERR_PRINT("Condition ' !octant ' failed.");
		return nullptr;
	}
	octant->parent = p_parent;
	set_octant_box(octant, p_aabb);
	return octant;
}

template <class T>
void Octree<T>::set_octant_box(Octant *p_octant, const Rect3 &p_aabb) {
	p_octant->aabb = p_aabb;
	p_octant->splits = can_split(p_aabb);
	bool inexact = !tiles_exactly(p_aabb);
	if (inexact != p_octant->inexact) {
		p_octant->inexact = inexact;
		inexact_octants += inexact ? 1 : -1;
	}
}

template <class T>
void Octree<T>::destroy_octant(Octant *p_octant) {
	if (p_octant->inexact) {
		p_octant->inexact = false;
		inexact_octants--;
	}
	octant_pool.give_back(p_octant);
}

// Grows the root (or the first root's box) until it holds the box. The number
// of doublings is found on a scratch box first, so a box that no finite root
// can hold leaves the tree as it was.
template <class T>
bool Octree<T>::grow_root_to(const Rect3 &p_aabb) {
	Rect3 box = root ? root->aabb : Rect3(Vector3(), Vector3(unit_size, unit_size, unit_size));
	int old_child;
	while (!contains(box, p_aabb)) {
		Rect3 grown;
		if (!grow_box(box, grown, old_child)) {
			return false;
		}
		box = grown;
	}
	if (!root) {
		root = create_octant(nullptr, box);
		next_epoch();
		return root != nullptr;
	}
	while (!contains(root->aabb, p_aabb)) {
		Rect3 grown;
		grow_box(root->aabb, grown, old_child);
		Octant *new_root = create_octant(nullptr, grown);
		if (!new_root) {
			return false;
		}
		new_root->children[old_child] = root;
		new_root->child_mask |= (uint8_t)(1 << old_child);
		if (child_box(new_root->aabb, old_child) != root->aabb) {
			new_root->irregular_children |= (uint8_t)(1 << old_child);
			if (!new_root->inexact) {
				new_root->inexact = true;
				inexact_octants++;
			}
		}
		root->parent = new_root;
		root = new_root;
		next_epoch();
	}
	return true;
}

template <class T>
void Octree<T>::add_element(Element *e) {
	file_element(e, nullptr, nullptr);
}

template <class T>
void Octree<T>::file_element(Element *e, Octant *p_start, const Leaving *p_leaving) {
	e->filing.epoch = 0;
	// Newer than every element stored so far: last in every cell it is stored in.
	e->filed_stamp = ++filings;
	clear_hints(e);
	if (e->aabb.is_empty_area()) {
		return;
	}
	FilingRange range;
	open_range(range);
	if (p_start) {
		// The box stays in the start cell's interior and the cell's parent goes
		// on descending: then the walk from the root reaches only this cell.
		const real_t *pos = &p_start->aabb.pos.x;
		const real_t *size = &p_start->aabb.size.x;
		for (int i = 0; i < 3; i++) {
			range.pos_min[i] = next_up(pos[i]);
			range.end_max[i] = next_down(pos[i] + size[i]);
		}
		range.longest_max = parent_side(p_start) * split_ratio;
	} else {
		// A box that cannot be held is refused by the checks below, the tree unchanged.
		if (is_finite_box(e->aabb)) {
			grow_root_to(e->aabb);
		}
		ERR_FAIL_COND(!root);
		ERR_FAIL_COND(!root->aabb.contains( e->aabb));
		p_start = root;
		const real_t *pos = &root->aabb.pos.x;
		const real_t *size = &root->aabb.size.x;
		for (int i = 0; i < 3; i++) {
			range.pos_min[i] = pos[i];
			range.end_max[i] = pos[i] + size[i];
		}
	}
	if (add_element_to_octant(p_start, e, &range, p_leaving)) {
		range.epoch = epoch;
		e->filing = range;
	}
	// The cells just passed: their parent links are at hand.
	const Octant *hint = e->octant_owners.first ? e->octant_owners.first->octant : nullptr;
	for (int i = 0; i < CELL_HINTS; i++) {
		e->cell_hints[i] = hint;
		hint = hint ? hint->parent : nullptr;
	}
}

template <class T>
typename Octree<T>::Octant *Octree<T>::local_start(Octant *p_from, const Rect3 &p_box) const {
	// Only where every cell tiles its parent exactly does a cell's interior
	// meet none of its ancestors' other children.
	if (inexact_octants != 0 || p_box.is_empty_area()) {
		return nullptr;
	}
	Octant *start = p_from;
	while (start && start != root && !strictly_contains(start->aabb, p_box)) {
		start = start->parent;
	}
	if (!start || start == root) {
		return nullptr;
	}
	// Cells above the start descend when the box is small enough for its parent.
	if (!(parent_side(start) * split_ratio >= longest_side(p_box))) {
		return nullptr;
	}
	return start;
}

template <class T>
bool Octree<T>::add_element_to_octant(Octant *p_octant, Element *p_element, FilingRange *p_range, const Leaving *p_leaving) {
	if (!descends_recorded(p_octant, p_element, p_range)) {
		return store_in_octant(p_octant, p_element, p_leaving);
	}
	bool whole = true;
	// Children with boxes of their own are compared one by one.
	uint8_t overlapped = 0;
	if (p_octant->irregular_children || !p_range) {
		for (int i = 0; i < 8; i++) {
			if (overlaps_recorded(box_of_child(p_octant, i), p_element->aabb, p_range)) {
				overlapped |= (uint8_t)(1 << i);
			}
		}
	} else {
		overlapped = overlapped_children_recorded(p_octant->aabb, p_element->aabb, p_range);
	}
	// The children are far apart in memory: ask for all of them before
	// descending into the first.
	for (unsigned bits = overlapped & p_octant->child_mask; bits; bits &= bits - 1) {
		const char *child = reinterpret_cast<const char *>(p_octant->children[__builtin_ctz(bits)]);
		// Both lines: descending reads its box, then its child pointers.
		__builtin_prefetch(child);
		__builtin_prefetch(child + 64);
	}
	// Lowest index first, as the children's order asks.
	for (unsigned bits = overlapped; bits; bits &= bits - 1) {
		int i = __builtin_ctz(bits);
		if (p_octant->child_mask & (1 << i)) {
			whole = add_element_to_octant(p_octant->children[i], p_element, p_range, p_leaving) && whole;
			continue;
		}
		Octant *child = create_octant(p_octant, child_box(p_octant->aabb, i));
		if (!child) {
			whole = false;
			continue;
		}
		p_octant->children[i] = child;
		p_octant->child_mask |= (uint8_t)(1 << i);
		whole = add_element_to_octant(child, p_element, p_range, p_leaving) && whole;
		if (child->is_empty()) {
			// Nothing could be stored below it (out of memory): drop it again.
			p_octant->children[i] = nullptr;
			p_octant->child_mask &= (uint8_t)~(1 << i);
			destroy_octant(child);
		}
	}
	return whole;
}

template <class T>
bool Octree<T>::store_in_octant(Octant *p_octant, Element *p_element, const Leaving *p_leaving) {
	Membership *entry = p_octant->leaving;
	if (entry) {
		// Filed again where it was: its new stamp makes it the cell's last.
		p_octant->leaving = nullptr;
	} else {
		entry = take_entry(p_element, p_leaving);
		if (!entry) {
			return false;
		}
		entry->element = p_element;
		entry->octant = p_octant;
		append_to_cell(p_octant, entry);
	}
	append_to_owners(p_element, entry);
	return true;
}

template <class T>
void Octree<T>::attempt_remove_octant(Octant *p_octant) {
	// Iterative: empty ancestors go one after another, up to the root.
	while (p_octant && p_octant->is_empty()) {
		Octant *parent = p_octant->parent;
		if (parent) {
			for (int i = 0; i < 8; i++) {
				if ((parent->child_mask & (1 << i)) && parent->children[i] == p_octant) {
					parent->children[i] = nullptr;
					parent->child_mask &= (uint8_t)~(1 << i);
					if (parent->irregular_children & (1 << i)) {
						// Made again, the child gets the computed box.
						parent->irregular_children &= (uint8_t)~(1 << i);
						next_epoch();
					}
				}
			}
		} else if (p_octant == root) {
			root = nullptr;
			next_epoch();
		}
		destroy_octant(p_octant);
		p_octant = parent;
	}
	if (!root) {
		// An empty tree keeps no blocks.
		octant_pool.release_if_unused();
		entry_pool.release_if_unused();
	}
}

template <class T>
void Octree<T>::remove_element(Element *p_element) {
	if (p_element->aabb.is_empty_area()) {
		return;
	}
	// Every cell of the element is a distinct cell of one level, so pruning one
	// never frees another that is still to be visited.
	OwnerEntry *it = p_element->octant_owners.first;
	p_element->octant_owners.first = nullptr;
	p_element->octant_owners.last = nullptr;
	while (it) {
		OwnerEntry *next = it->owner_next;
		Membership *entry = static_cast<Membership *>(it);
		Octant *cell = entry->octant;
		unlink_from_cell(cell, entry);
		give_back_entry(entry);
		attempt_remove_octant(cell);
		it = next;
	}
	p_element->filing.epoch = 0;
	clear_hints(p_element);
}

// Move's timing area, found once for the process (and again after the
// metrics forget their areas).
inline PerformanceMetrics::AreaTimer &octree_move_timer() {
	static PerformanceMetrics::AreaTimer timer(PerformanceMetrics::SECTION_PROCESS, "octree_move");
	return timer;
}

template <class T>
void Octree<T>::move(T *p_object, const Rect3 &p_aabb) {
	// What every move reads of the element (its box and filing range), and
	// the cell hints a move across cells reads first, are asked for before
	// the clock is read, so that their fetch overlaps the timing; a move
	// across cells asks for its owner list itself.
	Element *element = static_cast<Element *>(p_object);
	const char *bytes = reinterpret_cast<const char *>(element);
	const char *hints_end = reinterpret_cast<const char *>(&element->cell_hints + 1);
	for (const char *line = bytes; line < hints_end; line += 64) {
		__builtin_prefetch(line);
	}
	__builtin_prefetch(hints_end - 1);
	PerformanceMetrics::AreaTimer &timer = octree_move_timer();
	timer.begin();
	refile(element, p_aabb);
	timer.end();
}

template <class T>
void Octree<T>::refile(Element *element, const Rect3 &p_aabb) {
	if (element->filing.epoch == epoch && !p_aabb.is_empty_area() && in_range(element->filing, p_aabb)) {
		// Filed again it would land in the same cells, last in each list: the
		// stamp alone says so.
		element->aabb = p_aabb;
		element->filed_stamp = ++filings;
		return;
	}

	refile_cells(element, p_aabb);
}

template <class T>
void Octree<T>::refile_cells(Element *element, const Rect3 &p_aabb) {
	OwnerList &owners = element->octant_owners;
	// The cells lie far apart in memory: all are asked for before any is
	// read, so that their fetches overlap, and so are the first cell's
	// ancestors, one of which the walk most likely starts from.
	if (element->cell_hints[0]) {
		__builtin_prefetch(element->cell_hints[0], 1);
	}
	for (int i = 1; i < CELL_HINTS; i++) {
		const char *hint = reinterpret_cast<const char *>(element->cell_hints[i]);
		if (!hint) {
			break;
		}
		// Both lines: the climb reads the box and parent, the descent the children.
		__builtin_prefetch(hint);
		__builtin_prefetch(hint + 64);
	}
	prefetch_owners(element);
	int cell_count = 0;
	for (OwnerEntry *it = owners.first; it; it = it->owner_next) {
		__builtin_prefetch(it->octant, 1);
		cell_count++;
	}
	Octant *start = nullptr;
	if (owners.first) {
		start = local_start(owners.first->octant, p_aabb);
	}
	// The walk descends through the parents of the cells left and entered
	// again: with the cells at hand now, they are asked for before it starts.
	for (OwnerEntry *it = owners.first; it; it = it->owner_next) {
		const char *parent = reinterpret_cast<const char *>(it->octant->parent);
		if (parent) {
			__builtin_prefetch(parent);
			__builtin_prefetch(parent + 64);
		}
	}
	OwnerEntry *old_owners = owners.first;
	// The owner list is built again in the new storing order.
	owners.first = nullptr;
	owners.last = nullptr;
	element->aabb = p_aabb;

	if (cell_count > MAX_KEPT_CELLS) {
		// Taken out of every cell, filed with new entries, then the cells left
		// empty are pruned: filed before anything is pruned, so that cells the
		// element enters again survive.
		for (OwnerEntry *it = old_owners; it; it = it->owner_next) {
			unlink_from_cell(it->octant, static_cast<Membership *>(it));
		}
		file_element(element, start, nullptr);
		while (old_owners) {
			OwnerEntry *next = old_owners->owner_next;
			Octant *cell = old_owners->octant;
			give_back_entry(static_cast<Membership *>(old_owners));
			attempt_remove_octant(cell);
			old_owners = next;
		}
		return;
	}

	// Every cell of the element is a distinct cell of one level: each is
	// marked once, holding the element's entry until the filing takes it
	// again or the cell is left.
	Octant *cells[MAX_KEPT_CELLS];
	Leaving leaving;
	leaving.cells = cells;
	for (OwnerEntry *it = old_owners; it; it = it->owner_next) {
		it->octant->leaving = static_cast<Membership *>(it);
		cells[leaving.count++] = it->octant;
	}

	// Filed before anything is pruned, so that cells the element enters again
	// survive (the start cell among them: it is an ancestor of a cell left).
	file_element(element, start, &leaving);

	// Pruning climbs only through octants that hold nothing, so it never takes
	// a cell still to be visited: each holds its entry until then, or the
	// element's entry was taken from it and it is pruned here.
	for (int i = 0; i < leaving.count; i++) {
		Octant *cell = cells[i];
		Membership *entry = cell->leaving;
		if (entry) {
			cell->leaving = nullptr;
			unlink_from_cell(cell, entry);
			give_back_entry(entry);
		}
		attempt_remove_octant(cell);
	}
}

template <class T>
void Octree<T>::clear_marks(Octant *p_octant) {
	for (ElementEntry *it = p_octant->elements.first; it; it = it->cell_next) {
		it->element->last_pass = 0;
	}
	for (int i = 0; i < 8; i++) {
		if (p_octant->child_mask & (1 << i)) {
			clear_marks(p_octant->children[i]);
		}
	}
}

// After 2^32 queries the counter would meet old marks again and skip elements
// that no query has reached since: the marks start over instead, once.
template <class T>
uint32_t Octree<T>::start_pass() {
	pass++;
	if (pass == 0) {
		if (root) {
			clear_marks(root);
		}
		pass = 1;
	}
	return pass;
}

template <class T>
template <class Touches>
int Octree<T>::cull(const Touches &p_touches, T **p_result, int p_max) {
	if (!root) {
		return 0;
	}
	start_pass();
	int count = 0;
	cull(root, p_touches, p_result, &count, p_max);
	return count;
}

template <class T>
template <class Touches, class Enters>
void Octree<T>::cull(Octant *p_octant, const Touches &p_touches, const Enters &p_enters, T **p_result, int *p_count, int p_max) {
	if (*p_count == p_max) {
		return;
	}
	// The children that the walk enters are found and asked for first, so
	// that their fetches overlap each other and the walk of this cell's list.
	unsigned touched = 0;
	for (unsigned bits = p_octant->child_mask; bits; bits &= bits - 1) {
		int i = __builtin_ctz(bits);
		if (p_enters(box_of_child(p_octant, i))) {
			touched |= 1u << i;
			// Both lines: the walk reads its list, then its child pointers.
			__builtin_prefetch(p_octant->children[i]);
			__builtin_prefetch(reinterpret_cast<const char *>(p_octant->children[i]) + 64);
		}
	}
	for (ElementEntry *it = p_octant->elements.begin(); it; it = it->cell_next) {
		Element *e = it->element;
		if (e->last_pass == pass) {
			continue;
		}
		e->last_pass = pass;
		if (p_touches(e->aabb)) {
			if (*p_count >= p_max) {
				return;
			}
			p_result[(*p_count)++] = static_cast<T *>(e);
		}
	}
	// The children's own children are asked for too before the first child
	// is entered: the walk then waits once per two levels instead of once per
	// cell (a child not entered costs a wasted fetch).
	for (unsigned bits = touched; bits; bits &= bits - 1) {
		const Octant *child = p_octant->children[__builtin_ctz(bits)];
		for (unsigned below = child->child_mask; below; below &= below - 1) {
			const char *grandchild = reinterpret_cast<const char *>(child->children[__builtin_ctz(below)]);
			__builtin_prefetch(grandchild);
			__builtin_prefetch(grandchild + 64);
		}
	}
	for (; touched; touched &= touched - 1) {
		cull(p_octant->children[__builtin_ctz(touched)], p_touches, p_enters, p_result, p_count, p_max);
	}
}

template <class T>
int Octree<T>::cull_AABB(const Rect3 &p_aabb, T **p_result, int p_max) {
	if (!root) {
		return 0;
	}
	start_pass();
	int count = 0;
	cull_AABB(root, p_aabb, p_result, &count, p_max);
	return count;
}

template <class T>
int Octree<T>::cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_result, int p_max) {
	if (!root) {
		return 0;
	}
	start_pass();
	int count = 0;
	cull_segment(root, p_from, p_to, p_result, &count, p_max);
	return count;
}

template <class T>
void Octree<T>::cull_AABB(Octant *p_octant, const Rect3 &p_aabb, T **p_result, int *p_count, int p_max) {
	ERR_FAIL_COND(!p_octant);
	cull(p_octant, [&p_aabb](const Rect3 &p_box) { return overlaps(p_box, p_aabb); }, p_result, p_count, p_max);
}

template <class T>
void Octree<T>::cull_segment(Octant *p_octant, const Vector3 &p_from, const Vector3 &p_to, T **p_result, int *p_count, int p_max) {
	ERR_FAIL_COND(!p_octant);
	// A segment that lies in a cell's face plane (both ends within the box
	// test's tolerance of it) counts as missing that cell's box, and would miss
	// every element filed under it: such a cell is entered when the segment
	// meets it with the box widened across those planes alone. Every other
	// cell is entered by the box test itself, as are the elements.
	auto crosses = [&p_from, &p_to](const Rect3 &p_box) { return p_box.intersect_segment(p_from, p_to); };
	auto enters = [&p_from, &p_to](const Rect3 &p_box) {
		if (p_box.intersect_segment(p_from, p_to)) {
			return true;
		}
		Rect3 widened = p_box;
		bool in_face_plane = false;
		for (int i = 0; i < 3; i++) {
			real_t from = (&p_from.x)[i];
			real_t to = (&p_to.x)[i];
			real_t low = (&p_box.pos.x)[i];
			real_t high = low + (&p_box.size.x)[i];
			const real_t faces[2] = { low, high };
			for (real_t face : faces) {
				// The tolerance and comparison of the box test's own side test.
				if (!(Math::absf(from - face) > 0.00001) && !(Math::absf(to - face) > 0.00001)) {
					// Well past the tolerance, also where floats are coarse.
					real_t margin = 0.0001f + (Math::absf(low) + Math::absf(high)) * 1e-6f;
					(&widened.pos.x)[i] = low - margin;
					(&widened.size.x)[i] = high - low + margin * 2;
					in_face_plane = true;
				}
			}
		}
		return in_face_plane && widened.intersect_segment(p_from, p_to);
	};
	cull(p_octant, crosses, enters, p_result, p_count, p_max);
}

// Wholly over one plane. For each plane only the corner lowest along its normal
// is tested: float sums are monotonic in each term, so that corner is over
// exactly when all eight are.
template <class T>
bool Octree<T>::outside_convex(const Rect3 &p_box, const Plane *p_planes, int p_plane_count) {
	for (int i = 0; i < p_plane_count; i++) {
		const Plane &plane = p_planes[i];
		// Rect3::get_corner's sums, inline.
		Vector3 corner(p_box.pos.x + (plane.normal.x < 0 ? p_box.size.x : 0),
				p_box.pos.y + (plane.normal.y < 0 ? p_box.size.y : 0),
				p_box.pos.z + (plane.normal.z < 0 ? p_box.size.z : 0));
		if (plane.is_point_over(corner)) {
			return true;
		}
	}
	return false;
}

template <class T>
int Octree<T>::cull_convex(const ConvexGroup &p_planes, T **p_result, int p_max) {
	if (!root) {
		return 0;
	}
	int plane_count = p_planes.size();
	p_planes.read_lock();
	const Plane *planes = p_planes.read();
	if (!planes) {
		plane_count = 0; // nothing readable: every box passes
	}
	int count = cull([planes, plane_count](const Rect3 &p_box) { return !outside_convex(p_box, planes, plane_count); },
			p_result, p_max);
	p_planes.read_unlock();
	return count;
}

#endif
