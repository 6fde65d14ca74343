// Lights and skeletons in the SQLite object database: every property stored and loaded back by a new object store, under the type names the rows hold, inline in another object, and shared while loaded.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string.h>

#include <string>

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/render_store.h"
#include "drivers/opengl/skeleton_gl.h"
#include "fileio/iapi_data.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "support/object_tables.h"
#include "support/temp_folder.h"

using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

std::string text(const String &p_string) {
	return p_string.utf8().get_data();
}

Matrix4 placement(int p_seed) {
	Matrix4 m;
	for (int i = 0; i < 16; i++) {
		// Fractions that no decimal form of a few digits would give back exactly.
		m.elements[i] = (float)(p_seed * 16 + i) / 7.0f;
	}
	return m;
}

bool same(const Matrix4 &p_a, const Matrix4 &p_b) {
	return memcmp(p_a.elements, p_b.elements, sizeof(p_a.elements)) == 0;
}

bool same(const Color &p_a, const Color &p_b) {
	return p_a.r == p_b.r && p_a.g == p_b.g && p_a.b == p_b.b && p_a.a == p_b.a;
}

// A light with every setting away from its initial value.
void set_every_light_property(IAPI *p_light) {
	p_light->set("matrix", placement(1));
	p_light->set("mode", (int)Light::MODE_POINT);
	p_light->set("color/ambient", Color(1, 2, 3, 4));
	p_light->set("color/diffuse", Color(250, 128, 7, 200));
	p_light->set("color/specular", Color(255, 0, 255, 0));
	p_light->set("spot_angle", 33.3);
	p_light->set("range", 1234.5);
	p_light->set("attenuation", 0.007);
	p_light->set("cast_shadows", true);
}

void expect_every_light_property(const IAPIRef &p_light) {
	ASSERT_FALSE(p_light.is_null());
	EXPECT_EQ(text(p_light->get_type()), "Light_GL");
	EXPECT_TRUE(same(p_light->get("matrix").get_matrix4(), placement(1)));
	EXPECT_EQ(p_light->get("mode").get_int(), 2);
	EXPECT_TRUE(same(p_light->get("color/ambient").get_color(), Color(1, 2, 3, 4)));
	EXPECT_TRUE(same(p_light->get("color/diffuse").get_color(), Color(250, 128, 7, 200)));
	EXPECT_TRUE(same(p_light->get("color/specular").get_color(), Color(255, 0, 255, 0)));
	// The floats come back as the floats that were set.
	EXPECT_EQ(p_light->get("spot_angle").get_real(), (double)(float)33.3);
	EXPECT_EQ(p_light->get("range").get_real(), 1234.5);
	EXPECT_EQ(p_light->get("attenuation").get_real(), (double)(float)0.007);
	EXPECT_TRUE(p_light->get("cast_shadows").get_bool());
}

typedef render_test::RenderSQLStore RenderDB;

} // namespace

TEST_F(RenderDB, TheRendererRegistersLightsAndSkeletonsUnderBothNames) {
	for (const char *type : { "Light", "Skeleton", "Light_GL", "Skeleton_GL" }) {
		EXPECT_TRUE(store->is_type_registered(type)) << type;
		EXPECT_TRUE(store->is_type_cached(type)) << type;
		EXPECT_EQ(store->get_creation_param_hints(type).parameters.size(), 0) << type;
	}
	IAPIRef light = store->instance_type("Light");
	IAPIRef skeleton = store->instance_type("Skeleton", Table<String, Variant>());
	ASSERT_FALSE(light.is_null());
	EXPECT_EQ(text(light->get_type()), "Light_GL");
	EXPECT_TRUE(skeleton.is_null()); // no bone count
}

TEST_F(RenderDB, RegisteringAgainChangesNothingAndReportsNothing) {
	ReportCapture capture;
	Renderer_GL14::register_persistent_types();
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_TRUE(store->is_type_registered("Light"));
}

