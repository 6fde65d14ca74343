// The node tree: names and their suffixes, path lookup and building, entering and leaving the scene, refusals, properties and matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "scene/nodes/matrix_model.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_test_support.h"
#include "support/test_support.h"
#include "types/iapi/iapi_test_support.h"

using iapi_test::StoreTest;
using node_test::AnsweringNode;
using node_test::make;
using node_test::NodeRef;
using matrix_model::M4;
using matrix_model::random_matrix;
using iapi_test::str;
using test_support::ReportCapture;

namespace {

// The sibling rule as written: an empty name is "Node"; a taken name tries
// name.0, name.1 ... against every sibling; a rename to a taken name is ignored.
struct SiblingModel {
	std::vector<std::string> names; // in child order

	bool taken(const std::string &p_name) const {
		for (const std::string &n : names) {
			if (n == p_name) {
				return true;
			}
		}
		return false;
	}
	// The counter restarts at 0 for each add, so a suffix freed by a removal is given out again.
	// With "a" and "a.1" held, adding "a" tries "a", then "a.0", and returns "a.0".
	std::string add(const std::string &p_name) {
		std::string base = p_name.empty() ? "Node" : p_name;
		std::string candidate = base;
		for (int n = 0; taken(candidate); n++) {
			candidate = base + "." + std::to_string(n);
		}
		names.push_back(candidate);
		return candidate;
	}
	// A node's own name counts as taken, so renaming to it changes nothing. An empty name is kept
	// as it is here, whereas add() turns it into "Node".
	void rename(size_t p_index, const std::string &p_name) {
		if (!taken(p_name)) {
			names[p_index] = p_name;
		}
	}
};

// A node that only some tests ask to be a scene node (the owner's type test).
class FakeSceneNode : public Node {
	IOBJ_TYPE_NAMED("SceneNode", FakeSceneNode, Node);
};

// Records "<node name>:<event>" for every event of the nodes it listens to.
class EventLog : public SignalTarget {
	// Not owned. The listeners of one test write to the same vector, which is what makes the order
	// of events across nodes visible.
	std::vector<std::string> *log;
	std::string name;

public:
	EventLog(std::vector<std::string> *p_log, std::string p_name) :
			log(p_log), name(p_name) {}
	void heard(Node::EventType p_type) { log->push_back(name + ":" + std::to_string((int)p_type)); }
};

// Fixture that keeps one event log per test and owns the listeners writing to it.
class NodeTest : public StoreTest {
protected:
	std::vector<std::string> log;
	std::vector<EventLog *> listeners;

