// Materials with a real OpenGL renderer under Xvfb: the renderer registers their stored type, and uploaded textures decide their transparency.
#include <gtest/gtest.h>

#include "drivers/libc/time_posix.h"
#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/material_test_helpers.h"
#include "drivers/opengl/render_store.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/sdl/main_sdl.h"
#include "os/memory.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

using test_support::ReportCapture;

namespace {

// The store exists before the renderer, as at start-up.
using MaterialGLWindow = render_test::WindowStore;

} // namespace

TEST_F(MaterialGLWindow, TheRendererRegistersMaterialAsACachedTypeWithoutParameters) {
	// Nothing in this test registers a type; the fixture's renderer has done so by now, under the
	// stored name and not the class name.
	EXPECT_TRUE(store->is_type_registered("Material"));
	EXPECT_TRUE(store->is_type_cached("Material"));
	EXPECT_EQ(store->get_creation_param_hints("Material").parameters.size(), 0);
	// Shaders are left out under both names, so the store cannot make one by type; the last test
	// gets its shader from the renderer directly.
	EXPECT_FALSE(store->is_type_registered("Shader"));
	EXPECT_FALSE(store->is_type_registered("Shader_GL2"));
	List<String> suppliers;
	store->get_suppliers("Material", &suppliers);
	EXPECT_EQ(suppliers.size(), 1) << "it supplies no other type";

	IAPIRef made = store->instance_type("Material");
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(made->get_type(), String("Material_GL"));
	// Made by type name alone, the material must equal one built directly, property by property.
	EXPECT_EQ(material_test::describe_all(*made.ptr()), material_test::describe_all(Material_GL()));
}

TEST_F(MaterialGLWindow, AnUploadedTextureWithAlphaMakesTheMaterialTransparent) {
	IRef<Material_GL> material(memnew(Material_GL));
	IRef<Texture_GL> rgba(memnew(Texture_GL));
	IRef<Texture_GL> gray(memnew(Texture_GL));
	ReportCapture capture;
	ASSERT_EQ(rgba->create(4, 4, Image::FORMAT_RGBA), OK);
	ASSERT_EQ(gray->create(4, 4, Image::FORMAT_GRAYSCALE), OK);
	// The text after an EXPECT is evaluated only when the check fails, so texts()[0] is not read
	// from an empty list.
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	// With a renderer present the texture is active right after create, so the answers below come
	// from an uploaded texture and not from pixels still waiting.
	EXPECT_TRUE(rgba->is_active());
	material->set("textures/diffuse", Variant(rgba));
	EXPECT_TRUE(material->has_alpha());
	// Replacing the texture is enough to change the answer: has_alpha must follow the slot's
	// present content and not remember the RGBA texture.
	material->set("textures/diffuse", Variant(gray));
	EXPECT_FALSE(material->has_alpha());
}

TEST_F(MaterialGLWindow, TheRendererMakesMaterialsAndShadersOfItsOwnClasses) {
	// The renderer hands out base class handles, so get_type is what tells which class is behind
	// them.
	IRef<Material> material = Renderer::get_singleton()->create_material();
	ASSERT_FALSE(material.is_null());
	EXPECT_EQ(material->get_type(), String("Material_GL"));
	EXPECT_EQ(material_test::describe_all(*material.ptr()), material_test::describe_all(Material_GL()));
	IRef<Shader> shader = Renderer::get_singleton()->create_shader();
	ASSERT_FALSE(shader.is_null());
	EXPECT_EQ(shader->get_type(), String("Shader_GL2"));
	// A new shader has empty code, and reading it needs no earlier load or compile step.
	EXPECT_EQ(shader->get_code(Shader::TYPE_VERTEX), String(""));
	EXPECT_EQ(shader->get_storage_mode(), 1);
}
