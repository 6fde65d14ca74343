// ConvexPolygonVolume's builders: from planes, from triangles (closed and convex, or through a generated hull), boxes and prisms.
#include "collision/convex_polygon_volume.h"

#include <math.h>

#include "collision/convex_polygon_volume_tolerances.h"
#include "os/memory.h"
#include "types/typedefs.h"

// Reports name the volume, whichever of its files they come from.
#undef ERR_FILE_NAME
#define ERR_FILE_NAME "collision/convex_polygon_volume"

static bool is_finite(const Vector3 &p_v) {
	return isfinite(p_v.x) && isfinite(p_v.y) && isfinite(p_v.z);
}

static bool all_finite(const Plane *p_planes, int p_count) {
	for (int i = 0; i < p_count; i++) {
		if (!is_finite(p_planes[i].normal) || !isfinite(p_planes[i].d)) {
			return false;
		}
	}
	return true;
}

static bool all_finite(const DVector<Face3> &p_faces) {
	int count = p_faces.size();
	p_faces.read_lock();
	const Face3 *f = p_faces.read();
	bool finite = true;
	for (int i = 0; i < count && finite; i++) {
		finite = is_finite(f[i].vertex[0]) && is_finite(f[i].vertex[1]) && is_finite(f[i].vertex[2]);
	}
	p_faces.read_unlock();
	return finite;
}

/* Building from planes */

// Corner candidates that lie outside a plane by more than the tolerance are
// dropped; those just outside are moved onto it, and the later planes test the
// moved point. A survivor that repeats an accepted corner keeps that corner's
// place, but the corner takes its position when the survivor comes from a
// better conditioned plane triple: where many faces meet, the first triple can
// be nearly dependent, and its point lies far enough off the other faces for
// them to lose the corner.
struct Corner {
	Vector3 position;
	double conditioning; // |det| of the triple's normals
};

static void accept_corner(Vector3 p_point, double p_conditioning, const Plane *p_planes, int p_count, Vector<Corner> &r_corners) {
	for (int i = 0; i < p_count; i++) {
		float e = p_planes[i].normal.dot(p_point) - p_planes[i].d;
		if (e > 0.00001) {
			return;
		}
		if (e > 0) {
			p_point = p_point - p_planes[i].normal * e;
		}
	}
	for (int i = 0; i < r_corners.size(); i++) {
		if (p_point.distance_to(r_corners[i].position) < MERGE_DISTANCE) {
			if (p_conditioning > r_corners[i].conditioning) {
				r_corners[i].position = p_point;
				r_corners[i].conditioning = p_conditioning;
			}
			return;
		}
	}
	r_corners.push_back({ p_point, p_conditioning });
}

static bool plane_holds(const Plane &p_plane, const Vector3 &p_point) {
	return Math::absf(p_plane.normal.dot(p_point) - p_plane.d) < 0.00001;
}

// Corners that all lie in one of the face planes make a flat polygon, a
// segment or a point, not a solid: nothing can collide with such a volume.
static bool encloses_volume(const Vector<Plane> &p_planes, const Vector<Vector3> &p_corners) {
	if (p_corners.size() < 4) {
		return false;
	}
	for (int i = 0; i < p_planes.size(); i++) {
		bool behind = false;
		for (int j = 0; j < p_corners.size() && !behind; j++) {
			behind = p_planes[i].distance_to_point(p_corners[j]) < -PLANE_TOLERANCE;
		}
		if (!behind) {
			return false;
		}
	}
	return true;
}

void ConvexPolygonVolume::create_from_planes(const Plane *p_planes, int p_count) {
	build_from_planes(p_planes, p_count, nullptr);
}

static bool on_three_planes(const Vector3 &p_point, const Plane *p_planes, int p_count) {
	int on = 0;
	for (int i = 0; i < p_count && on < 3; i++) {
		on += plane_holds(p_planes[i], p_point) ? 1 : 0;
	}
	return on >= 3;
}