	// The node's name is copied now, so a later rename doesn't show in the log. Events sent before
	// this call aren't recorded, and the tests call it after their setup for that reason.
	void listen(const NodeRef &p_node) {
		EventLog *l = new EventLog(&log, str(p_node->get_name()));
		listeners.push_back(l);
		p_node->event_signal.connect(Method1<Node::EventType>(l, &EventLog::heard));
	}
	// The nodes local to a test body are gone by now, so the listeners are deleted only after the
	// test has stopped using them.
	void TearDown() override {
		for (EventLog *l : listeners) {
			delete l;
		}
		StoreTest::TearDown();
	}
};

TEST_F(NodeTest, ClashingNamesTakeTheFirstFreeSuffix) {
	NodeRef root = make("root");
	const char *given[] = { "crate", "crate", "crate", "", "", "crate.0" };
	// The last "crate.0" clashes with the suffixed name of the second crate. The suffix is
	// appended to the whole given name and not counted up, which gives "crate.0.0" and not
	// "crate.2".
	const char *expected[] = { "crate", "crate.0", "crate.1", "Node", "Node.0", "crate.0.0" };
	for (int i = 0; i < 6; i++) {
		NodeRef c = make(given[i]);
		// add_child() returns true when it refuses and false when the child was added.
		EXPECT_FALSE(root->add_child(c)) << i;
		EXPECT_EQ(str(c->get_name()), expected[i]) << i;
	}
	EXPECT_EQ(root->get_child_count(), 6);
}

TEST_F(NodeTest, NamesFollowTheSiblingRuleThroughAddsRemovesAndRenames) {
	// Few names, so that suffixes clash with given names and with each other.
	const char *pool[] = { "", "a", "a", "a", "a.0", "a.1", "a.3", "a.0.0", "b", "Node", "Node.0", "a.01", "a.x" };
	const int pool_size = (int)(sizeof(pool) / sizeof(pool[0]));
	for (unsigned seed = 1; seed <= 20; seed++) {
		std::mt19937 rng(seed);
		NodeRef root = make("root");
		std::vector<NodeRef> nodes;
		SiblingModel model;
		for (int step = 0; step < 400; step++) {
			// Six in ten steps add, two remove and two rename. With no child left to remove or
			// rename, the step adds whatever was drawn.
			int op = (int)(rng() % 10);
			const char *name = pool[rng() % pool_size];
			if (op < 6 || nodes.empty()) {
				NodeRef c = make(name);
				ASSERT_FALSE(root->add_child(c));
				nodes.push_back(c);
				EXPECT_EQ(str(c->get_name()), model.add(name)) << "seed " << seed << " step " << step;
			} else if (op < 8) {
				size_t i = rng() % nodes.size();
				// The node and its model name are erased at the same index, so index i keeps
				// meaning the same child in both lists.
				root->remove_child(nodes[i]);
				nodes.erase(nodes.begin() + (long)i);
				model.names.erase(model.names.begin() + (long)i);
			} else {
				size_t i = rng() % nodes.size();
				nodes[i]->set_name(name);
				model.rename(i, name);
			}
			ASSERT_EQ(nodes.size(), model.names.size());
			// All siblings are compared after each step, so a change that disturbs another child's
			// name is caught at the step that made it.
			for (size_t i = 0; i < nodes.size(); i++) {
				ASSERT_EQ(str(nodes[i]->get_name()), model.names[i]) << "seed " << seed << " step " << step;
			}
		}
		// A child taken out and put back clashes as a new one.
		if (!nodes.empty()) {
			NodeRef back = nodes.front();
			root->remove_child(back);
			model.names.erase(model.names.begin());
			// Sibling names are unique, so the name freed by the removal is still free on the way
			// back. Only an empty name, left by a rename, changes: it becomes "Node" or a suffixed
			// form of it.
			std::string given = str(back->get_name());
			root->add_child(back);
			EXPECT_EQ(str(back->get_name()), model.add(given)) << "seed " << seed;
		}
	}
}

// The clash check must use what a sibling's get_name() answers at that moment. A list of names
// remembered from the time of adding would go stale when the answer changes.
TEST_F(NodeTest, ASiblingThatAnswersItsOwnNameIsAskedEachTime) {
	NodeRef root = make("root");
	AnsweringNode *answering = memnew(AnsweringNode);
	NodeRef a = iref_from_new<Node>(answering);
	a->set_name("stored");
	answering->answer = "box";
	root->add_child(a);
	EXPECT_EQ(str(a->get_name()), "box");
	NodeRef b = make("box");
	root->add_child(b);
	EXPECT_EQ(str(b->get_name()), "box.0");
	// It answers another name now: "box" is free, and "box.1" is taken.
	answering->answer = "box.1";
	// With the siblings answering "box.1" and "box.0", c finds "box" free. Then d finds "box",
	// "box.0" and "box.1" all taken and gets "box.2".
	NodeRef c = make("box"), d = make("box");
	root->add_child(c);
	root->add_child(d);
	EXPECT_EQ(str(c->get_name()), "box");
	EXPECT_EQ(str(d->get_name()), "box.2");
	EXPECT_EQ(root->get_node("box.1"), a);
}

TEST_F(NodeTest, RenamingFollowsTheSiblingRule) {
	NodeRef root = make("root");
	NodeRef a = make("a"), b = make("b");
	root->add_child(a);
	root->add_child(b);
	ReportCapture reports;
	// A taken name is ignored without a report, while a name with a slash is ignored with one. The
	// single report expected below relies on this rename being silent.
	b->set_name("a");
	EXPECT_EQ(str(b->get_name()), "b");
	EXPECT_TRUE(reports.texts().empty());
	b->set_name("x/y");
	EXPECT_EQ(str(b->get_name()), "b");
	EXPECT_EQ(reports.single(), "Condition ' p_name.find(\"/\")>=0 ' failed.");
	// The top has no siblings and may take an empty name. Its children are still found, since a
	// relative lookup doesn't involve the name of the node it starts from.
	root->set_name("");
	EXPECT_EQ(str(root->get_name()), "");
	EXPECT_EQ(root->get_node("a"), a);
	EXPECT_EQ(root->get_node("b"), b);
}

TEST_F(NodeTest, PathLookupResolvesEveryElementKind) {
	NodeRef top = iref_from_new<Node>(memnew(FakeSceneNode));
	top->set_name("T");
	NodeRef a = make("A"), b = make("B"), c = make("C");
	top->add_child(a);
	a->add_child(b);
	a->add_child(c);
	// The "~" case resolves to the owner, so b needs one before the lookups.
	b->set_owner(top);
	// The paths are looked up from b, which sits at /T/A/B. A leading slash goes to the top
	// itself, so "/A/B" leaves T out and "/T" asks for a child T of the top, which doesn't exist.
	// An empty element in the middle also goes to the top, and a trailing slash changes nothing.
	struct Case {
		const char *path;
		Node *expected;
	} cases[] = {
		{ "", b.ptr() },
		{ "/", top.ptr() },
		{ "..", a.ptr() },
		{ "~", top.ptr() },
		{ ".", b.ptr() },
		{ "../C", c.ptr() },
		{ "../C/", c.ptr() },
		{ "/A/B", b.ptr() },
		{ "../..//A/C", c.ptr() },
		{ "/T", nullptr },
		{ "missing", nullptr },
	};
	for (const Case &k : cases) {
		NodeRef found = b->get_node(k.path);
		EXPECT_EQ(found.is_null() ? nullptr : found.ptr(), k.expected) << k.path;
	}
}

TEST_F(NodeTest, PathsAreBuiltUpToTheRelativeNode) {
	NodeRef t = make("T"), a = make("A"), b = make("B");
	t->add_child(a);
	a->add_child(b);
	// The relative node is left out of the path unless include is set, so b relative to itself
	// gives an empty path or "/B". A node that isn't above b never stops the climb, and the full
	// path from the top comes out.
	struct Case {
		NodeRef relative;
		bool include;
		const char *expected;
	} cases[] = {
		{ NodeRef(), false, "/T/A/B" },
		{ t, false, "/A/B" },
		{ t, true, "/T/A/B" },
		{ a, false, "/B" },
		{ b, false, "" },
		{ b, true, "/B" },
		{ make("other"), false, "/T/A/B" },
	};
	for (const Case &k : cases) {
		EXPECT_EQ(str(Node::get_node_path(b, k.relative, k.include)), k.expected) << k.expected;
	}
}

TEST_F(NodeTest, AddingRefusesWithTheReportedReason) {
	NodeRef root = make("root"), a = make("a"), slash = make("s");
	root->add_child(a);
	ReportCapture reports;
	EXPECT_TRUE(root->add_child(NodeRef()));
	// Cleared before the next refusal, because single() expects exactly one report.
	reports.clear();
	EXPECT_TRUE(root->add_child(a));
	EXPECT_EQ(reports.single(), "Condition ' !p_child->get_parent().is_null() ' failed. returned: true");
	reports.clear();
	// The root has no parent, so the check for an existing parent lets it through and the check
	// against itself has to refuse it.
	EXPECT_TRUE(root->add_child(root));
	EXPECT_EQ(reports.single(), "Condition ' p_child==this ' failed. returned: true");
	EXPECT_EQ(root->get_child_count(), 1);
}

// The root has no parent and isn't b, so only a walk up from b finds that it is an ancestor. If
// the add went through, the parent links would form a ring and a climb to the top, as in
// get_node_path(), would not end.
TEST_F(NodeTest, AddingAnAncestorIsRefusedSoTheTreeStaysACycleFree) {
	NodeRef root = make("root"), a = make("a"), b = make("b");
	root->add_child(a);
	a->add_child(b);
	ReportCapture reports;
	EXPECT_TRUE(b->add_child(root));
	EXPECT_EQ(reports.texts().size(), 1u);
	EXPECT_TRUE(root->get_parent().is_null());
	EXPECT_EQ(b->get_child_count(), 0);
	EXPECT_EQ(str(Node::get_node_path(b)), "/root/a/b");
}

TEST_F(NodeTest, EnteringAndLeavingReportBottomUpAfterTheMatrixEvents) {
	NodeRef root = make("root"), a = make("a"), b = make("b"), c = make("c");
	a->add_child(b);
	a->add_child(c);
	// The root is marked as inside the scene before a is added, so that the add itself brings the
	// whole subtree in.
	root->_set_inside_scene(true);
	// Listening starts once b and c hang under a, so the events of building that subtree stay out
	// of the log.
	for (const NodeRef &n : { a, b, c }) {
		listen(n);
	}
	root->add_child(a);
	// Event 0 is the matrix change, 4 the entering and 5 the leaving. Each kind runs through the
	// whole subtree, children before their parent, before the next kind starts.
	std::vector<std::string> entering = { "b:0", "c:0", "a:0", "b:4", "c:4", "a:4" };
	EXPECT_EQ(log, entering);
	EXPECT_TRUE(b->is_inside_scene_tree());
	log.clear();
	EXPECT_EQ(root->take_child(a), a);
	// On the way out the order of the kinds is turned round: the leaving events come first and the
	// matrix events after them.
	std::vector<std::string> leaving = { "b:5", "c:5", "a:5", "b:0", "c:0", "a:0" };
	EXPECT_EQ(log, leaving);
	EXPECT_FALSE(c->is_inside_scene_tree());
	EXPECT_TRUE(a->get_parent().is_null());
	// Taking a node that is no longer a child gives a null handle.
	EXPECT_TRUE(root->take_child(a).is_null());
}

TEST_F(NodeTest, TakingByNameReportsOnlyAnUnknownName) {
	NodeRef root = make("root"), a = make("a");
	root->add_child(a);
	ReportCapture reports;
	// The path ".." does find a node, the parent, but that isn't a child of a. The answer is null
	// without a report, unlike a path that finds nothing.
	EXPECT_TRUE(a->take_child(String("..")).is_null());
	EXPECT_TRUE(reports.texts().empty());
	EXPECT_TRUE(root->take_child(String("none")).is_null());
	EXPECT_EQ(reports.single(), "Condition ' !child ' failed. returned: IRef<Node>()");
	EXPECT_EQ(root->take_child(String("a")), a);
	// The only child was just taken, so index 0 is past the end. Both it and a negative index
	// answer null.
	EXPECT_TRUE(root->get_child_by_index(0).is_null());
	EXPECT_TRUE(root->get_child_by_index(-1).is_null());
}

TEST_F(NodeTest, OwnerMustBeASceneNode) {
	NodeRef scene = iref_from_new<Node>(memnew(FakeSceneNode));
	NodeRef plain = make("plain"), mid = make("mid"), leaf = make("leaf");
	scene->add_child(mid);
	mid->add_child(leaf);
	listen(leaf);
	ReportCapture reports;
	leaf->set_owner(plain);
	EXPECT_EQ(reports.single(), "Condition ' !p_owner->is_type(\"SceneNode\") ' failed.");
	// A refused owner sends no event, so the log stays empty until the accepted owner sends event
	// 2.
	EXPECT_TRUE(log.empty());
	leaf->set_owner(scene);
	EXPECT_EQ(log, std::vector<std::string>{ "leaf:2" });
	EXPECT_TRUE(leaf->has_valid_owner());
	// The owner is valid, but mid lies between leaf and the scene without having that owner. The
	// answer turns true once mid is owned by the scene as well.
	EXPECT_FALSE(leaf->inside_owner_scene());
	mid->set_owner(scene);
	EXPECT_TRUE(leaf->inside_owner_scene());
	// A null owner is accepted and clears the old one; the type test applies only to a real node.
	leaf->set_owner(NodeRef());
	EXPECT_TRUE(leaf->get_owner().is_null());
}

// Drops the last handle to the node it listens to when that node's event comes.
class Dropper : public SignalTarget {
public:
	NodeRef held;
	// Null when the node stands alone. Otherwise the tree holds a handle too, and heard() must
	// remove the node from this parent for held to be the last one.
	NodeRef parent;
	Node::EventType on;
	void heard(Node::EventType p_type) {
		if (p_type != on) {
			return;
		}
		if (parent) {
			parent->remove_child(held);
		}
		// The sender of the event may have no other handle left after this line, yet it is still
		// in the middle of sending. It has to keep itself alive until the event is over.
		held.clear();
	}
};

TEST_F(NodeTest, ANodeDroppedInItsOwnEventEndsAfterTheEvent) {
	struct Case {
		Node::EventType on;
		bool from_parent;
	} cases[] = { { Node::EVENT_ENTER_SCENE, true }, { Node::EVENT_MATRIX_CHANGED, true }, { Node::EVENT_ENTER_SCENE, false } };
	for (const Case &k : cases) {
		NodeRef root = make("root");
		root->_set_inside_scene(true);
		Dropper dropper;
		dropper.on = k.on;
		dropper.held = make("victim");
		// The test holds its own handle to the grandchild, so it outlives the victim and can show
		// that its parent link was cleared.
		NodeRef grandchild = make("g");
		dropper.held->add_child(grandchild);
		// A weak handle doesn't keep the victim alive, so it reads null only once the node has
		// really ended.
		WeakRef<Node> watch;
		watch = dropper.held;
		dropper.held->event_signal.connect(Method1<Node::EventType>(&dropper, &Dropper::heard));
		if (k.from_parent) {
			dropper.parent = root;
			// The add gets a handle of its own, because heard() clears dropper.held while the call
			// is running. The temporary dies with the statement, before the checks.
			root->add_child(NodeRef(dropper.held));
		} else {
			NodeRef alone = dropper.held;
			dropper.held.clear();
			dropper.held = alone;
			// After this, dropper.held is the only handle the test has on the victim.
			alone.clear();
			dropper.held->_set_inside_scene(true);
		}
		EXPECT_TRUE(watch.is_null()) << k.on;
		EXPECT_EQ(root->get_child_count(), 0) << k.on;
		EXPECT_TRUE(grandchild->get_parent().is_null()) << k.on;
	}
}

TEST_F(NodeTest, PropertiesAreListedWithTheirUsage) {
	NodeRef n = make("n");
	List<IAPI::PropertyInfo> list;
	n->get_property_list(&list);
	const char *paths[] = { "name", "process_flags", "matrix/global_mode", "matrix/global", "matrix/pose", "matrix/position", "matrix/local" };
	// The global, pose and position matrices come with 5, lacking the bit of value 2 that the
	// other four properties have.
	unsigned int usage[] = { 7, 7, 7, 5, 5, 5, 7 };
	ASSERT_EQ(list.size(), 7);
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(str(list[i].path), paths[i]);
		EXPECT_EQ(list[i].usage_flags, usage[i]) << paths[i];
	}
	IAPI::PropertyHint hint = n->get_property_hint("process_flags");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_FLAGS);
	EXPECT_EQ(str(hint.hint), "Enabled in Game,Enabled in Pause,Enabled in Editor,Normal Callback,Physics Callback,Post Callback");
	n->set("name", String("renamed"));
	EXPECT_EQ(str(n->get("name").get_string()), "renamed");
	n->set_process_flags(1);
	// The callback mode covers only the bits 8, 16 and 32. Of 63 it takes 56 and leaves the lower
	// three bits to the process flags, so the 1 set above stays and the total is 57, not 63.
	n->set_process_callback_mode(63);
	EXPECT_EQ(n->get_process_flags(), 57u);
	EXPECT_EQ(n->get_process_callback_mode(), 56u);
}

