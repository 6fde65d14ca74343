// TriangleMeshVolume: the concave collision shape, a set of triangles with shared vertices under a tree of boxes.
#ifndef TRIANGLE_MESH_VOLUME_H
#define TRIANGLE_MESH_VOLUME_H

#include "collision/volume.h"
#include "types/dvector.h"

// The triangles need not enclose anything. Two queries go through the box
// tree: the triangles whose boxes meet a box (the concave separator's
// candidates) and the first hit of a segment. Support points, ranges, the
// bounding box and the inertia are those of the vertex set or of the root box.
//
// The queries are const but keep the locked arrays in the cache members while
// they run, so one mesh must not be queried from two threads at once, and a
// face callback must not change the mesh.
class TriangleMeshVolume : public Volume {
	IOBJ_TYPE(TriangleMeshVolume, Volume);

public:
	struct Triangle {
		Vector3 normal; // unit (V0 - V2) x (V0 - V1)
		int indices[3] = { 0, 0, 0 };
	};

	// A leaf holds one triangle; an inner node always has both children.
	// Children come before their parent, so the root is the last node.
	struct Node {
		int left = -1;
		int right = -1;
		int triangle = -1; // -1 for an inner node
		Rect3 aabb; // local space, around every vertex below
	};

private:
	DVector<Vector3> vertices;
	DVector<Triangle> triangles;
	DVector<Node> aabb_tree;

	mutable const Vector3 *vertices_cache = nullptr;
	mutable int vertices_cache_size = 0;
	mutable const Triangle *triangles_cache = nullptr;
	mutable int triangles_cache_size = 0;
	mutable const Node *aabb_tree_cache = nullptr;
	mutable int aabb_tree_cache_size = 0;

	int root_idx = -1;
	bool configured = false;

	struct Builder;
	class ArrayLock;

	void clear();
	// World point of a local one, and local point of a world one (the transform is rigid).
	static Vector3 to_world(const Matrix4 &p_transform, const Vector3 &p_local);
	static Vector3 to_local(const Matrix4 &p_transform, const Vector3 &p_world);

	bool intersect_segment_find(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal, float &r_best, int p_node) const;
	void intersect_AABB_with_faces_find(const Matrix4 &p_transform, const Rect3 &p_box, const Method2<const Face3 &, const Vector3 &> &p_callback, int p_node) const;

public:
	// "triangles": nine reals per triangle, the x, y, z of its three vertices.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;

	bool is_concave() const override;
	VolumeType get_volume_type() const override;
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const override;
	// The one vertex farthest along the direction (the first of equals); never an edge or a face.
	void get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const override;
	// The hit nearest to the segment's start, from either side of a triangle; a
	// hit at the very start does not count. The normal is the triangle's stored one.
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const override;
	// The inertia of a solid box of the root box's size.
	Vector3 get_local_inertia(float p_mass) const override;
	Rect3 compute_AABB(const Matrix4 &p_transform) const override;
	// The origin of the mesh's frame, not the middle of its triangles.
	Vector3 get_center(const Matrix4 &p_transform) const override;
	// Every triangle whose box overlaps the world box (touching counts), in the
	// leaves' order; the receiver does the exact test.
	void intersect_AABB_with_faces(const Matrix4 &p_transform, const Rect3 &p_box, const Method2<const Face3 &, const Vector3 &> &p_callback) const override;

	// Builds the tree over the faces and answers its root, or -1 for no faces.
	// Faces without area or with a coordinate that is not a finite number are
	// left out, after one report.
	int split_faces(const DVector<Face3> &p_faces);

	int get_vertex_count() const { return vertices.size(); }
	int get_triangle_count() const { return triangles.size(); }
	int get_node_count() const { return aabb_tree.size(); }
	int get_root_index() const { return root_idx; }
	bool is_configured() const { return configured; }
	const DVector<Vector3> &get_vertices() const { return vertices; }
	const DVector<Triangle> &get_triangles() const { return triangles; }
	const DVector<Node> &get_aabb_tree() const { return aabb_tree; }

	// An empty mesh that is given its triangles later, through "triangles".
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// Empty, and not configured.
	TriangleMeshVolume();
	// Configured, with a tree when the list is not empty.
	TriangleMeshVolume(const DVector<Face3> &p_faces);
	~TriangleMeshVolume() override;
};

#endif
