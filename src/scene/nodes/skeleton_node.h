// SkeletonNode: a scene node holding a bone hierarchy, which it turns into skin matrices and poses of bound children each frame it changed.
#ifndef SKELETON_NODE_H
#define SKELETON_NODE_H

#include "render/material.h"
#include "render/skeleton.h"
#include "render/spatial_indexer.h"
#include "scene/nodes/node.h"
#include "types/vector.h"

#include <set>
#include <unordered_map>

// Every bone's parent has a lower index than the bone (or is -1), so one pass
// in index order computes every skeleton-space transform. The node works only
// in frames after something marked it dirty. Main thread only.
class SkeletonNode : public Node {
	IOBJ_TYPE(SkeletonNode, Node);

public:
	enum {
		// As many bones as a skeleton resource can hold.
		MAX_BONES = 0xFFF,
	};

	struct Bone {
		String name;
		bool enabled = true;
		int32_t parent = -1;
		Matrix4 rest;
		Matrix4 pose;
		Matrix4 skel_global;
		Matrix4 rest_global_inverse;
	};
	struct BoundChild {
		WeakRef<Node> child;
		int32_t bone = -1;
	};

private:
	struct NameHash {
		size_t operator()(const String &p_name) const { return p_name.hash(); }
	};
	Vector<Bone> bones;
	// The bones holding each name, kept in step with every change of a name
	// or of the count, so that a bone is found by name without walking the
	// others; the first of a set is the first bone with the name.
	std::unordered_map<String, std::set<int>, NameHash> bone_names;
	Vector<BoundChild> bound_childs;
	IRef<Skeleton> skeleton;
	IRef<Material> debug_material;
	bool dirty = true;
	bool display = false;
	SpatialObject *visual_debug = nullptr;
	// The indexer that made visual_debug: only it may take the object back.
	SpatialIndexer *debug_indexer = nullptr;

	void remove_visual_debug();
	void index_bone_name(int p_bone);
	void unindex_bone_name(int p_bone);
	void unindex_bone_name(const String &p_name, int p_bone);

	// inverse(rest) for a root, else inverse(inverse(parent's) . rest).
	Matrix4 compute_rest_global_inverse(int p_parent, const Matrix4 &p_rest) const;
	// The cube of side 2 around the origin, in world space.
	Rect3 get_culling_box();
	void set_display(bool p_display);
	void make_debug_material(Renderer *p_renderer);
	// Splits "bones[<i>]/<field>"; false, after a report, for a malformed key.
	bool parse_bone_key(const String &p_path, int &r_bone, String &r_field) const;

	void _iapi_set(const String &p_path, const Variant &p_value);
	void _iapi_get(const String &p_path, Variant &r_value);
	void _iapi_get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _iapi_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint);

public:
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<IAPI::MethodInfo> *p_list) const override;

	int get_bone_count() const;
	// Resizes the bones (new ones unnamed, enabled, roots, identities) and
	// replaces the skeleton resource; a count above MAX_BONES is refused.
	void set_bone_count(unsigned int p_count);
	// Fills an existing slot; the index, or -1 for a taken name, a parent that
	// is not a bone, a parent not below the slot, or no such slot.
	int add_bone(int p_index, String p_name, const Matrix4 &p_rest, int p_parent = -1);
	// -1 when no bone has the name.
	int get_bone_id(String p_name) const;
	String get_bone_name(int p_bone) const;
	void set_bone_name(int p_bone, String p_name);
	// The parent must be -1 or a bone below p_bone.
	void set_bone_parent(int p_bone, int p_parent);
	int get_bone_parent(int p_bone) const;
	void set_bone_rest(int p_bone, const Matrix4 &p_rest);
	Matrix4 get_bone_rest(int p_bone) const;
	void set_bone_pose(int p_bone, const Matrix4 &p_pose);
	Matrix4 get_bone_pose(int p_bone) const;
	void set_bone_enabled(int p_bone, bool p_enabled);
	bool is_bone_enabled(int p_bone) const;
	void set_bone_skel_global(int p_bone, const Matrix4 &p_matrix);
	// As the last processing left it.
	Matrix4 get_bone_skel_global(int p_bone) const;
	Matrix4 get_bone_rest_global_inverse(int p_bone) const;
	// The node's world matrix . skel_global.
	Matrix4 get_bone_final(int p_bone);
	// The skin matrix in the resource; the identity while there is none.
	Matrix4 get_skeleton_bone_matrix(int p_bone) const;
	const IRef<Skeleton> &get_skeleton() const { return skeleton; }
	void reset_pose();
	// p_child must be a direct child; bound twice, it is posed twice.
	void bind_child_to_bone(IRef<Node> p_child, int p_bone);
	void bind_child_to_bone(String p_node_path, String p_bone_name);
	// Makes the resource when there is none and sizes it to the bones.
	void update_skeleton();

	// Without p_update the stored skel_global values are used as they are.
	void process(bool p_update = true);
	void process_callback(unsigned int p_kind, float p_time);
	void event(Node::EventType p_type);
	void draw(const SpatialRenderData &p_data);

	SkeletonNode();
	~SkeletonNode() override;
};

#endif
