// TriangleMeshVolume: the tree build, the stored "triangles" form, and the queries over the vertex set and the box tree.
#include "collision/triangle_mesh_volume.h"

#include <stdint.h>
#include <string.h>

#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "os/memory.h"
#include "types/sort_array.h"

namespace {

// The name the box goes by in the reports.
typedef Rect3 AABB;

struct _TriangleMeshVolume_AABBSort {
	int index;
	float key;
	bool operator<(const _TriangleMeshVolume_AABBSort &p_other) const { return key < p_other.key; }
};

bool is_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

bool is_finite(const Matrix4 &p_m) {
	for (int i = 0; i < 16; i++) {
		if (!std::isfinite(p_m.elements[i])) {
			return false;
		}
	}
	return true;
}

bool is_finite(const Rect3 &p_box) {
	return is_finite(p_box.pos) && is_finite(p_box.size);
}

// A stored value beyond the float range becomes an infinity (the plain
// conversion is undefined there), so that the build leaves its face out.
float to_float(double p_value) {
	if (std::isnan(p_value) || std::fabs(p_value) <= (double)FLT_MAX) {
		return (float)p_value;
	}
	return p_value > 0 ? INFINITY : -INFINITY;
}

Vector3 clockwise_normal(const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2) {
	return Vector3::cross(p_v0 - p_v2, p_v0 - p_v1).get_normalized();
}

// The box spanning the eight corners of p_box, each carried by p_carry.
Rect3 corners_box(const Rect3 &p_box, const Matrix4 &p_transform, Vector3 (*p_carry)(const Matrix4 &, const Vector3 &)) {
	Rect3 box(p_carry(p_transform, p_box.pos), Vector3());
	for (int i = 1; i < 8; i++) {
		box.expand_to(p_carry(p_transform, p_box.get_corner(i & 1, (i >> 1) & 1, (i >> 2) & 1)));
	}
	return box;
}

Rect3 face_box(const Face3 &p_face) {
	Rect3 box(p_face.vertex[0], Vector3());
	box.expand_to(p_face.vertex[1]);
	box.expand_to(p_face.vertex[2]);
	return box;
}

// Vertices are shared when their coordinates compare equal as floats; -0 and 0
// do, so both map to the key of 0.
struct VertexKey {
	uint32_t bits[3];

	explicit VertexKey(const Vector3 &p_v) {
		const float c[3] = { p_v.x == 0 ? 0.0f : p_v.x, p_v.y == 0 ? 0.0f : p_v.y, p_v.z == 0 ? 0.0f : p_v.z };
		memcpy(bits, c, sizeof(bits));
	}
	bool operator==(const VertexKey &p_other) const {
		return bits[0] == p_other.bits[0] && bits[1] == p_other.bits[1] && bits[2] == p_other.bits[2];
	}
};

struct VertexKeyHash {
	size_t operator()(const VertexKey &p_key) const {
		uint64_t h = 1469598103934665603ull;
		for (uint32_t b : p_key.bits) {
			h = (h ^ b) * 1099511628211ull;
		}
		return (size_t)h;
	}
};

} // namespace

// The build works on plain arrays and hands each one to its DVector once: a
// DVector resizes its block on every append.
struct TriangleMeshVolume::Builder {
	std::vector<Face3> faces;
	std::vector<int> order; // face indices; each split sorts its own range of them
	std::vector<_TriangleMeshVolume_AABBSort> records;
	std::vector<Vector3> vertices;
	std::vector<Triangle> triangles;
	std::vector<Node> nodes;
	// A hash in place of the linear search over the vertices so far; the
	// first-met order and exact sharing stay the same.
	std::unordered_map<VertexKey, int, VertexKeyHash> vertex_index;

	int find_or_add_vertex(const Vector3 &p_v) {
		auto found = vertex_index.emplace(VertexKey(p_v), (int)vertices.size());
		if (found.second) {
			vertices.push_back(p_v);
		}
		return found.first->second;
	}

	int add_triangle(const Face3 &p_face) {
		Triangle t;
		for (int i = 0; i < 3; i++) {
			t.indices[i] = find_or_add_vertex(p_face.vertex[i]);
		}
		t.normal = clockwise_normal(p_face.vertex[0], p_face.vertex[1], p_face.vertex[2]);
		triangles.push_back(t);
		Node leaf;
		leaf.triangle = (int)triangles.size() - 1;
		leaf.aabb = face_box(p_face);
		nodes.push_back(leaf);
		return (int)nodes.size() - 1;
	}

