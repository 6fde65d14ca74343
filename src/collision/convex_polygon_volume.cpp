// ConvexPolygonVolume: storage, accessors, the stored form and the Volume queries (the builders are in convex_polygon_volume_builders.cpp).
#include "collision/convex_polygon_volume.h"

#include <math.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "collision/convex_polygon_volume_tolerances.h"
#include "os/memory.h"

/* Storage */

ConvexPolygonVolume::ConvexPolygonVolume() {}

// Frees everything and returns to an empty volume. Each face's index array goes before the faces
// array, which holds the only pointers to them. Nulled pointers and zeroed counts make a second
// call harmless, which matters because the constructor calls this after a failed allocation and
// the destructor calls it again.
void ConvexPolygonVolume::clear() {
	if (faces) {
		// When the constructor bails out before setting face_count, this loop runs zero times; no
		// index arrays exist at that point.
		for (int i = 0; i < face_count; i++) {
			if (faces[i].indices) {
				memdelete_arr(faces[i].indices);
			}
		}
		memdelete_arr(faces);
	}
	if (edges) {
		memdelete_arr(edges);
	}
	if (vertices) {
		memdelete_arr(vertices);
	}
	faces = nullptr;
	edges = nullptr;
	vertices = nullptr;
	face_count = 0;
	edge_count = 0;
	vertex_count = 0;
	face_plane_caches_dirty = true;
	edge_normal_caches_dirty = true;
}

ConvexPolygonVolume::~ConvexPolygonVolume() {
	clear();
}

// Makes the topology's storage only: indices and positions come later through the setters. Despite
// its name, p_face_indices holds one corner count per face, so a cube passes six 4s. Every
// argument check comes before the first allocation, so a refused call allocates nothing and the
// caller learns of it by asking the object whether it is valid.
ConvexPolygonVolume::ConvexPolygonVolume(int p_face_count, const int *p_face_indices, int p_edge_count, int p_vertex_count) {
	ERR_FAIL_COND(p_face_count<3);
	ERR_FAIL_COND(p_edge_count<3);
	ERR_FAIL_COND(p_vertex_count<3);
	// Stored data and scripts choose these numbers: they size the arrays below.
	ERR_FAIL_COND(p_face_count>MAX_ELEMENTS || p_edge_count>MAX_ELEMENTS || p_vertex_count>MAX_ELEMENTS);
	ERR_FAIL_COND(!p_face_indices);
	int total = 0;
	for (int i = 0; i < p_face_count; i++) {
		// A face may have no corners at all, but not more than there are vertices. The running
		// total is tested after each addition, so the sum stops at the limit and does not run on
		// over all the faces.
		ERR_FAIL_COND(p_face_indices[i]<0 || p_face_indices[i]>p_vertex_count);
		total += p_face_indices[i];
		ERR_FAIL_COND(total>MAX_TOTAL_INDICES);
	}

	faces = memnew_arr(Face, p_face_count);
	edges = memnew_arr(Edge, p_edge_count);
	vertices = memnew_arr(Vector3, p_vertex_count);
	// Any of the three may have failed; clear() frees those that were made.
	if (!faces || !edges || !vertices) {
		clear();
		return;
	}
	face_count = p_face_count;
	edge_count = p_edge_count;
	vertex_count = p_vertex_count;
	for (int i = 0; i < face_count; i++) {
		if (p_face_indices[i] == 0) {
			continue;
		}
		faces[i].indices = memnew_arr(int, p_face_indices[i]);
		if (!faces[i].indices) {
			clear();
			return;
		}
		// Set only once the array exists, so a count above zero does not describe a missing array.
		faces[i].index_count = p_face_indices[i];
		for (int j = 0; j < faces[i].index_count; j++) {
			// Vertex 0 is a valid index, since at least three vertices are required, so the
			// topology can be read before the real indices arrive.
			faces[i].indices[j] = 0;
		}
	}
}

ConvexPolygonVolume::ConvexPolygonVolume(const Plane *p_planes, int p_count) {
	create_from_planes(p_planes, p_count);
}

ConvexPolygonVolume::ConvexPolygonVolume(int p_ignored_a, int p_ignored_b, float p_ignored_c) {
	(void)p_ignored_a;
	(void)p_ignored_b;
	(void)p_ignored_c;
}

/* Caches */

