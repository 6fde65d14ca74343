// SceneNode: the stored form of a scene (owned descendants as "_childs_/" entries), instancing, presaving shared objects, and the attached script.
#include "scene/nodes/scene_node.h"

#include <set>
#include <vector>

#include "types/iapi/iapi_persist.h"

namespace {

typedef IAPI::PropertyInfo PI;

const char *const CHILDS_PREFIX = "_childs_/";

// Reads whether an object has a slot without taking a count on it.
class SlotProbe : public IRefBase {
public:
	IObjShared *get_ishared() const override { return nullptr; }
	bool has_slot(const IObj *p_object) const { return get_iobjshared(p_object) != nullptr; }
};

// The part of a "_childs_/" or similar name after its first "/".
String after_first_slash(const String &p_name) {
	int slash = p_name.find("/");
	return p_name.right(slash);
}

// What a script's or an object's answer means as a yes: only a number or a
// boolean says yes; NIL and every other kind are no, without a report.
bool answers_yes(const Variant &p_answer) {
	switch (p_answer.get_type()) {
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL:
			return p_answer.get_bool();
		default:
			return false;
	}
}

} // namespace

// The objects one presave has walked into. Objects that refer to each other
// (two nodes naming each other, a node naming its own scene) would otherwise
// be walked again and again without end. The handles keep every walked object
// alive until the walk ends, so that no address is reused meanwhile.
class SceneNode::SharedDataWalk {
	std::set<const IObj *> walked;
	std::vector<IAPIRef> held;

public:
	// False when the object was walked before.
	bool enter(const IAPIRef &p_object) {
		if (!walked.insert(p_object.ptr()).second) {
			return false;
		}
		held.push_back(p_object);
		return true;
	}
};

SceneNode::SceneNode(bool p_instance) :
		instance(p_instance) {
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &SceneNode::_script_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &SceneNode::_script_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &SceneNode::_script_get_property_list));
	layer_get_property_hint_signal.connect(Method2<const String &, IAPI::PropertyHint &>(this, &SceneNode::_script_get_property_hint));
	layer_call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &SceneNode::_script_call));
	layer_get_method_list_signal.connect(Method1<List<IAPI::MethodInfo> *>(this, &SceneNode::_script_get_method_list));
	event_signal.connect(Method1<Node::EventType>(this, &SceneNode::_event));
	process_signal.connect(Method2<unsigned int, float>(this, &SceneNode::_process));
}

SceneNode::~SceneNode() {
	// The instance first: it may still reach its script while it finishes.
	script_instance.clear();
	script.clear();
}

bool SceneNode::is_within(const Node *p_node) const {
	for (IRef<Node> n(const_cast<Node *>(p_node)); !n.is_null(); n = n->get_parent()) {
		if (n.ptr() == this) {
			return true;
		}
	}
	return false;
}

bool SceneNode::is_held() const {
	return SlotProbe().has_slot(this);
}

/* Identity */

int SceneNode::get_ID() const {
	return instance ? -1 : IAPI::get_ID();
}

int SceneNode::get_instanced_from_ID() {
	ERR_FAIL_COND_V(!instance, -1);
	return IAPI::get_ID();
}

/* Instancing */

IAPIRef SceneNode::_iapi_default_instance_func(const String &, const Table<String, Variant> &p_params) {
	if (!p_params.has("instance_from")) {
		return iref_from_new<IAPI>(memnew(SceneNode(false)));
	}
	int id = p_params.get("instance_from").get_int();
	IRef<SceneNode> node = iref_from_new<SceneNode>(memnew(SceneNode(false)));
	ERR_FAIL_COND_V(node.is_null(), IRef<IAPI>());

	IAPI_Persist *store = IAPI_Persist::get_singleton();
	ERR_FAIL_COND_V(!store, IRef<IAPI>());
	node->instancing = true;
	IAPIRef ref = store->load(id, IAPIRef(node));
	node->instancing = false;
	if (!ref.is_null() && !ref->is_type("SceneNode")) {
		ref.clear();
	}
	ERR_FAIL_COND_V(ref.is_null(), IRef<IAPI>());
	node->instance = true;
	return ref;
}

/* The owned descendants */

void SceneNode::collect_owned(const Node *p_owner, const Node *p_node, const String &p_path, List<FChildData> *p_list) {
	int count = p_node->get_child_count();
	for (int i = 0; i < count; i++) {
		IRef<Node> child = p_node->get_child_by_index(i);
		if (child.is_null()) {
			continue;
		}
		String path = p_path.empty() ? child->get_name() : p_path + "/" + child->get_name();
		IRef<Node> child_owner = child->get_owner();
		const Node *owner = child_owner.is_null() ? nullptr : child_owner.ptr();
		if (owner == p_owner) {
			FChildData data;
			data.node = child;
			data.path = path;
			p_list->push_back(data);
		}
		collect_owned(p_owner, child.ptr(), path, p_list);
	}
}

