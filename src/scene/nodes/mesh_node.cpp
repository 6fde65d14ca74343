// MeshNode: its stored form, the skeleton and bone searches, the box and drawing with level of detail and billboarding.
#include "scene/nodes/mesh_node.h"

#include <math.h>

#include "render/material.h"
#include "render/renderer.h"
#include "scene/nodes/skeleton_node.h"

// Chooses and submits one mesh per draw, after working out where the node stands, which skeleton
// deforms it and how far the camera is. Scene entry and the setters prepare the cached box and
// skeleton node, and draw repeats the skeleton search while none is held. The order inside draw
// matters, because attaching to a bone changes the node's pose and so the placement that
// billboarding and the level of detail are computed from. The property and method handlers at the
// end expose the same state by name and pass the editing calls on.
typedef IAPI::PropertyInfo PI;

namespace {

// Names listed for callers. Each one needs its branch in _call, or calling it does nothing.
const char *const METHODS[] = { "make_collision_nodes", "apply_global_matrix", "force_make_trimesh_node", "flip_faces",
	"merge_surfaces", "add_new_surface", "copy_last_surface" };

String lod_property(int p_level) {
	// Level 0 is plain "mesh" and level 2 is "mesh_lod_2". Listing and lookup both build their
	// names here, so they cannot drift apart.
	return p_level == 0 ? String("mesh") : String("mesh") + "_lod_" + String::num(p_level, -1);
}

// The slot a property name stands for, or -1.
int lod_of(const String &p_path) {
	for (int i = 0; i < MeshNode::MAX_LOD_LEVEL; i++) {
		if (p_path == lod_property(i)) {
			return i;
		}
	}
	return -1;
}

} // namespace

MeshNode::MeshNode() {
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &MeshNode::_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &MeshNode::_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &MeshNode::_get_property_list));
	layer_get_property_hint_signal.connect(Method2<const String &, IAPI::PropertyHint &>(this, &MeshNode::_get_property_hint));
	layer_get_method_list_signal.connect(Method1<List<IAPI::MethodInfo> *>(this, &MeshNode::_get_method_list));
	layer_call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &MeshNode::_call));
	event_signal.connect(Method1<Node::EventType>(this, &MeshNode::event));
}

MeshNode::~MeshNode() {
	bone_name = String();
	skeleton = IRef<Skeleton>();
	for (int i = 0; i < MAX_LOD_LEVEL; i++) {
		mesh[i] = IRef<Mesh>();
	}
	skeleton_node = WeakRef<SkeletonNode>();
}

void MeshNode::set_mesh(IRef<Mesh> p_mesh, int p_lod_level) {
	int lod_level = p_lod_level;
	ERR_FAIL_INDEX(lod_level, MAX_LOD_LEVEL);
	mesh[lod_level] = p_mesh;
	// The other levels have no say in the box.
	if (lod_level == 0) {
		update_node_AABB();
	}
}

IRef<Mesh> MeshNode::get_mesh(int p_lod_level) const {
	int lod_level = p_lod_level;
	ERR_FAIL_INDEX_V(lod_level, MAX_LOD_LEVEL, IRef<Mesh>());
	return mesh[lod_level];
}

void MeshNode::set_use_skeleton_node(bool p_use) {
	use_skeleton_node = p_use;
	// Dropping the reference makes the next draw or scene entry search again, if the use is
	// switched on.
	skeleton_node = WeakRef<SkeletonNode>();
}

void MeshNode::set_post_matrix(const Matrix4 &p_matrix) {
	post_matrix = p_matrix;
	// Setting the identity later replaces the matrix but leaves the flag on; the multiplication
	// then changes nothing.
	if (!p_matrix.is_identity()) {
		use_post_matrix = true;
	}
}

void MeshNode::set_huge_AABB(bool p_huge) {
	huge_AABB = p_huge;
	update_node_AABB();
}

SkeletonNode *MeshNode::get_skeleton_node() const {
	return skeleton_node.ptr();
}

