// Node: naming, the child list, path lookup and building, entering and leaving the scene, matrices and stored properties.
#include "scene/nodes/node.h"

#include <vector>

#include "scene/main/scene_main_loop.h"
#include "scene/nodes/node_child_names.h"
#include "scene/nodes/node_child_positions.h"
#include "types/performance_metrics.h"

namespace {

typedef IAPI::PropertyInfo PI;

// Holds one strong count on a node for the length of an operation that emits
// events, so that a handler dropping the last reference to the node does not
// destroy it under the operation; the node then ends when the guard goes. A
// node that no handle holds yet is left alone (there is no count to keep).
class KeepAlive : public IRefBase {
	IObjShared *slot;

public:
	explicit KeepAlive(Node *p_node) :
			slot(get_iobjshared(p_node)) { add_ref(slot); }
	~KeepAlive() override { release(slot); }
	IObjShared *get_ishared() const override { return slot; }
};

// The children at the moment of the call: handlers run while the subtree is
// visited may add, take or destroy children, so the walk keeps its own list.
std::vector<IRef<Node> > children_snapshot(const List<IRef<Node> > &p_children) {
	std::vector<IRef<Node> > result;
	result.reserve(p_children.size());
	for (const List<IRef<Node> >::Iterator *it = p_children.begin(); it; it = it->next()) {
		result.push_back(it->get());
	}
	return result;
}

typedef List<IRef<Node> >::Iterator ChildElement;

PerformanceMetrics::AreaTimer set_local_matrix_timer(PerformanceMetrics::SECTION_PROCESS, "set_local_matrix");
PerformanceMetrics::AreaTimer set_pose_matrix_timer(PerformanceMetrics::SECTION_PROCESS, "set_pose_matrix");

} // namespace

struct Node::ChildIndex {
	NodeChildNames names;
	NodeChildPositions<const ChildElement> positions;
	int answering_children = 0; // children listed as NAME_ANSWERED
};

Node::Node() {
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &Node::_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &Node::_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &Node::_get_property_list));
	layer_get_property_hint_signal.connect(Method2<const String &, IAPI::PropertyHint &>(this, &Node::_get_property_hint));
}

IAPIRef Node::_iapi_default_instance_func(const String &, const Table<String, Variant> &) {
	return iref_from_new<IAPI>(memnew(Node));
}

Node::~Node() {
	deleting = true;
	event_signal.remove_target(this);
	// The children are not told that they leave: their parent link dies with
	// this node. Each is unlisted before its element goes, so one that lives
	// on holds nothing of this node's; unless a script that a sibling's end
	// ran has added it to another parent meanwhile (its link to this node
	// reads null already), whose listing it then holds. The slots are walked
	// (they hold the elements in the list's order), each emptied before its
	// element goes, and none is squeezed out meanwhile.
	if (child_index) {
		NodeChildPositions<const ChildElement> &positions = child_index->positions;
		for (int i = 0; i < positions.slot_count(); i++) {
			const ChildElement *element = positions.slot(i);
			if (!element) {
				continue;
			}
			positions.remove(i);
			Node *child = element->get().ptr();
			if (child && !child->parent_ptr() && child->position_slot == i) {
				unlist_child_name(child);
				child->position_slot = -1;
			}
			children.erase(element);
		}
	}
	children.clear();
	deleting = false;
	if (child_index) {
		memdelete(child_index);
	}
}

String Node::get_name() const {
	return name;
}

void Node::set_name(String p_name) {
	ERR_FAIL_COND(p_name.find("/")>=0);
	Node *p = parent_ptr();
	if (p && p->has_child(p_name)) {
		return;
	}
	// A node that its parent's list holds moves in the parent's name index too.
	bool listed = p && name_listing != NAME_UNLISTED;
	if (listed) {
		p->unlist_child_name(this);
	}
	name = p_name;
	if (listed) {
		p->list_child_name(this);
	}
}

bool (*Node::answers_own_name_hook)(const Node *p_node) = nullptr;

void Node::renew_name_listing() {
	Node *p = parent_ptr();
	if (!p || name_listing == NAME_UNLISTED) {
		return;
	}
	p->unlist_child_name(this);
	p->list_child_name(this);
}