// Records the paths announced on a node's property_changed_signal.
class ChangeLog : public SignalTarget {
public:
	std::vector<std::string> paths;
	void changed(const String &p_path) { paths.push_back(str(p_path)); }
};

TEST_F(NodeTest, SettingAMatrixPropertyAnnouncesWhatDependsOnIt) {
	struct Case {
		const char *path;
		Variant value;
		// The paths in the order they are announced: first the properties that changed as a
		// result, last the one that was set.
		std::vector<std::string> announced;
	} cases[] = {
		{ "matrix/local", Variant(Matrix4()), { "matrix/global", "matrix/position", "matrix/local" } },
		{ "matrix/global", Variant(Matrix4()), { "matrix/local", "matrix/position", "matrix/global" } },
		{ "matrix/pose", Variant(Matrix4()), { "matrix/global", "matrix/position", "matrix/local", "matrix/pose" } },
		{ "matrix/position", Variant(Vector3(1, 2, 3)), { "matrix/global", "matrix/local", "matrix/position" } },
		{ "name", Variant(String("n2")), { "name" } },
		{ "process_flags", Variant(9), { "process_flags" } },
		{ "matrix/global_mode", Variant(true), { "matrix/global_mode" } },
	};
	for (const Case &k : cases) {
		// Each case gets a fresh node, so nothing announced for one path can leak into the next.
		NodeRef n = make("n");
		ChangeLog changes;
		n->property_changed_signal.connect(Method1<const String &>(&changes, &ChangeLog::changed));
		n->set(k.path, k.value);
		EXPECT_EQ(changes.paths, k.announced) << k.path;
	}
	NodeRef parent = make("p"), child = make("c");
	parent->add_child(child);
	Matrix4 t;
	t.set_translation(Vector3(1, 0, 0));
	parent->set_local_matrix(t);
	// The position is a global one. With the parent at x = 1, setting (4, 5, 6) stores a local
	// translation of (3, 5, 6).
	child->set("matrix/position", Vector3(4, 5, 6));
	EXPECT_EQ(child->get_local_matrix().get_translation(), Vector3(3, 5, 6));
	EXPECT_EQ(child->get("matrix/position").get_vector3(), Vector3(4, 5, 6));
	child->set("matrix/global_mode", true);
	EXPECT_EQ(child->get_matrix_mode(), Node::MATRIX_MODE_GLOBAL);
	EXPECT_TRUE(child->get("matrix/global_mode").get_bool());
}

