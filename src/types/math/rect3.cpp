// Rect3: box merging, intersection, edges and segment entry.
#include "types/math/rect3.h"
#include "types/string/rstring.h"

// Measures, grows, merges, clips and intersects an axis-aligned box held as a minimum corner and
// an extent. The box-against-box operations work on far corners formed as pos + size, so they
// count on size not being negative. The plane tests, the projection and the edge lookup go through
// get_corner, whose three selectors pick the near or far side on each axis. Segment entry instead
// turns the box into six outward-facing planes and clips the segment against them in turn.
int Rect3::get_longest_axis_index() const {
	int axis = 0;
	real_t longest = size.x;
	if (size.y > longest) {
		axis = 1;
		longest = size.y;
	}
	if (size.z > longest) {
		axis = 2;
	}
	return axis;
}

Vector3 Rect3::get_longest_axis() const {
	switch (get_longest_axis_index()) {
		case 0:
			return Vector3(1, 0, 0);
		case 1:
			return Vector3(0, 1, 0);
		default:
			return Vector3(0, 0, 1);
	}
}

real_t Rect3::get_longest_axis_size() const {
	switch (get_longest_axis_index()) {
		case 0:
			return size.x;
		case 1:
			return size.y;
		default:
			return size.z;
	}
}

// The size grows by twice the amount because both sides move: an x range of 0 to 4 grown by 1 runs
// from -1 to 5, size 6. A negative amount shrinks the box and can take size below zero.
void Rect3::grow_by(real_t p_amount) {
	pos.x -= p_amount;
	pos.y -= p_amount;
	pos.z -= p_amount;
	size.x += p_amount * 2.0;
	size.y += p_amount * 2.0;
	size.z += p_amount * 2.0;
}

void Rect3::merge_with(const Rect3 &p_r) {
	// Both far corners must be taken before pos moves, since size is measured from the old pos.
	Vector3 end = pos + size;
	Vector3 other_end = p_r.pos + p_r.size;
	pos.min(p_r.pos);
	end.max(other_end);
	size = end - pos;
}

void Rect3::expand_to(const Vector3 &p_point) {
	merge_with(Rect3(p_point, Vector3()));
}

bool Rect3::intersects(const Rect3 &p_r) const {
	if (pos.x > p_r.pos.x + p_r.size.x || p_r.pos.x > pos.x + size.x) {
		return false;
	}
	if (pos.y > p_r.pos.y + p_r.size.y || p_r.pos.y > pos.y + size.y) {
		return false;
	}
	if (pos.z > p_r.pos.z + p_r.size.z || p_r.pos.z > pos.z + size.z) {
		return false;
	}
	return true;
}

bool Rect3::contains(const Rect3 &p_r) const {
	Vector3 end = pos + size;
	Vector3 other_end = p_r.pos + p_r.size;
	return pos.x <= p_r.pos.x && pos.y <= p_r.pos.y && pos.z <= p_r.pos.z &&
			end.x >= other_end.x && end.y >= other_end.y && end.z >= other_end.z;
}

Rect3 Rect3::get_intersection_with(const Rect3 &p_r) const {
	Vector3 end = pos + size;
	Vector3 other_end = p_r.pos + p_r.size;
	// The comparisons include equality, so boxes that only touch go on to give a flat box. On x, 0
	// to 4 against 3 to 7 gives pos 3 and size 1.
	if (!(pos.x <= other_end.x && p_r.pos.x <= end.x) || !(pos.y <= other_end.y && p_r.pos.y <= end.y) ||
			!(pos.z <= other_end.z && p_r.pos.z <= end.z)) {
		return Rect3();
	}
	Vector3 new_pos = pos;
	new_pos.max(p_r.pos);
	end.min(other_end);
	return Rect3(new_pos, end - new_pos);
}

// Classifies by volume, so a flat overlap counts as INTERSECT_NONE. This box is tested first,
// hence two equal boxes give INTERSECT_IS_CONTAINED.
Rect3::IntersectionType Rect3::get_intersection_type(const Rect3 &p_r, real_t p_epsilon) const {
	real_t v = get_intersection_with(p_r).get_area();
	if (v <= p_epsilon) {
		return INTERSECT_NONE;
	}
	if (Math::absf(v - get_area()) <= p_epsilon) {
		return INTERSECT_IS_CONTAINED;
	}
	if (Math::absf(v - p_r.get_area()) <= p_epsilon) {
		return INTERSECT_CONTAINS;
	}
	return INTERSECT_CROSS;
}

Vector3 Rect3::get_corner(int p_i, int p_j, int p_k) const {
	return Vector3(pos.x + (p_i ? size.x : 0), pos.y + (p_j ? size.y : 0), pos.z + (p_k ? size.z : 0));
}