void ConvexPolygonVolume::build_from_planes(const Plane *p_planes, int p_count, const Vector<Vector3> *p_points) {
	clear();
	ERR_FAIL_COND(p_count>0 && !p_planes);
	ERR_FAIL_COND(p_count>MAX_BUILD_PLANES);
	ERR_FAIL_COND(!all_finite(p_planes, p_count));

	Vector<Corner> corners;
	for (int i = 0; p_points && i < p_points->size(); i++) {
		if (on_three_planes((*p_points)[i], p_planes, p_count)) {
			accept_corner((*p_points)[i], INFINITY, p_planes, p_count, corners);
		}
	}
	for (int i = 0; !p_points && i < p_count; i++) {
		for (int j = i + 1; j < p_count; j++) {
			Vector3 cross_ij = Vector3::cross(p_planes[i].normal, p_planes[j].normal);
			for (int k = j + 1; k < p_count; k++) {
				Vector3 corner;
				if (p_planes[i].get_intersection_with_planes(p_planes[j], p_planes[k], &corner)) {
					accept_corner(corner, Math::absd(cross_ij.dot(p_planes[k].normal)), p_planes, p_count, corners);
				}
			}
		}
	}
	Vector<Vector3> valid_vertices;
	valid_vertices.resize(corners.size());
	for (int i = 0; i < valid_vertices.size(); i++) {
		valid_vertices[i] = corners[i].position;
	}
	ERR_FAIL_COND(valid_vertices.size()==0);

	Vector<Plane> valid_planes;
	for (int i = 0; i < p_count; i++) {
		for (int j = 0; j < valid_vertices.size(); j++) {
			if (plane_holds(p_planes[i], valid_vertices[j])) {
				valid_planes.push_back(p_planes[i]);
				break;
			}
		}
	}
	ERR_FAIL_COND(valid_planes.size()==0);
	ERR_FAIL_COND(!encloses_volume(valid_planes, valid_vertices));

	vertices = memnew_arr(Vector3, valid_vertices.size());
	if (!vertices) {
		return;
	}
	vertex_count = valid_vertices.size();
	for (int i = 0; i < vertex_count; i++) {
		vertices[i] = valid_vertices[i];
	}
	store_faces(valid_planes, valid_vertices);
	if (!faces || !store_edges(valid_planes)) {
		clear();
		return;
	}
	face_plane_caches_dirty = true;
	edge_normal_caches_dirty = true;
}

// Orders a face's vertices clockwise seen from in front of its plane, starting
// at the largest angle about the face centre. The bubble sort is kept because
// the order of equal angles decides which vertex comes first.
static void sort_face_indices(int *r_indices, int p_count, const Plane &p_plane, const Vector3 *p_vertices, const Vector3 &p_sum) {
	Vector3 center = p_sum * (1.0f / p_count);
	Vector3 axis_a = Vector3::cross(p_plane.normal, center - p_vertices[r_indices[0]]).normalize();
	Vector3 axis_b = Vector3::cross(p_plane.normal, axis_a).normalize();
	Vector<float> angles;
	angles.resize(p_count);
	if (angles.size() != p_count) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		Vector3 rel = p_vertices[r_indices[i]] - center;
		angles[i] = (float)Math::atan2((double)rel.dot(axis_b), (double)rel.dot(axis_a));
	}
	bool swapped = true;
	while (swapped) {
		swapped = false;
		for (int i = 0; i + 1 < p_count; i++) {
			if (angles[i] < angles[i + 1]) {
				float a = angles[i];
				angles[i] = angles[i + 1];
				angles[i + 1] = a;
				int v = r_indices[i];
				r_indices[i] = r_indices[i + 1];
				r_indices[i + 1] = v;
				swapped = true;
			}
		}
	}
}

void ConvexPolygonVolume::store_faces(const Vector<Plane> &p_planes, const Vector<Vector3> &p_vertices) {
	faces = memnew_arr(Face, p_planes.size());
	if (!faces) {
		return;
	}
	face_count = p_planes.size();
	Vector<int> indices;
	for (int f = 0; f < face_count; f++) {
		faces[f].plane = p_planes[f];
		indices.resize(0);
		Vector3 sum;
		for (int i = 0; i < p_vertices.size(); i++) {
			if (plane_holds(p_planes[f], p_vertices[i])) {
				indices.push_back(i);
				sum += p_vertices[i];
			}
		}
		ERR_CONTINUE(indices.size()==0);
		faces[f].indices = memnew_arr(int, indices.size());
		if (!faces[f].indices) {
			continue;
		}
		faces[f].index_count = indices.size();
		for (int i = 0; i < indices.size(); i++) {
			faces[f].indices[i] = indices[i];
		}
		if (faces[f].index_count > 1) {
			sort_face_indices(faces[f].indices, faces[f].index_count, p_planes[f], vertices, sum);
		}
	}
}

