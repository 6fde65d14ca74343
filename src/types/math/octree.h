// Octree: the spatial index over axis-aligned boxes under the physics broad phase and the render indexer.
#ifndef OCTREE_H
#define OCTREE_H

#include <math.h>
#include <stdint.h>

#include "os/memory.h"
#include "types/list.h"
#include "types/math/convex_group.h"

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
template <class T>
class Octree {
public:
	struct Octant;
	struct Element;

	typedef typename List<Element *>::Iterator ElementEntry;

	struct OctantOwner {
		ElementEntry *list_entry = nullptr;
		Octant *octant = nullptr;
	};

	// The owner's object extended by the octree's bookkeeping: a T pointer and
	// its element convert into each other with a static_cast.
	struct Element : public T {
		uint32_t last_pass = 0; // the pass of the last query that examined it
		Rect3 aabb;
		List<OctantOwner> octant_owners; // every cell that stores it, in storing order
	};

	struct Octant {
		Octant *parent = nullptr;
		Octant *children[8] = {};
		List<Element *> elements; // in the order they were stored
		Rect3 aabb;
		// Children whose box is not the one the child convention computes from
		// this box (an old root adopted by a grown one, where float rounding
		// moved it): only for these is the child's own box read.
		uint8_t irregular_children = 0;

		bool is_empty() const {
			if (!elements.empty()) {
				return false;
			}
			for (int i = 0; i < 8; i++) {
				if (children[i]) {
					return false;
				}
			}
			return true;
		}

		// Children first, then the element list; the elements themselves stay.
		~Octant() {
			for (int i = 0; i < 8; i++) {
				if (children[i]) {
					memdelete(children[i]);
				}
			}
		}
	};

private:
	enum {
		// Octants left by a move that are remembered without allocating.
		MOVE_LEFT_OCTANTS = 16,
	};

	Octree(const Octree &) = delete;
	Octree &operator=(const Octree &) = delete;

	static bool contains(const Rect3 &p_a, const Rect3 &p_b);
	static bool overlaps(const Rect3 &p_a, const Rect3 &p_b);
	static bool is_finite_box(const Rect3 &p_box);
	static bool can_split(const Rect3 &p_box);
	static Rect3 child_box(const Rect3 &p_box, int p_child);
	static Rect3 box_of_child(const Octant *p_octant, int p_child);
	static bool grow_box(const Rect3 &p_box, Rect3 &r_grown, int &r_old_child);
	static bool outside_convex(const Rect3 &p_box, const Plane *p_planes, int p_plane_count);

	Octant *create_octant(Octant *p_parent, const Rect3 &p_aabb);
	bool grow_root_to(const Rect3 &p_aabb);
	void add_element_to_octant(Octant *p_octant, Element *p_element);
	void attempt_remove_octant(Octant *p_octant);
	uint32_t next_pass();
	static void clear_marks(Octant *p_octant);

	// The queries' walk: a new pass, then every element whose box p_touches
	// accepts, looking only into cells whose boxes it accepts.
	template <class Touches>
	int cull(const Touches &p_touches, T **p_result, int p_max);
	template <class Touches>
	void cull(Octant *p_octant, const Touches &p_touches, T **p_result, int *p_count, int p_max);

protected:
	Octant *root = nullptr;
	real_t split_ratio = 0.5;
	real_t unit_size = 1.0;
	uint32_t pass = 0;

public:
	// Stores a new element that is in no octant; its aabb must hold its box.
	// A box with an empty area is not stored. A box that no finite root can hold
	// (infinite or not a number, or beyond the float range once grown) is
	// reported and not stored.
	void add_element(Element *e);
	// Gives the element a new box and files it again; octants it leaves and does
	// not re-enter are pruned.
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

	// The top cell, null while no element is stored.
	const Octant *get_root() const { return root; }
	// The number of queries run, modulo 2^32.
	uint32_t get_pass() const { return pass; }

	Octree() {}
	~Octree() {
		if (root) {
			memdelete(root);
		}
	}
};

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
typename Octree<T>::Octant *Octree<T>::create_octant(Octant *p_parent, const Rect3 &p_aabb) {
	Octant *octant = new ("") Octant;
	if (!octant) {
		ERR_PRINT("Condition ' !octant ' failed.");
		return nullptr;
	}
	octant->parent = p_parent;
	octant->aabb = p_aabb;
	return octant;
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
		if (child_box(new_root->aabb, old_child) != root->aabb) {
			new_root->irregular_children |= (uint8_t)(1 << old_child);
		}
		root->parent = new_root;
		root = new_root;
	}
	return true;
}

template <class T>
void Octree<T>::add_element(Element *e) {
	if (e->aabb.is_empty_area()) {
		return;
	}
	// A box that cannot be held is refused by the checks below, the tree unchanged.
	if (is_finite_box(e->aabb)) {
		grow_root_to(e->aabb);
	}
	ERR_FAIL_COND(!root);
	ERR_FAIL_COND(!root->aabb.contains( e->aabb));
	add_element_to_octant(root, e);
}

