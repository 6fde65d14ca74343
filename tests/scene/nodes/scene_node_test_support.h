// Scene node test helpers: a store with an SQLite object database, nodes and shared objects with object properties, and a recording script with its instances.
#ifndef SCENE_NODE_TEST_SUPPORT_H
#define SCENE_NODE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/nodes/scene_node.h"
#include "support/run_tool.h"
#include "support/sqlite_object_store.h"
#include "support/temp_folder.h"
#include "types/iapi/iapi_persist.h"
#include "types/iapi/iapi_test_support.h"

namespace scene_node_test {

using iapi_test::str;

typedef IRef<Node> NodeRef;
typedef IRef<SceneNode> SceneRef;

inline SceneRef make_scene(const char *p_name) {
	SceneRef n = iref_from_new<SceneNode>(memnew(SceneNode));
	n->set_name(p_name);
	return n;
}

inline NodeRef make_node(const char *p_name) {
	NodeRef n = iref_from_new<Node>(memnew(Node));
	n->set_name(p_name);
	return n;
}

// Adds p_child under p_parent and gives it p_owner (none when null).
inline NodeRef add(const NodeRef &p_parent, const NodeRef &p_child, const NodeRef &p_owner) {
	EXPECT_FALSE(p_parent->add_child(p_child));
	if (!p_owner.is_null()) {
		p_child->set_owner(p_owner);
	}
	return p_child;
}

// A node with one stored object property, "mesh".
class RefNode : public Node {
	IOBJ_TYPE(RefNode, Node);

	void _set(const String &p_path, const Variant &p_value) {
		if (p_path == "mesh") {
			mesh = p_value;
		}
	}
	void _get(const String &p_path, Variant &r_value) {
		if (p_path == "mesh") {
			r_value = mesh;
		}
	}
	void _list(List<IAPI::PropertyInfo> *p_list) { p_list->push_back(IAPI::PropertyInfo(Variant::IOBJ, "mesh")); }

public:
	Variant mesh; // an IOBJ value, or nil

	RefNode() {
		layer_set_signal.connect(Method2<const String &, const Variant &>(this, &RefNode::_set));
		layer_get_signal.connect(Method2<const String &, Variant &>(this, &RefNode::_get));
		layer_get_property_list_signal.connect(Method1<List<IAPI::PropertyInfo> *>(this, &RefNode::_list));
	}
	static IAPIRef make(const String &, const Table<String, Variant> &) { return iref_from_new<IAPI>(memnew(RefNode)); }
};

// What the shared objects were asked, in order ("<label>:<question>").
inline std::vector<std::string> &shared_log() {
	static std::vector<std::string> log;
	return log;
}

// A stand-in for a mesh or texture: it answers "needs_presave" as told and
// refers to one more object through "next".
class Shared : public IAPI {
	IOBJ_TYPE(Shared, IAPI);

public:
	std::string label;
	Variant presave_answer; // what "needs_presave" answers
	Variant next;

	void set(String p_path, const Variant &p_value) override {
		if (p_path == "label") {
			label = str(p_value.get_string());
		} else if (p_path == "next") {
			next = p_value;
		}
	}
	Variant get(String p_path) const override {
		if (p_path == "label") {
			return Variant(String(label.c_str()));
		}
		return p_path == "next" ? next : Variant();
	}
	void get_property_list(List<PropertyInfo> *p_list) const override {
		p_list->push_back(PropertyInfo(Variant::STRING, "label"));
		p_list->push_back(PropertyInfo(Variant::IOBJ, "next"));
	}
	Variant call(String p_method, const List<Variant> &) override {
		shared_log().push_back(label + ":" + str(p_method));
		if (p_method == "needs_presave") {
			return presave_answer;
		}
		return Variant();
	}
	static IAPIRef make(const String &, const Table<String, Variant> &) { return iref_from_new<IAPI>(memnew(Shared)); }
};

inline IRef<Shared> make_shared(const char *p_label, const Variant &p_answer) {
	IRef<Shared> s = iref_from_new<Shared>(memnew(Shared));
	s->label = p_label;
	s->presave_answer = p_answer;
	return s;
}

// What the script instances were told, in order.
inline std::vector<std::string> &script_log() {
	static std::vector<std::string> log;
	return log;
}

// A script instance that answers from a table of its own and records every
// question; its class lists the properties "p" and "q" and the method "open".
class RecordingInstance : public ScriptInstance {
	IOBJ_TYPE(RecordingInstance, ScriptInstance);

public:
	std::string label;
	Table<String, Variant> values;

	explicit RecordingInstance(const std::string &p_label) :
			label(p_label) {}
	~RecordingInstance() override { script_log().push_back(label + " ends"); }