void Node::list_child_name(Node *p_child) {
	if (!child_index) {
		child_index = memnew(ChildIndex);
	}
	// A child whose get_name() is not its stored name answers for itself, and
	// so does one whose get_name() is a script's: what it answers may change
	// without a set_name.
	bool own = answers_own_name_hook && answers_own_name_hook(p_child);
	if (!own && p_child->get_name() == p_child->name) {
		child_index->names.add(p_child->name, p_child);
		p_child->name_listing = NAME_INDEXED;
	} else {
		child_index->answering_children++;
		p_child->name_listing = NAME_ANSWERED;
	}
}

void Node::unlist_child_name(Node *p_child) {
	if (p_child->name_listing == NAME_INDEXED && child_index) {
		child_index->names.remove(p_child->name);
	} else if (p_child->name_listing == NAME_ANSWERED && child_index) {
		child_index->answering_children--;
	}
	p_child->name_listing = NAME_UNLISTED;
}

bool Node::answers_child_name(const String &p_name) const {
	if (!child_index || child_index->answering_children == 0) {
		return false;
	}
	for (const List<IRef<Node> >::Iterator *it = children.begin(); it; it = it->next()) {
		Node *c = it->get().ptr();
		if (c && c->name_listing == NAME_ANSWERED && c->get_name() == p_name) {
			return true;
		}
	}
	return false;
}

bool Node::is_self_or_ancestor(const Node *p_node) const {
	if (p_node == this) {
		return true;
	}
	if (!p_node || p_node->children.empty()) {
		return false; // a node without children is nobody's ancestor
	}
	// Two walks in step, ended by the shorter: up from this node to its top,
	// and through p_node's subtree (parents first, by the children's list
	// elements). Either meets the other node or ends without it, so a child
	// added with few descendants costs those few, however deep this node is.
	const Node *up = this;
	const Node *down = p_node;
	while (true) {
		up = up->parent_ptr();
		if (!up) {
			return false;
		}
		if (up == p_node) {
			return true;
		}
		// The next node of p_node's subtree after down, parents first.
		if (const ChildElement *first = down->children.begin()) {
			down = first->get().ptr();
		} else {
			const ChildElement *next = nullptr;
			while (down != p_node) {
				const ChildElement *at = down->listed_element();
				next = at ? at->next() : nullptr;
				if (next) {
					break;
				}
				down = down->parent_ptr();
			}
			if (!next) {
				return false;
			}
			down = next->get().ptr();
		}
		if (down == this) {
			return true;
		}
	}
}

const ChildElement *Node::element_of(const Node *p_child) const {
	if (!child_index || !p_child) {
		return nullptr;
	}
	const ChildElement *element = child_index->positions.slot(p_child->position_slot);
	return element && element->get().ptr() == p_child ? element : nullptr;
}

const ChildElement *Node::listed_element() const {
	const Node *p = parent_ptr();
	return p ? p->element_of(this) : nullptr;
}

bool Node::list_child(const IRef<Node> &p_child) {
	// (made by list_child_name, which comes first)
	ERR_FAIL_COND_V(!child_index, false);
	const ChildElement *element = children.push_back(p_child);
	if (!element) {
		return false; // the list has reported
	}
	p_child->position_slot = child_index->positions.append(element);
	return true;
}

void Node::unlist_child(Node *p_child) {
	unlist_child_name(p_child);
	NodeChildPositions<const ChildElement> &positions = child_index->positions;
	const ChildElement *element = positions.slot(p_child->position_slot);
	positions.remove(p_child->position_slot);
	p_child->position_slot = -1;
	if (positions.wants_compacting()) {
		positions.compact();
		for (int i = 0; i < positions.slot_count(); i++) {
			positions.slot(i)->get()->position_slot = i;
		}
	}
	// Last: the element's handle may be the last one on the child.
	children.erase(element);
}

