// The engine's types registered by each application object: what the store then knows, the type test of each, and the refusals of a second round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "collision/pill_volume.h"
#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "drivers/sdl/mutex_sdl.h"
#include "fileio/iapi_data.h"
#include "main/main.h"
#include "main/register_types.h"
#include "os/memory.h"
#include "support/stub_main.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

using test_support::ReportCapture;
using test_support::StubMain;

namespace {

// The rows that exist so far, in their order.
const char *const REGISTERED[] = { "IAPIData", "PlaneVolume", "SphereVolume", "ConvexPolygonVolume", "TriangleMeshVolume", "PillVolume", "CameraNode", "CameraFollowNode",
	"CameraFPSNode", "CollisionNode", "RigidBodyNode", "DummyNode", "Node", "MeshNode", "PrimitiveListNode", "ParticleSystemNode", "SkeletonNode", "SceneNode",
	"AnimationNode", "SplineNode", "AudioSample", "AudioStreamOGGVorbis", "AudioStreamXM", "Animation", "AnimationSet" };
// The whole report the store makes when a name is registered twice. The second-round test compares
// against it word for word, so a change to the condition's spelling in the store shows up there.
const char *const REFUSED = "Condition ' type_info_table.has(p_type) ' failed.";

// Gives each test a store of its own with nothing registered yet. The tests make the StubMain
// themselves, after SetUp, because its construction is what fills the store that exists at that
// moment.
class TypeRegistration : public ::testing::Test {
protected:
	IAPI_Persist *store = nullptr;

	void SetUp() override {
		test_support::ensure_memory_pools();
		Mutex_SDL::set_as_default();
		store = memnew(IAPI_Persist(nullptr));
		ASSERT_NE(store, nullptr);
	}
	// Runs after the test body has returned, so the body's local StubMain and object references
	// are gone before the store is deleted.
	void TearDown() override { memdelete(store); }
};

} // namespace

TEST_F(TypeRegistration, AnApplicationObjectRegistersTheEngineTypes) {
	for (const char *type : REGISTERED) {
		EXPECT_FALSE(store->is_type_registered(type)) << type;
	}
	{
		// The inner scope destroys the application object before the checks that follow it.
		StubMain main;
		for (const char *type : REGISTERED) {
			EXPECT_TRUE(store->is_type_registered(type)) << type;
		}
	}
	// The registrations outlive the object.
	EXPECT_TRUE(store->is_type_registered("IAPIData"));
	// Not cached means that every request by name makes a new bag;
	// ABagMadeByNameIsFreshAndIgnoresItsParameters relies on this.
	EXPECT_FALSE(store->is_type_cached("IAPIData"));
	EXPECT_EQ(store->get_creation_param_hints("IAPIData").parameters.size(), 0);
}

TEST_F(TypeRegistration, TheVolumesAreCachedAndBuiltFromTheirCreationParameters) {
	StubMain main;
	for (const char *type : { "PlaneVolume", "SphereVolume", "ConvexPolygonVolume", "TriangleMeshVolume", "PillVolume" }) {
		EXPECT_TRUE(store->is_type_cached(type)) << type;
		EXPECT_EQ(store->get_creation_param_hints(type).parameters.size(), 0) << type;
	}
	Table<String, Variant> params;
	// 0.75 is exact in binary, so the double given here and the float read back can be compared
	// for equality.
	params.set("radius", Variant(0.75));
	IAPIRef sphere = store->instance_type("SphereVolume", params);
	ASSERT_FALSE(sphere.is_null());
	EXPECT_EQ(dynamic_cast<SphereVolume *>(sphere.ptr())->get_radius(), 0.75f);

	Table<String, Variant> plane_params;
	plane_params.set("plane", Variant(Plane(Vector3(1, 0, 0), 2.0f)));
	IAPIRef plane = store->instance_type("PlaneVolume", plane_params);
	ASSERT_FALSE(plane.is_null());
	EXPECT_EQ(dynamic_cast<PlaneVolume *>(plane.ptr())->get_plane().d, 2.0f);

	// A tetrahedron's counts: four faces of three corners each make 12 face sides, and every edge
	// is shared by two faces, hence 6 edges, with 4 vertices. The "face_indices" array holds the
	// number of indices of each face, not the indices themselves.
	DVector<int> counts;
	for (int i = 0; i < 4; i++) {
		counts.push_back(3);
	}
	Variant index_counts;
	index_counts.set_int_array(counts);
	Table<String, Variant> hull_params;
	hull_params.set("face_count", Variant(4));
	hull_params.set("face_indices", index_counts);
	hull_params.set("vertex_count", Variant(4));
	hull_params.set("edge_count", Variant(6));
	IAPIRef hull = store->instance_type("ConvexPolygonVolume", hull_params);
	ASSERT_FALSE(hull.is_null());
	// Index 3 is the last of the four faces, so the read also shows that the whole array of counts
	// was taken over.
	EXPECT_EQ(dynamic_cast<ConvexPolygonVolume *>(hull.ptr())->get_face_index_count(3), 3);

	// A mesh needs no parameter: the store fills "triangles" in afterwards.
	IAPIRef mesh = store->instance_type("TriangleMeshVolume", Table<String, Variant>());
	ASSERT_FALSE(mesh.is_null());
	// Made without "triangles", the mesh exists but counts as not configured.
	EXPECT_FALSE(dynamic_cast<TriangleMeshVolume *>(mesh.ptr())->is_configured());

	Table<String, Variant> pill_params;
	// 0.4 and 1.8 have no exact binary form, so the results below are compared with float
	// literals; a float holding 1.8f does not equal the double 1.8.
	pill_params.set("radius", Variant(0.4));
	pill_params.set("height", Variant(1.8));
	IAPIRef pill = store->instance_type("PillVolume", pill_params);
	ASSERT_FALSE(pill.is_null());
	EXPECT_EQ(dynamic_cast<PillVolume *>(pill.ptr())->get_height(), 1.8f);
	EXPECT_EQ(dynamic_cast<PillVolume *>(pill.ptr())->get_radius(), 0.4f);
}