	// The faces order[p_first .. p_first + p_count - 1]; p_count >= 1.
	int split(int p_first, int p_count) {
		if (p_count == 1) {
			return add_triangle(faces[order[p_first]]);
		}
		const Face3 &first = faces[order[p_first]];
		Rect3 box(first.vertex[0], Vector3());
		for (int i = 0; i < p_count; i++) {
			const Face3 &f = faces[order[p_first + i]];
			for (int j = 0; j < 3; j++) {
				box.expand_to(f.vertex[j]);
			}
		}
		int axis = box.get_longest_axis_index();
		_TriangleMeshVolume_AABBSort *sort = &records[p_first];
		for (int i = 0; i < p_count; i++) {
			Vector3 median = faces[order[p_first + i]].get_median_point();
			sort[i].index = order[p_first + i];
			sort[i].key = (&median.x)[axis];
		}
		SortArray<_TriangleMeshVolume_AABBSort>().sort(sort, p_count);
		for (int i = 0; i < p_count; i++) {
			order[p_first + i] = sort[i].index;
		}
		int half = p_count / 2;
		int left = split(p_first, half);
		int right = split(p_first + half, p_count - half);
		Node inner;
		inner.left = left;
		inner.right = right;
		inner.aabb = box;
		nodes.push_back(inner);
		return (int)nodes.size() - 1;
	}
};

namespace {

template <class T>
void fill(DVector<T> &r_vector, const std::vector<T> &p_from) {
	r_vector.resize((int)p_from.size());
	if (p_from.empty()) {
		return;
	}
	r_vector.write_lock();
	T *w = r_vector.write();
	if (w) {
		for (size_t i = 0; i < p_from.size(); i++) {
			w[i] = p_from[i];
		}
	}
	r_vector.write_unlock();
}

} // namespace

// Locks the three arrays for one query and points the cache members at them.
// A query made from inside a face callback gets the same pointers, and the
// outer query's are put back when the inner one ends.
class TriangleMeshVolume::ArrayLock {
	const TriangleMeshVolume &mesh;
	const Vector3 *saved_vertices;
	int saved_vertex_count;
	const Triangle *saved_triangles;
	int saved_triangle_count;
	const Node *saved_nodes;
	int saved_node_count;

public:
	explicit ArrayLock(const TriangleMeshVolume &p_mesh) :
			mesh(p_mesh),
			saved_vertices(p_mesh.vertices_cache),
			saved_vertex_count(p_mesh.vertices_cache_size),
			saved_triangles(p_mesh.triangles_cache),
			saved_triangle_count(p_mesh.triangles_cache_size),
			saved_nodes(p_mesh.aabb_tree_cache),
			saved_node_count(p_mesh.aabb_tree_cache_size) {
		mesh.vertices_cache_size = mesh.vertices.size();
		mesh.triangles_cache_size = mesh.triangles.size();
		mesh.aabb_tree_cache_size = mesh.aabb_tree.size();
		mesh.vertices.read_lock();
		mesh.triangles.read_lock();
		mesh.aabb_tree.read_lock();
		mesh.vertices_cache = mesh.vertices.read();
		mesh.triangles_cache = mesh.triangles.read();
		mesh.aabb_tree_cache = mesh.aabb_tree.read();
		// An array that could not be read counts as empty.
		if (!mesh.vertices_cache) {
			mesh.vertices_cache_size = 0;
		}
		if (!mesh.triangles_cache) {
			mesh.triangles_cache_size = 0;
		}
		if (!mesh.aabb_tree_cache) {
			mesh.aabb_tree_cache_size = 0;
		}
	}
	~ArrayLock() {
		mesh.aabb_tree.read_unlock();
		mesh.triangles.read_unlock();
		mesh.vertices.read_unlock();
		mesh.vertices_cache = saved_vertices;
		mesh.vertices_cache_size = saved_vertex_count;
		mesh.triangles_cache = saved_triangles;
		mesh.triangles_cache_size = saved_triangle_count;
		mesh.aabb_tree_cache = saved_nodes;
		mesh.aabb_tree_cache_size = saved_node_count;
	}
};

TriangleMeshVolume::TriangleMeshVolume() {}

TriangleMeshVolume::TriangleMeshVolume(const DVector<Face3> &p_faces) {
	if (p_faces.size() > 0) {
		root_idx = split_faces(p_faces);
	}
	configured = true;
}

