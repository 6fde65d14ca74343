// SkeletonNode: bone editing, the stored form, the per-frame pass that writes skin matrices and poses bound children, and the bone display.
#include "scene/nodes/skeleton_node.h"

#include <algorithm>
#include <vector>

namespace {

typedef IAPI::PropertyInfo PI;

const Color BONE_COLOR(255, 100, 255, 255);
const float CROSS_HALF = 0.02f;

// Whether an object already has its slot: a handle made for one that has none
// would be its first and only one, and would end it when it goes.
class SlotProbe : public IRefBase {
public:
	bool has_slot(const IObj *p_obj) const { return get_iobjshared(p_obj) != nullptr; }
	IObjShared *get_ishared() const override { return nullptr; }
};

// Answers null while no renderer exists. It is asked anew each time, so that remove_visual_debug
// can compare the present indexer with the one the display object was made in.
SpatialIndexer *current_indexer() {
	Renderer *r = Renderer::get_singleton();
	return r ? r->get_spatial_indexer() : nullptr;
}

} // namespace

SkeletonNode::SkeletonNode() {
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &SkeletonNode::_iapi_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &SkeletonNode::_iapi_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &SkeletonNode::_iapi_get_property_list));
	layer_get_property_hint_signal.connect(Method2<const String &, IAPI::PropertyHint &>(this, &SkeletonNode::_iapi_get_property_hint));
	event_signal.connect(Method1<Node::EventType>(this, &SkeletonNode::event));
	process_signal.connect(Method2<unsigned int, float>(this, &SkeletonNode::process_callback));
	// The pass is asked for in every one of these modes, and it stays cheap because process
	// returns at once while nothing is dirty.
	set_process_flags(MODE_FLAG_GAME | MODE_FLAG_PAUSE | MODE_FLAG_EDITOR | CALLBACK_FLAG_POST);
}

SkeletonNode::~SkeletonNode() {
	// The display object would otherwise stay in the index with nobody to draw it.
	remove_visual_debug();
	skeleton.clear();
	debug_material.clear();
	bones.resize(0);
	bone_names.clear();
	bound_childs.resize(0);
}

IAPIRef SkeletonNode::_iapi_default_instance_func(const String &, const Table<String, Variant> &) {
	return iref_from_new<IAPI>(memnew(SkeletonNode));
}

// Yields the inverse of the bone's rest in skeleton space. The parent stores only its inverse, so
// that is inverted back, multiplied by the local rest and inverted again. With a parent resting at
// x = 2 and a child rest of x = 3, the global rest is x = 5 and the result moves by -5. The
// parent's own value must already be up to date.
Matrix4 SkeletonNode::compute_rest_global_inverse(int p_parent, const Matrix4 &p_rest) const {
	if (p_parent < 0) {
		return p_rest.inverse();
	}
	return (bones[p_parent].rest_global_inverse.inverse() * p_rest).inverse();
}

// Bones ------------------------------------------------------------------------

int SkeletonNode::get_bone_count() const {
	return bones.size();
}

// Several bones may carry one name, since new bones start with the same default and set_bone_name
// accepts duplicates. Each name therefore maps to a set of indices, and every bone must stand in
// the set of its current name.
void SkeletonNode::index_bone_name(int p_bone) {
	bone_names[bones[p_bone].name].insert(p_bone);
}

void SkeletonNode::unindex_bone_name(int p_bone) {
	unindex_bone_name(bones[p_bone].name, p_bone);
}

// Takes the name as a parameter because set_bone_count calls it for bones that are already gone
// from the array. A set that runs empty is erased with its name, so dropped names do not pile up.
void SkeletonNode::unindex_bone_name(const String &p_name, int p_bone) {
	auto it = bone_names.find(p_name);
	if (it == bone_names.end()) {
		return;
	}
	it->second.erase(p_bone);
	if (it->second.empty()) {
		bone_names.erase(it);
	}
}