// ---- Random tree operations against a model of the tree kept by the test ----

struct ModelNode {
	std::string name;
	// An index into TreeModel::nodes, or -1 for a top. Nodes are only appended and never erased
	// there, so indices stay valid through a run.
	int parent = -1;
	std::vector<int> children;
};

class TreeModel {
public:
	std::vector<ModelNode> nodes;

	bool has_child(int p_parent, const std::string &p_name) const {
		for (int c : nodes[p_parent].children) {
			if (nodes[c].name == p_name) {
				return true;
			}
		}
		return false;
	}
	// Climbs from p_of to its top, p_of itself included. It ends because add() refuses whatever
	// would close a ring.
	bool is_self_or_ancestor(int p_node, int p_of) const {
		for (int n = p_of; n >= 0; n = nodes[n].parent) {
			if (n == p_node) {
				return true;
			}
		}
		return false;
	}
	// false when refused
	bool add(int p_parent, int p_child) {
		if (nodes[p_child].parent >= 0 || p_child == p_parent || is_self_or_ancestor(p_child, p_parent)) {
			return false;
		}
		// A reference, so the "Node" default and the suffix are written into the node. They stay
		// with it when it is taken out and added elsewhere.
		std::string &name = nodes[p_child].name;
		if (name.empty()) {
			name = "Node";
		}
		std::string candidate = name;
		for (int n = 0; has_child(p_parent, candidate); n++) {
			candidate = name + "." + std::to_string(n);
		}
		name = candidate;
		nodes[p_parent].children.push_back(p_child);
		nodes[p_child].parent = p_parent;
		return true;
	}
	// The node must have a parent, since its index is used unchecked; callers test for that first.
	// The name, suffix included, is kept.
	void take(int p_child) {
		std::vector<int> &list = nodes[nodes[p_child].parent].children;
		for (size_t i = 0; i < list.size(); i++) {
			if (list[i] == p_child) {
				list.erase(list.begin() + i);
				break;
			}
		}
		nodes[p_child].parent = -1;
	}
	void rename(int p_node, const std::string &p_name) {
		if (p_name.find('/') != std::string::npos) {
			return;
		}
		// A top has no siblings to clash with and takes the name even if another top has it. For a
		// child, its own present name counts as taken, which makes that rename a harmless no-op.
		if (nodes[p_node].parent >= 0 && has_child(nodes[p_node].parent, p_name)) {
			return;
		}
		nodes[p_node].name = p_name;
	}
	std::string path(int p_node) const {
		std::string p;
		for (int n = p_node; n >= 0; n = nodes[n].parent) {
			p = "/" + nodes[n].name + p;
		}
		return p;
	}
	// The absolute lookup path: the top's own name is not part of it.
	std::string lookup(int p_node) const {
		// The climb stops below the top: a node at /top0/a/b gives "/a/b", and the top itself
		// gives "/".
		std::string p;
		for (int n = p_node; nodes[n].parent >= 0; n = nodes[n].parent) {
			p = "/" + nodes[n].name + p;
		}
		return p.empty() ? "/" : p;
	}
};