TriangleMeshVolume::~TriangleMeshVolume() {}

void TriangleMeshVolume::clear() {
	vertices.clear();
	triangles.clear();
	aabb_tree.clear();
	root_idx = -1;
}

int TriangleMeshVolume::split_faces(const DVector<Face3> &p_faces) {
	ERR_FAIL_COND_V(p_faces.size()==0, -1);
	clear();
	Builder builder;
	int count = p_faces.size();
	builder.faces.reserve((size_t)count);
	int without_area = 0;
	int not_finite = 0;
	p_faces.read_lock();
	const Face3 *faces = p_faces.read();
	for (int i = 0; faces && i < count; i++) {
		const Face3 &f = faces[i];
		if (!is_finite(f.vertex[0]) || !is_finite(f.vertex[1]) || !is_finite(f.vertex[2])) {
			not_finite++;
			continue;
		}
		// A triangle without a normal is hit by no segment and touched by no
		// volume; it would only cost a leaf.
		if (!(clockwise_normal(f.vertex[0], f.vertex[1], f.vertex[2]).squared_length() > 0.5f)) {
			without_area++;
			continue;
		}
		builder.faces.push_back(f);
	}
	p_faces.read_unlock();
	if (not_finite > 0) {
		ERR_PRINT("Faces with a coordinate that is not a finite number were left out of the mesh.");
	}
	if (without_area > 0) {
		ERR_PRINT("Faces without area were left out of the mesh.");
	}
	int kept = (int)builder.faces.size();
	ERR_FAIL_COND_V(kept==0, -1);

	builder.order.resize((size_t)kept);
	for (int i = 0; i < kept; i++) {
		builder.order[i] = i;
	}
	builder.records.resize((size_t)kept);
	builder.vertices.reserve((size_t)kept);
	builder.triangles.reserve((size_t)kept);
	builder.nodes.reserve((size_t)kept * 2 - 1);
	builder.vertex_index.reserve((size_t)kept * 3);
	int root = builder.split(0, kept);
	fill(vertices, builder.vertices);
	fill(triangles, builder.triangles);
	fill(aabb_tree, builder.nodes);
	return root;
}

void TriangleMeshVolume::set(String p_path, const Variant &p_value) {
	if (p_path != "triangles") {
		return;
	}
	clear();
	int face_count = p_value.size() / 9;
	// The stored form is an array of reals. A script may hand any array of
	// numbers (a Lua table arrives as an array of variants): those are read
	// element by element instead of being refused once per element.
	bool reals = p_value.get_type() == Variant::REAL_ARRAY;
	DVector<double> stored = reals ? p_value.get_real_array() : DVector<double>();
	DVector<Face3> faces;
	faces.resize(face_count);
	if (face_count > 0) {
		stored.read_lock();
		const double *r = stored.read();
		faces.write_lock();
		Face3 *w = faces.write();
		for (int i = 0; w && i < face_count; i++) {
			for (int j = 0; j < 9; j++) {
				int at = i * 9 + j;
				double value = r ? r[at] : (reals ? 0.0 : p_value.array_get(at).get_real());
				(&w[i].vertex[j / 3].x)[j % 3] = to_float(value);
			}
		}
		faces.write_unlock();
		stored.read_unlock();
	}
	root_idx = split_faces(faces);
	configured = true;
}

Variant TriangleMeshVolume::get(String p_path) const {
	if (p_path != "triangles" || !configured) {
		return Variant();
	}
	int count = triangles.size();
	Variant v;
	v.create(Variant::REAL_ARRAY, count * 9);
	if (count == 0) {
		return v;
	}
	ArrayLock lock(*this);
	for (int i = 0; i < triangles_cache_size; i++) {
		const Triangle &t = triangles_cache[i];
		for (int j = 0; j < 3; j++) {
			ERR_FAIL_INDEX_V(t.indices[j], vertices_cache_size, Variant());
			const Vector3 &p = vertices_cache[t.indices[j]];
			v.array_set_real(i * 9 + j * 3, p.x);
			v.array_set_real(i * 9 + j * 3 + 1, p.y);
			v.array_set_real(i * 9 + j * 3 + 2, p.z);
		}
	}
	return v;
}

void TriangleMeshVolume::get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::REAL_ARRAY, "triangles", PropertyInfo::USAGE_DEFAULT));
}