void SkeletonNode::set_bone_count(unsigned int p_count) {
	// A stored count beyond what a skeleton resource holds (a negative number
	// read as unsigned among them) would only ask for a huge array.
	ERR_FAIL_COND(p_count > MAX_BONES);
	int old_count = bones.size();
	// The names are copied before the resize, since the index is keyed by name and the dropped
	// bones can no longer be asked afterwards.
	std::vector<String> dropped;
	for (int i = (int)p_count; i < old_count; i++) {
		dropped.push_back(bones[i].name);
	}
	// A shrink drops the bones past the count even when it reports.
	Error err = bones.resize((int)p_count);
	// Shrinking from 5 bones to 3 leaves the names of bones 3 and 4 in dropped, and the loop reads
	// them as dropped[0] and dropped[1]. When the count grows, the loop does not run.
	for (int i = bones.size(); i < old_count; i++) {
		unindex_bone_name(dropped[i - (int)p_count], i);
	}
	if (err != OK) {
		return;
	}
	for (int i = old_count; i < bones.size(); i++) {
		index_bone_name(i);
	}
	// Every successful change of the count takes a new skeleton resource. Without a renderer it
	// stays null, and update_skeleton makes up for it in a later pass.
	Renderer *r = Renderer::get_singleton();
	skeleton = r ? r->create_skeleton() : IRef<Skeleton>();
	if (p_count != 0 && !skeleton.is_null()) {
		skeleton->create(bones.size());
	}
}

// Fills an existing slot and does not grow the array, so set_bone_count has to come first. It
// returns the index, or -1 when the name is taken (even by the bone in that same slot), the index
// is out of range or the parent does not fit.
int SkeletonNode::add_bone(int p_index, String p_name, const Matrix4 &p_rest, int p_parent) {
	ERR_FAIL_COND_V(get_bone_id(p_name) != -1, -1);
	ERR_FAIL_COND_V(bones.size() == 0 && p_parent != -1, -1);
	if (p_parent != -1) {
		ERR_FAIL_INDEX_V(p_parent, bones.size(), -1);
	}
	if (p_index < 0 || p_index >= bones.size()) {
		(void)bones[p_index]; // the array's own index report
		return -1;
	}
	// One pass in index order must meet every parent before its children.
	if (p_parent != -1) {
		ERR_FAIL_COND_V(p_parent >= p_index, -1);
	}
	Bone b;
	b.name = p_name;
	b.parent = p_parent;
	b.rest = p_rest;
	b.rest_global_inverse = compute_rest_global_inverse(p_parent, p_rest);
	// The slot's former name must leave the index before the bone is overwritten; afterwards the
	// name is lost and its entry would point at the wrong bone.
	unindex_bone_name(p_index);
	bones[p_index] = b;
	index_bone_name(p_index);
	dirty = true;
	return p_index;
}

// When several bones share the name, only one of them is returned, the first in the set.
int SkeletonNode::get_bone_id(String p_name) const {
	auto it = bone_names.find(p_name);
	return it == bone_names.end() || it->second.empty() ? -1 : *it->second.begin();
}

String SkeletonNode::get_bone_name(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), String());
	return bones[p_bone].name;
}

void SkeletonNode::set_bone_name(int p_bone, String p_name) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	// Unindexing looks up the bone's current name, so it has to run before the rename and the
	// indexing after it.
	unindex_bone_name(p_bone);
	bones[p_bone].name = p_name;
	index_bone_name(p_bone);
}

void SkeletonNode::set_bone_parent(int p_bone, int p_parent) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	if (p_parent != -1) {
		ERR_FAIL_INDEX(p_parent, bones.size());
	}
	// This also refuses a bone as its own parent and leaves bone 0 with -1 as its only choice. A
	// parent of -1 always passes.
	ERR_FAIL_COND(p_parent >= p_bone);
	Bone &b = bones[p_bone];
	b.parent = p_parent;
	// Only this bone's inverse is renewed, from its present rest and its parent's inverse. When a
	// whole chain is set up, rests come before parents and lower indices before higher ones.
	b.rest_global_inverse = compute_rest_global_inverse(p_parent, b.rest);
	dirty = true;
}

