// Node: the base of every scene object, with its name, its place in the tree, its matrices and its events.
#ifndef NODE_H
#define NODE_H

#include "types/iapi/iapi_layer.h"
#include "types/iapi/iref.h"
#include "types/list.h"
#include "types/math/matrix4.h"
#include "types/signals/signals.h"
#include "types/table.h"


// A parent holds its children strongly, in insertion order; a child holds its
// parent and its owner weakly. Every name comparison goes through the virtual
// get_name(), so a subclass (or a script) that answers its own name is found
// under that name.
class Node : public IAPI_Layer {
	IOBJ_TYPE(Node, IAPI_Layer);

public:
	enum EventType {
		EVENT_MATRIX_CHANGED = 0,
		EVENT_DELETED = 1,
		EVENT_OWNER_CHANGED = 2,
		EVENT_CONFIGURE = 3,
		EVENT_ENTER_SCENE = 4,
		EVENT_EXIT_SCENE = 5,
	};
	enum MatrixMode : int32_t {
		MATRIX_MODE_LOCAL = 0,
		MATRIX_MODE_GLOBAL = 1,
	};
	enum {
		MODE_FLAG_GAME = 1,
		MODE_FLAG_PAUSE = 2,
		MODE_FLAG_EDITOR = 4,
		MODE_FLAG_ALL = 7,
		CALLBACK_FLAG_NORMAL = 8,
		CALLBACK_FLAG_PHYSICS = 16,
		CALLBACK_FLAG_POST = 32,
		CALLBACK_FLAG_ALL = 56,
	};

private:
	String name;
	MatrixMode matrix_mode = MATRIX_MODE_LOCAL;
	Matrix4 node_matrix;
	Matrix4 pose_matrix;
	WeakRef<Node> parent;
	WeakRef<Node> owner;
	uint32_t process_flags = 0;
	Matrix4 cached_matrix;
	bool matrix_cache_dirty = true;
	bool has_pose = false;
	bool deleting = false;
	bool inside_scene_tree = false;
	// Counts this node's entries and exits: a walk that finds it changed
	// after a handler ran was overtaken by a later entry or exit.
	uint32_t scene_walks = 0;
	// Whether the last scene event this node emitted was EVENT_ENTER_SCENE,
	// and likewise the last of the scene main loop's signals about it. A
	// walk overtaken before it told of the node tells nothing, and so does
	// the opposite walk that overtook it: what is heard of a node alternates,
	// enter first.
	bool heard_inside = false;
	bool loop_heard_inside = false;
	List<IRef<Node> > children;
	// How this node is known in its parent's name index.
	enum NameListing {
		NAME_UNLISTED, // not in a parent's child list
		NAME_INDEXED, // its stored name, kept in the index
		NAME_ANSWERED, // a get_name() of its own, asked each time
	};
	NameListing name_listing = NAME_UNLISTED;
	// The children's stored names and their positions (node.cpp); made with
	// the first child. (Kept apart so that a node stays small: scripts pay
	// for each object they make by its size.)
	struct ChildIndex;
	ChildIndex *child_index = nullptr;
	// This node's slot in its parent's positions while the parent lists it
	// (-1 otherwise): the slot holds its list element, so that taking it out
	// walks none of its siblings.
	int32_t position_slot = -1;
	// The element holding p_child in this node's child list, or null.
	const List<IRef<Node> >::Iterator *element_of(const Node *p_child) const;
	// This node's element in its parent's child list, or null when unlisted.
	const List<IRef<Node> >::Iterator *listed_element() const;

	// The target of the connections to the scene main loop's three signals, so
	// that they are dropped together (and with the node) without touching any
	// other connection the node or a subclass makes to those signals.
	class ProcessHooks : public SignalTarget {
		Node *node;

	public:
		explicit ProcessHooks(Node *p_node) :
				node(p_node) {}
		void normal(float p_time) { node->_process_normal(p_time); }
		void physics(float p_time) { node->_process_physics(p_time); }
		void post(float p_time) { node->_process_post(p_time); }
	};
	ProcessHooks process_hooks{ this };
	// Which of the three signals the hooks were last connected to, so that an
	// update of a node that is connected to none skips walking their lists.
	uint8_t hooks_connected = 0;
	// Emits process_signal when the loop's mode and the node's flags share a bit.
	void process_callback(unsigned int p_callback, float p_time);

	// The live parent as a plain pointer, or null.
	Node *parent_ptr() const { return parent.ptr(); }
	// Whether p_node is this node or one of its ancestors.
	bool is_self_or_ancestor(const Node *p_node) const;
	// Appends the child to the list and the positions; false when the list
	// had no room for it (nothing changed).
	bool list_child(const IRef<Node> &p_child);
	// Takes a listed child out of the list and the positions.
	void unlist_child(Node *p_child);
	void list_child_name(Node *p_child);
	void unlist_child_name(Node *p_child);
	// Whether a child that answers its own name answers p_name.
	bool answers_child_name(const String &p_name) const;
	// The first child whose get_name() is p_name, or null.
	IRef<Node> find_child(const String &p_name) const;
	// Whether the owner is met walking up from the parent; with
	// p_owned_on_the_way, every node passed must have the same owner.
	bool owner_met_above(bool p_owned_on_the_way) const;
	// Unlinks the element holding p_child; false when no element holds it.
	bool unlink_child(Node *p_child);

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint);