bool Node::add_child(IRef<Node> p_child) {
	ERR_FAIL_COND_V(p_child.is_null(), true);
	ERR_FAIL_COND_V(!p_child->get_parent().is_null(), true);
	if (p_child.ptr() == this) {
		ERR_PRINT("Condition ' p_child==this ' failed. returned: true");
		return true;
	}
	ERR_FAIL_COND_V(p_child->get_name().find("/")>=0, true);
	// Adding a node above this one would make the tree a cycle.
	ERR_FAIL_COND_V(is_self_or_ancestor(p_child.ptr()), true);

	KeepAlive keep(this);
	if (p_child->get_name().empty()) {
		p_child->set_name("Node");
	}
	if (!child_index) {
		child_index = memnew(ChildIndex);
	}
	// A taken name gets the first free of name.0, name.1 ...: the index answers
	// for the siblings' stored names, the few that answer their own are asked.
	String base = p_child->get_name();
	String candidate = child_index->names.first_free(base, [this](const String &p_name) { return answers_child_name(p_name); });
	if (candidate != base) {
		p_child->set_name(candidate);
	}
	// Listed before it joins the list: listing asks its get_name(), which a
	// script answers, and a Lua error there must leave it wholly outside.
	list_child_name(p_child.ptr());
	if (!list_child(p_child)) {
		unlist_child_name(p_child.ptr());
		return true;
	}
	p_child->parent = IRef<Node>(this);
	p_child->set_dirty_matrix_cache();
	p_child->_set_inside_scene(inside_scene_tree);
	return false;
}

bool Node::unlink_child(Node *p_child) {
	// A listed child names this node as its parent (take_child_private keeps
	// that link after unlisting, add_child refuses a child with a parent).
	if (!p_child || p_child->parent_ptr() != this || !element_of(p_child)) {
		return false;
	}
	unlist_child(p_child);
	return true;
}

IRef<Node> Node::take_child(IRef<Node> p_child) {
	if (p_child.is_null() || !unlink_child(p_child.ptr())) {
		return IRef<Node>();
	}
	p_child->parent = WeakRef<Node>();
	p_child->owner = WeakRef<Node>();
	p_child->_set_inside_scene(false);
	p_child->set_dirty_matrix_cache();
	return p_child;
}

IRef<Node> Node::take_child(String p_name) {
	IRef<Node> child = get_child(p_name);
	ERR_FAIL_COND_V(!child, IRef<Node>());
	return take_child(child);
}

IRef<Node> Node::take_child_private(String p_name, bool) {
	if (deleting) {
		return IRef<Node>();
	}
	IRef<Node> I = find_child(p_name);
	ERR_FAIL_COND_V(!I, IRef<Node>());
	unlink_child(I.ptr());
	I->_set_inside_scene(false);
	return I;
}

void Node::remove_child(IRef<Node> p_child) {
	take_child(p_child);
}

IRef<Node> Node::get_child(String p_name) const {
	if (p_name == ".") {
		return IRef<Node>(const_cast<Node *>(this));
	}
	if (p_name == "..") {
		return get_parent();
	}
	if (p_name == "~") {
		return get_owner();
	}
	return find_child(p_name);
}

IRef<Node> Node::find_child(const String &p_name) const {
	// Without children that answer their own names, the index of stored
	// names answers; a name two children hold is looked for in order.
	if (!child_index) {
		return IRef<Node>();
	}
	if (child_index->answering_children == 0) {
		Node *holder = nullptr;
		int held = child_index->names.holders(p_name, holder);
		if (held == 0) {
			return IRef<Node>();
		}
		if (held == 1 && holder && holder->get_name() == p_name) {
			return IRef<Node>(holder);
		}
	}
	for (const List<IRef<Node> >::Iterator *it = children.begin(); it; it = it->next()) {
		if (it->get()->get_name() == p_name) {
			return it->get();
		}
	}
	return IRef<Node>();
}

bool Node::has_child(String p_name) const {
	return !find_child(p_name).is_null();
}

int Node::get_child_count() const {
	return children.size();
}

IRef<Node> Node::get_child_by_index(int p_index) const {
	if (p_index < 0 || p_index >= children.size() || !child_index) {
		return IRef<Node>();
	}
	const ChildElement *element = child_index->positions.at(p_index);
	return element ? element->get() : IRef<Node>();
}