int SkeletonNode::get_bone_parent(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), -1);
	return bones[p_bone].parent;
}

void SkeletonNode::set_bone_rest(int p_bone, const Matrix4 &p_rest) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones[p_bone].rest = p_rest;
	dirty = true;
}

Matrix4 SkeletonNode::get_bone_rest(int p_bone) const {
	return bones[p_bone].rest;
}

void SkeletonNode::set_bone_pose(int p_bone, const Matrix4 &p_pose) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones[p_bone].pose = p_pose;
	dirty = true;
}

Matrix4 SkeletonNode::get_bone_pose(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Matrix4());
	return bones[p_bone].pose;
}

void SkeletonNode::set_bone_enabled(int p_bone, bool p_enabled) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones[p_bone].enabled = p_enabled;
}

bool SkeletonNode::is_bone_enabled(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), false);
	return bones[p_bone].enabled;
}

void SkeletonNode::set_bone_skel_global(int p_bone, const Matrix4 &p_matrix) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones[p_bone].skel_global = p_matrix;
}

Matrix4 SkeletonNode::get_bone_skel_global(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Matrix4());
	return bones[p_bone].skel_global;
}

Matrix4 SkeletonNode::get_bone_rest_global_inverse(int p_bone) const {
	return bones[p_bone].rest_global_inverse;
}

// skel_global is relative to this node, so the node's global matrix brings it into the world. A
// pose set since the last pass is not in it yet.
Matrix4 SkeletonNode::get_bone_final(int p_bone) {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Matrix4());
	return get_global_matrix() * bones[p_bone].skel_global;
}

Matrix4 SkeletonNode::get_skeleton_bone_matrix(int p_bone) const {
	if (skeleton.is_null()) {
		return Matrix4();
	}
	return skeleton->get_bone_matrix(p_bone);
}

void SkeletonNode::reset_pose() {
	for (int i = 0; i < bones.size(); i++) {
		bones[i].pose = Matrix4();
		// Set inside the loop, so a skeleton without bones does not ask for a pass.
		dirty = true;
	}
}

void SkeletonNode::bind_child_to_bone(IRef<Node> p_child, int p_bone) {
	ERR_FAIL_COND(p_child.is_null());
	// Only a node found by name among this node's children can be bound, because process hands it
	// a matrix in this node's space.
	ERR_FAIL_COND(!has_child(p_child->get_name()));
	ERR_FAIL_INDEX(p_bone, bones.size());
	BoundChild bc;
	bc.child = p_child;
	bc.bone = p_bone;
	if (bound_childs.push_back(bc)) {
		return;
	}
	dirty = true;
}

// The bone name is resolved once, here. The binding keeps the index, so renaming the bone later
// does not move the child to another one.
void SkeletonNode::bind_child_to_bone(String p_node_path, String p_bone_name) {
	IRef<Node> node = get_child(p_node_path);
	ERR_FAIL_COND(!node);
	int bone = get_bone_id(p_bone_name);
	ERR_FAIL_COND(bone == -1);
	bind_child_to_bone(node, bone);
	dirty = true;
}

void SkeletonNode::update_skeleton() {
	if (skeleton.is_null()) {
		Renderer *r = Renderer::get_singleton();
		if (r) {
			skeleton = r->create_skeleton();
		}
	}
	// The resource is created again only when its size differs from the bone array, which covers a
	// renderer that appeared after the count was set.
	if (!skeleton.is_null() && bones.size() > 0 && skeleton->get_bone_count() != bones.size()) {
		skeleton->create(bones.size());
	}
}

// Processing --------------------------------------------------------------------

