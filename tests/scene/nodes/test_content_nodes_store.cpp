// Scenes of mesh, collision and rigid-body nodes saved to the SQLite object database and loaded by a fresh process, compared property by property with the same scene built there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "collision/convex_polygon_volume.h"
#include "collision/sphere_volume.h"
#include "main/register_types.h"
#include "physics/static_body.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/content_node_test_support.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/rigid_body_node.h"
#include "scene/nodes/scene_node.h"
#include "support/object_tables.h"
#include "support/run_program.h"
#include "support/sqlite_object_store.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using namespace content_test;
using test_support::ReportCapture;

namespace {

// Sends a scene through the database between two processes of the same test program. The writer
// creates the file, saves the shared objects and then the scene, closes the database and runs this
// executable again, filtered to the reader case, with the file's path in the environment variable
// named here. The reader loads the scene, builds the same one in memory and walks both side by
// side. A separate process is needed so that nothing loaded can come from objects still alive in
// the writer.
const char *DB_ENV = "KESTRIN_STORED_CONTENT_NODES_DB";

// Returns an empty string when the link cannot be read, which the writer asserts against before
// starting anything.
std::string this_program() {
	char path[PATH_MAX];
	ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
	// readlink does not terminate what it writes, so the string is built from the returned length.
	return n > 0 ? std::string(path, (size_t)n) : std::string();
}

std::string text(const String &p_s) {
	return p_s.utf8().get_data();
}

class StoredContentNodes : public ContentNodeTest {
protected:
	std::unique_ptr<test_support::SQLiteStore> database;

	void SetUp() override {
		ContentNodeTest::SetUp();
		// Loading has to create objects from stored type names such as SceneNode, so the types are
		// registered before a case opens its database.
		register_engine_types();
	}
	void TearDown() override {
		// The database is closed before the base fixture is taken down, the reverse of the order
		// in which they were set up.
		database.reset();
		ContentNodeTest::TearDown();
	}

	// The scene both processes build: every node kind here with values other
	// than its defaults, the shared objects saved under their own paths when asked.
	IRef<SceneNode> build(bool p_save_shared) {
		IRef<Mesh> mesh = mesh_of({ triangle_surface(box_triangles({ 0, 0, 0 }, { 1, 2, 3 }), true) });
		IRef<Volume> wall = iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(1, 2, 0.5f))));
		IRef<Volume> ball = iref_from_new<Volume>(memnew(SphereVolume(0.75f)));
		// The reader passes false: it needs these objects only in memory, and must not write to
		// the database it is checking.
		if (p_save_shared) {
			EXPECT_EQ(store->save(mesh, "/meshes/rock"), OK);
			EXPECT_EQ(store->save(wall, "/volumes/wall"), OK);
			EXPECT_EQ(store->save(ball, "/volumes/ball"), OK);
		}
		IRef<SceneNode> scene = iref_from_new<SceneNode>(memnew(SceneNode));
		scene->set_name("content");

		IRef<MeshNode> rock = iref_from_new<MeshNode>(memnew(MeshNode));
		rock->set_name("rock");
		// One mesh goes into levels 0 and 2 while 1 and 3 stay empty, so the round trip covers a
		// reference used twice as well as null ones.
		rock->set_mesh(mesh, 0);
		rock->set_mesh(mesh, 2);
		rock->set_use_skeleton_node(true);
		rock->set_bone_name("hand");
		rock->set_parent_in_place(false);
		rock->set_billboard(true);
		rock->set_local_matrix(scene_test::translated(1, 2, 3));

		IRef<CollisionNode> wall_node = iref_from_new<CollisionNode>(memnew(CollisionNode));
		wall_node->set_name("wall");
		wall_node->set_volume(wall);
		wall_node->set("user_data", Variant(String("door")));
		wall_node->set("flags", Variant(12));
		wall_node->set("friction", Variant(0.25));
		wall_node->set("collidable", Variant(false));
		wall_node->set("teleports", Variant(true));

		IRef<RigidBodyNode> ball_node = iref_from_new<RigidBodyNode>(memnew(RigidBodyNode));
		ball_node->set_name("ball");
		ball_node->set_volume(ball);

		for (const IRef<Node> &n : { IRef<Node>(rock), IRef<Node>(wall_node), IRef<Node>(ball_node) }) {
			scene->add_child(n);
			n->set_owner(scene);
		}
		// A mesh node left at its defaults, placed below another node, gives the comparison a
		// second level to descend into.
		rock->add_child(iref_from_new<Node>(memnew(MeshNode)));
		rock->get_child_by_index(0)->set_owner(scene);
		return scene;
	}
};