namespace {

bool same_line(const Vector3 &p_a, const Vector3 &p_b) {
	// The comparison is exact, with no tolerance: (0,0,1) matches (0,0,-1), but directions that
	// differ in the last bit stay separate.
	return (p_a.x == p_b.x && p_a.y == p_b.y && p_a.z == p_b.z) || (p_a.x == -p_b.x && p_a.y == -p_b.y && p_a.z == -p_b.z);
}

// Marks each element whose direction lies on the line of an earlier one.
template <class T, class GetDirection>
void mark_repeats(T *p_items, int p_count, GetDirection p_direction) {
	for (int i = 0; i < p_count; i++) {
		p_items[i].repeats = false;
		// The search is quadratic, so above REPEAT_ROOM items it is skipped and nothing is marked.
		// Only unmarked items are compared: with exact matching, whatever equals a repeat also
		// equals the item it repeats. For normals +x, +y, -x the third is marked because of the
		// first.
		for (int k = 0; p_count <= ConvexPolygonVolume::REPEAT_ROOM && k < i && !p_items[i].repeats; k++) {
			p_items[i].repeats = !p_items[k].repeats && same_line(p_direction(p_items[k]), p_direction(p_items[i]));
		}
	}
}

// The directions of the items that repeat no earlier one, where they fit.
template <class T, class GetDirection>
void keep_directions(const T *p_items, int p_count, ConvexPolygonVolume::KeptDirections &r_kept, GetDirection p_direction) {
	int kept = 0;
	for (int i = 0; i < p_count; i++) {
		if (p_items[i].repeats) {
			continue;
		}
		if (kept == ConvexPolygonVolume::KeptDirections::ROOM) {
			// A count of -1 says that the directions did not fit, as distinct from 0 for none; the
			// entries written so far are then not a full list.
			r_kept.count = -1;
			return;
		}
		const Vector3 &d = p_direction(p_items[i]);
		r_kept.x[kept] = d.x;
		r_kept.y[kept] = d.y;
		r_kept.z[kept] = d.z;
		kept++;
	}
	// Fills the last group of four with copies of the first direction, so that reading four at a
	// time meets only real directions. Five directions get copies at 5, 6 and 7 while count stays
	// 5. ROOM has to be a multiple of four, or the padding would run past it.
	for (int i = kept; kept > 0 && i % 4 != 0; i++) {
		r_kept.x[i] = r_kept.x[0];
		r_kept.y[i] = r_kept.y[0];
		r_kept.z[i] = r_kept.z[0];
	}
	r_kept.count = kept;
}

} // namespace

// Rebuilds the planes in local space and then all that derives from them. A bad vertex index
// returns before the flag is cleared, so the caches stay dirty and the next query tries again.
void ConvexPolygonVolume::regenerate_face_plane_caches() const {
	for (int i = 0; i < face_count; i++) {
		// A face with fewer than three corners spans no plane; it is passed over and its stored
		// plane is left as it was.
		ERR_CONTINUE(faces[i].index_count<3);
		ERR_FAIL_INDEX(faces[i].indices[0], vertex_count);
		ERR_FAIL_INDEX(faces[i].indices[1], vertex_count);
		const Vector3 &p0 = vertices[faces[i].indices[0]];
		Vector3 normal_sum;
		real_t d_sum = 0;
		for (int j = 2; j < faces[i].index_count; j++) {
			ERR_FAIL_INDEX(faces[i].indices[j], vertex_count);
			const Vector3 &pa = vertices[faces[i].indices[j - 1]];
			const Vector3 &pb = vertices[faces[i].indices[j]];
			// Each fan triangle is corner 0, j - 1 and j. Corners (0,0,0), (1,0,0), (0,1,0) give
			// the normal (0,0,-1), so corners run clockwise as seen from the side the normal
			// points to. Reversing the order would swap the front and back that intersect_segment
			// relies on.
			Vector3 fan_normal = Vector3::cross(p0 - pb, p0 - pa);
			fan_normal.normalize();
			normal_sum += fan_normal;
			// The plane's d is the normal's dot with a point on the plane; corner 0 is shared by
			// all the fan triangles.
			d_sum += fan_normal.dot(p0);
		}
		// The mean of the fan normals, not renormalised: a warped face keeps a
		// shorter normal.
		real_t fans = (real_t)(faces[i].index_count - 2);
		faces[i].plane.normal = normal_sum / fans;
		faces[i].plane.d = d_sum / fans;
	}
	// These steps read the finished normals, and keep_directions also reads the marks made just
	// before it, so the order matters.
	mark_repeats(faces, face_count, [](const Face &p_face) -> const Vector3 & { return p_face.plane.normal; });
	keep_directions(faces, face_count, kept_faces, [](const Face &p_face) -> const Vector3 & { return p_face.plane.normal; });
	regenerate_small_faces();
	regenerate_box_shape_cache();
	face_plane_caches_dirty = false;
}