void SkeletonNode::process(bool p_update) {
	// Setters such as set_bone_pose only mark the node dirty, so many changes between two passes
	// cost one walk over the bones.
	if (!dirty) {
		return;
	}
	// Must run before the loop, so that the resource has a place for each index written below.
	update_skeleton();
	int bone_count = bones.size();
	Skeleton *resource = skeleton.is_null() ? nullptr : skeleton.ptr();
	for (int b = 0; b < bone_count; b++) {
		Bone &bone = bones[b];
		if (p_update) {
			// A disabled bone keeps its rest and ignores its pose, but it still follows its
			// parent.
			Matrix4 local = bone.enabled ? bone.rest * bone.pose : bone.rest;
			// Parents always sit below their children; anything else counts as a root.
			bool has_parent = bone.parent >= 0 && bone.parent < b;
			// The parent's value was already renewed earlier in this same loop. When p_update is
			// false the step is skipped, and matrices given through set_bone_skel_global are used
			// as they are.
			bone.skel_global = has_parent ? bones[bone.parent].skel_global * local : local;
		}
		if (resource) {
			// The skin matrix carries a point from the rest position to the posed one. A bone
			// resting at x = 5 and posed to x = 7 gives 7 - 5, a move by 2; a bone still in its
			// rest gives no move at all.
			resource->set_bone_matrix(b, bone.skel_global * bone.rest_global_inverse);
		}
	}
	// Bound children come after the loop, when skel_global is final for all bones.
	for (int i = 0; i < bound_childs.size(); i++) {
		int bone = bound_childs[i].bone;
		ERR_FAIL_INDEX(bone, bone_count);
		ERR_FAIL_COND(bound_childs[i].child.is_null());
		bound_childs[i].child.ptr()->set_pose_matrix(bones[bone].skel_global);
	}
	dirty = false;
}

void SkeletonNode::process_callback(unsigned int, float) {
	process(true);
}

// Takes a cube reaching from -1 to 1 on each axis around the node, moves its eight corners into
// the world and returns the axis-aligned box around them. The bones do not enter into it. A node
// moved to x = 10 without rotation or scale gets a box from 9 to 11 on x.
Rect3 SkeletonNode::get_culling_box() {
	Matrix4 m = get_global_matrix();
	Vector3 lo, hi;
	for (int c = 0; c < 8; c++) {
		// The three low bits of c pick the sides: c = 5 is binary 101 and gives the corner (1, -1,
		// 1).
		Vector3 p((c & 1) ? 1 : -1, (c & 2) ? 1 : -1, (c & 4) ? 1 : -1);
		m.transform(p);
		// The first corner seeds both bounds; starting from any fixed point could stretch the box
		// to include that point.
		if (c == 0) {
			lo = hi = p;
			continue;
		}
		lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
		hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
	}
	return Rect3(lo, hi - lo);
}

void SkeletonNode::event(Node::EventType p_type) {
	if (!visual_debug) {
		return;
	}
	if (p_type == EVENT_MATRIX_CHANGED || p_type == EVENT_ENTER_SCENE) {
		visual_debug->set_AABB(get_culling_box());
	} else if (p_type == EVENT_EXIT_SCENE) {
		// The object stays registered while the node is outside the scene and gets its real box
		// back on EVENT_ENTER_SCENE.
		visual_debug->set_AABB(Rect3());
	}
}

void SkeletonNode::remove_visual_debug() {
	// A renderer that has gone (or been replaced) took its indexer's objects with it.
	if (visual_debug && debug_indexer && current_indexer() == debug_indexer) {
		debug_indexer->remove_spatial_object(visual_debug);
	}
	// Both pointers are cleared in either case, so a second call does nothing and set_display can
	// make a new object later.
	visual_debug = nullptr;
	debug_indexer = nullptr;
}

void SkeletonNode::set_display(bool p_display) {
	// The wish is kept even if no display object can be made below, so the property reads back
	// what was written.
	display = p_display;
	if (visual_debug) {
		if (!p_display) {
			remove_visual_debug();
		}
		return;
	}
	if (!p_display) {
		return;
	}
	SpatialIndexer *indexer = current_indexer();
	visual_debug = indexer ? indexer->create_spatial_object() : nullptr;
	ERR_FAIL_COND(!visual_debug);
	debug_indexer = indexer;
	// The callback is bound to this node by plain pointer, which is why the object has to be
	// removed before the node ends.
	visual_debug->set_draw_callback(Method1<const SpatialRenderData &>(this, &SkeletonNode::draw));
	if (SlotProbe().has_slot(this)) {
		visual_debug->set_owner(IRef<IAPI>(this));
	}
	visual_debug->set_AABB(get_culling_box());
}

