// ConvexPolygonVolume: storage, accessors, the stored form, the Volume queries and the builders (planes, triangles, hull, box, prism).
#include "collision/convex_polygon_volume.h"

#include <math.h>

#include "os/memory.h"

// Tolerances of the builders; each comparison says whether it runs in single
// or double precision, because both occur and the results depend on it.
static const float PLANE_TOLERANCE = 0.00001f;
static const double MERGE_DISTANCE = 0.0001;
static const double PARALLEL_LIMIT = 0.999;
static const float SNAP_STEP = 0.0001f;
static const float DEGENERATE_NORMAL = 0.8f;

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

/* Storage */

ConvexPolygonVolume::ConvexPolygonVolume() {}

void ConvexPolygonVolume::clear() {
	if (faces) {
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

ConvexPolygonVolume::ConvexPolygonVolume(int p_face_count, const int *p_face_indices, int p_edge_count, int p_vertex_count) {
	ERR_FAIL_COND(p_face_count<3);
	ERR_FAIL_COND(p_edge_count<3);
	ERR_FAIL_COND(p_vertex_count<3);
	// Stored data and scripts choose these numbers: they size the arrays below.
	ERR_FAIL_COND(p_face_count>MAX_ELEMENTS || p_edge_count>MAX_ELEMENTS || p_vertex_count>MAX_ELEMENTS);
	ERR_FAIL_COND(!p_face_indices);
	int total = 0;
	for (int i = 0; i < p_face_count; i++) {
		ERR_FAIL_COND(p_face_indices[i]<0 || p_face_indices[i]>p_vertex_count);
		total += p_face_indices[i];
		ERR_FAIL_COND(total>MAX_TOTAL_INDICES);
	}

	faces = memnew_arr(Face, p_face_count);
	edges = memnew_arr(Edge, p_edge_count);
	vertices = memnew_arr(Vector3, p_vertex_count);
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
		faces[i].index_count = p_face_indices[i];
		for (int j = 0; j < faces[i].index_count; j++) {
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
	return (p_a.x == p_b.x && p_a.y == p_b.y && p_a.z == p_b.z) || (p_a.x == -p_b.x && p_a.y == -p_b.y && p_a.z == -p_b.z);
}

// Marks each element whose direction lies on the line of an earlier one.
template <class T, class GetDirection>
void mark_repeats(T *p_items, int p_count, GetDirection p_direction) {
	for (int i = 0; i < p_count; i++) {
		p_items[i].repeats = false;
		for (int k = 0; p_count <= ConvexPolygonVolume::REPEAT_ROOM && k < i && !p_items[i].repeats; k++) {
			p_items[i].repeats = !p_items[k].repeats && same_line(p_direction(p_items[k]), p_direction(p_items[i]));
		}
	}
}

} // namespace

void ConvexPolygonVolume::regenerate_face_plane_caches() const {
	for (int i = 0; i < face_count; i++) {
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
			Vector3 fan_normal = Vector3::cross(p0 - pb, p0 - pa);
			fan_normal.normalize();
			normal_sum += fan_normal;
			d_sum += fan_normal.dot(p0);
		}
		// The mean of the fan normals, not renormalised: a warped face keeps a
		// shorter normal.
		real_t fans = (real_t)(faces[i].index_count - 2);
		faces[i].plane.normal = normal_sum / fans;
		faces[i].plane.d = d_sum / fans;
	}
	mark_repeats(faces, face_count, [](const Face &p_face) -> const Vector3 & { return p_face.plane.normal; });
	face_plane_caches_dirty = false;
}

void ConvexPolygonVolume::regenerate_edge_normal_caches() const {
	for (int i = 0; i < edge_count; i++) {
		ERR_FAIL_INDEX(edges[i].indices[0], vertex_count);
		ERR_FAIL_INDEX(edges[i].indices[1], vertex_count);
		edges[i].normal = vertices[edges[i].indices[0]] - vertices[edges[i].indices[1]];
		edges[i].normal.normalize();
	}
	mark_repeats(edges, edge_count, [](const Edge &p_edge) -> const Vector3 & { return p_edge.normal; });
	edge_normal_caches_dirty = false;
}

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
	face_plane_caches_dirty = true;
	edge_normal_caches_dirty = true;
}

/* Stored form */

static String numbered(const char *p_prefix, int p_number, const char *p_suffix) {
	return String(p_prefix) + String::num(p_number) + String(p_suffix);
}