template <class T>
void Octree<T>::add_element_to_octant(Octant *p_octant, Element *p_element) {
	real_t element_size = p_element->aabb.get_longest_axis_size();
	if (p_octant->aabb.get_longest_axis_size() * split_ratio >= element_size && can_split(p_octant->aabb)) {
		for (int i = 0; i < 8; i++) {
			Rect3 box = box_of_child(p_octant, i);
			if (!overlaps(box, p_element->aabb)) {
				continue;
			}
			if (p_octant->children[i]) {
				add_element_to_octant(p_octant->children[i], p_element);
				continue;
			}
			Octant *child = create_octant(p_octant, box);
			if (!child) {
				continue;
			}
			p_octant->children[i] = child;
			add_element_to_octant(child, p_element);
			if (child->is_empty()) {
				// Nothing could be stored below it (out of memory): drop it again.
				p_octant->children[i] = nullptr;
				memdelete(child);
			}
		}
		return;
	}

	ElementEntry *entry = p_octant->elements.push_back(p_element);
	if (!entry) {
		return;
	}
	OctantOwner owner;
	owner.list_entry = entry;
	owner.octant = p_octant;
	if (!p_element->octant_owners.push_back(owner)) {
		// Without its owner entry the element could never leave this cell.
		p_octant->elements.erase(entry);
	}
}

template <class T>
void Octree<T>::attempt_remove_octant(Octant *p_octant) {
	// Iterative: empty ancestors go one after another, up to the root.
	while (p_octant && p_octant->is_empty()) {
		Octant *parent = p_octant->parent;
		if (parent) {
			for (int i = 0; i < 8; i++) {
				if (parent->children[i] == p_octant) {
					parent->children[i] = nullptr;
					parent->irregular_children &= (uint8_t)~(1 << i);
				}
			}
		} else if (p_octant == root) {
			root = nullptr;
		}
		memdelete(p_octant);
		p_octant = parent;
	}
}

template <class T>
void Octree<T>::remove_element(Element *p_element) {
	if (p_element->aabb.is_empty_area()) {
		return;
	}
	// Every cell of the element is a distinct cell of one level, so pruning one
	// never frees another that is still to be visited.
	for (typename List<OctantOwner>::Iterator *it = p_element->octant_owners.begin(); it; it = it->next()) {
		it->get().octant->elements.erase(it->get().list_entry);
		attempt_remove_octant(it->get().octant);
	}
	p_element->octant_owners.clear();
}

template <class T>
void Octree<T>::move(T *p_object, const Rect3 &p_aabb) {
	Element *element = static_cast<Element *>(p_object);

	// No timing area yet: the engine has no performance metrics service.
	Octant *left[MOVE_LEFT_OCTANTS];
	int left_count = 0;
	List<Octant *> left_more;
	for (typename List<OctantOwner>::Iterator *it = element->octant_owners.begin(); it; it = it->next()) {
		it->get().octant->elements.erase(it->get().list_entry);
		if (left_count < MOVE_LEFT_OCTANTS) {
			left[left_count++] = it->get().octant;
		} else {
			left_more.push_back(it->get().octant);
		}
	}
	element->octant_owners.clear();
	element->aabb = p_aabb;

	// Re-insert before pruning, so that cells the element enters again survive.
	add_element(element);

	for (int i = 0; i < left_count; i++) {
		attempt_remove_octant(left[i]);
	}
	for (typename List<Octant *>::Iterator *it = left_more.begin(); it; it = it->next()) {
		attempt_remove_octant(it->get());
	}
}

template <class T>
void Octree<T>::clear_marks(Octant *p_octant) {
	for (ElementEntry *it = p_octant->elements.begin(); it; it = it->next()) {
		it->get()->last_pass = 0;
	}
	for (int i = 0; i < 8; i++) {
		if (p_octant->children[i]) {
			clear_marks(p_octant->children[i]);
		}
	}
}

// After 2^32 queries the counter would meet old marks again and skip elements
// that no query has reached since: the marks start over instead, once.
template <class T>
uint32_t Octree<T>::next_pass() {
	pass++;
	if (pass == 0) {
		clear_marks(root);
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
	next_pass();
	int count = 0;
	cull(root, p_touches, p_result, &count, p_max);
	return count;
}

template <class T>
template <class Touches>
void Octree<T>::cull(Octant *p_octant, const Touches &p_touches, T **p_result, int *p_count, int p_max) {
	if (*p_count == p_max) {
		return;
	}
	for (ElementEntry *it = p_octant->elements.begin(); it; it = it->next()) {
		Element *e = it->get();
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
	for (int i = 0; i < 8; i++) {
		Octant *child = p_octant->children[i];
		if (child && p_touches(box_of_child(p_octant, i))) {
			cull(child, p_touches, p_result, p_count, p_max);
		}
	}
}

template <class T>
int Octree<T>::cull_AABB(const Rect3 &p_aabb, T **p_result, int p_max) {
	return cull([&p_aabb](const Rect3 &p_box) { return overlaps(p_box, p_aabb); }, p_result, p_max);
}

template <class T>
int Octree<T>::cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_result, int p_max) {
	return cull([&p_from, &p_to](const Rect3 &p_box) { return p_box.intersect_segment(p_from, p_to); }, p_result, p_max);
}

// Wholly over one plane. For each plane only the corner lowest along its normal
// is tested: float sums are monotonic in each term, so that corner is over
// exactly when all eight are.
template <class T>
bool Octree<T>::outside_convex(const Rect3 &p_box, const Plane *p_planes, int p_plane_count) {
	for (int i = 0; i < p_plane_count; i++) {
		const Plane &plane = p_planes[i];
		Vector3 corner = p_box.get_corner(plane.normal.x < 0, plane.normal.y < 0, plane.normal.z < 0);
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
