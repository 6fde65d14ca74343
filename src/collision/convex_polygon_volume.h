// ConvexPolygonVolume: the convex polyhedron collision shape (vertices, edges and faces in local space) and its builders.
#ifndef CONVEX_POLYGON_VOLUME_H
#define CONVEX_POLYGON_VOLUME_H

#include "collision/volume.h"
#include "types/dvector.h"
#include "types/math/face3.h"
#include "types/vector.h"

// The separators read faces, edges and vertices directly; everything else goes
// through the Volume slots. A face lists its vertices clockwise seen from
// outside, so its plane normal points out of the solid. The face planes and
// edge directions are caches, rebuilt by the first query that needs them after
// an edit, so one volume must not be queried from two threads at once.
class ConvexPolygonVolume : public Volume {
	IOBJ_TYPE(ConvexPolygonVolume, Volume);

public:
	struct Face {
		int *indices = nullptr; // owned; null when index_count is 0
		int index_count = 0;
		Plane plane; // cache, derived from the indices
		// Cache: the normal equals an earlier face's or its exact opposite (see
		// REPEAT_ROOM). The separating-axis tests leave such an axis out: it gives
		// the same ranges, mirrored, as the one tested before it.
		bool repeats = false;
	};

	struct Edge {
		int indices[2] = { 0, 0 }; // first and second vertex
		Vector3 normal; // cache: normalize(first - second)
		bool repeats = false; // cache: as Face::repeats, for the direction
	};

	// Cache: where the eight vertices are the corners of their own bounding
	// box (to a millionth of its size), that box, for cheap bounds on ranges.
	struct BoxShape {
		Vector3 centre;
		Vector3 half; // every one above zero
	};

	// Cache: the face normals or edge directions that repeat no earlier one,
	// in their order, one array per coordinate, the last row of four filled
	// up with copies of the first; kept only where they fit the room.
	struct KeptDirections {
		enum {
			ROOM = 8
		};
		alignas(16) float x[ROOM];
		alignas(16) float y[ROOM];
		alignas(16) float z[ROOM];
		int count = -1; // -1: more than the room, or not worked out
	};

	// Builders refuse inputs beyond these sizes: every builder is cubic or worse
	// in its input, and the counts of a stored or scripted volume size its arrays.
	enum {
		MAX_BUILD_PLANES = 512,
		MAX_BUILD_TRIANGLES = 4096,
		MAX_HULL_POINTS = 256,
		MAX_ELEMENTS = 65536, // faces, edges or vertices of one volume
		MAX_TOTAL_INDICES = 1 << 20, // face indices of one volume, all faces together
		// Repeated directions are looked for among this many faces or edges at
		// most (the search is quadratic); beyond it none is marked.
		REPEAT_ROOM = 64,
	};

private:
	Face *faces = nullptr;
	int face_count = 0;
	Edge *edges = nullptr;
	int edge_count = 0;
	Vector3 *vertices = nullptr;
	int vertex_count = 0;
	// The const queries rebuild the caches; the arrays themselves are reached
	// through pointers, so only the flags need to be mutable.
	mutable bool face_plane_caches_dirty = true;
	mutable bool edge_normal_caches_dirty = true;
	mutable BoxShape box_shape;
	mutable bool is_box = false; // part of the face plane caches
	mutable KeptDirections kept_faces; // part of the face plane caches
	mutable KeptDirections kept_edges; // part of the edge direction caches

	// Cache for the support of a hull of at most 8 vertices, 8 faces of at
	// most 8 corners and 16 edges, held in the volume itself so that a support
	// reads no other memory: the vertices one array per coordinate (the row of
	// four past the last filled up with the first), the faces and edges
	// holding each, and copies of the face normals, face corners and edges.
	struct SmallHull {
		enum {
			VERTICES = 8,
			FACES = 8,
			CORNERS = 8,
			EDGES = 16
		};
		alignas(16) float x[VERTICES];
		alignas(16) float y[VERTICES];
		alignas(16) float z[VERTICES];
		uint32_t faces_of[VERTICES];
		uint32_t edges_of[VERTICES];
		Vector3 face_normal[FACES];
		uint8_t corner_count[FACES];
		uint8_t corners[FACES][CORNERS];
		Vector3 edge_normal[EDGES];
		uint8_t edge_ends[EDGES][2];
		bool faces_ready = false; // part of the face plane caches
		bool edges_ready = false; // part of the edge direction caches

		Vector3 vertex(int p_index) const { return Vector3(x[p_index], y[p_index], z[p_index]); }
	};
	mutable SmallHull small;
	void regenerate_small_faces() const;
	void regenerate_small_edges() const;
	// get_support's steps, for a direction in local axes: the support vertex
	// (-1 with no vertices), then the face and the edge through it that
	// qualify (-1 for none); p_small where the small hull cache holds.
	int support_vertex(const Vector3 &p_local, bool p_small) const;
	int support_face(const Vector3 &p_local, int p_vertex, bool p_small) const;
	int support_edge(const Vector3 &p_local, int p_vertex, bool p_small) const;

	void regenerate_box_shape_cache() const;

	void clear();
	void regenerate_face_plane_caches() const;
	void regenerate_edge_normal_caches() const;
	void regenerate_caches() const;
	void place(const Matrix4 &p_transform, const Vector3 &p_local, Vector3 &r_world) const;
	Rect3 local_box() const;