// Copies a hull that fits into fixed arrays inside the volume for the quick path of get_support.
// The ready flag drops first, so every early return leaves that path switched off.
void ConvexPolygonVolume::regenerate_small_faces() const {
	small.faces_ready = false;
	if (vertex_count < 1 || vertex_count > SmallHull::VERTICES || face_count > SmallHull::FACES) {
		return;
	}
	for (int i = 0; i < face_count; i++) {
		if (faces[i].index_count > SmallHull::CORNERS) {
			return;
		}
		for (int j = 0; j < faces[i].index_count; j++) {
			// A face short of three corners is passed over unchecked by the rebuild.
			if (faces[i].indices[j] < 0 || faces[i].indices[j] >= vertex_count) {
				return;
			}
		}
	}
	// Spare lanes repeat vertex 0. They can only tie with it, and the lowest lane wins a tie, so a
	// spare lane is not chosen as support.
	for (int i = 0; i < SmallHull::VERTICES; i++) {
		const Vector3 &v = vertices[i < vertex_count ? i : 0];
		small.x[i] = v.x;
		small.y[i] = v.y;
		small.z[i] = v.z;
		small.faces_of[i] = 0;
	}
	for (int i = 0; i < face_count; i++) {
		small.face_normal[i] = faces[i].plane.normal;
		small.corner_count[i] = (uint8_t)faces[i].index_count;
		for (int j = 0; j < faces[i].index_count; j++) {
			small.corners[i][j] = (uint8_t)faces[i].indices[j];
			// Bit i says that face i uses this vertex. FACES must stay within the 32 bits of the
			// mask.
			small.faces_of[faces[i].indices[j]] |= 1u << i;
		}
	}
	small.faces_ready = true;
}

// Does for edges what regenerate_small_faces does for faces. Vertex positions are copied only
// there, so this half is of no use alone and get_support asks for both ready flags.
void ConvexPolygonVolume::regenerate_small_edges() const {
	small.edges_ready = false;
	if (vertex_count < 1 || vertex_count > SmallHull::VERTICES || edge_count > SmallHull::EDGES) {
		return;
	}
	for (int i = 0; i < SmallHull::VERTICES; i++) {
		small.edges_of[i] = 0;
	}
	for (int i = 0; i < edge_count; i++) {
		small.edge_normal[i] = edges[i].normal;
		for (int end = 0; end < 2; end++) {
			int v = edges[i].indices[end];
			if (v < 0 || v >= vertex_count) {
				return;
			}
			small.edge_ends[i][end] = (uint8_t)v;
			small.edges_of[v] |= 1u << i;
		}
	}
	small.edges_ready = true;
}

// Recognises a hull whose eight vertices are the corners of a box along the local axes. Only
// positions are looked at, not faces or edges. The box_shape values mean something only while
// is_box is true.
void ConvexPolygonVolume::regenerate_box_shape_cache() const {
	is_box = false;
	if (vertex_count != 8 || !vertices) {
		return;
	}
	float lo[3] = { vertices[0].x, vertices[0].y, vertices[0].z };
	float hi[3] = { lo[0], lo[1], lo[2] };
	for (int i = 1; i < 8; i++) {
		const float c[3] = { vertices[i].x, vertices[i].y, vertices[i].z };
		for (int k = 0; k < 3; k++) {
			lo[k] = c[k] < lo[k] ? c[k] : lo[k];
			hi[k] = c[k] > hi[k] ? c[k] : hi[k];
		}
	}
	float half[3], size = 0;
	for (int k = 0; k < 3; k++) {
		half[k] = (hi[k] - lo[k]) * 0.5f;
		// Written as a negated test so that a half size that is not a number is refused along with
		// a flat box.
		if (!(half[k] > 0)) {
			return;
		}
		size = half[k] > size ? half[k] : size;
	}
	// The tolerance follows the largest half size: halves of 1, 2 and 3 allow about 0.000003 on
	// every axis.
	float tolerance = size * 1e-6f;
	// Every vertex on a corner, each corner taken once.
	unsigned seen = 0;
	for (int i = 0; i < 8; i++) {
		const float c[3] = { vertices[i].x, vertices[i].y, vertices[i].z };
		unsigned corner = 0;
		for (int k = 0; k < 3; k++) {
			// Bit k is set when the vertex lies on the high side of axis k: high x, low y, high z
			// gives corner 5. A coordinate near neither side, or one that is not a number, ends
			// the search with is_box false.
			if (Math::absf(c[k] - hi[k]) <= tolerance) {
				corner |= 1u << k;
			} else if (!(Math::absf(c[k] - lo[k]) <= tolerance)) {
				return;
			}
		}
		seen |= 1u << corner;
	}
	box_shape.centre = Vector3((hi[0] + lo[0]) * 0.5f, (hi[1] + lo[1]) * 0.5f, (hi[2] + lo[2]) * 0.5f);
	box_shape.half = Vector3(half[0], half[1], half[2]);
	// Eight vertices fill all eight bits only if each has a corner to itself; two on the same
	// corner leave a bit clear.
	is_box = seen == 0xffu;
}

void ConvexPolygonVolume::regenerate_edge_normal_caches() const {
	for (int i = 0; i < edge_count; i++) {
		ERR_FAIL_INDEX(edges[i].indices[0], vertex_count);
		ERR_FAIL_INDEX(edges[i].indices[1], vertex_count);
		// The edge's "normal" is its unit direction, from the second vertex towards the first, not
		// a perpendicular.
		edges[i].normal = vertices[edges[i].indices[0]] - vertices[edges[i].indices[1]];
		edges[i].normal.normalize();
	}
	mark_repeats(edges, edge_count, [](const Edge &p_edge) -> const Vector3 & { return p_edge.normal; });
	keep_directions(edges, edge_count, kept_edges, [](const Edge &p_edge) -> const Vector3 & { return p_edge.normal; });
	regenerate_small_edges();
	edge_normal_caches_dirty = false;
}

