// MeshNode: the node that draws a mesh, with levels of detail, skinning, attachment to a bone, billboarding and a post matrix.
#ifndef MESH_NODE_H
#define MESH_NODE_H

#include "render/mesh.h"
#include "render/skeleton.h"
#include "scene/nodes/visual_node.h"
#include "types/signals/signals.h"

class SkeletonNode;

// Level 0 is the mesh used nearest to the camera; it alone gives the node's box,
// its visible geometry and the mesh the editing methods change. Meshes and
// skeletons are shared: editing one changes it for every holder.
class MeshNode : public VisualNode {
	IOBJ_TYPE(MeshNode, VisualNode);

public:
	enum {
		MAX_LOD_LEVEL = 4,
	};

private:
	WeakRef<SkeletonNode> skeleton_node;
	bool use_post_matrix = false;
	Matrix4 post_matrix;
	bool use_skeleton_node = false;
	bool huge_AABB = false;
	IRef<Mesh> mesh[MAX_LOD_LEVEL];
	IRef<Skeleton> skeleton;
	String bone_name;
	bool parent_in_place = true;
	bool billboard = false;

	// The nearest ancestor that really is a skeleton node, or null. A script
	// node that only claims the name is passed over: its memory is no skeleton.
	static SkeletonNode *as_skeleton_node(Node *p_node);
	// Poses the node on the first ancestor skeleton having bone_name; true when one had it.
	bool attach_to_bone();

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint);
	void _get_method_list(List<IAPI::MethodInfo> *p_list);
	void _call(const String &p_method, const List<Variant> &p_args, Variant &r_ret);

	// The editing methods answered through call.
	void make_collision_nodes();
	void force_make_trimesh_node();
	void apply_global_matrix();
	void flip_faces();
	// Both refuse, changing nothing, unless every surface holds triangles of the
	// first surface's format; with p_replace the result replaces the surfaces.
	void merge_surfaces(bool p_replace);
	void copy_last_surface();

public:
	Signal<> about_to_draw_signal;

	// Scripts may leave the level out: 0. Levels outside 0..3 are reported and ignored.
	void set_mesh(IRef<Mesh> p_mesh, int p_lod_level = 0);
	IRef<Mesh> get_mesh(int p_lod_level = 0) const;
	void set_skeleton(IRef<Skeleton> p_skeleton) { skeleton = p_skeleton; }
	IRef<Skeleton> get_skeleton() const { return skeleton; }
	// Forgets the skeleton node found so far, so that it is searched again.
	void set_use_skeleton_node(bool p_use);
	bool is_using_skeleton_node() const { return use_skeleton_node; }
	void set_bone_name(String p_name) { bone_name = p_name; }
	void set_parent_in_place(bool p_in_place) { parent_in_place = p_in_place; }
	void set_billboard(bool p_billboard) { billboard = p_billboard; }
	// A matrix other than the identity also turns the post matrix on, for good.
	void set_post_matrix(const Matrix4 &p_matrix);
	Matrix4 get_post_matrix() const { return post_matrix; }
	void set_huge_AABB(bool p_huge);
	// The skeleton node skinning the mesh, null when none was found (or it is gone).
	SkeletonNode *get_skeleton_node() const;

	void draw(const SpatialRenderData &p_data) override;
	// The triangles of the level-0 mesh, in the node's space; none without one.
	DVector<Face3> get_visible_geometry() const override;

	virtual void update_node_AABB();
	virtual String get_bone_name() const { return bone_name; }
	virtual bool get_parent_in_place() const { return parent_in_place; }
	virtual bool get_billboard() const { return billboard; }
	virtual bool get_huge_AABB() const { return huge_AABB; }

	// The nearest ancestor skeleton node becomes the skinning one; when there is
	// none, the one held is kept.
	void fetch_skeleton();
	void event(Node::EventType p_type);

	MeshNode();
	~MeshNode() override;
};

// Transforms every surface's vertices by the matrix and its normals by the
// matrix's 3x3 part (renormalised), in place.
void apply_matrix_to_mesh(IRef<Mesh> p_mesh, const Matrix4 &p_matrix);

#endif
