// The OpenGL renderer in a real window under Xvfb registers the persistent light, skeleton, surface and mesh types in the object store, once however many renderers the process makes, and makes surfaces and meshes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/time_posix.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/render_store.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/sdl/main_sdl.h"
#include "main/register_types.h"
#include "os/memory.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

class RenderTypesWindow : public render_test::RenderStore {
protected:
	TimePosix time;

	void SetUp() override {
		RenderStore::SetUp();
		new_store(false);
		Main_SDL::set_as_default();
		Renderer_GL14::set_as_default();
	}
	// A window with its renderer; r_reports, when given, gets what it reported.
	Main *open_window(std::vector<std::string> *r_reports = nullptr) {
		ReportCapture capture;
		Main *main = Main::create();
		EXPECT_NE(main, nullptr);
		EXPECT_NE(Renderer_GL14::get_singleton(), nullptr) << " SDL: " << SDL_GetError();
		if (r_reports) {
			*r_reports = capture.texts();
		} else {
			EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
		}
		return main;
	}
};

} // namespace

TEST_F(RenderTypesWindow, TheRendererRegistersLightsAndSkeletons) {
	for (const char *type : { "Light", "Skeleton", "Light_GL", "Skeleton_GL" }) {
		EXPECT_FALSE(store->is_type_registered(type)) << type;
	}
	Main *main = open_window();
	ASSERT_NE(main, nullptr);
	for (const char *type : { "Light", "Skeleton", "Light_GL", "Skeleton_GL" }) {
		EXPECT_TRUE(store->is_type_registered(type)) << type;
		EXPECT_TRUE(store->is_type_cached(type)) << type;
	}
	{
		IAPIRef light = store->instance_type("Light");
		ASSERT_FALSE(light.is_null());
		EXPECT_EQ(light->get_type(), "Light_GL");
		IRef<Light> made = Renderer::get_singleton()->create_light();
		ASSERT_FALSE(made.is_null());
		EXPECT_EQ(made->get_type(), "Light_GL");
	}
	memdelete(main);
}

TEST_F(RenderTypesWindow, TheRendererRegistersAndMakesSurfacesAndMeshes) {
	for (const char *type : { "Surface", "Mesh" }) {
		EXPECT_FALSE(store->is_type_registered(type)) << type;
	}
	Main *main = open_window();
	ASSERT_NE(main, nullptr);
	for (const char *type : { "Surface", "Mesh" }) {
		EXPECT_TRUE(store->is_type_registered(type)) << type;
		EXPECT_TRUE(store->is_type_cached(type)) << type;
		EXPECT_EQ(store->get_creation_param_hints(type).parameters.size(), 0) << type;
	}
	{
		IRef<Surface> surface = Renderer::get_singleton()->create_surface();
		ASSERT_FALSE(surface.is_null());
		EXPECT_EQ(surface->get_type(), "Surface_GL14");
		EXPECT_FALSE(static_cast<Surface_GL14 *>(surface.ptr())->is_configured());
		surface->create(Surface::PRIMITIVE_POINTS, Surface::FORMAT_ARRAY_VERTEX, 0, 1);
		EXPECT_TRUE(static_cast<Surface_GL14 *>(surface.ptr())->uses_buffers());
		IRef<Mesh> mesh = Renderer::get_singleton()->create_mesh();
		ASSERT_FALSE(mesh.is_null());
		EXPECT_EQ(mesh->get_type(), "Mesh_GL14");
		EXPECT_EQ(mesh->get_surface_count(), 0);
		IAPIRef stored_surface = store->instance_type("Surface");
		IAPIRef stored_mesh = store->instance_type("Mesh");
		ASSERT_FALSE(stored_surface.is_null());
		ASSERT_FALSE(stored_mesh.is_null());
		EXPECT_EQ(stored_surface->get_type(), "Surface_GL14");
		EXPECT_EQ(stored_mesh->get_type(), "Mesh_GL14");
	}
	memdelete(main);
}

// A second window in the same run (a new video mode, a second test) makes a
// second renderer, which finds the types there already. (The application
// object's own rows are refused the second time; they are all it reports.)
TEST_F(RenderTypesWindow, ASecondRendererRegistersNothingAgain) {
	Main *first = open_window();
	ASSERT_NE(first, nullptr);
	memdelete(first);
	std::vector<std::string> engine_rows_again;
	{
		ReportCapture capture;
		register_engine_types();
		engine_rows_again = capture.texts();
	}
	std::vector<std::string> second_window;
	Main *second = open_window(&second_window);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(second_window, engine_rows_again);
	EXPECT_TRUE(store->is_type_registered("Light_GL"));
	memdelete(second);
}