// The two flags are separate because a changed face index leaves the edges valid, and the other
// way round. Const queries call this, so the first one after an edit writes to the volume.
void ConvexPolygonVolume::regenerate_caches() const {
	if (face_plane_caches_dirty) {
		regenerate_face_plane_caches();
	}
	if (edge_normal_caches_dirty) {
		regenerate_edge_normal_caches();
	}
}

/* Accessors */

int ConvexPolygonVolume::get_face_index_count(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, face_count, -1);
	return faces[p_which].index_count;
}

int ConvexPolygonVolume::get_face_index(int p_which, int p_index) const {
	ERR_FAIL_INDEX_V(p_which, face_count, -1);
	ERR_FAIL_INDEX_V(p_index, faces[p_which].index_count, -1);
	return faces[p_which].indices[p_index];
}

void ConvexPolygonVolume::set_face_index(int p_which, int p_index, int p_vertex) {
	ERR_FAIL_INDEX(p_which, face_count);
	ERR_FAIL_INDEX(p_index, faces[p_which].index_count);
	ERR_FAIL_INDEX(p_vertex, vertex_count);
	// Only the vertex behind a corner can change here; the number of corners was fixed when the
	// face was made.
	faces[p_which].indices[p_index] = p_vertex;
	face_plane_caches_dirty = true;
}

Plane ConvexPolygonVolume::get_face_plane(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, face_count, Plane());
	if (face_plane_caches_dirty) {
		regenerate_face_plane_caches();
	}
	return faces[p_which].plane;
}

int ConvexPolygonVolume::get_edge_v1(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, edge_count, -1);
	return edges[p_which].indices[0];
}

int ConvexPolygonVolume::get_edge_v2(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, edge_count, -1);
	return edges[p_which].indices[1];
}

void ConvexPolygonVolume::set_edge_v1(int p_which, int p_vertex) {
	ERR_FAIL_INDEX(p_which, edge_count);
	ERR_FAIL_INDEX(p_vertex, vertex_count);
	edges[p_which].indices[0] = p_vertex;
	// The flag is needed although this edge's direction is recomputed at once: the repeat marks,
	// the kept directions and the small hull's copies still wait for a full rebuild.
	edge_normal_caches_dirty = true;
	edges[p_which].normal = (vertices[edges[p_which].indices[0]] - vertices[edges[p_which].indices[1]]).normalize();
}

void ConvexPolygonVolume::set_edge_v2(int p_which, int p_vertex) {
	ERR_FAIL_INDEX(p_which, edge_count);
	ERR_FAIL_INDEX(p_vertex, vertex_count);
	edges[p_which].indices[1] = p_vertex;
	edge_normal_caches_dirty = true;
	edges[p_which].normal = (vertices[edges[p_which].indices[0]] - vertices[edges[p_which].indices[1]]).normalize();
}

Vector3 ConvexPolygonVolume::get_edge_normal(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, edge_count, Vector3());
	if (edge_normal_caches_dirty) {
		regenerate_edge_normal_caches();
	}
	return edges[p_which].normal;
}

Vector3 ConvexPolygonVolume::get_vertex(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, vertex_count, Vector3());
	return vertices[p_which];
}

void ConvexPolygonVolume::set_vertex(int p_which, const Vector3 &p_pos) {
	ERR_FAIL_INDEX(p_which, vertex_count);
	vertices[p_which] = p_pos;
	// Planes and edge directions both come from positions, so moving one vertex makes both sets
	// stale.
	face_plane_caches_dirty = true;
	edge_normal_caches_dirty = true;
}

/* Stored form */

static String numbered(const char *p_prefix, int p_number, const char *p_suffix) {
	// numbered("faces/", 3, "/plane") gives "faces/3/plane"; get() and set() take such a path
	// apart again at the slashes.
	return String(p_prefix) + String::num(p_number) + String(p_suffix);
}

