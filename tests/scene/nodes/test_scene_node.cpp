// Scene nodes: the owned descendants as stored entries, saving to and loading from SQLite, instances of stored scenes, and presaving the objects the nodes refer to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scene/nodes/scene_node_test_support.h"
#include "support/test_support.h"

using namespace scene_node_test;
using test_support::ReportCapture;

namespace {

// Builds small trees of owned nodes and checks how a scene turns them into "_childs_/" properties,
// stores them in its database row and rebuilds them under a new root. Ownership decides what is
// listed, and parents must come first because an entry whose parent is absent is dropped. An
// instance carries its origin's id in place of those entries and is made by loading the stored
// scene. Presaving walks the objects that owned nodes refer to and stores those that ask for it.
// Tests that look at rows call open_database first, and the shared logs are cleared where just
// later events count.
typedef IAPI::PropertyInfo PI;

Matrix4 translation(const Vector3 &p_by) {
	Matrix4 m;
	m.set_translation(p_by);
	return m;
}

// Keeps the listing order, because the test that uses it compares the whole sequence and not just
// which names are present.
std::vector<std::string> property_names(const IAPIRef &p_object) {
	List<PI> list;
	p_object->get_property_list(&list);
	std::vector<std::string> names;
	for (const List<PI>::Iterator *it = list.begin(); it; it = it->next()) {
		names.push_back(str(it->get().path));
	}
	return names;
}

// The result points into the given list, so the list must outlive it. The first match wins, and
// null means the path is not listed.
const PI *find_property(const List<PI> &p_list, const char *p_path) {
	for (const List<PI>::Iterator *it = p_list.begin(); it; it = it->next()) {
		if (it->get().path == p_path) {
			return &it->get();
		}
	}
	return nullptr;
}

// Matches a whole report text, not a part of one, and tolerates other reports beside it. Tests
// that expect exactly one report use single() instead.
bool has_report(const ReportCapture &p_capture, const std::string &p_text) {
	std::vector<std::string> texts = p_capture.texts();
	return std::find(texts.begin(), texts.end(), p_text) != texts.end();
}

// These names are in listing order and form the start of the expected list; the owned entries and
// then "script" are appended to them.
const std::vector<std::string> NODE_PROPERTIES = { "name", "process_flags", "matrix/global_mode", "matrix/global",
	"matrix/pose", "matrix/position", "matrix/local" };

// A root r owning a and a/b; a/c belongs to another scene, which leaves a/c/d to r.
struct MixedScene {
	SceneRef root = make_scene("r");
	SceneRef other = make_scene("other");
	NodeRef a, b, c, d;

	// The two roots are made by their member initializers before this body runs, so they can serve
	// as parent and owner here.
	MixedScene() {
		a = add(root, make_node("a"), root);
		b = add(a, make_node("b"), root);
		// The parent is in r's tree but the owner is a scene outside it, so c is reachable from r
		// without belonging to it.
		c = add(a, make_node("c"), other);
		// Belongs to r again, one level below a node that does not; this is what shows whether a
		// walk stops at a foreign owner.
		d = add(c, make_node("d"), root);
	}
};

class SceneNodeTest : public SceneStoreTest {};

} // namespace

TEST_F(SceneNodeTest, TheOwnedDescendantsFollowTheNodesPropertiesParentsFirst) {
	MixedScene s;
	std::vector<std::string> expected = NODE_PROPERTIES;
	// Paths run from the root through each parent, so d is listed as a/c/d although a/c has no
	// entry of its own.
	for (const char *path : { "_childs_/a", "_childs_/a/b", "_childs_/a/c/d", "script" }) {
		expected.push_back(path);
	}
	EXPECT_EQ(property_names(s.root), expected);

	List<PI> list;
	s.root->get_property_list(&list);
	const PI *entry = find_property(list, "_childs_/a/b");
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->type, Variant::IOBJ);
	// The entries are marked for the database alone, while "script" below has the default usage.
	EXPECT_EQ(entry->usage_flags, (unsigned)PI::USAGE_DATABASE);
	const PI *script = find_property(list, "script");
	ASSERT_NE(script, nullptr);
	EXPECT_EQ(script->usage_flags, (unsigned)PI::USAGE_DEFAULT);
}