	Error construct() override {
		script_log().push_back(label + " construct");
		return OK;
	}
	void set(String p_path, const Variant &p_value) override {
		script_log().push_back(label + " set " + str(p_path) + "=" + str(p_value.get_string()));
		values.set(p_path, p_value);
	}
	Variant get(String p_path) const override { return values.has(p_path) ? values.get(p_path) : Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) const override {
		p_list->push_back(PropertyInfo(Variant::INT, "p"));
		p_list->push_back(PropertyInfo(Variant::STRING, "q"));
	}
	PropertyHint get_property_hint(String p_path) const override {
		if (p_path == "p" || p_path == "name") {
			return PropertyHint(PropertyHint::HINT_RANGE, "0,10");
		}
		return PropertyHint();
	}
	Variant call(String p_method, const List<Variant> &p_params) override {
		std::string line = label + " call " + str(p_method);
		for (const List<Variant>::Iterator *it = p_params.begin(); it; it = it->next()) {
			line += " " + str(it->get().get_string());
		}
		script_log().push_back(line);
		if (p_method == "open") {
			return Variant(String("opened by ") + String(label.c_str()));
		}
		return Variant();
	}
	void get_method_list(List<MethodInfo> *p_list) const override { p_list->push_back(MethodInfo("open")); }
};

// A script whose instances record what they hear; it loads only "good.lua"
// and refuses instances when told to.
class RecordingScript : public Script {
	IOBJ_TYPE(RecordingScript, Script);

public:
	std::string label = "script";
	bool refuse_instance = false;
	String file;

	void set(String p_path, const Variant &p_value) override {
		if (p_path == "label") {
			label = str(p_value.get_string());
		}
	}
	Variant get(String p_path) const override { return p_path == "label" ? Variant(String(label.c_str())) : Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) const override { p_list->push_back(PropertyInfo(Variant::STRING, "label")); }

	Error parse(const String &) override { return FAILED; }
	Error load(const String &p_path) override {
		if (p_path != "good.lua") {
			return FAILED;
		}
		file = p_path;
		label = "loaded " + str(p_path);
		return OK;
	}
	IRef<ScriptInstance> instance(IAPIRef p_owner) override {
		if (refuse_instance || p_owner.is_null()) {
			return IRef<ScriptInstance>();
		}
		script_log().push_back(label + " made");
		return iref_from_new<ScriptInstance>(memnew(RecordingInstance(label)));
	}
	String get_file() const override { return file; }
	void set_storage_mode(StorageMode) override {}
	StorageMode get_storage_mode() const override { return STORAGE_BUILT_IN; }
	void set_storage_file(String) override {}

	static IAPIRef make(const String &, const Table<String, Variant> &) { return iref_from_new<IAPI>(memnew(RecordingScript)); }
};

inline IRef<Script> make_script(const char *p_label) {
	IRef<RecordingScript> s = iref_from_new<RecordingScript>(memnew(RecordingScript));
	s->label = p_label;
	return s;
}

// A store of its own with the scene types registered as the application
// registers them, the test's own types, and an SQLite object database in a
// scratch folder.
class SceneStoreTest : public iapi_test::StoreTest {
protected:
	test_support::TempFolder folder;
	std::string db_file;
	std::unique_ptr<test_support::SQLiteStore> database;

	void SetUp() override {
		StoreTest::SetUp();
		shared_log().clear();
		script_log().clear();
		store->register_type("Node", Node::_iapi_default_instance_func);
		store->register_type("SceneNode", SceneNode::_iapi_default_instance_func);
		store->register_type("RefNode", RefNode::make);
		store->register_type("Shared", Shared::make);
		store->register_type("RecordingScript", RecordingScript::make);
		// The scene node's "set_script" call makes its script by this name.
		store->register_type("ScriptLua", RecordingScript::make);
	}
	void open_database() {
		db_file = folder / "objects.db";
		database.reset(new test_support::SQLiteStore(db_file));
	}
	void TearDown() override {
		database.reset();
		StoreTest::TearDown();
		shared_log().clear();
		script_log().clear();
	}
	// The sqlite3 tool's answer to a query on the database file, without the last line end.
	std::string sql(const std::string &p_query) {
		std::string out = test_support::sqlite3_tool(db_file, p_query);
		while (!out.empty() && out.back() == '\n') {
			out.pop_back();
		}
		return out;
	}
};

// The tree below a node as "name(child,child(...))", owners left out.
inline std::string shape(const NodeRef &p_node) {
	std::string out = str(p_node->get_name());
	int count = p_node->get_child_count();
	if (count == 0) {
		return out;
	}
	out += "(";
	for (int i = 0; i < count; i++) {
		out += (i ? "," : "") + shape(p_node->get_child_by_index(i));
	}
	return out + ")";
}

} // namespace scene_node_test

#endif
