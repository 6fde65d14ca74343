// Materials in a real SQLite object database: every property stored and loaded back equal in a fresh object store, with the passes and textures they reference.
#include <gtest/gtest.h>

#include <string>

#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/material_test_helpers.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/image_loader_png.h"
#include "fileio/png_mem_compress.h"
#include "fileio/sqlite_db_test.h"

using material_test::describe;
using material_test::describe_all;
using test_support::ReportCapture;

namespace {

class MaterialStored : public iapi_db_test::SQLiteDBTest {
protected:
	// With the types as the OpenGL renderer registers them.
	void open_db() override {
		store->register_type("Material", Material_GL::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
		store->register_type("Texture", Texture_GL::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
		SQLiteDBTest::open_db();
	}
};

} // namespace

TEST_F(MaterialStored, EveryPropertyComesBackEqualInAFreshStore) {
	std::string expected;
	{
		IRef<Material_GL> m(memnew(Material_GL));
		for (const auto &row : material_test::changed_plain_values()) {
			m->set(row.first.c_str(), row.second);
		}
		expected = describe_all(*m.ptr());
		ReportCapture capture;
		ASSERT_EQ(store->save(m, "/materials/rock"), OK);
		EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	}
	EXPECT_EQ(tool("SELECT type FROM objects WHERE path='/materials/rock'"), "Material\n");
	next_run();
	ReportCapture capture;
	IAPIRef back = store->load("/materials/rock");
	ASSERT_FALSE(back.is_null());
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	EXPECT_EQ(back->get_type(), String("Material_GL"));
	EXPECT_EQ(describe_all(*back.ptr()), expected);
	// The values differ from the defaults, so they came from the database.
	EXPECT_NE(describe_all(*back.ptr()), describe_all(Material_GL()));
}

TEST_F(MaterialStored, ADefaultMaterialComesBackWithEmptySlotsAndNoReport) {
	{
		IRef<Material_GL> m(memnew(Material_GL));
		ASSERT_EQ(store->save(m, "/plain"), OK);
	}
	next_run();
	ReportCapture capture;
	IAPIRef back = store->load("/plain");
	ASSERT_FALSE(back.is_null());
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	EXPECT_EQ(describe_all(*back.ptr()), describe_all(Material_GL()));
}

TEST_F(MaterialStored, TheNextPassIsStoredAsADependencyAndLoadedWithIt) {
	int pass_id;
	int top_id;
	{
		IRef<Material_GL> pass(memnew(Material_GL));
		pass->set("layer", Variant(2));
		pass->set("color/diffuse", Variant(Color(10, 20, 30, 40)));
		ASSERT_EQ(store->save(pass, "/pass"), OK);
		pass_id = pass->get_ID();
		IRef<Material_GL> top(memnew(Material_GL));
		top->set("layer", Variant(1));
		top->set("next_pass", Variant(pass));
		ASSERT_EQ(store->save(top, "/top"), OK);
		top_id = top->get_ID();
	}
	EXPECT_EQ(tool("SELECT id, depends_id FROM dependencies"), std::to_string(top_id) + "|" + std::to_string(pass_id) + "\n");
	next_run();
	IAPIRef top = store->load("/top");
	ASSERT_FALSE(top.is_null());
	IRef<Material_GL> pass = top->get("next_pass").get_IOBJ();
	ASSERT_FALSE(pass.is_null());
	EXPECT_EQ(pass->get_ID(), pass_id);
	EXPECT_EQ(describe(pass->get("layer")), "int:2");
	EXPECT_EQ(describe(pass->get("color/diffuse")), "color:10,20,30,40");
	EXPECT_EQ(pass->get_layer(), 2);
	// Loaded once: the pass is the live instance of its stored object.
	EXPECT_EQ(store->load("/pass").ptr(), (IAPI *)pass.ptr());
}

// A stored texture carrying its own bytes, in every slot, comes back with the material.
TEST_F(MaterialStored, TheTexturesComeBackWithTheMaterial) {
	ImageLoader_PNG png_loader;
	ImageLoader::add_image_format_loader(&png_loader);
	Image image(3, 2, Image::FORMAT_RGBA);
	for (int y = 0; y < 2; y++) {
		for (int x = 0; x < 3; x++) {
			image.put_pixel(x, y, Color((uint8_t)(x * 80), (uint8_t)(y * 120), 7, (uint8_t)(100 + x)));
		}
	}
	{
		IRef<Texture_GL> tex(memnew(Texture_GL));
		ReportCapture quiet; // no renderer: the pixels wait for one
		ASSERT_EQ(tex->load(PNG_MemCompress::compress(image)), OK);
		tex->set_storage_mode(Texture::STORAGE_BUILT_IN);
		ASSERT_EQ(store->save(tex, "/rock.png"), OK);
		IRef<Material_GL> m(memnew(Material_GL));
		for (const char *slot : { "textures/diffuse", "textures/specular", "textures/reflection", "textures/normalmap" }) {
			m->set(slot, Variant(tex));
		}
		ASSERT_EQ(store->save(m, "/textured"), OK);
	}
	next_run();
	ReportCapture quiet;
	IAPIRef back = store->load("/textured");
	ASSERT_FALSE(back.is_null());
	IRef<Texture_GL> diffuse = back->get("textures/diffuse").get_IOBJ();
	ASSERT_FALSE(diffuse.is_null());
	EXPECT_EQ(diffuse->get_width(), 3);
	EXPECT_EQ(diffuse->get_height(), 2);
	EXPECT_TRUE(diffuse->has_alpha());
	// One stored texture: every slot holds the same live instance.
	for (const char *slot : { "textures/specular", "textures/reflection", "textures/normalmap" }) {
		EXPECT_EQ(describe(back->get(slot)), describe(Variant(diffuse))) << slot;
	}
	EXPECT_TRUE(static_cast<Material_GL *>(back.ptr())->has_alpha());
}

// Stored data naming a loop of passes (written by another program, or altered)
// loads with the loop cut where it would close (the load itself refuses to
// come back to an object it is still loading).
TEST_F(MaterialStored, AStoredLoopOfPassesLoadsCut) {
	{
		IRef<Material_GL> a(memnew(Material_GL));
		IRef<Material_GL> b(memnew(Material_GL));
		a->set("next_pass", Variant(b));
		ASSERT_EQ(store->save(b, "/b"), OK);
		ASSERT_EQ(store->save(a, "/a"), OK);
		// b's block stored with its pass set to a: the same bytes a material
		// would write if its pass were a.
		IRef<Material_GL> forged(memnew(Material_GL));
		forged->set("next_pass", Variant(a));
		ASSERT_EQ(store->save(forged, "/forged"), OK);
	}
	std::string forged_data = tool("SELECT hex(data) FROM objects WHERE path='/forged'");
	ASSERT_FALSE(forged_data.empty());
	tool("UPDATE objects SET data = (SELECT data FROM objects WHERE path='/forged') WHERE path='/b'");
	next_run();
	ReportCapture capture;
	IAPIRef a = store->load("/a");
	ASSERT_FALSE(a.is_null());
	EXPECT_FALSE(capture.reports().empty()) << "the refused link is reported";
	// Whichever link was refused, following the passes from a ends.
	int steps = 0;
	for (IRef<Material_GL> m = a; !m.is_null() && steps < 10; m = m->get("next_pass").get_IOBJ()) {
		steps++;
	}
	EXPECT_LT(steps, 10);
}
