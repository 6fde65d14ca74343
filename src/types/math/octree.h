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
	// longest side. It holds while the element's stamp is newer than the
	// tree's epoch_start; one that holds no box marks none.
	struct FilingRange {
		real_t pos_min[3] = { INFINITY, INFINITY, INFINITY };
		real_t pos_max[3] = { -INFINITY, -INFINITY, -INFINITY };
		real_t end_min[3];
		real_t end_max[3];
		real_t longest_min;
		real_t longest_max;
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
		// What queries read of every element they meet comes first, beside
		// the owner's own fields, and together: the pass mark, the stamp and the box.
		uint32_t last_pass = 0; // the pass of the last query that examined it
		// The tree's filing count when it was last filed: its place in every
		// cell's storing order.
		uint64_t filed_stamp = 0;
		Rect3 aabb;
		// With the stamp and the box, all that a move that stays in its cells
		// reads and writes: 56 bytes after the owner's fields, one or two cache
		// lines, so that moving thousands of elements a frame reads little else.
		// The positions a box of the present size may take and stay in its
		// cells: the filing range narrowed to that size, each bound shown to
		// hold (empty when none could be). Made for the size of aabb, which
		// only the octree changes once the element is added.
		real_t stay_pos_min[3] = { INFINITY, INFINITY, INFINITY };
		real_t stay_pos_max[3] = { -INFINITY, -INFINITY, -INFINITY };
		// The rest is read only when a move leaves the range above.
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
	// through a free list (defined with the implementation).
	template <class N, int PER_BLOCK>
	class Pool;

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
	// The range's positions for a box of the element's present size (see
	// Element::stay_pos_min); the element's range must hold its box.
	static void narrow_to_size(Element *p_element);
	// A position bound for boxes of one side: the lowest (highest) position
	// found whose far corner is at least (at most) the bound, +inf (-inf)
	// when none was found. The far corner grows with the position, so every
	// position above (below) it passes too.
	static real_t lowest_pos_ending_at_least(real_t p_end_min, real_t p_size);
	static real_t highest_pos_ending_at_most(real_t p_end_max, real_t p_size);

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
	// The element's ranges mark no box: filed anew on its next move.
	static void drop_ranges(Element *p_element) {
		for (int i = 0; i < 3; i++) {
			p_element->filing.pos_min[i] = INFINITY;
			p_element->filing.pos_max[i] = -INFINITY;
			p_element->stay_pos_min[i] = INFINITY;
			p_element->stay_pos_max[i] = -INFINITY;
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
	// Filings so far: the next filing's stamp follows it. 64 bits never wrap.
	uint64_t filings = 0;
	// The filing count when a filing range last may have stopped holding (the
	// root grew or went, or an adopted child with a box of its own was
	// pruned): only an element stamped after it has a range that holds. A
	// move that keeps the range stamps the element anew, so the stamp read
	// with the box tells it, without a field of its own.
	uint64_t epoch_start = 0;
	// Ends every filing range made so far.
	void next_epoch() { epoch_start = filings; }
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

#include "types/math/octree_impl.h"

#endif