TEST_F(SceneNodeTest, TheOwnedWalkPassesThroughOtherOwnersAndNeverListsItsStart) {
	MixedScene s;
	List<SceneNode::FChildData> owned;
	// The walk starts at r and looks for nodes owned by the other scene. It has to pass through a,
	// which r owns, to reach c.
	SceneNode::get_owned_childs(s.other, s.root, "", &owned);
	ASSERT_EQ(owned.size(), 1);
	EXPECT_EQ(str(owned[0].path), "a/c");
	EXPECT_EQ(owned[0].node.ptr(), s.c.ptr());

	// No owner matches the nodes without one.
	NodeRef loose = make_node("loose");
	// Hung below d with a null owner, so it is the one node a search for no owner should find.
	add(s.d, loose, NodeRef());
	List<SceneNode::FChildData> unowned;
	// The prefix is put before the path with a slash, giving "top/a/c/d/loose", whereas the empty
	// prefix above added none. One result also means the start node is not listed.
	SceneNode::get_owned_childs(SceneRef(), s.root, "top", &unowned);
	ASSERT_EQ(unowned.size(), 1);
	EXPECT_EQ(str(unowned[0].path), "top/a/c/d/loose");
}

TEST_F(SceneNodeTest, ReadingAnEntryResolvesItsPath) {
	MixedScene s;
	struct Case {
		const char *entry;
		Node *expected;
	} cases[] = {
		{ "_childs_/a/b", s.b.ptr() },
		{ "_childs_/a/c/d", s.d.ptr() },
		{ "_childs_/a/c", s.c.ptr() }, // readable although not listed
		{ "_childs_/a/nothing", nullptr },
	};
	for (const Case &c : cases) {
		// Reading looks the path up in the tree and ignores ownership. A path that leads nowhere
		// still gives an object-typed Variant, with a null reference in it.
		Variant v = s.root->get(c.entry);
		EXPECT_EQ(v.get_type(), Variant::IOBJ) << c.entry;
		IObjRef object = v.get_IOBJ();
		// Null is tested before the pointer is taken, and the cast makes both sides Node pointers
		// so that they can be compared.
		EXPECT_EQ(object.is_null() ? nullptr : dynamic_cast<Node *>(object.ptr()), c.expected) << c.entry;
	}
}

TEST_F(SceneNodeTest, ASavedSceneIsOneRowAndLoadsBackOwnedByTheNewRoot) {
	open_database();
	MixedScene s;
	// Gives b a value that differs from the default, so the check after loading proves that
	// properties of nested nodes were stored too.
	s.b->set_local_matrix(translation(Vector3(1, 2, 3)));
	ASSERT_EQ(store->save(IAPIRef(s.root), "scenes/r"), OK);

	// The stored rows as the sqlite3 tool reads them: the root only, its
	// owned nodes inline under entry names that end in a 0 byte.
	EXPECT_EQ(sql("SELECT path, type FROM objects"), "/scenes/r|SceneNode");
	std::vector<int> at;
	for (const char *entry : { "_childs_/a", "_childs_/a/b", "_childs_/a/c/d" }) {
		// instr counts from 1 and gives 0 for no match. The closing 0 byte keeps "_childs_/a" from
		// matching the beginning of "_childs_/a/b".
		std::string pos = sql(std::string("SELECT instr(data, CAST('") + entry + "' AS BLOB) || X'00') FROM objects");
		at.push_back(std::stoi(pos));
		EXPECT_GT(at.back(), 0) << entry;
	}
	// Rising positions mean that parents are written before their children, the order loading
	// needs to find a parent for each entry.
	EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
	// Without the 0 byte this would match inside "_childs_/a/c/d"; with it, the result 0 shows
	// that c has no entry.
	EXPECT_EQ(sql("SELECT instr(data, CAST('_childs_/a/c' AS BLOB) || X'00') FROM objects"), "0");

	// Loading fills this new, differently named object in place, so the name r in the shape below
	// must come from the row.
	SceneRef loaded = iref_from_new<SceneNode>(memnew(SceneNode));
	ReportCapture capture;
	ASSERT_FALSE(store->load("scenes/r", IAPIRef(loaded)).is_null());
	// a/c stayed with its own scene, so a/c/d has no parent to come back under.
	EXPECT_TRUE(has_report(capture, "Condition ' parent_node.is_null() ' failed.")) << capture.texts().size();
	EXPECT_EQ(shape(loaded), "r(a(b))");
	NodeRef b = loaded->get_node("a/b");
	ASSERT_FALSE(b.is_null());
	EXPECT_EQ(b->get_owner().ptr(), loaded.ptr());
	// The owner is the new root, not the scene that was saved; pointers to the old tree must not
	// survive the round trip.
	EXPECT_EQ(loaded->get_node("a")->get_owner().ptr(), loaded.ptr());
	EXPECT_EQ(b->get_local_matrix().get_translation(), Vector3(1, 2, 3));
	// Loading also gives the root the id of its row, which a later save or an instance of it can
	// refer to.
	EXPECT_EQ(loaded->get_ID(), std::stoi(sql("SELECT id FROM objects WHERE path = '/scenes/r'")));
}

