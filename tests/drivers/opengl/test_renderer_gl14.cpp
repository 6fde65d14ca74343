// The OpenGL renderer without a GL context: construction stops at the entry points and the renderer draws nothing, but still makes its resources.
#include <gtest/gtest.h>

#include "drivers/opengl/render_store.h"
#include "drivers/opengl/renderer_gl14.h"
#include "os/memory.h"
#include "support/test_support.h"

using test_support::ReportCapture;

TEST(RendererGL14NoContext, StopsAtTheEntryPointsAndCannotRender) {
	test_support::ensure_memory_pools();
	Renderer_GL14::set_as_default();
	ReportCapture capture;
	Renderer *r = Renderer::create();
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(capture.single(), "Condition ' err!=0 ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "drivers/opengl/renderer_gl14");
	EXPECT_EQ(Renderer::get_singleton(), r);
	EXPECT_EQ(Renderer_GL14::get_singleton(), nullptr);
	EXPECT_FALSE(r->can_render());
	EXPECT_FALSE(r->is_idle());
	EXPECT_EQ(r->get_name(), "OpenGL");
	r->set_viewport(0, 0, 10, 10);
	r->render_clear(Renderer::CLEAR_COLOR_DEPTH);
	int x = 1, y = 1, w = 1, h = 1;
	r->get_viewport(x, y, w, h);
	EXPECT_EQ(w, 0);
	memdelete(r);
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
	Renderer::create_func = nullptr;
}

// The resources are plain records: they need no context.
using RendererGL14NoContextResources = render_test::RenderStore;

TEST_F(RendererGL14NoContextResources, MakesLightsAndSkeletonsAllTheSame) {
	Renderer_GL14::set_as_default();
	Renderer *r = nullptr;
	{
		ReportCapture capture;
		r = Renderer::create();
	}
	ASSERT_NE(r, nullptr);
	{
		ReportCapture capture;
		IRef<Light> light = r->create_light();
		IRef<Skeleton> skeleton = r->create_skeleton();
		EXPECT_TRUE(capture.reports().empty());
		ASSERT_FALSE(light.is_null());
		ASSERT_FALSE(skeleton.is_null());
		EXPECT_EQ(light->get_type(), "Light_GL");
		EXPECT_EQ(light->get_mode(), Light::MODE_DIRECTIONAL);
		EXPECT_EQ(light->get_diffuse().r, 50);
		EXPECT_EQ(skeleton->get_type(), "Skeleton_GL");
		EXPECT_EQ(skeleton->get_bone_count(), 0);
		EXPECT_NE(r->create_light().ptr(), light.ptr());
	}
	memdelete(r);
	Renderer::create_func = nullptr;
}