void ConvexPolygonVolume::get_property_list(List<PropertyInfo> *p_list) const {
	// The four creation parameters are what _iapi_default_instance_func needs to size a volume
	// before any other property is set.
	p_list->push_back(PropertyInfo(Variant::INT, "face_count", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::INT, "vertex_count", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::INT, "edge_count", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "face_indices", PropertyInfo::USAGE_CREATION_PARAM));
	// Indices and edges come before the positions, so a stored volume restores
	// its topology first.
	for (int i = 0; i < face_count; i++) {
		// The plane is derived from the corners, so it is listed for editing only and set()
		// ignores it.
		p_list->push_back(PropertyInfo(Variant::PLANE, numbered("faces/", i, "/plane"), PropertyInfo::USAGE_EDITING));
		p_list->push_back(PropertyInfo(Variant::INT_ARRAY, numbered("faces/", i, "/indices"), PropertyInfo::USAGE_DEFAULT));
	}
	for (int i = 0; i < edge_count; i++) {
		p_list->push_back(PropertyInfo(Variant::INT_ARRAY, numbered("edges/", i, ""), PropertyInfo::USAGE_DEFAULT));
	}
	for (int i = 0; i < vertex_count; i++) {
		p_list->push_back(PropertyInfo(Variant::VECTOR3, numbered("verts/", i, ""), PropertyInfo::USAGE_DEFAULT));
	}
}

// An INT_ARRAY Variant of the values; NIL, after the array's own report, when
// there are none.
static Variant int_array(const int *p_values, int p_count) {
	DVector<int> array;
	if (p_count > 0 && array.resize(p_count) == OK) {
		array.write_lock();
		int *w = array.write();
		for (int i = 0; i < p_count; i++) {
			w[i] = p_values[i];
		}
		array.write_unlock();
	}
	Variant v;
	v.set_int_array(array);
	return v;
}

Variant ConvexPolygonVolume::get(String p_path) const {
	if (p_path == "face_count") {
		return face_count;
	}
	if (p_path == "edge_count") {
		return edge_count;
	}
	if (p_path == "vertex_count") {
		return vertex_count;
	}
	if (p_path == "face_indices") {
		// Corner counts, not vertex indices, in the form the constructor takes: a cube gives six
		// 4s. The indices themselves are under "faces/N/indices".
		Vector<int> counts;
		counts.resize(face_count);
		for (int i = 0; i < counts.size(); i++) {
			counts[i] = faces[i].index_count;
		}
		return int_array(counts.size() ? &counts[0] : nullptr, counts.size());
	}
	if (p_path.left(6) == "faces/") {
		int index = p_path.get_slice("/", 1).to_int();
		ERR_FAIL_INDEX_V(index, get_face_count(), Variant());
		String what = p_path.get_slice("/", 2);
		if (what == "plane") {
			// Goes through the accessor so that a stale plane is rebuilt first.
			return get_face_plane(index);
		}
		if (what == "indices") {
			return int_array(faces[index].indices, faces[index].index_count);
		}
		return Variant();
	}
	if (p_path.left(6) == "edges/") {
		int index = p_path.get_slice("/", 1).to_int();
		ERR_FAIL_INDEX_V(index, get_edge_count(), Variant());
		return int_array(edges[index].indices, 2);
	}
	if (p_path.left(6) == "verts/") {
		int index = p_path.get_slice("/", 1).to_int();
		ERR_FAIL_INDEX_V(index, get_vertex_count(), Variant());
		return vertices[index];
	}
	return Variant();
}

void ConvexPolygonVolume::set(String p_path, const Variant &p_value) {
	// The counts come with the creation parameters: a stored face, edge or
	// corner past them, or a face's indices of another count, do not fit the
	// volume that was made.
	if (p_path.left(6) == "faces/") {
		check_stored_index(p_path.get_slice("/", 1), get_face_count());
		int index = p_path.get_slice("/", 1).to_int();
		ERR_FAIL_INDEX(index, get_face_count());
		if (p_path.get_slice("/", 2) != "indices") {
			return;
		}
		ERR_FAIL_COND(p_value.get_type()!=Variant::INT_ARRAY);
		if (p_value.size() != get_face_index_count(index)) {
			refuse_stored();
		}
		// The count has to match exactly, since the face's index array cannot be resized here.
		ERR_FAIL_COND(p_value.size()!=get_face_index_count(index));
		for (int i = 0; i < p_value.size(); i++) {
			// Each index is checked on its own: one out of range is reported and left out, while
			// the rest of the face is still written.
			set_face_index(index, i, p_value.array_get_int(i));
		}
	} else if (p_path.left(6) == "edges/") {
		check_stored_index(p_path.get_slice("/", 1), get_edge_count());
		int index = p_path.get_slice("/", 1).to_int();
		ERR_FAIL_INDEX(index, get_edge_count());
		ERR_FAIL_COND(p_value.get_type()!=Variant::INT_ARRAY);
		ERR_FAIL_COND(p_value.size()!=2);
		set_edge_v1(index, p_value.array_get_int(0));
		set_edge_v2(index, p_value.array_get_int(1));
	} else if (p_path.left(5) == "verts") {
		check_stored_index(p_path.get_slice("/", 1), get_vertex_count());
		int index = p_path.get_slice("/", 1).to_int();
		ERR_FAIL_INDEX(index, get_vertex_count());
		// Stored data of another kind would otherwise move the corner to the origin.
		ERR_FAIL_COND(p_value.get_type()!=Variant::VECTOR3);
		set_vertex(index, p_value.get_vector3());
	}
}