TEST_F(SceneNodeTest, AnEntryWithoutANodeOrPlaceIsDroppedAndTheRestApplied) {
	SceneRef root = make_scene("r");
	// Stored entries never reach outside the scene they are read into.
	SceneRef outside = make_scene("outside");
	// Gives r a real parent, so "_childs_/../x" would have somewhere to go if paths were allowed
	// to climb out.
	add(outside, root, outside);
	struct Case {
		const char *entry;
		Variant value;
		const char *report;
	} cases[] = {
		{ "_childs_/x", Variant(5), "Condition ' node.is_null() ' failed." },
		{ "_childs_/x", Variant(IObjRef()), "Condition ' node.is_null() ' failed." },
		{ "_childs_/missing/x", Variant(IObjRef(make_node("x"))), "Condition ' parent_node.is_null() ' failed." },
		{ "_childs_/../x", Variant(IObjRef(make_node("x"))), "Condition ' parent_node.is_null() ' failed." },
		{ "_childs_/~/x", Variant(IObjRef(make_node("x"))), "Condition ' parent_node.is_null() ' failed." },
	};
	// The cases share one root, and each must leave it without children. The outside scene keeps
	// its count of 1, which is r itself.
	for (const Case &c : cases) {
		ReportCapture capture;
		root->set(c.entry, c.value);
		EXPECT_EQ(capture.single(), c.report) << c.entry;
		EXPECT_EQ(root->get_child_count(), 0) << c.entry;
		EXPECT_EQ(outside->get_child_count(), 1) << c.entry;
	}
	// The node's own stored name is kept; the last path element is not used.
	root->set("_childs_/other_name", Variant(IObjRef(make_node("kept"))));
	EXPECT_EQ(shape(root), "r(kept)");
	// A node that is accepted becomes owned by the scene it was read into. This entry also shows
	// that the refused ones before it did no lasting harm.
	EXPECT_EQ(root->get_child(String("kept"))->get_owner().ptr(), root.ptr());
}

TEST_F(SceneNodeTest, AnInstanceListsItsOriginAndNoEntries) {
	MixedScene s;
	// One id serves both states: a plain scene gives 42 as its own id, and an instance gives 42 as
	// its origin and -1 as its own.
	s.root->set_ID(42);
	struct Case {
		bool instance;
		int id;
		bool lists_origin;
		bool lists_children;
	} cases[] = { { false, 42, false, true }, { true, -1, true, false } };
	// Both cases run on the same root in this order, so the second one also checks the switch from
	// plain scene to instance.
	for (const Case &c : cases) {
		s.root->set_scene_instance(c.instance);
		EXPECT_EQ(s.root->is_scene_instance(), c.instance);
		EXPECT_EQ(s.root->get_ID(), c.id) << c.instance;
		// The origin can be read in both states, although it is listed just for an instance.
		EXPECT_EQ(s.root->get("instance_from").get_int(), 42) << c.instance;
		List<PI> list;
		s.root->get_property_list(&list);
		const PI *origin = find_property(list, "instance_from");
		EXPECT_EQ(origin != nullptr, c.lists_origin) << c.instance;
		if (origin) {
			EXPECT_EQ(origin->type, Variant::INT);
			EXPECT_EQ(origin->usage_flags, (unsigned)PI::USAGE_CREATION_PARAM);
		}
		// The children are still in the tree; an instance merely stops listing them, since its
		// origin already stores them.
		EXPECT_EQ(find_property(list, "_childs_/a") != nullptr, c.lists_children) << c.instance;
		EXPECT_NE(find_property(list, "script"), nullptr);
	}
	EXPECT_EQ(s.root->get_instanced_from_ID(), 42);
	s.root->set_scene_instance(false);
	ReportCapture capture;
	// Asking a plain scene for its origin is reported and gives -1, unlike reading the property,
	// which gave 42 without a complaint.
	EXPECT_EQ(s.root->get_instanced_from_ID(), -1);
	EXPECT_EQ(capture.single(), "Condition ' !instance ' failed. returned: -1");
}

