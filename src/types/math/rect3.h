// Rect3: the axis-aligned box, minimum corner pos and extent size.
#ifndef RECT3_H
#define RECT3_H

#include "types/math/plane.h"

// Nothing keeps size non-negative; a size component <= 0 means an empty area.
struct Rect3 {
	enum IntersectionType {
		INTERSECT_NONE = 0,
		INTERSECT_CROSS = 1,
		INTERSECT_CONTAINS = 2,
		INTERSECT_IS_CONTAINED = 3
	};

	Vector3 pos;
	Vector3 size;

	inline Rect3() {}
	inline Rect3(const Vector3 &p_pos, const Vector3 &p_size) :
			pos(p_pos), size(p_size) {}

	// "x, y, z:sx, sy, sz"
	operator String() const;

	inline bool operator==(const Rect3 &p_r) const { return pos == p_r.pos && size == p_r.size; }
	inline bool operator!=(const Rect3 &p_r) const { return !(*this == p_r); }

	inline bool is_empty_area() const { return size.x <= 0 || size.y <= 0 || size.z <= 0; }
	// The volume.
	inline real_t get_area() const { return size.x * size.y * size.z; }
	// Ties prefer x over y, and x or y over z.
	int get_longest_axis_index() const;
	Vector3 get_longest_axis() const;
	real_t get_longest_axis_size() const;

	void grow_by(real_t p_amount);
	// Becomes the smallest box holding both.
	void merge_with(const Rect3 &p_r);
	void expand_to(const Vector3 &p_point);

	// Touching boxes intersect.
	bool intersects(const Rect3 &p_r) const;
	bool contains(const Rect3 &p_r) const;
	// The common box; all zero when they do not meet (touching boxes give a flat box).
	Rect3 get_intersection_with(const Rect3 &p_r) const;
	IntersectionType get_intersection_type(const Rect3 &p_r, real_t p_epsilon = 0.00001) const;
	// At least one corner over the plane and at least one not.
	bool intersects_plane(const Plane &p_plane) const;
	// False only when some plane has all eight corners strictly over it (conservative).
	bool intersects_convex_poly(const Plane *p_planes, int p_count) const;
	void project_range(const Vector3 &p_axis, real_t &r_min, real_t &r_max) const;
	// Corner i, j, k in {0, 1}: pos + (size.x i, size.y j, size.z k).
	Vector3 get_corner(int p_i, int p_j, int p_k) const;
	// Edges 0-3 round the bottom face, 4-7 round the top, 8-11 vertical; an index
	// outside 0..11 reports and leaves both points alone.
	void get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const;
	// Where the segment enters the box and through which face (normal (0, 0, 0)
	// and result = from when from lies inside); false when it misses. Both outputs
	// are written even on a miss (from and (0, 0, 0) until a face clips the segment).
	bool intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_result = nullptr, Vector3 *r_normal = nullptr) const;
};

#endif