bool TriangleMeshVolume::is_concave() const {
	return true;
}

Volume::VolumeType TriangleMeshVolume::get_volume_type() const {
	return TRIANGLE_MESH;
}

Vector3 TriangleMeshVolume::to_world(const Matrix4 &p_transform, const Vector3 &p_local) {
	Vector3 v = p_local;
	return p_transform.transform(v);
}

Vector3 TriangleMeshVolume::to_local(const Matrix4 &p_transform, const Vector3 &p_world) {
	Vector3 d = p_world - p_transform.get_translation();
	return Vector3(p_transform.get_x().dot(d), p_transform.get_y().dot(d), p_transform.get_z().dot(d));
}

void TriangleMeshVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const {
	ERR_FAIL_COND(root_idx==-1);
	ERR_FAIL_COND(!configured);
	ArrayLock lock(*this);
	for (int i = 0; i < vertices_cache_size; i++) {
		float d = p_axis.dot(to_world(p_transform, vertices_cache[i]));
		if (i == 0) {
			r_min = d;
			r_max = d;
		} else {
			if (d > r_max) {
				r_max = d;
			}
			if (d < r_min) {
				r_min = d;
			}
		}
	}
}

void TriangleMeshVolume::get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const {
	ERR_FAIL_COND(!configured);
	ERR_FAIL_COND(root_idx==-1);
	// The one point needs room for one.
	ERR_FAIL_COND(p_max<1);
	ArrayLock lock(*this);
	Vector3 best;
	float best_dot = 0;
	for (int i = 0; i < vertices_cache_size; i++) {
		Vector3 p = to_world(p_transform, vertices_cache[i]);
		float d = p_direction.dot(p);
		if (i == 0 || d > best_dot) {
			best = p;
			best_dot = d;
		}
	}
	p_supports[0] = best;
	r_count = 1;
}

bool TriangleMeshVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const {
	ERR_FAIL_COND_V(!configured, false);
	ERR_FAIL_COND_V(root_idx==-1, false);
	// A coordinate that is not a number fails every test of the search the
	// same way, which would make some of them pass by not failing.
	bool finite = is_finite(p_transform) && is_finite(p_from) && is_finite(p_to);
	ERR_FAIL_COND_V(!finite, false);
	ArrayLock lock(*this);
	Vector3 f = to_local(p_transform, p_from);
	Vector3 g = to_local(p_transform, p_to);
	float best = 1e20f;
	Vector3 point;
	Vector3 normal;
	bool found = intersect_segment_find(f, g, point, normal, best, root_idx);
	if (found) {
		r_point = to_world(p_transform, point);
		r_normal = p_transform.transform_no_translation(normal);
	}
	return found;
}

bool TriangleMeshVolume::intersect_segment_find(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal, float &r_best, int p_node) const {
	ERR_FAIL_COND_V(!configured, false);
	ERR_FAIL_INDEX_V(p_node, aabb_tree_cache_size, false);
	const Node &node = aabb_tree_cache[p_node];
	if (!node.aabb.intersect_segment(p_from, p_to)) {
		return false;
	}
	if (node.triangle == -1) {
		bool found = false;
		if (node.left != -1) {
			found = intersect_segment_find(p_from, p_to, r_point, r_normal, r_best, node.left) || found;
		}
		if (node.right != -1) {
			found = intersect_segment_find(p_from, p_to, r_point, r_normal, r_best, node.right) || found;
		}
		return found;
	}
	ERR_FAIL_INDEX_V(node.triangle, triangles_cache_size, false);
	const Triangle &tr = triangles_cache[node.triangle];
	ERR_FAIL_INDEX_V(tr.indices[0], vertices_cache_size, false);
	ERR_FAIL_INDEX_V(tr.indices[1], vertices_cache_size, false);
	ERR_FAIL_INDEX_V(tr.indices[2], vertices_cache_size, false);
	const Vector3 &a = vertices_cache[tr.indices[0]];
	const Vector3 &b = vertices_cache[tr.indices[1]];
	const Vector3 &c = vertices_cache[tr.indices[2]];

	// Moller-Trumbore, with the segment's own length as the unit of k.
	Vector3 d = p_to - p_from;
	Vector3 e1 = b - a;
	Vector3 e2 = c - a;
	Vector3 p = Vector3::cross(d, e2);
	float det = e1.dot(p);
	if ((double)det > -1e-5 && (double)det < 1e-5) {
		return false;
	}
	float inv = 1.0f / det;
	Vector3 s = p_from - a;
	float u = s.dot(p) * inv;
	if (u < 0 || u > 1) {
		return false;
	}
	Vector3 q = Vector3::cross(s, e1);
	float w = d.dot(q) * inv;
	if (w < 0 || u + w > 1) {
		return false;
	}
	float k = e2.dot(q) * inv;
	if (!((double)k > 1e-5) || k > 1) {
		return false;
	}
	Vector3 hit = p_from + d * k;
	float dist = (hit - p_from).squared_length();
	if (dist >= r_best) {
		return true;
	}
	r_best = dist;
	r_point = hit;
	r_normal = tr.normal;
	return true;
}