bool ConvexPolygonVolume::store_edges(const Vector<Plane> &p_planes) {
	Vector<Edge> tmpedges;
	for (int a = 0; a < vertex_count; a++) {
		for (int b = a + 1; b < vertex_count; b++) {
			const Vector3 &pa = vertices[a];
			const Vector3 &pb = vertices[b];
			bool found = false;
			for (int k1 = 0; k1 < p_planes.size() && !found; k1++) {
				const Plane &p1 = p_planes[k1];
				// Both vertices must lie on k1 for any k2 to matter.
				if (!(Math::absf(p1.distance_to_point(pa)) <= PLANE_TOLERANCE && Math::absf(p1.distance_to_point(pb)) <= PLANE_TOLERANCE)) {
					continue;
				}
				for (int k2 = k1 + 1; k2 < p_planes.size() && !found; k2++) {
					const Plane &p2 = p_planes[k2];
					if (p1.normal.dot(p2.normal) > PARALLEL_LIMIT) {
						continue;
					}
					found = Math::absf(p2.distance_to_point(pa)) <= PLANE_TOLERANCE && Math::absf(p2.distance_to_point(pb)) <= PLANE_TOLERANCE;
				}
			}
			if (found) {
				Edge e;
				e.indices[0] = a;
				e.indices[1] = b;
				e.normal = (pa - pb).normalize();
				tmpedges.push_back(e);
			}
		}
	}
	if (tmpedges.size() < 1) {
		ERR_PRINT("Condition ' tmpedges.size() < 1 ' failed.");
		return false;
	}
	edges = memnew_arr(Edge, tmpedges.size());
	if (!edges) {
		return false;
	}
	edge_count = tmpedges.size();
	for (int i = 0; i < edge_count; i++) {
		edges[i] = tmpedges[i];
	}
	return true;
}

/* Building from triangles */

bool ConvexPolygonVolume::is_geometry_closed(const DVector<Face3> &p_faces) {
	int count = p_faces.size();
	p_faces.read_lock();
	const Face3 *f = p_faces.read();
	bool closed = true;
	for (int i = 0; i < count && closed; i++) {
		for (int e = 0; e < 3 && closed; e++) {
			const Vector3 &from = f[i].vertex[e];
			const Vector3 &to = f[i].vertex[(e + 1) % 3];
			int opposite = 0;
			for (int j = 0; j < count; j++) {
				if (j == i) {
					continue;
				}
				for (int g = 0; g < 3; g++) {
					if (f[j].vertex[g] == to && f[j].vertex[(g + 1) % 3] == from) {
						opposite++;
					}
				}
			}
			closed = opposite == 1;
		}
	}
	p_faces.read_unlock();
	return closed;
}

bool ConvexPolygonVolume::is_geometry_convex(const DVector<Face3> &p_faces) {
	int count = p_faces.size();
	p_faces.read_lock();
	const Face3 *f = p_faces.read();
	bool convex = true;
	for (int i = 0; i < count && convex; i++) {
		Plane plane = f[i].get_plane(CLOCKWISE);
		for (int j = 0; j < count && convex; j++) {
			for (int c = 0; c < 3 && convex; c++) {
				convex = plane.distance_to_point(f[j].vertex[c]) <= 0.00001;
			}
		}
	}
	p_faces.read_unlock();
	return convex;
}

// Appends the plane unless one already collected has nearly the same normal
// and distance.
static void add_distinct_plane(Vector<Plane> &r_planes, const Plane &p_plane, double p_distance_limit) {
	for (int i = 0; i < r_planes.size(); i++) {
		if (r_planes[i].normal.dot(p_plane.normal) > PARALLEL_LIMIT && Math::absd(r_planes[i].d - p_plane.d) < p_distance_limit) {
			return;
		}
	}
	r_planes.push_back(p_plane);
}

// Vector3::snap moves negative values towards zero by a whole step (-1 becomes
// -0.9999), which would shrink every shape on its negative sides. Negative
// components are snapped as their mirror image instead, so the grid is
// symmetric and positive components keep exactly the values snap gives.
static real_t snapped_component(real_t p_c) {
	Vector3 v(p_c < 0 ? -p_c : p_c, 0, 0);
	v.snap(SNAP_STEP);
	return p_c < 0 ? -v.x : v.x;
}

static Vector3 snapped_corner(const Vector3 &p_corner) {
	return Vector3(snapped_component(p_corner.x), snapped_component(p_corner.y), snapped_component(p_corner.z));
}

ConvexPolygonVolume::ConvexPolygonVolume(const DVector<Face3> &p_faces) {
	ERR_FAIL_COND(p_faces.size()>MAX_BUILD_TRIANGLES);
	ERR_FAIL_COND(!all_finite(p_faces));
	DVector<Face3> snapped;
	int count = p_faces.size();
	if (count > 0 && snapped.resize(count) != OK) {
		return;
	}
	p_faces.read_lock();
	snapped.write_lock();
	const Face3 *src = p_faces.read();
	Face3 *dst = snapped.write();
	for (int i = 0; i < count; i++) {
		for (int c = 0; c < 3; c++) {
			dst[i].vertex[c] = snapped_corner(src[i].vertex[c]);
		}
	}
	snapped.write_unlock();
	p_faces.read_unlock();

	if (!is_geometry_convex(snapped) || !is_geometry_closed(snapped)) {
		create_from_generated_hull(snapped);
		return;
	}
	Vector<Plane> planes;
	snapped.read_lock();
	const Face3 *f = snapped.read();
	for (int i = 0; i < count; i++) {
		Plane plane = f[i].get_plane(CLOCKWISE);
		// A triangle without area has no plane to give.
		if (plane.normal.length() < DEGENERATE_NORMAL) {
			continue;
		}
		add_distinct_plane(planes, plane, MERGE_DISTANCE);
	}
	snapped.read_unlock();
	create_from_planes(planes.size() ? &planes[0] : nullptr, planes.size());
}