IRef<Node> Node::get_node(String p_path) const {
	// Element by element from a position in the path, never copying the rest:
	// an empty rest is the node reached, a rest starting with "/" starts
	// again from the top of the tree, and a path ending in "/" ends at the
	// element before it.
	// The node reached is held once a lookup handed it out: a script that
	// answers a name may let go of it meanwhile.
	const Node *at = this;
	IRef<Node> held;
	const int length = p_path.length();
	int pos = 0;
	while (pos < length) {
		if (p_path[pos] == '/') {
			while (at->parent_ptr()) {
				at = at->parent_ptr();
			}
			pos++;
			continue;
		}
		int slash = p_path.find("/", pos);
		int end = slash < 0 ? length : slash;
		IRef<Node> node = at->get_child(p_path.substr(pos, end - pos));
		if (node.is_null() || slash < 0 || slash + 1 >= length) {
			return node;
		}
		held = node;
		at = held.ptr();
		pos = slash + 1;
	}
	return IRef<Node>(const_cast<Node *>(at));
}

String Node::get_node_path(IRef<Node> p_node, IRef<Node> p_relative_to, bool p_include_relative) {
	// The names bottom-up, then joined top-down once: prepending at each
	// level would copy the path built so far at every level.
	std::vector<String> names;
	const Node *relative = p_relative_to.is_null() ? nullptr : p_relative_to.ptr();
	for (Node *n = p_node.is_null() ? nullptr : p_node.ptr(); n; n = n->parent_ptr()) {
		if (n == relative && !p_include_relative) {
			break;
		}
		names.push_back(n->get_name());
		if (n == relative) {
			break;
		}
	}
	String path;
	for (std::vector<String>::reverse_iterator it = names.rbegin(); it != names.rend(); ++it) {
		path += "/";
		path += *it;
	}
	return path;
}

IRef<Node> Node::get_parent() const {
	Node *p = parent.ptr();
	return p ? IRef<Node>(p) : IRef<Node>();
}

IRef<Node> Node::get_owner() const {
	Node *o = owner.ptr();
	return o ? IRef<Node>(o) : IRef<Node>();
}

void Node::set_owner(IRef<Node> p_owner) {
	if (p_owner.is_null()) {
		// A null owner clears the link rather than reaching through it.
		owner = WeakRef<Node>();
		event_signal.call(EVENT_OWNER_CHANGED);
		return;
	}
	ERR_FAIL_COND(!p_owner->is_type("SceneNode"));
	owner = p_owner;
	KeepAlive keep(this);
	event_signal.call(EVENT_OWNER_CHANGED);
}

bool Node::owner_met_above(bool p_owned_on_the_way) const {
	const Node *o = owner.ptr();
	if (!o) {
		return false;
	}
	for (const Node *n = parent_ptr(); n; n = n->parent_ptr()) {
		if (n == o) {
			return true;
		}
		if (p_owned_on_the_way && n->owner.ptr() != o) {
			return false;
		}
	}
	return false;
}

bool Node::has_valid_owner() const {
	return owner_met_above(false);
}

bool Node::inside_owner_scene() const {
	return owner_met_above(true);
}

void Node::_set_inside_scene(bool p_inside) {
	if (inside_scene_tree == p_inside) {
		return;
	}
	KeepAlive keep(this);
	inside_scene_tree = p_inside;
	const uint32_t walk = ++scene_walks;
	for (const IRef<Node> &child : children_snapshot(children)) {
		// A handler may have moved the child elsewhere meanwhile.
		if (child->parent_ptr() == this) {
			child->_set_inside_scene(p_inside);
		}
		// A handler took this node out (or in) again: that walk has visited
		// the whole subtree, and going on would enter what it left.
		if (scene_walks != walk) {
			return;
		}
	}
	if (heard_inside != p_inside) {
		heard_inside = p_inside;
		event_signal.call(p_inside ? EVENT_ENTER_SCENE : EVENT_EXIT_SCENE);
		if (scene_walks != walk) {
			return;
		}
	}
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	if (loop && loop_heard_inside != p_inside) {
		loop_heard_inside = p_inside;
		if (p_inside) {
			loop->node_enter_scene_signal.call(IRef<Node>(this));
		} else {
			loop->node_exit_scene_signal.call(IRef<Node>(this));
		}
	}
	_update_process_flags();
}