public:
	Signal<Method1<Node::EventType> > event_signal;
	Signal<Method2<unsigned int, float> > process_signal;

	// False when the child was added; true when it was refused (already a
	// child somewhere, this node itself, a name with "/", or an ancestor of
	// this node, which would close a cycle). A clashing name gets the first
	// free suffix ".0", ".1", ...
	virtual bool add_child(IRef<Node> p_child);
	virtual void remove_child(IRef<Node> p_child);
	virtual String get_name() const;
	// Set by the script bridge: whether the node is a script's object whose
	// get_name() is the script's own (it may answer differently at any time,
	// so its parent asks it at each lookup); null while there is no bridge.
	static bool (*answers_own_name_hook)(const Node *p_node);
	// What get_name() answers may have changed other than by set_name (a
	// script bound the node to another instance): its parent asks it again.
	void renew_name_listing();

	// Detaches a direct child and returns it; null when it is not a child.
	IRef<Node> take_child(IRef<Node> p_child);
	IRef<Node> take_child(String p_name);
	// Unlinks the named child and makes it leave the scene, keeping its parent
	// and owner links; null while this node is being destroyed.
	IRef<Node> take_child_private(String p_name, bool p_unused);

	// One path element: ".", "..", "~" or a child's name.
	IRef<Node> get_child(String p_name) const;
	bool has_child(String p_name) const;
	int get_child_count() const;
	IRef<Node> get_child_by_index(int p_index) const;
	const List<IRef<Node> > *get_child_list() const { return &children; }
	// A path of elements separated by "/"; one starting with "/" is looked up
	// from the top of the tree.
	IRef<Node> get_node(String p_path) const;
	// "/name" per node from p_node up to p_relative_to (included when asked)
	// or to the top.
	static String get_node_path(IRef<Node> p_node, IRef<Node> p_relative_to = IRef<Node>(), bool p_include_relative = false);

	// Refused (and the old name kept) when it holds "/"; silently ignored when
	// a sibling already answers that name, so siblings stay distinct.
	void set_name(String p_name);

	IRef<Node> get_parent() const;
	IRef<Node> get_owner() const;
	// The owner must be a scene node; a null owner clears the link.
	void set_owner(IRef<Node> p_owner);
	bool has_valid_owner() const;
	bool inside_owner_scene() const;

	bool is_inside_scene_tree() const { return inside_scene_tree; }
	// Enters or leaves the scene with the whole subtree, bottom-up. A handler
	// that takes the node out again (or back in) ends this walk there: what
	// is left of it belongs to the later one.
	void _set_inside_scene(bool p_inside);
	// Emits the event on this node, then on every descendant, top-down.
	void event_call_tree(Node::EventType p_type);

	// The world matrix.
	Matrix4 get_global_matrix();
	void set_global_matrix(const Matrix4 &p_matrix);
	// The matrix relative to the parent (the pose not applied).
	Matrix4 get_local_matrix();
	void set_local_matrix(const Matrix4 &p_matrix);
	const Matrix4 &get_pose_matrix() const { return pose_matrix; }
	bool has_pose_matrix() const { return has_pose; }
	void set_pose_matrix(const Matrix4 &p_matrix);
	MatrixMode get_matrix_mode() const { return matrix_mode; }
	// Switches the mode keeping the world matrix (a pose is folded in).
	void set_matrix_mode(MatrixMode p_mode);
	// Invalidates the subtree's caches; events arrive bottom-up.
	void set_dirty_matrix_cache();

	void set_process_flags(unsigned int p_flags);
	unsigned int get_process_flags() const { return process_flags; }
	// Replaces only the callback bits.
	void set_process_callback_mode(unsigned int p_mode);
	unsigned int get_process_callback_mode() const { return process_flags & CALLBACK_FLAG_ALL; }
	// (Re)connects the processing hooks to the scene main loop's signals, each
	// at the end of its signal's order; connected only inside the scene.
	void _update_process_flags();
	// What the loop's frame, physics and post-frame signals call: each emits
	// process_signal with its callback flag when the loop's process flags and
	// the node's share a bit. The node stays alive until its emission ends,
	// even when a handler lets go of it.
	void _process_normal(float p_time);
	void _process_physics(float p_time);
	void _process_post(float p_time);

	// The object store's maker of a plain node; takes no creation parameters.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	Node();
	~Node() override;
};

#endif