Variant ConvexPolygonVolume::call(String p_method, const List<Variant> &p_params) {
	(void)p_params;
	if (p_method == "needs_presave") {
		// Shared geometry is stored before the nodes that refer to it.
		return true;
	}
	return Variant();
}

// Makes a volume with its counts fixed and its indices and positions still to be filled in through
// set(). Every refusal gives back an empty reference.
IAPIRef ConvexPolygonVolume::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	ERR_FAIL_COND_V(!p_params.has("face_count"), IRef<IAPI>());
	ERR_FAIL_COND_V(!p_params.has("face_indices"), IRef<IAPI>());
	ERR_FAIL_COND_V(!p_params.has("vertex_count"), IRef<IAPI>());
	ERR_FAIL_COND_V(!p_params.has("edge_count"), IRef<IAPI>());
	ERR_FAIL_COND_V(p_params.get("face_indices").get_type()!=Variant::INT_ARRAY, IRef<IAPI>());
	DVector<int> indices = p_params.get("face_indices").get_int_array();
	ERR_FAIL_COND_V(indices.size()==0, IRef<IAPI>());
	int face_count = p_params.get("face_count").get_int();
	int vertex_count = p_params.get("vertex_count").get_int();
	int edge_count = p_params.get("edge_count").get_int();
	// The constructor reads one index count per face: a shorter list would be read past its end.
	ERR_FAIL_COND_V(indices.size()<face_count, IRef<IAPI>());

	// The lock is held across the constructor because it reads the counts through the raw pointer;
	// it keeps no pointer to them afterwards.
	indices.read_lock();
	ConvexPolygonVolume *volume = memnew(ConvexPolygonVolume(face_count, indices.read(), edge_count, vertex_count));
	indices.read_unlock();
	// A constructor has no return value, so refused counts or a failed allocation show only in the
	// object, which is then deleted here.
	if (!volume->is_valid()) {
		memdelete(volume);
		ERR_PRINT("Invalid Convex volume");
		return IRef<IAPI>();
	}
	return iref_from_new<IAPI>(volume);
}

/* Queries */

void ConvexPolygonVolume::place(const Matrix4 &p_transform, const Vector3 &p_local, Vector3 &r_world) const {
	p_transform.transform_copy(p_local, r_world);
}

// A world direction in the volume's local axes: its dot products with the
// axis columns (the transposed rotation; a scale is not taken out).
static Vector3 to_local_axes(const Matrix4 &p_transform, const Vector3 &p_direction) {
	// For a direction d and a placement with axes M, d.(Mv) equals (transposed M d).v, so ranking
	// local vertices against this vector gives their world order without placing each one. The
	// translation adds the same amount to every vertex and can be left out.
	return Vector3(p_direction.dot(p_transform.get_x()), p_direction.dot(p_transform.get_y()), p_direction.dot(p_transform.get_z()));
}

// The first vertex seeds both ends, so the caller's old values do not matter, but an empty volume
// leaves them untouched. The axis is not normalised: its length scales the range. A cube from -1
// to 1 moved to x = 5 gives 4 to 6 along (1,0,0).
void ConvexPolygonVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const {
	for (int i = 0; i < vertex_count; i++) {
		Vector3 p;
		place(p_transform, vertices[i], p);
		float d = p_axis.dot(p);
		if (i == 0 || d < r_min) {
			r_min = d;
		}
		if (i == 0 || d > r_max) {
			r_max = d;
		}
	}
}

// Gives the index of the vertex furthest along the direction, the lowest index on a tie, or -1 for
// an empty volume. Both ways through keep the same tie rule, so the choice does not depend on the
// hull's size. p_small may be true only while the small hull's copies are current.
int ConvexPolygonVolume::support_vertex(const Vector3 &p_local, bool p_small) const {
#ifdef __SSE2__
	if (p_small) {
		// Every vertex's dot with the direction, local.dot(v)'s sums in its
		// order; the first of the greatest is the support vertex. A dot that
		// is not a number is never taken past the first, so such a direction
		// goes the long way.
		const __m128 lx = _mm_set1_ps(p_local.x), ly = _mm_set1_ps(p_local.y), lz = _mm_set1_ps(p_local.z);
		// These loads need small.x, small.y and small.z to lie on 16-byte boundaries.
		__m128 low = _mm_add_ps(_mm_add_ps(_mm_mul_ps(lx, _mm_load_ps(small.x)), _mm_mul_ps(ly, _mm_load_ps(small.y))), _mm_mul_ps(lz, _mm_load_ps(small.z)));
		__m128 high = _mm_add_ps(_mm_add_ps(_mm_mul_ps(lx, _mm_load_ps(small.x + 4)), _mm_mul_ps(ly, _mm_load_ps(small.y + 4))), _mm_mul_ps(lz, _mm_load_ps(small.z + 4)));
		// One comparison covers all eight dots: a lane passes only if its low and its high value
		// are both numbers.
		if ((_mm_movemask_ps(_mm_cmpord_ps(low, high)) & 15) == 15) {
			// Folds eight values into one maximum and spreads it over all lanes. Low (1,5,2,0) and
			// high (3,4,7,5) give (3,5,7,5), then 7. The maximum is a copy of one of the dots, so
			// comparing for equality finds it: here bit 6, vertex 6.
			__m128 m = _mm_max_ps(low, high);
			m = _mm_max_ps(m, _mm_movehl_ps(m, m));
			m = _mm_max_ps(m, _mm_shuffle_ps(m, m, 0x55));
			m = _mm_shuffle_ps(m, m, 0);
			// Lanes past the last vertex repeat the first, which comes before them.
			return __builtin_ctz(_mm_movemask_ps(_mm_cmpeq_ps(low, m)) | (_mm_movemask_ps(_mm_cmpeq_ps(high, m)) << 4));
		}
	}
#else
	(void)p_small;
#endif
	int vertex = -1;
	float best = 0;
	for (int i = 0; i < vertex_count; i++) {
		float d = p_local.dot(vertices[i]);
		// The strict comparison keeps the first of equal vertices.
		if (vertex == -1 || d > best) {
			best = d;
			vertex = i;
		}
	}
	return vertex;
}

