// SceneNode: the root of a stored scene, which stores the nodes it owns as its own properties, instances stored scenes and carries a script.
#ifndef SCENE_NODE_H
#define SCENE_NODE_H

#include "scene/nodes/node.h"
#include "types/iapi/script.h"
#include "types/iapi/script_instance.h"

// A scene root lists each owned descendant as an object property
// "_childs_/<path below the root>", parents before children, so that loading
// the root rebuilds the tree. An instance stores only the id of the stored
// scene it comes from (the creation parameter "instance_from") and is rebuilt
// from that scene whenever it is loaded. An attached script sees every
// property write and read, every call, event and process callback of the node
// after the node itself has answered.
class SceneNode : public Node {
	IOBJ_TYPE(SceneNode, Node);

public:
	// One owned descendant and its path below the scene root ("a/b", no
	// leading "/").
	struct FChildData {
		WeakRef<Node> node;
		String path;
	};

private:
	bool instancing = false; // only while the creation function fills this node from its stored scene
	IRef<Script> script;
	IRef<ScriptInstance> script_instance;
	bool instance = false;

	class SharedDataWalk;

	// The owned-children walk on plain pointers, so that it also serves a node
	// that no counted reference holds yet.
	static void collect_owned(const Node *p_owner, const Node *p_node, const String &p_path, List<FChildData> *p_list);
	static void save_shared(const String &p_path, const IAPIRef &p_object, SharedDataWalk &p_walk);
	// Attaches the stored node of a "_childs_/" entry under its parent path.
	void attach_stored_child(const String &p_name, const Variant &p_value);
	// Whether p_node is this node or one of its descendants.
	bool is_within(const Node *p_node) const;
	// Whether a counted reference holds this node (it then has a slot).
	bool is_held() const;

	// Calls the script instance, if any, and drops its answer.
	void tell_script(const char *p_method, const List<Variant> &p_args);

	void _script_set(const String &p_name, const Variant &p_value);
	void _script_get(const String &p_name, Variant &r_value);
	void _script_get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _script_get_property_hint(const String &p_name, IAPI::PropertyHint &r_hint);
	void _script_call(const String &p_name, const List<Variant> &p_params, Variant &r_value);
	void _script_get_method_list(List<IAPI::MethodInfo> *p_list);
	void _event(Node::EventType p_event);
	void _process(unsigned int p_kind, float p_time);

public:
	void set_scene_instance(bool p_instance) { instance = p_instance; }
	bool is_scene_instance() const { return instance; }
	// -1 for an instance, so that whoever stores it writes it inline; the
	// stored id otherwise.
	int get_ID() const override;
	// The id of the stored scene an instance comes from; -1, reported, for a
	// node that is not an instance.
	int get_instanced_from_ID();

	// Attaches a script (made into an instance for this node and constructed
	// at once), or detaches it with a null reference. The node must be held by
	// a counted reference: the instance only observes its owner.
	void set_script(IRef<Script> p_script);
	IRef<Script> get_script() const { return script; }

	// The creation function of "SceneNode": a plain scene node, or, with the
	// parameter "instance_from", an instance filled from that stored scene
	// (without the stored scene's script). Null when the stored scene cannot
	// be loaded as a scene node.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// Appends the descendants of p_node whose owner is p_owner, depth first,
	// each before its own descendants; it passes through nodes of other owners.
	static void get_owned_childs(IRef<SceneNode> p_owner, IRef<Node> p_node, String p_path, List<SceneNode::FChildData> *p_list);
	// Stores first the not yet stored objects that the owned descendants refer
	// to (those answering "needs_presave"), under p_path followed by the
	// property's path, and stores again the ones that already have an id.
	// Every object is walked once, so objects that refer to each other end.
	void presave_owned_shared_data(String p_path = "");
	// The same for the objects one object refers to.
	void save_node_shared_data(String p_path, WeakRef<IAPI> p_node);

	explicit SceneNode(bool p_instance = false);
	~SceneNode() override;
};

#endif