TEST_F(TypeRegistration, ABagMadeByNameIsFreshAndIgnoresItsParameters) {
	StubMain main;
	Table<String, Variant> params;
	params.set("anything", Variant(3));
	IAPIRef first = store->instance_type("IAPIData", params);
	IAPIRef second = store->instance_type("IAPIData");
	ASSERT_FALSE(first.is_null());
	ASSERT_FALSE(second.is_null());
	EXPECT_NE(first.ptr(), second.ptr());
	EXPECT_NE(dynamic_cast<IAPIData *>(first.ptr()), nullptr);
}

// Shows that a refused row does not stop the rows after it: one name registered beforehand costs
// the first application object one report, and the second object, finding every name taken, gets
// one report for each row.
TEST_F(TypeRegistration, ASecondRoundIsRefusedRowByRowAndChangesNothing) {
	store->register_type("IAPIData", IAPIData::instance_func, false);
	ReportCapture capture;
	{
		StubMain first;
	}
	// An assertion that ends the test, because the lines after it read element 0.
	ASSERT_EQ(capture.texts().size(), 1u); // start-up's own "IAPIData" came first
	EXPECT_EQ(capture.texts()[0], REFUSED);
	EXPECT_EQ(capture.reports()[0].file, "types/iapi/iapi_persist");

	// Drops the first object's report so that the next count covers the second object alone.
	capture.clear();
	StubMain second;
	// Equality ties REGISTERED to the real registrations: the table has 25 rows, so a 26th type
	// registered by the engine would give 26 reports and fail here until it is added to the table.
	EXPECT_EQ(capture.texts().size(), sizeof(REGISTERED) / sizeof(REGISTERED[0]));
	for (const std::string &text : capture.texts()) {
		EXPECT_EQ(text, REFUSED);
	}
	// Refused registrations do not keep the new application object from becoming the singleton.
	EXPECT_EQ(Main::get_singleton(), &second);
}

// A plain TEST, since the fixture would make a store. The assertion on the singleton states the
// precondition: no store left over from an earlier test.
TEST(TypeRegistrationWithoutStore, RegistersNothingAndReportsNothing) {
	ASSERT_EQ(IAPI_Persist::get_singleton(), nullptr);
	ReportCapture capture;
	register_engine_types();
	EXPECT_TRUE(capture.texts().empty());
}

TEST_F(TypeRegistration, ASoundSampleIsCachedAndMadeEmptyWithoutAFile) {
	StubMain main;
	EXPECT_TRUE(store->is_type_cached("AudioSample"));
	EXPECT_EQ(store->get_creation_param_hints("AudioSample").parameters.size(), 0);
	Table<String, Variant> params;
	params.set("file", Variant(String("no/such/sound.wav")));
	IAPIRef sample = store->instance_type("AudioSample", params);
	ASSERT_FALSE(sample.is_null());
	EXPECT_EQ(sample->get_type(), "AudioSample");
	// A file that cannot be found still gives an object of the right type; the missing sound shows
	// only in "length" being NIL.
	EXPECT_EQ(sample->get("length").get_type(), Variant::NIL);
}

TEST_F(TypeRegistration, NodesAreMadeByTheirTypeNamesAndNotCached) {
	StubMain main;
	// SkeletonNode and AnimationNode are left out here;
	// AnimationsAndSetsAreCachedAndSkeletonAndAnimationNodesAreNot checks them.
	for (const char *type : { "CameraNode", "CameraFollowNode", "CameraFPSNode", "CollisionNode", "RigidBodyNode", "DummyNode", "Node", "MeshNode",
				 "PrimitiveListNode", "ParticleSystemNode", "SceneNode", "SplineNode" }) {
		EXPECT_FALSE(store->is_type_cached(type)) << type;
		EXPECT_EQ(store->get_creation_param_hints(type).parameters.size(), 0) << type;
		IAPIRef first = store->instance_type(type);
		IAPIRef second = store->instance_type(type);
		ASSERT_FALSE(first.is_null()) << type;
		EXPECT_EQ(first->get_type(), type);
		EXPECT_TRUE(first->is_type("Node")) << type;
		EXPECT_NE(first, second) << type;
	}
}