void SkeletonNode::make_debug_material(Renderer *p_renderer) {
	debug_material = p_renderer->create_material();
	if (debug_material.is_null()) {
		return;
	}
	Material *m = debug_material.ptr();
	m->set("flags/visible", true);
	m->set("flags/double_sided", true);
	m->set("flags/invert_normals", false);
	m->set("flags/shaded", false);
	// With depth writing and testing both off, the bones stay visible through the mesh around
	// them.
	m->set("flags/draw_z", false);
	m->set("flags/test_z", false);
	m->set("flags/wireframe", false);
	m->set("layer", 1);
	m->set("vars/transparency", 0.0);
	m->set("vars/shininess", 0.0);
	m->set("vars/line_thickness", 1.0);
}

void SkeletonNode::draw(const SpatialRenderData &) {
	Renderer *r = Renderer::get_singleton();
	if (!r) {
		return;
	}
	// Made on first use, since it needs a renderer. If creation fails the handle stays null and
	// the next draw tries again.
	if (debug_material.is_null()) {
		make_debug_material(r);
	}
	// The node's matrix becomes the world matrix, so the line ends below can stay in skeleton
	// space.
	r->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	r->render_primitive_set_material(debug_material);
	const Color colors[2] = { BONE_COLOR, BONE_COLOR };
	for (int b = 0; b < bones.size(); b++) {
		Vector3 p = bones[b].skel_global.get_translation();
		int parent = bones[b].parent;
		// A root has no parent to be joined to, so its line shrinks to a point and only the cross
		// marks it.
		Vector3 q = (parent >= 0 && parent < bones.size()) ? bones[parent].skel_global.get_translation() : p;
		const Vector3 lines[4][2] = {
			{ p, q },
			{ Vector3(p.x + CROSS_HALF, p.y, p.z), Vector3(p.x - CROSS_HALF, p.y, p.z) },
			{ Vector3(p.x, p.y + CROSS_HALF, p.z), Vector3(p.x, p.y - CROSS_HALF, p.z) },
			{ Vector3(p.x, p.y, p.z + CROSS_HALF), Vector3(p.x, p.y, p.z - CROSS_HALF) },
		};
		for (int l = 0; l < 4; l++) {
			r->render_primitive(2, lines[l], nullptr, nullptr, colors, nullptr);
		}
	}
}

// The stored form ---------------------------------------------------------------

bool SkeletonNode::parse_bone_key(const String &p_path, int &r_bone, String &r_field) const {
	// Both handlers report a malformed key as the setter's checks read.
	int openpos = p_path.find("[");
	int closepos = p_path.find("]");
	if (closepos==-1) {
		ERR_PRINT("Condition ' closepos==-1 ' failed.");
		return false;
	}
	int sep = p_path.find("/");
	if (sep==-1) {
		ERR_PRINT("Condition ' sep==-1 ' failed.");
		return false;
	}
	// For "bones[12]/pose" the brackets stand at 5 and 8 and the slash at 9. The field is the 14 -
	// 9 - 1 = 4 characters from 10, "pose", and the index is the 2 characters from 6, "12". Both
	// callers have checked the "bones[" prefix, so the opening bracket is known to be there.
	String var = p_path.substr(sep + 1, p_path.length() - sep - 1);
	if (var.empty()) {
		ERR_PRINT("Condition ' var.empty() ' failed.");
		return false;
	}
	int bone = p_path.substr(openpos + 1, closepos - openpos - 1).to_int();
	ERR_FAIL_INDEX_V(bone, get_bone_count(), false);
	// The outputs are written only after every check has passed; on false the caller must not use
	// them.
	r_bone = bone;
	r_field = var;
	return true;
}

