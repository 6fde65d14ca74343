// Spheres, planes, convex polyhedra and triangle meshes in the SQLite object database: stored by the store the application object fills, and rebuilt from their creation parameters by the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/convex_polygon_volume.h"
#include "collision/mesh_test_support.h"
#include "collision/pill_volume.h"
#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "main/register_types.h"
#include "support/object_tables.h"
#include "support/temp_folder.h"

using test_support::ReportCapture;

namespace {

// The engine's types in a store over a database file of the case's own folder.
class VolumeDB : public collision_test::CollisionTest {
protected:
	// The folder is a member, so it goes with the fixture object, after TearDown() has closed the
	// client that works on the file inside it.
	test_support::TempFolder folder;
	std::string db_file;
	// These three pointers are owned here and are valid only between open() and close(). Each test
	// must fetch its objects through the current store, because next_run() replaces all three.
	IAPI_Persist *store = nullptr;
	SQL_Client_SQLite *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	void SetUp() override {
		CollisionTest::SetUp();
		Mutex_SDL::set_as_default();
		db_file = folder / "objects.db";
		// The database file has to exist with its tables before open() puts a client on it.
		ASSERT_TRUE(test_support::make_object_database(db_file));
		open();
	}
	void TearDown() override { close(); }

	// Builds the layers from the outside in: the store, the engine types, the client over the
	// file, the database over the client. Only then is the database attached, so the store gets a
	// complete one.
	void open() {
		store = memnew(IAPI_Persist(nullptr));
		register_engine_types();
		client = memnew(SQL_Client_SQLite(String::utf8(db_file.c_str())));
		db = memnew(IAPI_DB_SQL(client));
		store->set_db(db);
	}
	// Undoes open() in an order that leaves no layer pointing at a deleted one: the store lets go
	// of the database first, then the database goes before the client it was built on.
	void close() {
		store->set_db(nullptr);
		memdelete(db);
		memdelete(client);
		memdelete(store);
	}
	// A new store and database on the same file, as the next run of the program has.
	void next_run() {
		// Closing comes first so that nothing of the old store is left to answer a load. The tests
		// also drop their own references in an inner block before this call, so what they load
		// next has to be rebuilt from the file.
		close();
		open();
	}
};

} // namespace

TEST_F(VolumeDB, ASphereComesBackWithItsRadiusInTheNextRun) {
	{
		IAPIRef sphere = iref_from_new<IAPI>(memnew(SphereVolume(0.3f)));
		ASSERT_EQ(store->save(sphere, "/volumes/ball"), OK);
	}
	// The type is looked up through the file's path while the store is still open, so the save
	// must have reached the file without waiting for close().
	EXPECT_EQ(test_support::stored_type(db_file, "/volumes/ball"), "SphereVolume");
	next_run();
	// Capturing starts after next_run(), so only reports made from the load onwards count.
	ReportCapture capture;
	IAPIRef loaded = store->load("/volumes/ball");
	EXPECT_TRUE(capture.texts().empty());
	const SphereVolume *sphere = dynamic_cast<const SphereVolume *>(loaded.ptr());
	ASSERT_NE(sphere, nullptr);
	// The comparison is exact, although 0.3 has no exact binary form: a stored value rounded to
	// fewer digits would come back as a different float.
	EXPECT_EQ(sphere->get_radius(), 0.3f);
	// Cached: while it is loaded, the same id gives the same sphere.
	EXPECT_EQ(store->load("/volumes/ball").ptr(), loaded.ptr());
}

TEST_F(VolumeDB, APlaneComesBackWithItsPlaneInTheNextRun) {
	// The normal is of unit length (0.36 + 0.64 = 1) and leans on two axes, and the distance is
	// negative, so a lost component or sign shows up.
	Plane tilted(Vector3(0.6f, 0.8f, 0), -2.5f);
	{
		IAPIRef plane = iref_from_new<IAPI>(memnew(PlaneVolume(tilted)));
		ASSERT_EQ(store->save(plane, "/volumes/slope"), OK);
	}
	next_run();
	IAPIRef loaded = store->load("/volumes/slope");
	const PlaneVolume *plane = dynamic_cast<const PlaneVolume *>(loaded.ptr());
	ASSERT_NE(plane, nullptr);
	EXPECT_EQ(plane->get_plane().normal, tilted.normal);
	EXPECT_EQ(plane->get_plane().d, tilted.d);
}

