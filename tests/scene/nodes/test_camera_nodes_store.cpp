// Scenes holding follow and first-person cameras, primitive lists and splines, saved to the SQLite object database and instanced by a fresh process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "scene/nodes/camera_follow_node.h"
#include "scene/nodes/camera_fps_node.h"
#include "scene/nodes/primitive_list_node.h"
#include "scene/nodes/scene_node.h"
#include "scene/nodes/spline_node.h"
#include "support/fake_time.h"
#include "support/fresh_process_store.h"
#include "support/object_tables.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"
#include "types/iapi/iapi_persist.h"

using test_support::str;

namespace {

const char *DB_ENV = "KESTRIN_STORED_CONTENT_NODES_DB";
const char *NAMES[] = { "follow", "fps", "prims", "path", "empty_path" };

// The same scene in every process that builds it.
IRef<SceneNode> make_level() {
	IRef<SceneNode> root = iref_from_new<SceneNode>(memnew(SceneNode));
	root->set_name("level");
	IRef<Node> follow = iref_from_new<Node>(memnew(CameraFollowNode));
	IRef<Node> fps = iref_from_new<Node>(memnew(CameraFPSNode));
	IRef<PrimitiveListNode> prims = iref_from_new<PrimitiveListNode>(memnew(PrimitiveListNode));
	IRef<SplineNode> path = iref_from_new<SplineNode>(memnew(SplineNode));
	IRef<Node> empty_path = iref_from_new<Node>(memnew(SplineNode));
	IRef<Node> nodes[] = { follow, fps, prims, path, empty_path };
	for (int i = 0; i < 5; i++) {
		nodes[i]->set_name(NAMES[i]);
		root->add_child(nodes[i]);
		nodes[i]->set_owner(root);
	}
	Matrix4 m;
	m.load_translate(1, 2, 3);
	m.rotate_y(0.5f);
	follow->set_local_matrix(m);
	fps->set_process_flags(Node::MODE_FLAG_GAME | Node::MODE_FLAG_PAUSE | Node::CALLBACK_FLAG_NORMAL);
	m.load_translate(-4, 0, 2);
	prims->set_local_matrix(m);
	prims->set_visible(false);
	for (const Vector3 &p : { Vector3(0, 0, 0), Vector3(1.25f, 0, -3), Vector3(2, 4.5f, 1) }) {
		path->get_spline().add_point(p);
	}
	path->set("display_color", Color(255, 0, 0, 255));
	return root;
}

bool same_value(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() != p_b.get_type()) {
		return false;
	}
	switch (p_a.get_type()) {
		case Variant::REAL_ARRAY: {
			DVector<double> a = p_a.get_real_array(), b = p_b.get_real_array();
			if (a.size() != b.size()) {
				return false;
			}
			for (int i = 0; i < a.size(); i++) {
				if (a.get(i) != b.get(i)) {
					return false;
				}
			}
			return true;
		}
		case Variant::MATRIX4:
			return p_a.get_matrix4() == p_b.get_matrix4();
		case Variant::IOBJ:
			return p_a.get_IOBJ().is_null() == p_b.get_IOBJ().is_null();
		default:
			return p_a.get_string() == p_b.get_string();
	}
}

// Every listed property of each node, compared by name and value.
void expect_same_nodes(const IRef<SceneNode> &p_loaded, const IRef<SceneNode> &p_original) {
	for (const char *name : NAMES) {
		IRef<Node> a = p_loaded->get_node(name);
		IRef<Node> b = p_original->get_node(name);
		ASSERT_FALSE(a.is_null()) << name;
		EXPECT_TRUE(a->get_type() == b->get_type()) << name;
		List<IAPI::PropertyInfo> la, lb;
		a->get_property_list(&la);
		b->get_property_list(&lb);
		ASSERT_EQ(la.size(), lb.size()) << name;
		const List<IAPI::PropertyInfo>::Iterator *ia = la.begin(), *ib = lb.begin();
		for (; ia && ib; ia = ia->next(), ib = ib->next()) {
			EXPECT_TRUE(ia->get().path == ib->get().path) << name;
			// The SQL database keeps what is marked for it; the rest is checked below.
			if (!(ia->get().usage_flags & IAPI::PropertyInfo::USAGE_DATABASE)) {
				continue;
			}
			EXPECT_TRUE(same_value(a->get(ia->get().path), b->get(ib->get().path))) << name << " " << str(ia->get().path);
		}
		// The cameras' own camera is made by the node, not stored next to it.
		EXPECT_EQ(a->get_child_count(), b->get_child_count()) << name;
	}
	EXPECT_EQ(p_loaded->get_child_count(), 5);
}

class StoredCameraNodes : public test_support::ProgramStoreTest {
protected:
	// The clock that the loading's timed areas read.
	test_support::FakeTime time{ 1 };
};

} // namespace

// Run by the case below in a process of its own; skipped in any other run.
TEST_F(StoredCameraNodes, ReaderInAFreshProcess) {
	const char *file = getenv(DB_ENV);
	if (!file) {
		GTEST_SKIP() << "run by the writer only";
	}
	open(file);
	test_support::ReportCapture capture;
	IRef<SceneNode> loaded = store->load("/scenes/level");
	EXPECT_TRUE(capture.texts().empty()) << capture.texts()[0];
	ASSERT_FALSE(loaded.is_null());
	IRef<SceneNode> original = make_level();
	expect_same_nodes(loaded, original);
	// What is edited but not stored comes back at its default.
	IRef<Node> path = loaded->get_node("path");
	ASSERT_FALSE(path.is_null());
	EXPECT_EQ(path->get("display_color").get_color().r, 0);
	EXPECT_EQ(path->get("display_color").get_color().b, 255);
	EXPECT_FALSE(path->get("display").get_bool());
	EXPECT_EQ(original->get_node("path")->get("display_color").get_color().r, 255);
}

TEST_F(StoredCameraNodes, AFreshProcessInstancesWhatWasSaved) {
	test_support::TempFolder folder;
	std::string file = folder / "objects.db";
	ASSERT_TRUE(test_support::make_object_database(file));
	open(file);
	{
		IRef<SceneNode> level = make_level();
		ASSERT_EQ(store->save(IAPIRef(level), "/scenes/level"), OK);
	}
	EXPECT_EQ(test_support::stored_type(file, "/scenes/level"), "SceneNode");
	test_support::expect_fresh_reader_passes("StoredCameraNodes.ReaderInAFreshProcess", DB_ENV, file, folder.path());
}