// Compares names, paths, lookups, parents and child order of all nodes with the model. A failed
// ASSERT leaves only this function, so the caller has to ask HasFatalFailure() to stop its own
// loop.
void check_tree(const TreeModel &p_model, const std::vector<NodeRef> &p_nodes, int p_step) {
	for (size_t i = 0; i < p_nodes.size(); i++) {
		const ModelNode &m = p_model.nodes[i];
		const NodeRef &n = p_nodes[i];
		ASSERT_EQ(str(n->get_name()), m.name) << "step " << p_step << " node " << i;
		ASSERT_EQ(str(Node::get_node_path(n)), p_model.path(i)) << "step " << p_step << " node " << i;
		// An empty name (a rename may give one) reads as "//", which climbs to the top.
		std::string lookup = p_model.lookup(i);
		bool empty_element = false;
		// The top's name isn't looked at, as it isn't part of the lookup path and may be empty
		// without harm.
		for (int k = (int)i; p_model.nodes[k].parent >= 0; k = p_model.nodes[k].parent) {
			empty_element = empty_element || p_model.nodes[k].name.empty();
		}
		if (!empty_element) {
			NodeRef found = n->get_node(String(lookup.c_str()));
			ASSERT_EQ(found, n) << "step " << p_step << " node " << i << " " << lookup;
		}
		NodeRef parent = n->get_parent();
		// Compares only whether there is a parent on each side. Which one it is gets checked next,
		// once the model's index is known not to be -1.
		ASSERT_EQ(parent.is_null() ? -1 : -2, m.parent < 0 ? -1 : -2) << "step " << p_step;
		if (m.parent >= 0) {
			ASSERT_EQ(parent, p_nodes[m.parent]) << "step " << p_step;
		}
		ASSERT_EQ(n->get_child_count(), (int)m.children.size()) << "step " << p_step;
		for (size_t c = 0; c < m.children.size(); c++) {
			ASSERT_EQ(n->get_child_by_index((int)c), p_nodes[m.children[c]]) << "step " << p_step;
		}
	}
}