Vector3 TriangleMeshVolume::get_local_inertia(float p_mass) const {
	ERR_FAIL_COND_V(!configured, Vector3());
	Vector3 s = compute_AABB(Matrix4()).size;
	const float factor = 0.0833333f;
	return Vector3((s.y * s.y + s.z * s.z) * p_mass * factor, (s.x * s.x + s.z * s.z) * p_mass * factor,
			(s.x * s.x + s.y * s.y) * p_mass * factor);
}

Rect3 TriangleMeshVolume::compute_AABB(const Matrix4 &p_transform) const {
	ERR_FAIL_COND_V(!configured, AABB());
	ERR_FAIL_COND_V(aabb_tree.size()==0, AABB());
	ERR_FAIL_INDEX_V(root_idx, aabb_tree.size(), Rect3());
	return corners_box(aabb_tree.get(root_idx).aabb, p_transform, to_world);
}

Vector3 TriangleMeshVolume::get_center(const Matrix4 &p_transform) const {
	return p_transform.get_translation();
}

void TriangleMeshVolume::intersect_AABB_with_faces(const Matrix4 &p_transform, const Rect3 &p_box, const Method2<const Face3 &, const Vector3 &> &p_callback) const {
	ERR_FAIL_COND(!configured);
	ERR_FAIL_COND(root_idx==-1);
	// A box that is not a number overlaps every node (no test says it is apart).
	bool finite = is_finite(p_transform) && is_finite(p_box);
	ERR_FAIL_COND(!finite);
	ArrayLock lock(*this);
	// Conservative: the local box spans the world box's eight corners.
	Rect3 local = corners_box(p_box, p_transform, to_local);
	intersect_AABB_with_faces_find(p_transform, local, p_callback, root_idx);
}

void TriangleMeshVolume::intersect_AABB_with_faces_find(const Matrix4 &p_transform, const Rect3 &p_box, const Method2<const Face3 &, const Vector3 &> &p_callback, int p_node) const {
	ERR_FAIL_COND(!configured);
	ERR_FAIL_INDEX(p_node, aabb_tree_cache_size);
	const Node &node = aabb_tree_cache[p_node];
	const Rect3 &a = node.aabb;
	for (int i = 0; i < 3; i++) {
		if ((&a.pos.x)[i] > (&p_box.pos.x)[i] + (&p_box.size.x)[i] || (&p_box.pos.x)[i] > (&a.pos.x)[i] + (&a.size.x)[i]) {
			return;
		}
	}
	if (node.triangle == -1) {
		if (node.left != -1) {
			intersect_AABB_with_faces_find(p_transform, p_box, p_callback, node.left);
		}
		if (node.right != -1) {
			intersect_AABB_with_faces_find(p_transform, p_box, p_callback, node.right);
		}
		return;
	}
	ERR_FAIL_INDEX(node.triangle, triangles_cache_size);
	const Triangle &tr = triangles_cache[node.triangle];
	ERR_FAIL_INDEX(tr.indices[0], vertices_cache_size);
	ERR_FAIL_INDEX(tr.indices[1], vertices_cache_size);
	ERR_FAIL_INDEX(tr.indices[2], vertices_cache_size);
	Face3 face(to_world(p_transform, vertices_cache[tr.indices[0]]), to_world(p_transform, vertices_cache[tr.indices[1]]),
			to_world(p_transform, vertices_cache[tr.indices[2]]));
	Vector3 normal = tr.normal;
	p_transform.transform_no_translation(normal);
	p_callback.call(face, normal);
}

IAPIRef TriangleMeshVolume::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	(void)p_params;
	return iref_from_new<IAPI>(memnew(TriangleMeshVolume));
}