TEST_F(SceneNodeTest, TheCreationFunctionWithoutOriginMakesAPlainSceneNode) {
	IAPIRef made = store->instance_type("SceneNode");
	ASSERT_FALSE(made.is_null());
	SceneRef scene = made;
	// The object was already known to exist, so a null here would mean that it is not a scene
	// node.
	ASSERT_FALSE(scene.is_null());
	EXPECT_FALSE(scene->is_scene_instance());
	EXPECT_EQ(scene->get_child_count(), 0);
}

TEST_F(SceneNodeTest, TwoInstancesOfAStoredSceneAreIndependentAndHaveNoScript) {
	open_database();
	{
		// The block ends before any instance is made, so the instances must come from the database
		// and not from this tree.
		MixedScene s;
		s.root->set_script(make_script("stored"));
		ASSERT_EQ(store->save(IAPIRef(s.root), "scenes/r"), OK);
	}
	// Drops the events of the script made above, so that an empty log later proves that instancing
	// constructed none.
	script_log().clear();
	int id = std::stoi(sql("SELECT id FROM objects WHERE path = '/scenes/r'"));
	Table<String, Variant> params;
	params.set("instance_from", Variant(id));
	SceneRef first = store->instance_type("SceneNode", params);
	// Calls the creation function directly, where the line above goes through the store; both ways
	// must give the same kind of instance.
	SceneRef second = SceneNode::_iapi_default_instance_func("SceneNode", params);
	for (const SceneRef &instance : { first, second }) {
		ASSERT_FALSE(instance.is_null());
		EXPECT_TRUE(instance->is_scene_instance());
		EXPECT_EQ(instance->get_instanced_from_ID(), id);
		EXPECT_EQ(instance->get_ID(), -1);
		EXPECT_TRUE(instance->get_script().is_null());
		EXPECT_EQ(shape(instance), "r(a(b))");
		// The nodes inside belong to the instance, which keeps them apart from those of whatever
		// scene it is placed in.
		EXPECT_EQ(instance->get_node("a/b")->get_owner().ptr(), instance.ptr());
	}
	EXPECT_TRUE(script_log().empty()) << script_log().front();

	// Changes a name and a matrix in the first instance. Had the two shared nodes or values, the
	// second one's shape or position would change with it.
	first->get_node("a/b")->set_name("moved");
	first->get_node("a")->set_local_matrix(translation(Vector3(0, 5, 0)));
	EXPECT_NE(first->get_node("a").ptr(), second->get_node("a").ptr());
	EXPECT_EQ(shape(first), "r(a(moved))");
	EXPECT_EQ(shape(second), "r(a(b))");
	EXPECT_EQ(second->get_node("a")->get_local_matrix().get_translation(), Vector3());
}

