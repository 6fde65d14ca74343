// The OpenGL renderer without a GL context: construction stops at the entry points and the renderer draws nothing.
#include <gtest/gtest.h>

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