	// create_from_planes, with the corners taken from p_points when given: the
	// points that lie on three or more planes.
	void build_from_planes(const Plane *p_planes, int p_count, const Vector<Vector3> *p_points);
	// Steps of create_from_planes.
	void store_faces(const Vector<Plane> &p_planes, const Vector<Vector3> &p_vertices);
	bool store_edges(const Vector<Plane> &p_planes);

	ConvexPolygonVolume(const ConvexPolygonVolume &) = delete;
	ConvexPolygonVolume &operator=(const ConvexPolygonVolume &) = delete;

public:
	// Empty geometry (invalid) until a builder fills it.
	ConvexPolygonVolume();
	// p_face_count faces with the given index counts, p_edge_count edges and
	// p_vertex_count vertices, all zero: filled afterwards through set or the
	// accessors. Counts below 3, index counts below 0 or above the vertex count,
	// and sizes beyond the limits above leave the volume empty after a report.
	ConvexPolygonVolume(int p_face_count, const int *p_face_indices, int p_edge_count, int p_vertex_count);
	// The solid behind every plane (normals point out of it).
	ConvexPolygonVolume(const Plane *p_planes, int p_count);
	// Triangles of a closed convex mesh wound clockwise from outside give their
	// planes directly; any other triangle list gives the hull of its corners.
	ConvexPolygonVolume(const DVector<Face3> &p_faces);
	// A box; extents (x, y, z) give the half sizes y along X, x along Y and z along Z.
	ConvexPolygonVolume(const Vector3 &p_extents);
	// No geometry: the arguments are ignored and the volume stays empty.
	ConvexPolygonVolume(int p_ignored_a, int p_ignored_b, float p_ignored_c);
	// A prism of p_sides sides about the local Y axis, touching the circle of the
	// radius, from -p_half_height to p_half_height; the first side faces +Z.
	ConvexPolygonVolume(int p_sides, float p_radius, float p_half_height);
	~ConvexPolygonVolume() override;

	// Builds the volume from half-space planes; on any failure the volume is
	// left empty after a report. Not for use on a finished volume.
	void create_from_planes(const Plane *p_planes, int p_count);
	// Builds the convex hull of the triangles' corners, whatever their winding.
	void create_from_generated_hull(const DVector<Face3> &p_faces);

	// Every triangle's clockwise plane has every corner of the list on or behind it.
	static bool is_geometry_convex(const DVector<Face3> &p_faces);
	// Every directed edge is met by exactly one opposite edge of another triangle.
	static bool is_geometry_closed(const DVector<Face3> &p_faces);

	int get_face_count() const { return face_count; }
	int get_face_index_count(int p_which) const;
	int get_face_index(int p_which, int p_index) const;
	void set_face_index(int p_which, int p_index, int p_vertex);
	Plane get_face_plane(int p_which) const;
	int get_edge_count() const { return edge_count; }
	int get_edge_v1(int p_which) const;
	int get_edge_v2(int p_which) const;
	void set_edge_v1(int p_which, int p_vertex);
	void set_edge_v2(int p_which, int p_vertex);
	// The unit direction from the edge's second vertex to its first; a zero
	// vector after a report for an index out of range.
	Vector3 get_edge_normal(int p_which) const;
	int get_vertex_count() const { return vertex_count; }
	Vector3 get_vertex(int p_which) const;
	void set_vertex(int p_which, const Vector3 &p_pos);
	// Faces, edges and vertices all exist.
	bool is_valid() const { return faces && edges && vertices; }
	// The arrays for the separators' inner loops. The face and edge arrays are
	// null while their caches wait to be rebuilt: the accessors above rebuild
	// them (and report what they find) when first asked.
	const Face *get_face_array() const { return face_plane_caches_dirty ? nullptr : faces; }
	const Edge *get_edge_array() const { return edge_normal_caches_dirty ? nullptr : edges; }
	const Vector3 *get_vertex_array() const { return vertices; }
	// The box the vertices make, or null when they make none (or the face
	// caches wait to be rebuilt).
	const BoxShape *get_box_shape() const { return face_plane_caches_dirty || !is_box ? nullptr : &box_shape; }
	// The face normals and edge directions the separating-axis tests take
	// (those that repeat no earlier one), or null when they do not fit the
	// room or their cache waits to be rebuilt.
	const KeptDirections *get_kept_face_normals() const { return face_plane_caches_dirty || kept_faces.count < 0 ? nullptr : &kept_faces; }
	const KeptDirections *get_kept_edge_directions() const { return edge_normal_caches_dirty || kept_edges.count < 0 ? nullptr : &kept_edges; }

	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	Variant call(String p_method, const List<Variant> &p_params) override;

	VolumeType get_volume_type() const override { return CONVEX_POLYGON; }
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const override;
	void get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const override;
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const override;
	Vector3 get_local_inertia(float p_mass) const override;
	Rect3 compute_AABB(const Matrix4 &p_transform) const override;
	Vector3 get_center(const Matrix4 &p_transform) const override;

	// The stored form's factory: needs "face_count", "face_indices" (one index
	// count per face), "vertex_count" and "edge_count"; null after a report.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);
};

#endif