TEST_F(SceneNodeTest, AnInstanceIsStoredInlineByItsOriginAndTakesItsOwnScript) {
	open_database();
	{
		MixedScene s;
		s.root->set_script(make_script("stored"));
		ASSERT_EQ(store->save(IAPIRef(s.root), "scenes/r"), OK);
	}
	int id = std::stoi(sql("SELECT id FROM objects WHERE path = '/scenes/r'"));
	{
		SceneRef level = make_scene("level");
		Table<String, Variant> params;
		params.set("instance_from", Variant(id));
		// The instance is built from the row just saved, then renamed and given another script,
		// the two things the level has to remember about it.
		SceneRef door = store->instance_type("SceneNode", params);
		ASSERT_FALSE(door.is_null());
		door->set_name("door");
		door->set_script(make_script("own"));
		add(level, door, level);
		ASSERT_EQ(store->save(IAPIRef(level), "scenes/level"), OK);
	}
	// The instance is inline in the level's row: no row of its own, and its
	// origin's children are not written again.
	EXPECT_EQ(sql("SELECT count(*) FROM objects"), "2");
	// The first two names are matched with their closing 0 byte. The third has none, so it would
	// also find any longer name starting with door/a, and 0 rules them all out.
	EXPECT_EQ(sql("SELECT instr(data, CAST('_childs_/door' AS BLOB) || X'00') > 0, "
				  "instr(data, CAST('instance_from' AS BLOB) || X'00') > 0, "
				  "instr(data, CAST('_childs_/door/a' AS BLOB)) FROM objects WHERE path = '/scenes/level'"),
			"1|1|0");

	// Events from building and saving are dropped, so the counts at the end are about loading
	// alone.
	script_log().clear();
	SceneRef level = store->load("scenes/level");
	ASSERT_FALSE(level.is_null());
	EXPECT_EQ(shape(level), "level(door(a(b)))");
	SceneRef door = level->get_node("door");
	ASSERT_FALSE(door.is_null());
	EXPECT_TRUE(door->is_scene_instance());
	EXPECT_EQ(door->get_instanced_from_ID(), id);
	EXPECT_EQ(door->get_owner().ptr(), level.ptr());
	// Ownership has two levels: the level owns the door, and the door owns a. That is why a was
	// left out of the level's row and comes back from the origin instead.
	EXPECT_EQ(door->get_node("a")->get_owner().ptr(), door.ptr());
	IRef<RecordingScript> script = door->get_script();
	ASSERT_FALSE(script.is_null());
	EXPECT_EQ(script->label, "own");
	// Only the instance's own script was ever made into an instance.
	EXPECT_EQ(std::count(script_log().begin(), script_log().end(), "own construct"), 1);
	// The origin's own script is passed over while its scene is loaded into the instance, so it
	// never gets as far as construction.
	EXPECT_EQ(std::count(script_log().begin(), script_log().end(), "stored construct"), 0);
}

TEST_F(SceneNodeTest, AFailedInstancingGivesNothing) {
	Table<String, Variant> params;
	params.set("instance_from", Variant(1));
	{
		ReportCapture capture; // no database
		EXPECT_TRUE(store->instance_type("SceneNode", params).is_null());
		EXPECT_TRUE(has_report(capture, "Condition ' ref.is_null() ' failed. returned: IRef<IAPI>()"));
	}
	open_database();
	{
		// A valid row of another type, so its id is found but cannot become a scene.
		IRef<Shared> not_a_scene = make_shared("plain", Variant());
		ASSERT_EQ(store->save(IAPIRef(not_a_scene), "plain"), OK);
	}
	struct Case {
		int id;
		const char *store_report;
	} cases[] = {
		{ 99, nullptr },
		{ std::stoi(sql("SELECT id FROM objects WHERE path = '/plain'")),
				"Condition ' !p_instance->is_type(type) ' failed. returned: IAPIRef()" },
	};
	for (const Case &c : cases) {
		params.set("instance_from", Variant(c.id));
		ReportCapture capture;
		EXPECT_TRUE(store->instance_type("SceneNode", params).is_null()) << c.id;
		std::vector<std::string> texts = capture.texts();
		ASSERT_FALSE(texts.empty()) << c.id;
		// The store reports first and the creation function last, once it sees the null reference,
		// so the order of the texts shows who gave up when.
		EXPECT_EQ(texts.back(), "Condition ' ref.is_null() ' failed. returned: IRef<IAPI>()") << c.id;
		if (c.store_report) {
			EXPECT_TRUE(has_report(capture, c.store_report)) << c.id;
		}
	}
}