void ConvexPolygonVolume::create_from_generated_hull(const DVector<Face3> &p_faces) {
	clear();
	ERR_FAIL_COND(p_faces.size()>MAX_BUILD_TRIANGLES);
	ERR_FAIL_COND(!all_finite(p_faces));

	Vector<Vector3> points;
	int count = p_faces.size();
	p_faces.read_lock();
	const Face3 *f = p_faces.read();
	for (int i = 0; i < count; i++) {
		for (int c = 0; c < 3; c++) {
			bool repeated = false;
			for (int j = 0; j < points.size() && !repeated; j++) {
				repeated = points[j].distance_to(f[i].vertex[c]) < 0.00001;
			}
			if (!repeated) {
				points.push_back(f[i].vertex[c]);
			}
		}
	}
	p_faces.read_unlock();
	ERR_FAIL_COND(points.size()>MAX_HULL_POINTS);

	Vector<Plane> valid_planes;
	int n = points.size();
	for (int i = 0; i < n; i++) {
		for (int j = i + 1; j < n; j++) {
			for (int k = j + 1; k < n; k++) {
				Vector3 normal = Vector3::cross(points[i] - points[k], points[i] - points[j]).normalize();
				if (normal.length() < DEGENERATE_NORMAL) {
					continue;
				}
				float d = normal.dot(points[i]);
				int over = 0;
				int under = 0;
				for (int p = 0; p < n && !(over && under); p++) {
					float e = normal.dot(points[p]);
					if (Math::absf(e - d) > PLANE_TOLERANCE) {
						if (e > d) {
							over++;
						} else {
							under++;
						}
					}
				}
				ERR_CONTINUE(over==0 && under==0);
				if (over && under) {
					continue;
				}
				Plane plane(normal, d);
				if (over) {
					plane = -plane;
				}
				add_distinct_plane(valid_planes, plane, 0.00001);
			}
		}
	}
	ERR_FAIL_COND(valid_planes.size()==0);
	// Every corner of the hull is one of the points, lying on three or more of
	// the planes. Taking the corners from there rather than from plane triples
	// keeps corners where nearly coplanar faces meet: their triples are too
	// close to dependent to give the point, or give it too far off.
	build_from_planes(&valid_planes[0], valid_planes.size(), &points);
}

/* Boxes and prisms */

ConvexPolygonVolume::ConvexPolygonVolume(const Vector3 &p_extents) {
	// The first two extents bound the other axis; the callers' boxes are
	// sized for this order, so it stays.
	Plane planes[6] = {
		Plane(Vector3(0, 1, 0), p_extents.x),
		Plane(Vector3(0, -1, 0), p_extents.x),
		Plane(Vector3(1, 0, 0), p_extents.y),
		Plane(Vector3(-1, 0, 0), p_extents.y),
		Plane(Vector3(0, 0, 1), p_extents.z),
		Plane(Vector3(0, 0, -1), p_extents.z),
	};
	create_from_planes(planes, 6);
	face_plane_caches_dirty = true;
	edge_normal_caches_dirty = true;
}

ConvexPolygonVolume::ConvexPolygonVolume(int p_sides, float p_radius, float p_half_height) {
	ERR_FAIL_COND(p_sides>MAX_BUILD_PLANES - 2);
	int sides = p_sides > 0 ? p_sides : 0;
	Vector<Plane> planes;
	planes.resize(sides + 2);
	if (planes.size() != sides + 2) {
		return;
	}
	for (int i = 0; i < sides; i++) {
		double t = i * 6.283185307179586 * (1.0 / sides);
		float s = (float)Math::sin(t);
		float c = (float)Math::cos(t);
		// The side touches the circle at radius * normal.
		planes[i] = Plane(Vector3(s, 0, c), p_radius * s * s + c * p_radius * c);
	}
	planes[sides] = Plane(Vector3(0, 1, 0), p_half_height);
	planes[sides + 1] = Plane(Vector3(0, -1, 0), p_half_height);
	create_from_planes(&planes[0], planes.size());
	face_plane_caches_dirty = true;
	edge_normal_caches_dirty = true;
}