// Looks only at faces that hold the support vertex and gives -1 when none faces the direction
// closely enough.
int ConvexPolygonVolume::support_face(const Vector3 &p_local, int p_vertex, bool p_small) const {
	int best_face = -1;
	float best_face_dot = 0;
	// A face nearly facing the direction (the direction is used unnormalised).
	auto consider = [&](int p_face) {
		float d = p_local.dot(p_small ? small.face_normal[p_face] : faces[p_face].plane.normal);
		// For unit vectors 0.98 allows about 11.5 degrees; a direction of length 2 passes from a
		// cosine of 0.49, about 61 degrees. On a tie the later face wins, and both loops below go
		// by rising index, so they agree.
		if (d >= 0.98 && (best_face == -1 || d >= best_face_dot)) {
			best_face = p_face;
			best_face_dot = d;
		}
	};
	if (p_small) {
		// Takes the set bits from the lowest up, clearing one each time: a mask of binary 10100
		// visits faces 2 and 4.
		for (uint32_t holding = small.faces_of[p_vertex]; holding; holding &= holding - 1) {
			consider(__builtin_ctz(holding));
		}
		return best_face;
	}
	for (int i = 0; i < face_count; i++) {
		bool has_support = false;
		for (int j = 0; j < faces[i].index_count && !has_support; j++) {
			has_support = faces[i].indices[j] == p_vertex;
		}
		if (has_support) {
			consider(i);
		}
	}
	return best_face;
}

int ConvexPolygonVolume::support_edge(const Vector3 &p_local, int p_vertex, bool p_small) const {
	int best_edge = -1;
	float best_edge_dot = 0;
	// An edge through the vertex nearly at right angles to the direction.
	auto consider = [&](int p_edge) {
		float d = Math::absf(p_local.dot(p_small ? small.edge_normal[p_edge] : edges[p_edge].normal));
		// The absolute value is taken because an edge has no preferred end. For unit vectors 0.02
		// is about 1.1 degrees away from a right angle. The later of two equal edges wins.
		if (d <= 0.02 && (best_edge == -1 || d <= best_edge_dot)) {
			best_edge = p_edge;
			best_edge_dot = d;
		}
	};
	if (p_small) {
		for (uint32_t holding = small.edges_of[p_vertex]; holding; holding &= holding - 1) {
			consider(__builtin_ctz(holding));
		}
		return best_edge;
	}
	for (int i = 0; i < edge_count; i++) {
		if (edges[i].indices[0] == p_vertex || edges[i].indices[1] == p_vertex) {
			consider(i);
		}
	}
	return best_edge;
}