// A stored scene that holds an instance of itself would load itself without
// end: the inner load is refused, and so is the stored form that needs it.
TEST_F(SceneNodeTest, AStoredSceneThatInstancesItselfIsRefused) {
	open_database();
	std::string stored;
	{
		SceneRef root = make_scene("loop");
		add(root, make_node("a"), root);
		ASSERT_EQ(store->save(IAPIRef(root), "scenes/loop"), OK);
		// Kept as hex so that the row can be compared byte for byte after the refused save.
		stored = sql("SELECT hex(data) FROM objects WHERE path='/scenes/loop'");
		SceneRef self = make_scene("self");
		// The id is set first and then becomes the origin when the node turns into an instance, so
		// self refers to the very row its parent was saved in.
		self->set_ID(root->get_ID());
		self->set_scene_instance(true);
		add(root, self, root);
		// No load could read it back: the save is refused, the stored scene kept.
		ASSERT_EQ(store->save(IAPIRef(root), ""), ERR_LINK_FAILED);
	}
	EXPECT_EQ(sql("SELECT hex(data) FROM objects WHERE path='/scenes/loop'"), stored);
	{
		IAPIRef back = store->load("scenes/loop");
		ASSERT_FALSE(back.is_null());
		// One child means a alone: the instance added after the first save did not reach the row.
		EXPECT_EQ(static_cast<SceneNode *>(back.ptr())->get_child_count(), 1);
	}
	// The same loop written by an older program: the block of a scene that
	// instances "loop", put in place of loop's own.
	{
		SceneRef other = make_scene("other");
		SceneRef copy = make_scene("copy");
		// The instance names loop's row but sits in another scene, which is no loop yet, so this
		// save is accepted.
		copy->set_ID(std::stoi(sql("SELECT id FROM objects WHERE path='/scenes/loop'")));
		copy->set_scene_instance(true);
		add(other, copy, other);
		ASSERT_EQ(store->save(IAPIRef(other), "scenes/other"), OK);
	}
	// Loop's row now holds an instance of loop's own id, and loading it has to start loading
	// itself.
	sql("UPDATE objects SET data=(SELECT data FROM objects WHERE path='/scenes/other') WHERE path='/scenes/loop'");
	ReportCapture capture;
	EXPECT_TRUE(store->load("scenes/loop").is_null());
	// The reports trace the way out: the inner load finds the id already loading and returns null,
	// the creation function gets no scene, and the outer load gives up as well.
	EXPECT_TRUE(has_report(capture, "Condition ' is_loading(p_id) ' failed. returned: IAPIRef()"));
	EXPECT_TRUE(has_report(capture, "Condition ' ref.is_null() ' failed. returned: IRef<IAPI>()"));
	// Instancing it from outside meets the same refusal one level down.
	capture.clear();
	Table<String, Variant> params;
	params.set("instance_from", Variant(std::stoi(sql("SELECT id FROM objects WHERE path='/scenes/loop'"))));
	EXPECT_TRUE(store->instance_type("SceneNode", params).is_null());
}

/* Presaving */

namespace {

// A scene whose owned nodes refer to shared objects through "mesh".
struct PresaveScene {
	SceneRef root = make_scene("r");

	// The node is owned by the root whatever its parent is, so holders can be nested and are still
	// found by the walk over owned nodes.
	IRef<RefNode> holder(const char *p_name, const NodeRef &p_parent, const IAPIRef &p_mesh) {
		IRef<RefNode> n = iref_from_new<RefNode>(memnew(RefNode));
		n->set_name(p_name);
		add(p_parent, n, root);
		// An empty object property when there is none.
		n->mesh = Variant(IObjRef(p_mesh));
		return n;
	}
};

} // namespace

TEST_F(SceneNodeTest, PresavingStoresWhatAsksToBeStoredUnderThePathAndTheProperty) {
	open_database();
	PresaveScene s;
	// The second argument is the answer to needs_presave. True and 1 ask to be stored; false and
	// an empty Variant do not.
	IRef<Shared> first = make_shared("first", Variant(true));
	IRef<Shared> second = make_shared("second", Variant(1));
	IRef<Shared> refused = make_shared("refused", Variant(false));
	IRef<Shared> silent = make_shared("silent", Variant());
	IRef<Shared> below = make_shared("below", Variant(true));
	// The object below can be reached just through one that refuses, which tests that a refusal
	// does not end the walk.
	refused->next = Variant(IObjRef(below));
	IRef<Shared> stored = make_shared("stored", Variant(true));
	ASSERT_EQ(store->save(IAPIRef(stored), "kept/here"), OK);
	// Changed after its save, so finding the new label in the row later proves a second save.
	stored->label = "changed";

	IRef<RefNode> a = s.holder("a", s.root, first);
	s.holder("b", a, second);
	s.holder("c", s.root, refused);
	s.holder("d", s.root, silent);
	s.holder("e", s.root, stored);
	s.holder("f", s.root, IAPIRef());

	ReportCapture capture;
	s.root->presave_owned_shared_data("P");
	// An empty object property is reported and skipped.
	EXPECT_EQ(capture.single(), "Condition ' iapi.is_null() ' failed. Continuing..:");

	// Both same-named properties ask for P/mesh; the database gives the second another name.
	EXPECT_EQ(sql("SELECT path FROM objects ORDER BY id"), "/kept/here\n/P/mesh\n/P/mesh-2\n/P/mesh/next");
	EXPECT_EQ(first->get_ID(), std::stoi(sql("SELECT id FROM objects WHERE path = '/P/mesh'")));
	EXPECT_EQ(below->get_ID(), std::stoi(sql("SELECT id FROM objects WHERE path = '/P/mesh/next'")));
	// Objects that did not ask keep the id -1, which marks them as having no row.
	EXPECT_EQ(refused->get_ID(), -1);
	EXPECT_EQ(silent->get_ID(), -1);
	// The stored one was saved again where it was.
	EXPECT_EQ(sql("SELECT instr(data, CAST('changed' AS BLOB)) > 0 FROM objects WHERE path = '/kept/here'"), "1");

	// What each was asked: below before the one that refers to it, and nothing of the stored one.
	std::vector<std::string> expected = { "first:needs_presave", "first:make_local_files", "second:needs_presave",
		"second:make_local_files", "below:needs_presave", "below:make_local_files", "refused:needs_presave",
		"silent:needs_presave" };
	EXPECT_EQ(shared_log(), expected);
}