bool Rect3::intersects_plane(const Plane &p_plane) const {
	bool over = false;
	bool under = false;
	for (int i = 0; i < 8; i++) {
		// The low three bits of i select the x, y and z sides; i = 5 is the corner (1, 0, 1). A
		// corner exactly on the plane counts as under.
		if (p_plane.distance_to_point(get_corner(i & 1, (i >> 1) & 1, (i >> 2) & 1)) > 0) {
			over = true;
		} else {
			under = true;
		}
	}
	return over && under;
}

bool Rect3::intersects_convex_poly(const Plane *p_planes, int p_count) const {
	for (int p = 0; p < p_count; p++) {
		bool all_over = true;
		for (int i = 0; i < 8 && all_over; i++) {
			all_over = p_planes[p].is_point_over(get_corner(i & 1, (i >> 1) & 1, (i >> 2) & 1));
		}
		if (all_over) {
			return false;
		}
	}
	return true;
}

void Rect3::project_range(const Vector3 &p_axis, real_t &r_min, real_t &r_max) const {
	// Corner 0 is pos itself, so it seeds both ends and the loop starts at 1. The axis is not
	// normalised, so the range scales with its length.
	real_t lo = p_axis.dot(pos);
	real_t hi = lo;
	for (int i = 1; i < 8; i++) {
		real_t v = p_axis.dot(get_corner(i & 1, (i >> 1) & 1, (i >> 2) & 1));
		if (v < lo) {
			lo = v;
		}
		if (v > hi) {
			hi = v;
		}
	}
	r_min = lo;
	r_max = hi;
}

void Rect3::get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const {
	ERR_FAIL_INDEX(p_edge, 12);
	// Corner selectors (i, j, k) of each edge's two ends, in the stored edge order.
	static const unsigned char ends[12][2][3] = {
		{ { 1, 0, 0 }, { 0, 0, 0 } },
		{ { 1, 0, 1 }, { 1, 0, 0 } },
		{ { 0, 0, 1 }, { 1, 0, 1 } },
		{ { 0, 0, 0 }, { 0, 0, 1 } },
		{ { 0, 1, 0 }, { 1, 1, 0 } },
		{ { 1, 1, 0 }, { 1, 1, 1 } },
		{ { 1, 1, 1 }, { 0, 1, 1 } },
		{ { 0, 1, 1 }, { 0, 1, 0 } },
		{ { 0, 0, 1 }, { 0, 1, 1 } },
		{ { 0, 0, 0 }, { 0, 1, 0 } },
		{ { 1, 0, 0 }, { 1, 1, 0 } },
		{ { 1, 0, 1 }, { 1, 1, 1 } },
	};
	const unsigned char *a = ends[p_edge][0];
	const unsigned char *b = ends[p_edge][1];
	r_from = get_corner(a[0], a[1], a[2]);
	r_to = get_corner(b[0], b[1], b[2]);
}

// Gives 1 over the plane, -1 under it and 0 within 0.00001 of it, so that rounding in a clipped
// end point does not put it back outside.
static int segment_side(const Plane &p_plane, const Vector3 &p_point) {
	real_t dist = p_plane.distance_to_point(p_point);
	if (Math::absf(dist) > 0.00001) {
		return dist > 0 ? 1 : -1;
	}
	return 0;
}

bool Rect3::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_result, Vector3 *r_normal) const {
	const Plane faces[6] = {
		Plane(Vector3(1, 0, 0), pos.x + size.x),
		Plane(Vector3(-1, 0, 0), -pos.x),
		Plane(Vector3(0, 1, 0), pos.y + size.y),
		Plane(Vector3(0, -1, 0), -pos.y),
		Plane(Vector3(0, 0, 1), pos.z + size.z),
		Plane(Vector3(0, 0, -1), -pos.z),
	};
	if (r_result) {
		*r_result = p_from;
	}
	if (r_normal) {
		*r_normal = Vector3();
	}
	Vector3 a = p_from;
	Vector3 b = p_to;
	for (int i = 0; i < 6; i++) {
		int side_a = segment_side(faces[i], a);
		int side_b = segment_side(faces[i], b);
		// Two ends strictly inside this face need no clipping, but the other faces must still be
		// checked.
		if (side_a == side_b) {
			if (side_a >= 0) {
				// Both outside this face, or both on its plane.
				return false;
			}
			continue;
		}
		Vector3 crossing;
		if (faces[i].get_intersection_with_segment(a, b, &crossing, 0.00001) != Plane::INTERSECT_POINT) {
			continue;
		}
		// Only an end outside the face moves to the crossing. Each move of a overwrites the
		// outputs, so the last entry face wins. With a box from 0 to 2 on each axis, (-1, 1, 1) to
		// (1, 1, 1) enters at (0, 1, 1) with normal (-1, 0, 0).
		if (side_a == 1) {
			a = crossing;
			if (r_result) {
				*r_result = crossing;
			}
			if (r_normal) {
				*r_normal = faces[i].normal;
			}
		}
		if (side_b == 1) {
			b = crossing;
		}
	}
	return true;
}

Rect3::operator String() const {
	return String(pos) + ":" + String(size);
}