TEST_F(RenderDB, EveryLightPropertyComesBackInTheNextRun) {
	{
		IAPIRef light = store->instance_type("Light");
		ASSERT_FALSE(light.is_null());
		set_every_light_property(light.ptr());
		ASSERT_EQ(store->save(light, "/lights/sun"), OK);
	}
	// Stored under its class name, which is what persist_as answers.
	EXPECT_EQ(stored_type("/lights/sun"), "Light_GL");
	next_run();
	ReportCapture capture;
	IAPIRef loaded = store->load("/lights/sun");
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	expect_every_light_property(loaded);
}

TEST_F(RenderDB, ALightOfTheInitialValuesComesBackAsItWas) {
	{
		IAPIRef light = store->instance_type("Light");
		ASSERT_EQ(store->save(light, "/lights/plain"), OK);
	}
	next_run();
	IAPIRef loaded = store->load("/lights/plain");
	const Light *light = dynamic_cast<const Light *>(loaded.ptr());
	ASSERT_NE(light, nullptr);
	Light_GL fresh;
	EXPECT_TRUE(same(light->get_matrix(), fresh.get_matrix()));
	EXPECT_EQ(light->get_mode(), fresh.get_mode());
	EXPECT_TRUE(same(light->get_ambient(), fresh.get_ambient()));
	EXPECT_TRUE(same(light->get_diffuse(), fresh.get_diffuse()));
	EXPECT_TRUE(same(light->get_specular(), fresh.get_specular()));
	EXPECT_EQ(light->get_spot_angle(), fresh.get_spot_angle());
	EXPECT_EQ(light->get_range(), fresh.get_range());
	EXPECT_EQ(light->get_attenuation(), fresh.get_attenuation());
	EXPECT_EQ(light->get_cast_shadows(), fresh.get_cast_shadows());
}

TEST_F(RenderDB, EverySkeletonBoneComesBackInTheNextRun) {
	{
		IAPIRef skeleton = iref_from_new<IAPI>(memnew(Skeleton_GL));
		Skeleton_GL *s = static_cast<Skeleton_GL *>(skeleton.ptr());
		s->create(5);
		for (int i = 0; i < 5; i++) {
			s->set_bone_matrix(i, placement(i + 2));
		}
		ASSERT_EQ(store->save(skeleton, "/figures/walker"), OK);
	}
	EXPECT_EQ(stored_type("/figures/walker"), "Skeleton_GL");
	next_run();
	ReportCapture capture;
	IAPIRef loaded = store->load("/figures/walker");
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(text(loaded->get_type()), "Skeleton_GL");
	EXPECT_EQ(loaded->get("bone_count").get_int(), 5);
	const Skeleton_GL *s = static_cast<const Skeleton_GL *>(loaded.ptr());
	for (int i = 0; i < 5; i++) {
		EXPECT_TRUE(same(s->get_bone_matrix(i), placement(i + 2))) << i;
	}
}

TEST_F(RenderDB, TheLargestSkeletonComesBackWhole) {
	{
		IAPIRef skeleton = iref_from_new<IAPI>(memnew(Skeleton_GL));
		Skeleton_GL *s = static_cast<Skeleton_GL *>(skeleton.ptr());
		s->create(4095);
		s->set_bone_matrix(0, placement(3));
		s->set_bone_matrix(4094, placement(4));
		ASSERT_EQ(store->save(skeleton, "/figures/large"), OK);
	}
	next_run();
	IAPIRef loaded = store->load("/figures/large");
	ASSERT_FALSE(loaded.is_null());
	const Skeleton_GL *s = static_cast<const Skeleton_GL *>(loaded.ptr());
	ASSERT_EQ(s->get_bone_count(), 4095);
	EXPECT_TRUE(same(s->get_bone_matrix(0), placement(3)));
	EXPECT_TRUE(same(s->get_bone_matrix(4094), placement(4)));
	EXPECT_TRUE(same(s->get_bone_matrix(2000), Matrix4()));
}