// Only scripts make rooms.
TEST_F(TypeRegistration, RoomNodesAreNotRegistered) {
	StubMain main;
	EXPECT_FALSE(store->is_type_registered("RoomNode"));
}

TEST_F(TypeRegistration, AnimationsAndSetsAreCachedAndSkeletonAndAnimationNodesAreNot) {
	StubMain main;
	EXPECT_TRUE(store->is_type_cached("Animation"));
	EXPECT_TRUE(store->is_type_cached("AnimationSet"));
	EXPECT_FALSE(store->is_type_cached("SkeletonNode"));
	EXPECT_FALSE(store->is_type_cached("AnimationNode"));
	for (const char *type : { "SkeletonNode", "AnimationNode", "Animation", "AnimationSet" }) {
		IAPIRef made = store->instance_type(type);
		ASSERT_FALSE(made.is_null()) << type;
		EXPECT_EQ(made->get_type(), type);
		EXPECT_EQ(store->get_creation_param_hints(type).parameters.size(), 0) << type;
	}
}

TEST_F(TypeRegistration, BothStreamsSupplyTheStreamBase) {
	StubMain main;
	List<String> suppliers;
	store->get_suppliers("AudioStream", &suppliers);
	std::vector<std::string> names;
	for (const List<String>::Iterator *it = suppliers.begin(); it; it = it->next()) {
		names.push_back(it->get().utf8().get_data());
	}
	// Sorted so that the comparison does not depend on the order in which the store lists
	// suppliers. It is still exact: a third supplier, or a missing one, fails.
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "AudioStreamOGGVorbis", "AudioStreamXM" }));
}

// Every class of the engine derives from the reflected base, and the type test
// follows its class chain with names compared exactly: an object of each
// registered type answers to its own name, "IAPI" and "IObj", and to none of
// them written in lower case.
TEST_F(TypeRegistration, EveryRegisteredTypeAnswersItsChainExactly) {
	StubMain main;
	// The parameters the volumes are built from; every other type needs none.
	Table<String, Table<String, Variant> > params;
	params["SphereVolume"].set("radius", Variant(0.75));
	params["PlaneVolume"].set("plane", Variant(Plane(Vector3(1, 0, 0), 2.0f)));
	params["PillVolume"].set("radius", Variant(0.4));
	params["PillVolume"].set("height", Variant(1.8));
	DVector<int> counts;
	for (int i = 0; i < 4; i++) {
		counts.push_back(3);
	}
	Variant index_counts;
	index_counts.set_int_array(counts);
	Table<String, Variant> &hull = params["ConvexPolygonVolume"];
	hull.set("face_count", Variant(4));
	hull.set("face_indices", index_counts);
	hull.set("vertex_count", Variant(4));
	hull.set("edge_count", Variant(6));

	List<String> types;
	// The loop goes over the store's own list rather than REGISTERED, so a newly registered type
	// is tested without touching this test. If it cannot be built without parameters, it needs an
	// entry in params above, or the null check in the loop ends the test.
	store->get_registered_types(&types);
	// Without this, an empty list would let the loop pass with nothing checked.
	EXPECT_GE(types.size(), (int)(sizeof(REGISTERED) / sizeof(REGISTERED[0])));
	for (const List<String>::Iterator *it = types.begin(); it; it = it->next()) {
		String type = it->get();
		std::string name = type.utf8().get_data();
		SCOPED_TRACE(name);
		// Null for a type without an entry in params, which is then built from an empty table.
		Table<String, Variant> *own = params.getptr(type);
		IAPIRef made = store->instance_type(type, own ? *own : Table<String, Variant>());
		ASSERT_FALSE(made.is_null());
		std::string lower = name;
		// The lambda takes an unsigned char because std::tolower is undefined for negative values
		// other than EOF, which a plain char can hold.
		std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)std::tolower(c); });
		EXPECT_TRUE(made->is_type(made->get_type()));
		EXPECT_TRUE(made->is_type(type));
		EXPECT_TRUE(made->is_type("IAPI"));
		EXPECT_TRUE(made->is_type("IObj"));
		EXPECT_FALSE(made->is_type("iapi"));
		EXPECT_FALSE(made->is_type("iobj"));
		// "PillVolume" must not answer to "pillvolume". This presumes at least one capital in each
		// registered name; an all-lower-case name would equal its lowered form and fail.
		EXPECT_FALSE(made->is_type(String(lower.c_str())));
	}
}