TEST_F(NodeTest, RandomTreeOperationsMatchTheModel) {
	std::mt19937 rng(20261215);
	const char *names[] = { "a", "b", "c", "crate", "crate.0", "", "x/y", "Node" };
	TreeModel model;
	std::vector<NodeRef> nodes;
	// Takes in the reports of refused adds and renames, which are expected in this run and not
	// checked.
	ReportCapture reports;
	// Gives 0 to p_n - 1, so p_n must be above zero.
	auto pick = [&](int p_n) { return (int)(rng() % (unsigned)p_n); };
	for (int i = 0; i < 3; i++) {
		ModelNode top;
		top.name = "top" + std::to_string(i);
		model.nodes.push_back(top);
		nodes.push_back(make(("top" + std::to_string(i)).c_str()));
	}
	for (int step = 0; step < 3000; step++) {
		int op = pick(4);
		// Until there are six nodes each step makes a new one, so the other operations have a tree
		// to work on.
		if (op == 0 || nodes.size() < 6) {
			// a new node, named from the pool ("/" names cannot be added)
			std::string name = names[pick(6)];
			NodeRef n = make(name.c_str());
			ModelNode m;
			m.name = str(n->get_name());
			model.nodes.push_back(m);
			nodes.push_back(n);
			// The new node is last in the list, and leaving out that index keeps it from being
			// picked as its own parent.
			int parent = pick((int)nodes.size() - 1);
			bool added = model.add(parent, (int)nodes.size() - 1);
			// The model answers true for an add that went through and add_child() answers true for
			// a refusal, hence the negation.
			ASSERT_EQ(!nodes[parent]->add_child(n), added) << step;
		} else if (op == 1) {
			int i = pick((int)nodes.size());
			if (model.nodes[i].parent >= 0) {
				// Read before take(), which sets the model's parent to -1.
				int p = model.nodes[i].parent;
				model.take(i);
				nodes[p]->remove_child(nodes[i]);
			}
		} else if (op == 2) {
			// move anywhere, an ancestor included (refused then)
			int i = pick((int)nodes.size());
			// The target may be the node itself or one of its descendants. The node has already
			// been taken out by then, so a refused add leaves it as a top on both sides.
			int to = pick((int)nodes.size());
			if (model.nodes[i].parent >= 0) {
				int p = model.nodes[i].parent;
				model.take(i);
				ASSERT_EQ(nodes[p]->take_child(nodes[i]), nodes[i]) << step;
			}
			bool added = model.add(to, i);
			ASSERT_EQ(!nodes[to]->add_child(nodes[i]), added) << step;
		} else {
			int i = pick((int)nodes.size());
			// Draws from the whole pool, "x/y" included, so renames refused for their slash are
			// covered too.
			std::string name = names[pick(8)];
			model.rename(i, name);
			nodes[i]->set_name(String(name.c_str()));
		}
		check_tree(model, nodes, step);
		if (HasFatalFailure()) {
			return;
		}
	}
}