void SceneNode::get_owned_childs(IRef<SceneNode> p_owner, IRef<Node> p_node, String p_path, List<SceneNode::FChildData> *p_list) {
	ERR_FAIL_COND(p_node.is_null() || !p_list);
	collect_owned(p_owner.is_null() ? nullptr : p_owner.ptr(), p_node.ptr(), p_path, p_list);
}

void SceneNode::attach_stored_child(const String &p_name, const Variant &p_value) {
	IRef<Node> node;
	if (p_value.get_type() == Variant::IOBJ) {
		node = p_value.get_IOBJ();
	}
	ERR_FAIL_COND(node.is_null());
	String relative = after_first_slash(p_name);
	int last = relative.find_last("/");
	String parent_path = last < 0 ? String() : relative.left(last);
	IRef<Node> parent_node = parent_path.empty() ? IRef<Node>(this) : get_node(parent_path);
	// Stored data names places below this node only: "..", "~" or a leading
	// "/" must not hang stored nodes into whatever tree this node stands in.
	if (!parent_node.is_null() && !is_within(parent_node.ptr())) {
		parent_node.clear();
	}
	ERR_FAIL_COND(parent_node.is_null());
	// A refusal of add_child leaves the node outside the tree; it is owned all the same.
	parent_node->add_child(node);
	node->set_owner(IRef<Node>(this));
}

/* Presaving shared objects */

void SceneNode::save_shared(const String &p_path, const IAPIRef &p_object, SharedDataWalk &p_walk) {
	List<PI> properties;
	p_object->get_property_list(&properties);
	for (const List<PI>::Iterator *it = properties.begin(); it; it = it->next()) {
		const PI &info = it->get();
		if (info.type != Variant::IOBJ) {
			continue;
		}
		Variant value = p_object->get(info.path);
		if (value.get_type() != Variant::IOBJ) {
			continue;
		}
		IAPIRef iapi = value.get_IOBJ();
		ERR_CONTINUE(iapi.is_null());
		String path = p_path + "/" + info.path;

		Error err = OK;
		if (iapi->get_ID() == -1) {
			if (!p_walk.enter(iapi)) {
				continue; // walked already, in this presave
			}
			save_shared(path, iapi, p_walk);
			if (!answers_yes(iapi->call("needs_presave", List<Variant>()))) {
				continue;
			}
			iapi->call("make_local_files", List<Variant>());
			if (iapi->get_ID() == -1) {
				err = IAPI_Persist::get_singleton() ? IAPI_Persist::get_singleton()->save(iapi, path) : ERR_UNCONFIGURED;
			}
		} else {
			err = IAPI_Persist::get_singleton() ? IAPI_Persist::get_singleton()->save(iapi, "") : ERR_UNCONFIGURED;
		}
		ERR_CONTINUE(err);
	}
}

void SceneNode::save_node_shared_data(String p_path, WeakRef<IAPI> p_node) {
	ERR_FAIL_COND(p_node.is_null());
	IAPIRef node(p_node.ptr());
	SharedDataWalk walk;
	walk.enter(node);
	save_shared(p_path, node, walk);
}

void SceneNode::presave_owned_shared_data(String p_path) {
	List<FChildData> owned;
	collect_owned(this, this, "", &owned);
	SharedDataWalk walk;
	// The root and its owned nodes are walked here, each once, with the
	// given path; a reference to one of them from another is not followed.
	if (is_held()) {
		walk.enter(IAPIRef(this));
	}
	for (const List<FChildData>::Iterator *it = owned.begin(); it; it = it->next()) {
		Node *node = it->get().node.ptr();
		if (node) {
			walk.enter(IAPIRef(node));
		}
	}
	for (const List<FChildData>::Iterator *it = owned.begin(); it; it = it->next()) {
		Node *node = it->get().node.ptr();
		if (!node) {
			ERR_PRINT("Condition ' p_node.is_null() ' failed.");
			continue;
		}
		save_shared(p_path, IAPIRef(node), walk);
	}
}

/* Scripts */

void SceneNode::set_script(IRef<Script> p_script) {
	script = p_script;
	if (script.is_null()) {
		script_instance.clear();
		return;
	}
	// The instance observes its owner without a count: a node that nothing
	// holds would end with the handle made for it here.
	if (!is_held()) {
		ERR_PRINT("A scene node takes a script only while a counted reference holds it.");
		script_instance.clear();
		return;
	}
	IRef<Script> keep_script = script;
	IRef<ScriptInstance> created = keep_script->instance(IAPIRef(this));
	script_instance = created;
	ERR_FAIL_COND(!script_instance);
	created->construct();
}

/* Reflection handlers */