// Gives the placed points that touch furthest along the direction: a face's corners, else an
// edge's two ends, else one vertex. With p_max below 1, or with an empty volume, r_count is not
// written, so the caller has to set it beforehand.
void ConvexPolygonVolume::get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const {
	if (p_max < 1) {
		return;
	}
	regenerate_caches();
	Vector3 local = to_local_axes(p_transform, p_direction);
	// The small hull cache holds only while both caches are clean: a rebuild
	// that stopped at a bad index leaves them waiting.
	bool small_hull = small.faces_ready && small.edges_ready && !face_plane_caches_dirty && !edge_normal_caches_dirty;

	int vert_support_idx = support_vertex(local, small_hull);
	ERR_FAIL_COND(vert_support_idx==-1);
	// The small hull's copies hold the same values, in the volume itself.
	auto vertex = [&](int p_index) { return small_hull ? small.vertex(p_index) : vertices[p_index]; };

	// With room for one point the face and edge searches could add nothing, so they are skipped.
	if (p_max == 1) {
		place(p_transform, vertex(vert_support_idx), p_supports[0]);
		r_count = 1;
		return;
	}

	int best_face = support_face(local, vert_support_idx, small_hull);
	if (best_face != -1) {
		int corners = small_hull ? small.corner_count[best_face] : faces[best_face].index_count;
		// Corners are given in face order and cut off at p_max: six corners with room for four
		// give corners 0 to 3.
		int count = corners < p_max ? corners : p_max;
		for (int i = 0; i < count; i++) {
			place(p_transform, vertex(small_hull ? small.corners[best_face][i] : faces[best_face].indices[i]), p_supports[i]);
		}
		r_count = count;
		return;
	}

	// Else an edge through the support vertex nearly at right angles to it.
	int best_edge = support_edge(local, vert_support_idx, small_hull);
	if (best_edge != -1) {
		// Both ends fit, since a p_max of 1 has already returned.
		for (int end = 0; end < 2; end++) {
			place(p_transform, vertex(small_hull ? small.edge_ends[best_edge][end] : edges[best_edge].indices[end]), p_supports[end]);
		}
		r_count = 2;
		return;
	}

	place(p_transform, vertex(vert_support_idx), p_supports[0]);
	r_count = 1;
}

// Clips the segment against each face plane in turn; what is left at the end lies inside. A start
// point inside the volume gives true with r_point at p_from and a zero normal. The outputs are
// written along the way, so they mean nothing when the result is false.
bool ConvexPolygonVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const {
	regenerate_caches();
	r_point = p_from;
	r_normal = Vector3();
	Vector3 from = p_from;
	Vector3 to = p_to;
	for (int i = 0; i < face_count; i++) {
		// A copy, because the transform is applied in place and the cached plane has to stay
		// local.
		Plane plane = faces[i].plane;
		p_transform.transform(plane);
		// The side is 1 in front of the face (outside), 0 within the tolerance of its plane and -1
		// behind it.
		int side_from = plane.has_point(from, PLANE_TOLERANCE) ? 0 : (plane.is_point_over(from) ? 1 : -1);
		int side_to = plane.has_point(to, PLANE_TOLERANCE) ? 0 : (plane.is_point_over(to) ? 1 : -1);
		// The ends tested are those already clipped. For a cube from -1 to 1 and a segment from
		// (3,0,0) to (0,3,0), the +x face moves the start to (1,2,0); both ends are then in front
		// of the +y face, so it misses.
		if (side_from == side_to) {
			if (side_to >= 0) {
				return false; // wholly in front of this face, or in its plane
			}
			continue;
		}
		Vector3 cut;
		if (plane.get_intersection_with_segment(from, to, &cut, PLANE_TOLERANCE) != Plane::INTERSECT_POINT) {
			continue;
		}
		if (side_from == 1) {
			// The segment enters through this face.
			from = cut;
			r_point = cut;
			r_normal = plane.normal;
		} else if (side_to == 1) {
			// The segment leaves here: only the far end is shortened, and the hit stays as it was.
			to = cut;
		}
	}
	return true;
}

Rect3 ConvexPolygonVolume::compute_AABB(const Matrix4 &p_transform) const {
	Rect3 box;
	for (int i = 0; i < vertex_count; i++) {
		Vector3 p;
		place(p_transform, vertices[i], p);
		// The first vertex starts the box, so it does not have to contain any point but the
		// volume's own. Placing every vertex, and not the corners of the local box, keeps the
		// result tight when the volume is turned.
		if (i == 0) {
			box.pos = p;
			box.size = Vector3();
		} else {
			box.expand_to(p);
		}
	}
	return box;
}

Vector3 ConvexPolygonVolume::get_local_inertia(float p_mass) const {
	// The inertia of the solid box around the vertices.
	Vector3 size = compute_AABB(Matrix4()).size;
	// One twelfth, from the solid box formula: a 2 by 2 by 2 box of mass 12 gives (4 + 4) * 12 /
	// 12 = 8 about each axis.
	const float k = 0.0833333f;
	return Vector3((size.y * size.y + size.z * size.z) * p_mass * k, (size.x * size.x + size.z * size.z) * p_mass * k,
			(size.x * size.x + size.y * size.y) * p_mass * k);
}

Rect3 ConvexPolygonVolume::local_box() const {
	// The qualified name calls this class's own version even if a derived class overrides
	// compute_AABB.
	return ConvexPolygonVolume::compute_AABB(Matrix4());
}

// The middle of the local box, then placed; it is neither the mean of the vertices nor the centre
// of mass. Vertices from x = 0 to x = 4 give 2, however many crowd at one end. Taking the middle
// before placing keeps it at the same spot in the volume as it turns.
Vector3 ConvexPolygonVolume::get_center(const Matrix4 &p_transform) const {
	if (vertex_count == 0) {
		return p_transform.get_translation();
	}
	Rect3 box = local_box();
	Vector3 center = box.pos + box.size / 2;
	Vector3 placed;
	place(p_transform, center, placed);
	return placed;
}