SkeletonNode *MeshNode::as_skeleton_node(Node *p_node) {
	if (!p_node || !p_node->is_type("SkeletonNode")) {
		return nullptr;
	}
	return dynamic_cast<SkeletonNode *>(p_node);
}

void MeshNode::update_node_AABB() {
	Rect3 box;
	// The huge box wins over the mesh's own and applies even when there is no mesh.
	if (huge_AABB) {
		box = Rect3(Vector3(-50, -50, -50), Vector3(100, 100, 100));
	} else if (!mesh[0].is_null()) {
		box = mesh[0]->get_AABB();
	} else {
		box = Rect3(Vector3(0, 0, 0), Vector3(0, 0, 0));
	}
	set_AABB(box);
}

DVector<Face3> MeshNode::get_visible_geometry() const {
	if (mesh[0].is_null()) {
		return DVector<Face3>();
	}
	return mesh[0]->get_faces();
}

void MeshNode::fetch_skeleton() {
	for (IRef<Node> p = get_parent(); !p.is_null(); p = p->get_parent()) {
		SkeletonNode *s = as_skeleton_node(p.ptr());
		if (s) {
			skeleton_node = IRef<SkeletonNode>(s);
			return;
		}
	}
}

void MeshNode::event(Node::EventType p_type) {
	if (p_type != EVENT_ENTER_SCENE) {
		return;
	}
	if (use_skeleton_node) {
		fetch_skeleton();
	}
	// The mesh is shared and may have changed through another holder since the box was last
	// computed.
	update_node_AABB();
}

bool MeshNode::attach_to_bone() {
	for (IRef<Node> p = get_parent(); !p.is_null(); p = p->get_parent()) {
		SkeletonNode *s = as_skeleton_node(p.ptr());
		if (!s) {
			continue;
		}
		int bone = s->get_bone_id(bone_name);
		// A skeleton without this bone is passed over and the search goes on upwards, so the node
		// may hang on a farther skeleton than the one fetch_skeleton picks.
		if (bone == -1) {
			continue;
		}
		set_pose_matrix(parent_in_place ? s->get_skeleton_bone_matrix(bone) : s->get_bone_skel_global(bone));
		return true;
	}
	return false;
}

void MeshNode::draw(const SpatialRenderData &) {
	// Handlers may still change the node: nothing is read before them.
	about_to_draw_signal.call();
	Renderer *r = Renderer::get_singleton();
	if (!r) {
		return;
	}
	Matrix4 world = get_global_matrix();
	if (use_post_matrix) {
		world = world * post_matrix;
	}
	r->render_set_matrix(Renderer::MATRIX_WORLD, world);

	// The reference is weak, so it also reads as null once the skeleton node found earlier is
	// gone; the search is then repeated on each draw until one is found.
	if (use_skeleton_node && skeleton_node.is_null()) {
		fetch_skeleton();
	}
	IRef<Skeleton> skin = skeleton;
	// The node's own skeleton remains in use when no skeleton node was found.
	if (use_skeleton_node && !skeleton_node.is_null()) {
		skin = skeleton_node->get_skeleton();
	}

	if (!bone_name.empty() && attach_to_bone()) {
		// The pose just set has moved the node, so the matrix sent above is out of date.
		r->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	}

	Matrix4 camera = r->render_get_matrix(Renderer::MATRIX_CAMERA);
	// Read after the bone step, so that distance and billboard use the attached placement.
	Matrix4 global = get_global_matrix();
	float distance = global.get_translation().distance_to(camera.get_translation());

	if (billboard) {
		// The mesh takes the camera's orientation but keeps the node's own scale and position. The
		// result replaces the world matrix sent before.
		Matrix4 b = camera;
		b.scale(global.get_scale());
		b.set_translation(global.get_translation());
		r->render_set_matrix(Renderer::MATRIX_WORLD, b * post_matrix);
	}

	// Distances beyond the int range only ever pick the last level.
	int d = distance >= 2147483520.0f ? 2147483647 : (distance > 0 ? (int)distance : 0);
	// The level is a third of the square root of the whole distance, rounded down. Distances 0 to
	// 8 give level 0, 9 to 35 level 1, 36 to 80 level 2, and 81 or more level 3; at 50 the root is
	// about 7.07 and a third of it about 2.36, hence 2.
	int level = (int)(sqrt((double)d) * 0.3333333333333333);
	// From 144 on the formula gives 4 or more, beyond the last slot.
	if (level > MAX_LOD_LEVEL - 1) {
		level = MAX_LOD_LEVEL - 1;
	}
	// An empty level falls back to the next nearer one, never to a farther one. With only level 1
	// filled, nothing is drawn at distance 4.
	while (level >= 0 && mesh[level].is_null()) {
		level--;
	}
	if (level < 0) {
		return;
	}
	IRef<Material> material = IRef<Material>(get_extra_material());
	r->render_mesh(mesh[level], skin, material);
}