void Node::event_call_tree(Node::EventType p_type) {
	KeepAlive keep(this);
	event_signal.call(p_type);
	for (const IRef<Node> &child : children_snapshot(children)) {
		child->event_call_tree(p_type);
	}
}

Matrix4 Node::get_global_matrix() {
	if (matrix_mode == MATRIX_MODE_GLOBAL) {
		return has_pose ? node_matrix * pose_matrix : node_matrix;
	}
	if (matrix_cache_dirty) {
		Node *p = parent_ptr();
		cached_matrix = p ? p->get_global_matrix() * node_matrix : node_matrix;
		if (has_pose) {
			cached_matrix = cached_matrix * pose_matrix;
		}
		matrix_cache_dirty = false;
	}
	return cached_matrix;
}

Matrix4 Node::get_local_matrix() {
	if (matrix_mode == MATRIX_MODE_LOCAL) {
		return node_matrix;
	}
	if (matrix_cache_dirty) {
		Node *p = parent_ptr();
		cached_matrix = p ? p->get_global_matrix().inverse() * node_matrix : node_matrix;
		matrix_cache_dirty = false;
	}
	return cached_matrix;
}

void Node::set_global_matrix(const Matrix4 &p_matrix) {
	Node *p = parent_ptr();
	if (matrix_mode == MATRIX_MODE_LOCAL && p) {
		node_matrix = p->get_global_matrix().inverse() * p_matrix;
	} else {
		node_matrix = p_matrix;
	}
	set_dirty_matrix_cache();
}

void Node::set_local_matrix(const Matrix4 &p_matrix) {
	// (The matrix events' handlers run inside the measurement.)
	PerformanceMetrics::AreaTimer::Scope timing(set_local_matrix_timer);
	Node *p = parent_ptr();
	if (matrix_mode == MATRIX_MODE_GLOBAL && p) {
		node_matrix = p->get_global_matrix() * p_matrix;
	} else {
		node_matrix = p_matrix;
	}
	set_dirty_matrix_cache();
}

void Node::set_pose_matrix(const Matrix4 &p_matrix) {
	PerformanceMetrics::AreaTimer::Scope timing(set_pose_matrix_timer);
	pose_matrix = p_matrix;
	has_pose = false;
	Matrix4 identity;
	for (int i = 0; i < 16; i++) {
		if (p_matrix.elements[i] != identity.elements[i]) {
			has_pose = true;
		}
	}
	set_dirty_matrix_cache();
}

void Node::set_matrix_mode(MatrixMode p_mode) {
	Matrix4 world = get_global_matrix();
	matrix_mode = p_mode;
	set_global_matrix(world);
}

void Node::set_dirty_matrix_cache() {
	KeepAlive keep(this);
	matrix_cache_dirty = true;
	for (const IRef<Node> &child : children_snapshot(children)) {
		if (child->parent_ptr() == this) {
			child->set_dirty_matrix_cache();
		}
	}
	event_signal.call(EVENT_MATRIX_CHANGED);
}

void Node::set_process_flags(unsigned int p_flags) {
	process_flags = p_flags;
	_update_process_flags();
}

void Node::set_process_callback_mode(unsigned int p_mode) {
	process_flags = (process_flags & MODE_FLAG_ALL) | (p_mode & CALLBACK_FLAG_ALL);
	_update_process_flags();
}

void Node::_update_process_flags() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	if (!loop) {
		return;
	}
	// Removals made during one of these signals' emissions are deferred by
	// the signal itself. Removing what is not there is harmless, so a mark
	// left over from a loop that has gone costs one walk and nothing else.
	if (hooks_connected & CALLBACK_FLAG_NORMAL) {
		loop->frame_process_signal.remove_target(&process_hooks);
	}
	if (hooks_connected & CALLBACK_FLAG_PHYSICS) {
		loop->physics_process_signal.remove_target(&process_hooks);
	}
	if (hooks_connected & CALLBACK_FLAG_POST) {
		loop->post_frame_process_signal.remove_target(&process_hooks);
	}
	hooks_connected = 0;
	if (process_flags == 0 || !inside_scene_tree) {
		return;
	}
	if (process_flags & CALLBACK_FLAG_NORMAL) {
		loop->frame_process_signal.connect(Method1<float>(&process_hooks, &ProcessHooks::normal));
	}
	if (process_flags & CALLBACK_FLAG_PHYSICS) {
		loop->physics_process_signal.connect(Method1<float>(&process_hooks, &ProcessHooks::physics));
	}
	if (process_flags & CALLBACK_FLAG_POST) {
		loop->post_frame_process_signal.connect(Method1<float>(&process_hooks, &ProcessHooks::post));
	}
	hooks_connected = process_flags & CALLBACK_FLAG_ALL;
}