TEST_F(SceneNodeTest, PresavingWithoutADatabaseReportsEveryStoreAndGoesOn) {
	PresaveScene s;
	IRef<Shared> one = make_shared("one", Variant(true));
	IRef<Shared> two = make_shared("two", Variant(true));
	s.holder("a", s.root, one);
	s.holder("b", s.root, two);
	ReportCapture capture;
	// No database is open, so both saves fail. Each failure is reported and the walk goes on to
	// the next node.
	s.root->presave_owned_shared_data();
	std::vector<std::string> texts = capture.texts();
	EXPECT_EQ(std::count(texts.begin(), texts.end(), "Condition ' err ' failed. Continuing..:"), 2) << texts.size();
	EXPECT_EQ(one->get_ID(), -1);
	// The second object was still asked to make its files, so the first failure did not end the
	// walk.
	EXPECT_EQ(std::count(shared_log().begin(), shared_log().end(), "two:make_local_files"), 1);
}

TEST_F(SceneNodeTest, SavingOneObjectsSharedDataNeedsALiveObject) {
	SceneRef root = make_scene("r");
	WeakRef<IAPI> dead;
	{
		IRef<Shared> gone = make_shared("gone", Variant(true));
		// The weak reference does not keep the object alive. When the block ends, the last strong
		// reference goes and this one reads as null.
		dead = IAPIRef(gone);
	}
	ReportCapture capture;
	root->save_node_shared_data("P", dead);
	EXPECT_EQ(capture.single(), "Condition ' p_node.is_null() ' failed.");
}

// Objects that refer to each other are walked once each: the walk ends.
TEST_F(SceneNodeTest, PresavingObjectsThatReferToEachOtherEnds) {
	PresaveScene s;
	IRef<Shared> x = make_shared("x", Variant(false));
	IRef<Shared> y = make_shared("y", Variant(false));
	// Makes a ring of two, x to y and back to x, while self further down is a ring of one.
	x->next = Variant(IObjRef(y));
	y->next = Variant(IObjRef(x));
	IRef<Shared> self = make_shared("self", Variant(false));
	self->next = Variant(IObjRef(self));
	IRef<RefNode> a = s.holder("a", s.root, x);
	// Starts without a target because a and b name each other; both must exist before the links
	// can be set.
	IRef<RefNode> b = s.holder("b", s.root, IAPIRef());
	// Two owned nodes naming each other, and one naming its own scene.
	a->mesh = Variant(IObjRef(b));
	b->mesh = Variant(IObjRef(a));
	s.holder("c", s.root, s.root);
	// Refers to x a second time, from another node, which must not cause a second question.
	s.holder("d", s.root, x);
	s.holder("e", s.root, self);

	ReportCapture capture;
	s.root->presave_owned_shared_data("P");
	EXPECT_TRUE(capture.texts().empty()) << capture.texts().front();
	// What an object refers to is asked before the object itself, so y comes before x. Each name
	// appears once, despite the rings and the second reference to x.
	std::vector<std::string> expected = { "y:needs_presave", "x:needs_presave", "self:needs_presave" };
	EXPECT_EQ(shared_log(), expected);

	shared_log().clear();
	WeakRef<IAPI> start;
	start = IAPIRef(x);
	s.root->save_node_shared_data("P", start);
	// The starting object is not asked itself, just what it refers to. From y the way leads back
	// to x, where the walk ends.
	EXPECT_EQ(shared_log(), std::vector<std::string>{ "y:needs_presave" });
}