void ConvexPolygonVolume::get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "face_count", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::INT, "vertex_count", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::INT, "edge_count", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "face_indices", PropertyInfo::USAGE_CREATION_PARAM));
	// Indices and edges come before the positions, so a stored volume restores
	// its topology first.
	for (int i = 0; i < face_count; i++) {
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
	if (p_path.left(6) == "faces/") {
		int index = p_path.get_slice("/", 1).to_int();
		ERR_FAIL_INDEX(index, get_face_count());
		if (p_path.get_slice("/", 2) != "indices") {
			return;
		}
		ERR_FAIL_COND(p_value.get_type()!=Variant::INT_ARRAY);
		ERR_FAIL_COND(p_value.size()!=get_face_index_count(index));
		for (int i = 0; i < p_value.size(); i++) {
			set_face_index(index, i, p_value.array_get_int(i));
		}
	} else if (p_path.left(6) == "edges/") {
		int index = p_path.get_slice("/", 1).to_int();
		ERR_FAIL_INDEX(index, get_edge_count());
		ERR_FAIL_COND(p_value.get_type()!=Variant::INT_ARRAY);
		ERR_FAIL_COND(p_value.size()!=2);
		set_edge_v1(index, p_value.array_get_int(0));
		set_edge_v2(index, p_value.array_get_int(1));
	} else if (p_path.left(5) == "verts") {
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

	indices.read_lock();
	ConvexPolygonVolume *volume = memnew(ConvexPolygonVolume(face_count, indices.read(), edge_count, vertex_count));
	indices.read_unlock();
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
	return Vector3(p_direction.dot(p_transform.get_x()), p_direction.dot(p_transform.get_y()), p_direction.dot(p_transform.get_z()));
}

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

void ConvexPolygonVolume::get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const {
	if (p_max < 1) {
		return;
	}
	regenerate_caches();
	Vector3 local = to_local_axes(p_transform, p_direction);

	int vert_support_idx = -1;
	float best = 0;
	for (int i = 0; i < vertex_count; i++) {
		float d = local.dot(vertices[i]);
		if (vert_support_idx == -1 || d > best) {
			best = d;
			vert_support_idx = i;
		}
	}
	ERR_FAIL_COND(vert_support_idx==-1);

	if (p_max == 1) {
		place(p_transform, vertices[vert_support_idx], p_supports[0]);
		r_count = 1;
		return;
	}

	// A face nearly facing the direction (the direction is used unnormalised).
	int best_face = -1;
	float best_face_dot = 0;
	for (int i = 0; i < face_count; i++) {
		bool has_support = false;
		for (int j = 0; j < faces[i].index_count && !has_support; j++) {
			has_support = faces[i].indices[j] == vert_support_idx;
		}
		if (!has_support) {
			continue;
		}
		float d = local.dot(faces[i].plane.normal);
		if (d >= 0.98 && (best_face == -1 || d >= best_face_dot)) {
			best_face = i;
			best_face_dot = d;
		}
	}
	if (best_face != -1) {
		const Face &face = faces[best_face];
		int count = face.index_count < p_max ? face.index_count : p_max;
		for (int i = 0; i < count; i++) {
			place(p_transform, vertices[face.indices[i]], p_supports[i]);
		}
		r_count = count;
		return;
	}

	// Else an edge through the support vertex nearly at right angles to it.
	int best_edge = -1;
	float best_edge_dot = 0;
	for (int i = 0; i < edge_count; i++) {
		if (edges[i].indices[0] != vert_support_idx && edges[i].indices[1] != vert_support_idx) {
			continue;
		}
		float d = Math::absf(local.dot(edges[i].normal));
		if (d <= 0.02 && (best_edge == -1 || d <= best_edge_dot)) {
			best_edge = i;
			best_edge_dot = d;
		}
	}
	if (best_edge != -1) {
		place(p_transform, vertices[edges[best_edge].indices[0]], p_supports[0]);
		place(p_transform, vertices[edges[best_edge].indices[1]], p_supports[1]);
		r_count = 2;
		return;
	}

	place(p_transform, vertices[vert_support_idx], p_supports[0]);
	r_count = 1;
}

bool ConvexPolygonVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const {
	regenerate_caches();
	r_point = p_from;
	r_normal = Vector3();
	Vector3 from = p_from;
	Vector3 to = p_to;
	for (int i = 0; i < face_count; i++) {
		Plane plane = faces[i].plane;
		p_transform.transform(plane);
		int side_from = plane.has_point(from, PLANE_TOLERANCE) ? 0 : (plane.is_point_over(from) ? 1 : -1);
		int side_to = plane.has_point(to, PLANE_TOLERANCE) ? 0 : (plane.is_point_over(to) ? 1 : -1);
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
	const float k = 0.0833333f;
	return Vector3((size.y * size.y + size.z * size.z) * p_mass * k, (size.x * size.x + size.z * size.z) * p_mass * k,
			(size.x * size.x + size.y * size.y) * p_mass * k);
}

Rect3 ConvexPolygonVolume::local_box() const {
	return ConvexPolygonVolume::compute_AABB(Matrix4());
}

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