TEST_F(VolumeDB, APolyhedronComesBackWholeInTheNextRun) {
	// A reference built from the same three parameters as the stored volume. It is not saved
	// itself and outlives the run change, so it supplies the expected geometry once the stored
	// object is gone.
	ConvexPolygonVolume prism(5, 1.25f, 0.5f);
	ASSERT_TRUE(prism.is_valid());
	{
		IAPIRef stored = iref_from_new<IAPI>(memnew(ConvexPolygonVolume(5, 1.25f, 0.5f)));
		ASSERT_EQ(store->save(stored, "/volumes/prism"), OK);
	}
	EXPECT_EQ(test_support::stored_type(db_file, "/volumes/prism"), "ConvexPolygonVolume");
	next_run();
	ReportCapture capture;
	IAPIRef loaded = store->load("/volumes/prism");
	EXPECT_TRUE(capture.texts().empty()) << (capture.texts().empty() ? "" : capture.texts()[0]);
	const ConvexPolygonVolume *hull = dynamic_cast<const ConvexPolygonVolume *>(loaded.ptr());
	ASSERT_NE(hull, nullptr);
	ASSERT_TRUE(hull->is_valid());
	// The counts are asserted before the loops because the loops index the loaded hull with the
	// prism's counts; a smaller hull would be read past its end.
	ASSERT_EQ(hull->get_vertex_count(), prism.get_vertex_count());
	ASSERT_EQ(hull->get_face_count(), prism.get_face_count());
	ASSERT_EQ(hull->get_edge_count(), prism.get_edge_count());
	for (int i = 0; i < prism.get_vertex_count(); i++) {
		// Vertices are compared index by index, so the rebuild has to number them as the first
		// construction did. The face and edge checks below rely on the same numbering.
		EXPECT_EQ(hull->get_vertex(i), prism.get_vertex(i)) << i;
	}
	for (int f = 0; f < prism.get_face_count(); f++) {
		ASSERT_EQ(hull->get_face_index_count(f), prism.get_face_index_count(f)) << f;
		for (int i = 0; i < prism.get_face_index_count(f); i++) {
			EXPECT_EQ(hull->get_face_index(f, i), prism.get_face_index(f, i)) << f << " " << i;
		}
		EXPECT_EQ(hull->get_face_plane(f), prism.get_face_plane(f)) << f;
	}
	for (int e = 0; e < prism.get_edge_count(); e++) {
		EXPECT_EQ(hull->get_edge_v1(e), prism.get_edge_v1(e)) << e;
		EXPECT_EQ(hull->get_edge_v2(e), prism.get_edge_v2(e)) << e;
	}
	// A shared shape: stored before the nodes that use it.
	EXPECT_TRUE(loaded->call("needs_presave", List<Variant>()).get_bool());
}

TEST_F(VolumeDB, AMeshComesBackWithItsTrianglesInTheNextRun) {
	std::vector<Face3> faces = mesh_test::terrain_and_soup(6, 40, 9);
	// Declared outside the block because the triangle list is still needed after the mesh and its
	// store are gone.
	Variant stored;
	{
		IAPIRef mesh = iref_from_new<IAPI>(memnew(TriangleMeshVolume(mesh_test::to_dvector(faces))));
		stored = mesh->get("triangles");
		ASSERT_EQ(store->save(mesh, "/volumes/ground"), OK);
	}
	EXPECT_EQ(test_support::stored_type(db_file, "/volumes/ground"), "TriangleMeshVolume");
	next_run();
	ReportCapture capture;
	IAPIRef loaded = store->load("/volumes/ground");
	EXPECT_TRUE(capture.texts().empty());
	const TriangleMeshVolume *mesh = dynamic_cast<const TriangleMeshVolume *>(loaded.ptr());
	ASSERT_NE(mesh, nullptr);
	// The count must equal the number of faces put in, so no triangle may be dropped or merged on
	// the way.
	EXPECT_EQ(mesh->get_triangle_count(), (int)faces.size());
	Variant back = mesh->get("triangles");
	ASSERT_EQ(back.size(), stored.size());
	// The same triangles, whatever order the rebuilt tree gives them.
	auto triangles_of = [](const Variant &p_value) {
		std::vector<std::vector<float>> out;
		// Nine reals make one triangle, and the bound skips an incomplete group at the end: with
		// 20 values, groups start at 0 and 9, while 18 + 9 = 27 is past the end.
		for (int i = 0; i + 9 <= p_value.size(); i += 9) {
			std::vector<float> t;
			for (int k = 0; k < 9; k++) {
				t.push_back((float)p_value.array_get_real(i + k));
			}
			out.push_back(t);
		}
		// Sorting whole triangles removes the tree's order from the comparison. The order of the
		// nine numbers inside a triangle still counts, and so do duplicates, since nothing is
		// merged.
		std::sort(out.begin(), out.end());
		return out;
	};
	EXPECT_EQ(triangles_of(back), triangles_of(stored));
	// The loaded mesh answers as the terrain does: straight down onto it.
	Vector3 point, normal;
	ASSERT_TRUE(mesh->intersect_segment(Matrix4(), Vector3(0.3f, 20, -0.7f), Vector3(0.3f, -20, -0.7f), point, normal));
	// For a unit normal, a y above 0.5 means a surface tilted less than 60 degrees from level and
	// facing the segment's start at y = 20.
	EXPECT_GT(normal.y, 0.5f);
}

TEST_F(VolumeDB, APillComesBackWithItsMeasuresInTheNextRun) {
	{
		// Height and radius differ, so measures stored or passed back in the wrong order would
		// fail the checks below.
		IAPIRef pill = iref_from_new<IAPI>(memnew(PillVolume(1.75f, 0.35f)));
		ASSERT_EQ(store->save(pill, "/volumes/capsule"), OK);
	}
	EXPECT_EQ(test_support::stored_type(db_file, "/volumes/capsule"), "PillVolume");
	next_run();
	ReportCapture capture;
	IAPIRef loaded = store->load("/volumes/capsule");
	EXPECT_TRUE(capture.texts().empty()) << (capture.texts().empty() ? "" : capture.texts()[0]);
	const PillVolume *pill = dynamic_cast<const PillVolume *>(loaded.ptr());
	ASSERT_NE(pill, nullptr);
	EXPECT_EQ(pill->get_height(), 1.75f);
	EXPECT_EQ(pill->get_radius(), 0.35f);
	// A second load of the same id must hand out the object that is still held in loaded, not
	// build another.
	EXPECT_EQ(store->load("/volumes/capsule").ptr(), loaded.ptr());
}