void SceneNode::_script_set(const String &p_name, const Variant &p_value) {
	if (p_name == "script" && !instancing) {
		IRef<Script> new_script;
		if (p_value.get_type() == Variant::IOBJ) {
			new_script = p_value.get_IOBJ();
		}
		set_script(new_script);
		return;
	}
	if (p_name.find(CHILDS_PREFIX) == 0) {
		attach_stored_child(p_name, p_value);
		return;
	}
	if (instancing || script_instance.is_null()) {
		return;
	}
	IRef<ScriptInstance> target = script_instance;
	target->set(p_name, p_value);
}

void SceneNode::_script_get(const String &p_name, Variant &r_value) {
	if (p_name == "script") {
		r_value = Variant(IObjRef(script));
		return;
	}
	if (p_name == "instance_from") {
		r_value = Variant(IAPI::get_ID());
		return;
	}
	if (p_name.find(CHILDS_PREFIX) == 0) {
		r_value = Variant(IObjRef(get_node(after_first_slash(p_name))));
		return;
	}
	if (script_instance.is_null()) {
		return;
	}
	IRef<ScriptInstance> target = script_instance;
	Variant answer = target->get(p_name);
	if (answer.get_type() != Variant::NIL) {
		r_value = answer;
	}
}

void SceneNode::_script_get_property_list(List<PI> *p_list) {
	if (instance) {
		p_list->push_back(PI(Variant::INT, "instance_from", PI::USAGE_CREATION_PARAM));
	} else {
		List<FChildData> owned;
		collect_owned(this, this, "", &owned);
		for (const List<FChildData>::Iterator *it = owned.begin(); it; it = it->next()) {
			p_list->push_back(PI(Variant::IOBJ, CHILDS_PREFIX + it->get().path, PI::USAGE_DATABASE));
		}
	}
	p_list->push_back(PI(Variant::IOBJ, "script", PI::USAGE_DEFAULT));
	if (!script_instance.is_null()) {
		IRef<ScriptInstance> target = script_instance;
		target->get_property_list(p_list);
	}
}

void SceneNode::_script_get_property_hint(const String &p_name, IAPI::PropertyHint &r_hint) {
	if (p_name == "script") {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_IOBJ_TYPE, "Script", Variant(), "");
		return;
	}
	if (script_instance.is_null()) {
		return;
	}
	IRef<ScriptInstance> target = script_instance;
	IAPI::PropertyHint answer = target->get_property_hint(p_name);
	if (answer.type != IAPI::PropertyHint::HINT_NONE) {
		r_hint = answer;
	}
}

void SceneNode::_script_call(const String &p_name, const List<Variant> &p_params, Variant &r_value) {
	if (p_name == "set_script") {
		ERR_FAIL_COND(p_params.size() == 0);
		String fname = p_params.begin()->get().get_string();
		ERR_FAIL_COND(fname == "");
		IAPI_Persist *store = IAPI_Persist::get_singleton();
		script = store ? IRef<Script>(store->instance_type("ScriptLua")) : IRef<Script>();
		ERR_FAIL_COND(!script);
		// Loading runs script code, which may replace this node's script meanwhile.
		IRef<Script> loading = script;
		ERR_FAIL_COND(script->load(fname) != OK);
		set_script(loading);
		return;
	}
	if (script_instance.is_null()) {
		return;
	}
	// The script may drop its own node or replace its own script meanwhile.
	IAPIRef keep_node = is_held() ? IAPIRef(this) : IAPIRef();
	IRef<ScriptInstance> target = script_instance;
	Variant answer = target->call(p_name, p_params);
	if (answer.get_type() != Variant::NIL) {
		r_value = answer;
	}
}

void SceneNode::_script_get_method_list(List<IAPI::MethodInfo> *p_list) {
	IAPI::MethodInfo set_script_info("set_script");
	set_script_info.return_type = Variant::NIL;
	set_script_info.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::STRING, "file",
			IAPI::PropertyHint(IAPI::PropertyHint::HINT_FILE, "*.lua", Variant(), "")));
	p_list->push_back(set_script_info);
	if (!script_instance.is_null()) {
		IRef<ScriptInstance> target = script_instance;
		target->get_method_list(p_list);
	}
}

void SceneNode::tell_script(const char *p_method, const List<Variant> &p_args) {
	if (script_instance.is_null()) {
		return;
	}
	// The script may drop its own node or replace its own script meanwhile.
	IAPIRef keep_node = is_held() ? IAPIRef(this) : IAPIRef();
	IRef<ScriptInstance> target = script_instance;
	target->call(p_method, p_args);
}

void SceneNode::_event(Node::EventType p_event) {
	if (script_instance.is_null()) {
		return;
	}
	List<Variant> args;
	args.push_back(Variant((int)p_event));
	tell_script("scene_event", args);
}

void SceneNode::_process(unsigned int p_kind, float p_time) {
	if (script_instance.is_null()) {
		return;
	}
	List<Variant> args;
	args.push_back(Variant((int)p_kind));
	args.push_back(Variant((double)p_time));
	tell_script("scene_process", args);
}
