// Octree: the definitions behind the interface in octree.h, which includes this file at its end.
#ifndef OCTREE_IMPL_H
#define OCTREE_IMPL_H

// Not for inclusion on its own: octree.h declares what follows.

// Reports name the octree rather than this file; the includer's own report
// name comes back at the end.
#pragma push_macro("ERR_FILE_NAME")
#undef ERR_FILE_NAME
#define ERR_FILE_NAME "types/math/octree"

// Records of one kind carved from blocks of the static pool and reused
// through a free list. Blocks go back only when no record is in use.
template <class T>
template <class N, int PER_BLOCK>
class Octree<T>::Pool {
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

template <class T>
real_t Octree<T>::lowest_pos_ending_at_least(real_t p_end_min, real_t p_size) {
	real_t pos = p_end_min - p_size;
	// The difference is within a rounding of the bound: a few steps find it.
	for (int i = 0; i < 4 && !(pos + p_size >= p_end_min); i++) {
		pos = next_up(pos);
	}
	if (!(pos + p_size >= p_end_min)) {
		return INFINITY;
	}
	for (int i = 0; i < 2; i++) {
		real_t lower = next_down(pos);
		if (!(lower + p_size >= p_end_min)) {
			break;
		}
		pos = lower;
	}
	return pos;
}

template <class T>
real_t Octree<T>::highest_pos_ending_at_most(real_t p_end_max, real_t p_size) {
	real_t pos = p_end_max - p_size;
	for (int i = 0; i < 4 && !(pos + p_size <= p_end_max); i++) {
		pos = next_down(pos);
	}
	if (!(pos + p_size <= p_end_max)) {
		return -INFINITY;
	}
	for (int i = 0; i < 2; i++) {
		real_t higher = next_up(pos);
		if (!(higher + p_size <= p_end_max)) {
			break;
		}
		pos = higher;
	}
	return pos;
}

template <class T>
void Octree<T>::narrow_to_size(Element *p_element) {
	const FilingRange &range = p_element->filing;
	const real_t *size = &p_element->aabb.size.x;
	real_t longest = longest_side(p_element->aabb);
	bool sized = longest >= range.longest_min && longest <= range.longest_max;
	for (int i = 0; i < 3; i++) {
		if (!sized) {
			p_element->stay_pos_min[i] = INFINITY;
			p_element->stay_pos_max[i] = -INFINITY;
			continue;
		}
		p_element->stay_pos_min[i] = max_of(range.pos_min[i], lowest_pos_ending_at_least(range.end_min[i], size[i]));
		p_element->stay_pos_max[i] = min_of(range.pos_max[i], highest_pos_ending_at_most(range.end_max[i], size[i]));
	}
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
	drop_ranges(e);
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
		e->filing = range;
		narrow_to_size(e);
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
	drop_ranges(p_element);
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
	// What a move that stays in its cells reads and writes is asked for
	// before the clock is read, so that its fetch overlaps the timing; a move
	// that leaves them asks for the rest itself.
	Element *element = static_cast<Element *>(p_object);
	const char *from = reinterpret_cast<const char *>(&element->filed_stamp);
	const char *to = reinterpret_cast<const char *>(&element->stay_pos_max + 1);
	__builtin_prefetch(from, 1);
	__builtin_prefetch(to - 1, 1);
	PerformanceMetrics::AreaTimer &timer = octree_move_timer();
	timer.begin();
	refile(element, p_aabb);
	timer.end();
}

template <class T>
void Octree<T>::refile(Element *element, const Rect3 &p_aabb) {
	if (element->filed_stamp > epoch_start && !p_aabb.is_empty_area()) {
		// Filed again it would land in the same cells, last in each list: the
		// stamp alone says so. A box of the same size is tested against the
		// positions kept beside the box, any other against the whole range.
		const real_t *pos = &p_aabb.pos.x;
		const real_t *size = &p_aabb.size.x;
		const real_t *old_size = &element->aabb.size.x;
		bool stays = true;
		for (int i = 0; i < 3; i++) {
			stays = stays && size[i] == old_size[i] && pos[i] >= element->stay_pos_min[i] && pos[i] <= element->stay_pos_max[i];
		}
		if (stays) {
			element->aabb = p_aabb;
			element->filed_stamp = ++filings;
			return;
		}
		if (in_range(element->filing, p_aabb)) {
			element->aabb = p_aabb;
			element->filed_stamp = ++filings;
			narrow_to_size(element);
			return;
		}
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

#pragma pop_macro("ERR_FILE_NAME")

#endif