// ---- Matrices against products computed here, in double precision ----

struct MatrixModel {
	int parent = -1;
	bool global = false;
	// The node's matrix without its pose: relative to the parent in local mode, in world space in
	// global mode.
	M4 node = M4::identity();
	M4 pose = M4::identity();
};

// The world matrix is the parent's world times the node matrix times the pose, worked out afresh
// up to the top on each call. The parent's world includes the parent's pose, and a node in global
// mode leaves its parent out.
M4 expected_world(const std::vector<MatrixModel> &p_model, int p_i) {
	const MatrixModel &m = p_model[p_i];
	M4 w = (m.global || m.parent < 0) ? m.node : expected_world(p_model, m.parent) * m.node;
	return w * m.pose;
}

TEST_F(NodeTest, RandomMatrixChangesGiveTheRecomputedProducts) {
	std::mt19937 rng(977);
	const int count = 24;
	std::vector<NodeRef> nodes;
	std::vector<MatrixModel> model(count);
	for (int i = 0; i < count; i++) {
		nodes.push_back(make(("n" + std::to_string(i)).c_str()));
	}
	// A random forest: each node under an earlier one, or a top.
	for (int i = 1; i < count; i++) {
		// Four in five nodes get a parent. Choosing it among the earlier nodes rules out rings, so
		// these adds can't be refused for one.
		if (rng() % 5) {
			int p = (int)(rng() % (unsigned)i);
			model[i].parent = p;
			nodes[p]->add_child(nodes[i]);
		}
	}
	auto world_of_parent = [&](int i) { return model[i].parent < 0 ? M4::identity() : expected_world(model, model[i].parent); };
	for (int step = 0; step < 3000; step++) {
		int i = (int)(rng() % count);
		int op = (int)(rng() % 6);
		Matrix4 m = random_matrix(rng);
		MatrixModel &k = model[i];
		if (op == 0) {
			nodes[i]->set_local_matrix(m);
			// In global mode the stored matrix is a world one, so the given local matrix is first
			// multiplied by the parent's world.
			k.node = k.global ? world_of_parent(i) * M4::from(m) : M4::from(m);
		} else if (op == 1) {
			nodes[i]->set_global_matrix(m);
			// In local mode the parent's world is divided out, so that parent times node gives m
			// again. The pose isn't divided out and still multiplies on top, so
			// get_global_matrix() answers m only when there is no pose.
			k.node = (k.global || k.parent < 0) ? M4::from(m) : world_of_parent(i).inverse() * M4::from(m);
		} else if (op == 2) {
			// One in three draws is the identity, and setting that counts as having no pose.
			bool identity = rng() % 3 == 0;
			nodes[i]->set_pose_matrix(identity ? Matrix4() : m);
			k.pose = identity ? M4::identity() : M4::from(m);
			ASSERT_EQ(nodes[i]->has_pose_matrix(), !identity);
		} else if (op == 3) {
			// Taken before the mode flips, because expected_world() reads the mode and would
			// otherwise use the old matrix with the new meaning.
			M4 w = expected_world(model, i);
			k.global = !k.global;
			nodes[i]->set_matrix_mode(k.global ? Node::MATRIX_MODE_GLOBAL : Node::MATRIX_MODE_LOCAL);
			k.node = (k.global || k.parent < 0) ? w : world_of_parent(i).inverse() * w;
		} else if (op == 4 && k.parent >= 0) {
			nodes[k.parent]->remove_child(nodes[i]);
			// The stored matrix isn't touched, so a local node jumps to where that matrix puts it
			// without a parent, while a global one stays in place.
			k.parent = -1;
		} else if (op == 5 && k.parent < 0) {
			int to = (int)(rng() % count);
			// The target may be the node itself or lie below it. The add is then refused and the
			// model keeps the node as a top.
			if (!nodes[to]->add_child(nodes[i])) {
				k.parent = to;
			}
		}
		// Compounded rounding grows with depth and repeated folding: keep it bounded.
		if (step % 500 == 499) {
			for (int j = 0; j < count; j++) {
				// The pose goes first, so that the mode switch can't fold it into the node matrix.
				// The local matrix is set last, when local mode stores it just as given.
				nodes[j]->set_pose_matrix(Matrix4());
				model[j].pose = M4::identity();
				nodes[j]->set_matrix_mode(Node::MATRIX_MODE_LOCAL);
				Matrix4 fresh = random_matrix(rng);
				nodes[j]->set_local_matrix(fresh);
				model[j].global = false;
				model[j].node = M4::from(fresh);
			}
		}
		// A change moves the descendants as well, so the check covers all nodes and not just the
		// one changed.
		for (int j = 0; j < count; j++) {
			M4 want = expected_world(model, j);
			Matrix4 got = nodes[j]->get_global_matrix();
			for (int e = 0; e < 16; e++) {
				// The tolerance grows with the value: 0.002 for an expected 0 and 0.02 for an
				// expected 9.
				double tol = 2e-3 * (1 + std::fabs(want.e[e]));
				ASSERT_NEAR(got.elements[e], want.e[e], tol) << "step " << step << " node " << j << " element " << e;
			}
		}
	}
}