// What an object reference stands for, as far as the test can tell from outside.
std::string describe_object(const Variant &p_value) {
	IObjRef obj = p_value.get_IOBJ();
	if (obj.is_null()) {
		return "null";
	}
	// Asked without the handles' casts, which report a mismatch.
	Volume *volume = dynamic_cast<Volume *>(obj.ptr());
	if (volume) {
		// Objects loaded from the database have other addresses than the expected ones, so a
		// volume is described by its type and its box in its own space. Both sides are printed
		// with five decimals and compared as text.
		Rect3 box = volume->compute_AABB(Matrix4());
		char out[200];
		snprintf(out, sizeof(out), "%s %.5f %.5f %.5f %.5f %.5f %.5f", text(volume->get_type()).c_str(), box.pos.x, box.pos.y, box.pos.z,
				box.size.x, box.size.y, box.size.z);
		return out;
	}
	Mesh *mesh_obj = dynamic_cast<Mesh *>(obj.ptr());
	if (mesh_obj) {
		IRef<Mesh> mesh(mesh_obj);
		std::string out = "mesh";
		// The triangles are written out in order, so a changed vertex or a changed order shows,
		// but a different split into surfaces does not.
		for (const Tri &t : faces_of(mesh)) {
			for (const P3 &p : t) {
				char v[80];
				snprintf(v, sizeof(v), " %.5f,%.5f,%.5f", p[0], p[1], p[2]);
				out += v;
			}
		}
		return out;
	}
	// Objects of other classes all read alike; for them the comparison shows only that a reference
	// is present.
	return "other";
}

// Every stored property of both nodes and their descendants, by path.
void expect_same_nodes(const IRef<Node> &p_want, const IRef<Node> &p_got, const std::string &p_path) {
	// A failed ASSERT returns from this call only, so the levels above go on comparing their
	// remaining children.
	ASSERT_FALSE(p_got.is_null()) << p_path;
	EXPECT_EQ(text(p_got->get_type()), text(p_want->get_type())) << p_path;
	List<IAPI::PropertyInfo> props;
	// The expected node supplies the list, so a property that only the loaded node had would not
	// be noticed here.
	p_want->get_property_list(&props);
	int compared = 0;
	for (const List<IAPI::PropertyInfo>::Iterator *it = props.begin(); it; it = it->next()) {
		const IAPI::PropertyInfo &pi = it->get();
		if (!(pi.usage_flags & IAPI::PropertyInfo::USAGE_DATABASE)) {
			continue;
		}
		Variant want = p_want->get(pi.path), got = p_got->get(pi.path);
		std::string what = p_path + " " + text(pi.path);
		EXPECT_EQ(got.get_type(), want.get_type()) << what;
		// Objects are compared by description, matrices element by element without tolerance, and
		// the remaining kinds by their text form.
		if (want.get_type() == Variant::IOBJ) {
			EXPECT_EQ(describe_object(got), describe_object(want)) << what;
		} else if (want.get_type() == Variant::MATRIX4) {
			for (int i = 0; i < 16; i++) {
				EXPECT_EQ(got.get_matrix4().elements[i], want.get_matrix4().elements[i]) << what;
			}
		} else {
			EXPECT_EQ(text(got.get_string()), text(want.get_string())) << what;
		}
		compared++;
	}
	// If no property carried the database flag, the loop would compare nothing and still pass;
	// this catches it.
	EXPECT_GT(compared, 0) << p_path;
	ASSERT_EQ(p_got->get_child_count(), p_want->get_child_count()) << p_path;
	for (int i = 0; i < p_want->get_child_count(); i++) {
		IRef<Node> child = p_want->get_child_by_index(i);
		// Children are matched by name, so their order may differ. The equal counts asserted above
		// rule out extra ones.
		expect_same_nodes(child, p_got->get_child(child->get_name()), p_path + "/" + text(child->get_name()));
	}
}

} // namespace