// Its bone count 0 is the factory's parameter, which create refuses: the
// skeleton comes back without bones, after create's report.
TEST_F(RenderDB, ASkeletonWithoutBonesComesBackWithoutBones) {
	{
		IAPIRef skeleton = iref_from_new<IAPI>(memnew(Skeleton_GL));
		ASSERT_EQ(store->save(skeleton, "/figures/empty"), OK);
	}
	next_run();
	ReportCapture capture;
	IAPIRef loaded = store->load("/figures/empty");
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(loaded->get("bone_count").get_int(), 0);
	EXPECT_EQ(capture.single(), "Condition ' p_bone_count<=0 || p_bone_count >0xFFF ' failed.");
}

// Inside another object's property they are written whole, under their
// persist_as names, and made again through those names.
TEST_F(RenderDB, LightsAndSkeletonsInsideAnotherObjectComeBack) {
	// Start-up registers the property bag before any renderer exists.
	store->register_type("IAPIData", IAPIData::instance_func);
	{
		IAPIRef holder = iref_from_new<IAPI>(memnew(IAPIData));
		IAPIRef light = iref_from_new<IAPI>(memnew(Light_GL));
		set_every_light_property(light.ptr());
		IAPIRef skeleton = iref_from_new<IAPI>(memnew(Skeleton_GL));
		static_cast<Skeleton_GL *>(skeleton.ptr())->create(2);
		skeleton->set("bone[1]", placement(9));
		holder->set("light", IObjRef(light));
		holder->set("skeleton", IObjRef(skeleton));
		ASSERT_EQ(store->save(holder, "/scene"), OK);
	}
	next_run();
	// Start-up registers the property bag before any renderer exists.
	store->register_type("IAPIData", IAPIData::instance_func);
	ReportCapture capture;
	IAPIRef holder = store->load("/scene");
	ASSERT_FALSE(holder.is_null());
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	IAPIRef light = holder->get("light").get_IOBJ();
	expect_every_light_property(light);
	IAPIRef skeleton = holder->get("skeleton").get_IOBJ();
	ASSERT_FALSE(skeleton.is_null());
	EXPECT_EQ(text(skeleton->get_type()), "Skeleton_GL");
	EXPECT_EQ(skeleton->get("bone_count").get_int(), 2);
	EXPECT_TRUE(same(skeleton->get("bone[1]").get_matrix4(), placement(9)));
	EXPECT_TRUE(same(skeleton->get("bone[0]").get_matrix4(), Matrix4()));
}

// Cached: two loads of one stored light share it while it lives, and once it
// is gone its cache entry goes with it, so the next load makes it again.
TEST_F(RenderDB, ALoadedLightIsSharedWhileItLives) {
	{
		IAPIRef light = store->instance_type("Light");
		set_every_light_property(light.ptr());
		ASSERT_EQ(store->save(light, "/lights/shared"), OK);
	}
	next_run();
	ReportCapture capture;
	const IAPI *first_object = nullptr;
	{
		IAPIRef first = store->load("/lights/shared");
		IAPIRef second = store->load("/lights/shared");
		ASSERT_FALSE(first.is_null());
		EXPECT_EQ(first.ptr(), second.ptr());
		first->set("range", 5.0);
		first_object = first.ptr();
	}
	IAPIRef again = store->load("/lights/shared");
	ASSERT_FALSE(again.is_null());
	EXPECT_EQ(again->get("range").get_real(), 1234.5) << (again.ptr() == first_object);
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
}

// Rows that name the types the renderer registers under load too.
TEST_F(RenderDB, RowsUnderTheAbstractNamesLoad) {
	{
		IAPIRef light = store->instance_type("Light");
		set_every_light_property(light.ptr());
		ASSERT_EQ(store->save(light, "/lights/abstract"), OK);
	}
	sqlite3 *raw = nullptr;
	ASSERT_EQ(sqlite3_open(db_file.c_str(), &raw), SQLITE_OK);
	EXPECT_EQ(sqlite3_exec(raw, "UPDATE objects SET type='Light' WHERE path='/lights/abstract'", nullptr, nullptr, nullptr), SQLITE_OK);
	sqlite3_close(raw);
	next_run();
	expect_every_light_property(store->load("/lights/abstract"));
}