TEST_F(NodeTest, ChildMatrixFollowsItsParentAndHearsFirst) {
	NodeRef parent = make("parent"), child = make("child");
	parent->add_child(child);
	Matrix4 t;
	t.set_translation(Vector3(1, 0, 0));
	parent->set_local_matrix(t);
	t.set_translation(Vector3(0, 2, 0));
	child->set_local_matrix(t);
	EXPECT_EQ(child->get_global_matrix().get_translation(), Vector3(1, 2, 0));
	listen(parent);
	listen(child);
	t.set_translation(Vector3(3, 0, 0));
	parent->set_local_matrix(t);
	// The child hears of the change before the parent whose matrix was set.
	EXPECT_EQ(log, (std::vector<std::string>{ "child:0", "parent:0" }));
	EXPECT_EQ(child->get_global_matrix().get_translation(), Vector3(3, 2, 0));
	// The switch keeps the child where it is, at (3, 2, 0), and from then on the parent's moves no
	// longer carry it along.
	child->set_matrix_mode(Node::MATRIX_MODE_GLOBAL);
	t.set_translation(Vector3(10, 0, 0));
	parent->set_local_matrix(t);
	EXPECT_EQ(child->get_global_matrix().get_translation(), Vector3(3, 2, 0));
	// The local matrix is derived from the fixed world position: 3 minus the parent's 10 gives -7.
	EXPECT_EQ(child->get_local_matrix().get_translation(), Vector3(-7, 2, 0));
}

} // namespace