void SkeletonNode::_iapi_set(const String &p_path, const Variant &p_value) {
	if (p_path == "bone_count") {
		set_bone_count((unsigned int)p_value.get_int());
		return;
	}
	if (p_path == "display") {
		set_display(p_value.get_bool());
		return;
	}
	if (p_path.find("bones[") != 0) {
		return;
	}
	// "bone_count" comes first: a stored bone past it does not fit.
	int closepos = p_path.find("]");
	// The number starts at 6, right after "bones[". A missing "]" gives -1, which the test for
	// less than 6 catches before a negative length is asked for.
	check_stored_index(closepos < 6 ? String() : p_path.substr(6, closepos - 6), get_bone_count());
	int bone;
	String field;
	if (!parse_bone_key(p_path, bone, field)) {
		return;
	}
	// Fields go through the public setters, so stored data also keeps the name index in step,
	// marks the pose dirty and obeys the parent rule. An unknown field is ignored.
	if (field == "name") {
		set_bone_name(bone, p_value.get_string());
	} else if (field == "pose") {
		set_bone_pose(bone, p_value.get_matrix4());
	} else if (field == "rest") {
		set_bone_rest(bone, p_value.get_matrix4());
	} else if (field == "parent_idx") {
		set_bone_parent(bone, p_value.get_int());
	} else if (field == "on") {
		set_bone_enabled(bone, p_value.get_bool());
	}
}

void SkeletonNode::_iapi_get(const String &p_path, Variant &r_value) {
	if (p_path == "bone_count") {
		r_value = get_bone_count();
		return;
	}
	if (p_path == "display") {
		r_value = display;
		return;
	}
	if (p_path.find("bones[") != 0) {
		return;
	}
	int bone;
	String field;
	if (!parse_bone_key(p_path, bone, field)) {
		return;
	}
	// The reference is taken only now, because parse_bone_key has just confirmed that the index
	// lies within the array.
	const Bone &b = bones[bone];
	if (field == "name") {
		r_value = b.name;
	} else if (field == "pose") {
		r_value = b.pose;
	} else if (field == "rest") {
		r_value = b.rest;
	} else if (field == "parent_idx") {
		r_value = (int)b.parent;
	} else if (field == "on") {
		r_value = b.enabled;
	}
}

// The order matters when the list is written back in sequence. "bone_count" makes room for the
// bones, lower bones come before higher ones, and "rest" comes before "parent_idx", since
// set_bone_parent computes the inverse rest from both the bone's rest and its parent's inverse.
void SkeletonNode::_iapi_get_property_list(List<PI> *p_list) {
	p_list->push_back(PI(Variant::INT, "bone_count", PI::USAGE_DEFAULT));
	for (int i = 0; i < bones.size(); i++) {
		String base = "bones[" + String::num(i);
		p_list->push_back(PI(Variant::STRING, base + "]/name", PI::USAGE_DEFAULT));
		p_list->push_back(PI(Variant::MATRIX4, base + "]/pose", PI::USAGE_DEFAULT));
		p_list->push_back(PI(Variant::MATRIX4, base + "]/rest", PI::USAGE_DEFAULT));
		p_list->push_back(PI(Variant::INT, base + "]/parent_idx", PI::USAGE_DEFAULT));
		p_list->push_back(PI(Variant::BOOL, base + "]/on", PI::USAGE_DEFAULT));
	}
	p_list->push_back(PI(Variant::BOOL, "display", PI::USAGE_DEFAULT));
}

void SkeletonNode::_iapi_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint) {
	// Matches the field of any bone, such as "bones[3]/parent_idx". The range is only a hint;
	// set_bone_parent enforces the real limit, a parent below the bone's own index.
	if (p_path.find("parent_idx") != -1) {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_RANGE, "-1,256");
	}
}

Variant SkeletonNode::call(String p_method, const List<Variant> &) {
	if (p_method == "reset_pose") {
		reset_pose();
	}
	return Variant();
}

// Names listed here have to match those that call compares against, as nothing else ties the two
// together.
void SkeletonNode::get_method_list(List<IAPI::MethodInfo> *p_list) const {
	p_list->push_back(IAPI::MethodInfo("reset_pose"));
}