// Run by the case below in a process of its own; skipped in any other run.
TEST_F(StoredContentNodes, ReaderInAFreshProcess) {
	const char *file = getenv(DB_ENV);
	if (!file) {
		GTEST_SKIP() << "run by the writer only";
	}
	database.reset(new test_support::SQLiteStore(file));
	ReportCapture capture;
	IAPIRef loaded_obj = store->load("/scenes/content");
	IRef<SceneNode> loaded = IRef<SceneNode>(loaded_obj);
	ASSERT_FALSE(loaded.is_null());
	// Built after the load and without saving, so the loaded scene cannot have taken anything from
	// it.
	IRef<SceneNode> want = build(false);
	expect_same_nodes(want, loaded, "content");
	// What is not stored comes back at its default.
	IRef<CollisionNode> wall = IRef<CollisionNode>(loaded->get_node("wall"));
	ASSERT_FALSE(wall.is_null());
	// The writer set the bounce to 0.7 and switched the display on. Those values must be gone,
	// while the body must exist again with the stored flags.
	EXPECT_EQ(wall->get_bounce(), 0.0f);
	EXPECT_FALSE(wall->is_display_on());
	ASSERT_NE(wall->get_static_body(), nullptr);
	EXPECT_EQ(wall->get_static_body()->get_flags(), 8u | 12u);
	IRef<RigidBodyNode> ball = IRef<RigidBodyNode>(loaded->get_node("ball"));
	ASSERT_FALSE(ball.is_null());
	EXPECT_EQ(ball->get_mass(), 1.0f);
	EXPECT_EQ(ball->get_bounce(), 0.0f);
	EXPECT_NE(ball->get_rigid_body(), nullptr);
	IRef<MeshNode> rock = IRef<MeshNode>(loaded->get_node("rock"));
	ASSERT_FALSE(rock.is_null());
	EXPECT_TRUE(rock->get_skeleton().is_null());
	EXPECT_FALSE(rock->get_huge_AABB());
	// The message after the macro is evaluated only on failure, so the first text is read only
	// when there is one.
	EXPECT_TRUE(capture.texts().empty()) << capture.texts()[0];
}

TEST_F(StoredContentNodes, AFreshProcessLoadsWhatWasSaved) {
	test_support::TempFolder folder;
	std::string file = folder / "objects.db";
	ASSERT_TRUE(test_support::make_object_database(file));
	database.reset(new test_support::SQLiteStore(file));
	{
		IRef<SceneNode> scene = build(true);
		IRef<CollisionNode> wall = IRef<CollisionNode>(scene->get_node("wall"));
		// From here to the save, properties that are not stored get values other than their
		// defaults; otherwise the reader could not tell a default from a saved value.
		wall->set_bounce(0.7f);
		wall->set("display", Variant(true));
		IRef<RigidBodyNode> ball = IRef<RigidBodyNode>(scene->get_node("ball"));
		ball->set_mass(3);
		ball->set_bounce(0.4f);
		IRef<MeshNode> rock = IRef<MeshNode>(scene->get_node("rock"));
		rock->set_skeleton(renderer->create_skeleton());
		rock->set_huge_AABB(true);
		ASSERT_EQ(store->save(IAPIRef(scene), "/scenes/content"), OK);
	}
	EXPECT_EQ(test_support::stored_type(file, "/scenes/content"), "SceneNode");
	// Closed before the reader starts, so the other process opens a finished file that this one no
	// longer holds.
	database.reset();
	std::string exe = this_program();
	ASSERT_FALSE(exe.empty());
	test_support::ProgramRun run = test_support::run_program(exe, { exe, "--gtest_filter=StoredContentNodes.ReaderInAFreshProcess" },
			folder.path(), { { DB_ENV, file }, { "SDL_VIDEODRIVER", "dummy" }, { "SDL_AUDIODRIVER", "dummy" } });
	EXPECT_EQ(run.status, 0) << run.out;
	// An exit status of 0 is not enough: a filter that matches nothing, or a skipped case, also
	// ends with 0. The output must therefore show one passed test and no skip.
	EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
	EXPECT_EQ(run.out.find("SKIPPED"), std::string::npos) << run.out;
}