void Node::process_callback(unsigned int p_callback, float p_time) {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	if (!loop || !(loop->get_process_flags() & process_flags)) {
		return;
	}
	// A handler may take the node out of the tree and drop the last handle:
	// the node then ends after its own emission, not in the middle of it.
	KeepAlive keep(this);
	process_signal.call(p_callback, p_time);
}

void Node::_process_normal(float p_time) {
	process_callback(CALLBACK_FLAG_NORMAL, p_time);
}

void Node::_process_physics(float p_time) {
	process_callback(CALLBACK_FLAG_PHYSICS, p_time);
}

void Node::_process_post(float p_time) {
	process_callback(CALLBACK_FLAG_POST, p_time);
}

void Node::_set(const String &p_path, const Variant &p_value) {
	if (p_path == "name") {
		set_name(p_value.get_string());
	} else if (p_path == "process_flags") {
		process_flags = (uint32_t)p_value.get_int();
		_update_process_flags();
	} else if (p_path == "matrix/global_mode") {
		set_matrix_mode(p_value.get_bool() ? MATRIX_MODE_GLOBAL : MATRIX_MODE_LOCAL);
	} else if (p_path == "matrix/global") {
		set_global_matrix(p_value.get_matrix4());
		property_changed_signal.call("matrix/local");
		property_changed_signal.call("matrix/position");
	} else if (p_path == "matrix/pose") {
		set_pose_matrix(p_value.get_matrix4());
		property_changed_signal.call("matrix/global");
		property_changed_signal.call("matrix/position");
		property_changed_signal.call("matrix/local");
	} else if (p_path == "matrix/position") {
		Matrix4 world = get_global_matrix();
		world.set_translation(p_value.get_vector3());
		set_global_matrix(world);
		property_changed_signal.call("matrix/global");
		property_changed_signal.call("matrix/local");
	} else if (p_path == "matrix/local") {
		set_local_matrix(p_value.get_matrix4());
		property_changed_signal.call("matrix/global");
		property_changed_signal.call("matrix/position");
	}
}

void Node::_get(const String &p_path, Variant &r_value) {
	if (p_path == "name") {
		r_value = get_name();
	} else if (p_path == "process_flags") {
		r_value = (int)process_flags;
	} else if (p_path == "matrix/global_mode") {
		r_value = matrix_mode == MATRIX_MODE_GLOBAL;
	} else if (p_path == "matrix/global") {
		r_value = get_global_matrix();
	} else if (p_path == "matrix/pose") {
		r_value = pose_matrix;
	} else if (p_path == "matrix/position") {
		r_value = get_global_matrix().get_translation();
	} else if (p_path == "matrix/local") {
		r_value = get_local_matrix();
	}
}

void Node::_get_property_list(List<PI> *p_list) {
	const unsigned int shown = PI::USAGE_GENERAL | PI::USAGE_EDITING;
	p_list->push_back(PI(Variant::STRING, "name", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::INT, "process_flags", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::BOOL, "matrix/global_mode", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::MATRIX4, "matrix/global", shown));
	p_list->push_back(PI(Variant::MATRIX4, "matrix/pose", shown));
	p_list->push_back(PI(Variant::VECTOR3, "matrix/position", shown));
	p_list->push_back(PI(Variant::MATRIX4, "matrix/local", PI::USAGE_DEFAULT));
}

void Node::_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint) {
	if (p_path == "process_flags") {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_FLAGS,
				"Enabled in Game,Enabled in Pause,Enabled in Editor,Normal Callback,Physics Callback,Post Callback");
	}
}