// The stored form -------------------------------------------------------------

void MeshNode::_set(const String &p_path, const Variant &p_value) {
	int lod = lod_of(p_path);
	if (lod >= 0) {
		// Going through set_mesh keeps the box in step when level 0 is loaded.
		set_mesh(IRef<Mesh>(p_value.get_IOBJ()), lod);
	} else if (p_path == "skeleton") {
		set_skeleton(IRef<Skeleton>(p_value.get_IOBJ()));
	} else if (p_path == "use_skeleton_node") {
		set_use_skeleton_node(p_value.get_bool());
	} else if (p_path == "bone_name") {
		bone_name = p_value.get_string();
	} else if (p_path == "parent_in_place") {
		parent_in_place = p_value.get_bool();
	} else if (p_path == "billboard") {
		billboard = p_value.get_bool();
	}
}

void MeshNode::_get(const String &p_path, Variant &r_value) {
	int lod = lod_of(p_path);
	if (lod >= 0) {
		r_value = Variant(IObjRef(mesh[lod]));
	} else if (p_path == "skeleton") {
		r_value = Variant(IObjRef(skeleton));
	} else if (p_path == "use_skeleton_node") {
		r_value = use_skeleton_node;
	} else if (p_path == "bone_name") {
		// This getter and the two below are virtual, so an override changes the value reported
		// here; draw and attach_to_bone read the fields directly.
		r_value = get_bone_name();
	} else if (p_path == "parent_in_place") {
		r_value = get_parent_in_place();
	} else if (p_path == "billboard") {
		r_value = get_billboard();
	}
}

void MeshNode::_get_property_list(List<PI> *p_list) {
	for (int i = 0; i < MAX_LOD_LEVEL; i++) {
		p_list->push_back(PI(Variant::IOBJ, lod_property(i), PI::USAGE_DEFAULT));
	}
	p_list->push_back(PI(Variant::IOBJ, "skeleton", PI::USAGE_EDITING));
	p_list->push_back(PI(Variant::BOOL, "use_skeleton_node", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::STRING, "bone_name", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::BOOL, "parent_in_place", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::BOOL, "billboard", PI::USAGE_DEFAULT));
}

void MeshNode::_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint) {
	if (lod_of(p_path) >= 0) {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_IOBJ_TYPE, "Mesh");
	} else if (p_path == "skeleton") {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_IOBJ_TYPE, "Skeleton");
	}
}

void MeshNode::_get_method_list(List<IAPI::MethodInfo> *p_list) {
	for (const char *m : METHODS) {
		p_list->push_back(IAPI::MethodInfo(m));
	}
}

void MeshNode::_call(const String &p_method, const List<Variant> &, Variant &) {
	if (p_method == "make_collision_nodes") {
		make_collision_nodes();
	} else if (p_method == "apply_global_matrix") {
		apply_global_matrix();
	} else if (p_method == "force_make_trimesh_node") {
		force_make_trimesh_node();
	} else if (p_method == "flip_faces") {
		flip_faces();
	} else if (p_method == "merge_surfaces") {
		// The flag separates the two names: true puts the merged surface in place of the old ones,
		// false appends it to them.
		merge_surfaces(true);
	} else if (p_method == "add_new_surface") {
		merge_surfaces(false);
	} else if (p_method == "copy_last_surface") {
		copy_last_surface();
	}
}
