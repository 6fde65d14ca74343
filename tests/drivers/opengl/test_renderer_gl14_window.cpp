// The OpenGL renderer in a real window under Xvfb: start state, viewport, clears, the one-renderer rule and the error texture as the GL holds it.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "drivers/libc/time_posix.h"
#include "drivers/opengl/raster_test_support.h"
#include "drivers/opengl/render_store.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/sdl/main_sdl.h"
#include "os/memory.h"
#include "render/error_texture_pixels.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

// The window of the replay tests, with its object store.
class RendererGL14Window : public raster_test::RasterWindow {};

// glGetIntegerv writes nothing when it refuses a name. Starting from -1 makes such a failure show
// up as a mismatch with the values expected below.
GLint get_int(GLenum p_name) {
	GLint v = -1;
	glGetIntegerv(p_name, &v);
	return v;
}

} // namespace

// Most of these values differ from what a new GL context starts with, such as GL_LESS, GL_CCW and
// an alignment of 4, so they prove that the renderer set them. Blending off is also the GL's own
// default.
TEST_F(RendererGL14Window, SetsItsStartState) {
	EXPECT_TRUE(renderer->can_render());
	EXPECT_EQ(renderer->get_name(), "OpenGL");
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);
	EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CW);
	EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
	EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
	// With an alignment of 1, rows of pixels are packed without padding; at the default of 4, a
	// row of three-byte pixels whose length is no multiple of 4 would be read wrongly.
	EXPECT_EQ(get_int(GL_PACK_ALIGNMENT), 1);
	EXPECT_EQ(get_int(GL_UNPACK_ALIGNMENT), 1);
	EXPECT_EQ(get_int(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
}

TEST_F(RendererGL14Window, ViewportReadsBackAsSet) {
	renderer->set_viewport(0, 0, 800, 600);
	int x, y, w, h;
	renderer->get_viewport(x, y, w, h);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 0);
	EXPECT_EQ(w, 800);
	EXPECT_EQ(h, 600);
	// Four different numbers, none of them 0, would expose swapped outputs or an offset that is
	// ignored.
	renderer->set_viewport(10, 20, 30, 40);
	renderer->get_viewport(x, y, w, h);
	EXPECT_EQ(x, 10);
	EXPECT_EQ(y, 20);
	EXPECT_EQ(w, 30);
	EXPECT_EQ(h, 40);
}

TEST_F(RendererGL14Window, ClearsAreRecordedAndDoneAtFrameEndOnlyOnTheNamedBuffers) {
	renderer->set_viewport(0, 0, 640, 480);
	renderer->frame_begin();
	// This first frame paints the window blue, so the later reads can tell an old frame from the
	// red one.
	renderer->render_clear(Renderer::CLEAR_COLOR_DEPTH, Color(0, 0, 255), 1.0f);
	renderer->frame_end();
	uint8_t px[4] = { 0, 0, 0, 0 };

	renderer->frame_begin();
	renderer->render_clear(Renderer::CLEAR_COLOR_DEPTH, Color(255, 0, 0), 0.25f);
	// Only recorded so far: the frame before it is still there.
	glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
	// Blue is still at full strength, so the red clear has not reached the GL before frame_end.
	EXPECT_EQ(px[2], 255);
	renderer->frame_end();
	glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
	EXPECT_EQ(px[0], 255);
	EXPECT_EQ(px[1], 0);
	EXPECT_EQ(px[2], 0);
	// -1 lies outside the depth range of 0 to 1, so a read that wrote nothing could not pass.
	GLfloat depth = -1;
	glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
	// The depth buffer may store rounded fixed-point values, so the result is compared with a
	// small tolerance.
	EXPECT_NEAR(depth, 0.25f, 0.001f);

	// Depth alone leaves the colour.
	renderer->frame_begin();
	// Green is passed although colour is not named. The pixel must stay red, with its green part
	// at 0, while the depth moves from 0.25 to 1.
	renderer->render_clear(Renderer::CLEAR_DEPTH, Color(0, 255, 0), 1.0f);
	renderer->frame_end();
	glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
	EXPECT_EQ(px[0], 255);
	EXPECT_EQ(px[1], 0);
	glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
	EXPECT_NEAR(depth, 1.0f, 0.001f);
}

TEST_F(RendererGL14Window, AClearInAnotherFrameIsForgottenAtFrameBegin) {
	renderer->set_viewport(0, 0, 640, 480);
	renderer->frame_begin();
	renderer->render_clear(Renderer::CLEAR_COLOR, Color(0, 255, 0), 1.0f);
	renderer->frame_end();
	renderer->frame_begin();
	// White would raise red and blue to 255. The final read finds both at 0, so this clear was
	// dropped and the green of the finished frame remains.
	renderer->render_clear(Renderer::CLEAR_COLOR, Color(255, 255, 255), 1.0f);
	// Dropped unreplayed; the next frame records nothing.
	renderer->frame_begin();
	renderer->frame_end();
	uint8_t px[4] = { 0, 0, 0, 0 };
	glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
	EXPECT_EQ(px[0], 0);
	EXPECT_EQ(px[1], 255);
	EXPECT_EQ(px[2], 0);
}

// The base class and the OpenGL class each guard their own singleton, base first, hence two
// reports in that order. The refused object still exists and has to be deleted, and deleting it
// must leave the first renderer's singletons alone.
TEST_F(RendererGL14Window, ASecondGLRendererIsRefused) {
	ReportCapture capture;
	Renderer_GL14 *second = memnew(Renderer_GL14);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' singleton && singleton!=this ' failed.",
									   "Condition ' Renderer_GL14::singleton && Renderer_GL14::singleton!=this ' failed." }));
	EXPECT_EQ(Renderer::get_singleton(), renderer);
	EXPECT_EQ(Renderer_GL14::get_singleton(), renderer);
	EXPECT_FALSE(second->can_render());
	memdelete(second);
	EXPECT_EQ(Renderer_GL14::get_singleton(), renderer);
}

TEST_F(RendererGL14Window, DeletingTheApplicationObjectFreesTheRendererForANewOne) {
	// Deleting the application object takes its renderer along. The member is cleared so that the
	// fixture is not left holding a pointer to freed memory.
	memdelete(main);
	main = nullptr;
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
	EXPECT_EQ(Renderer_GL14::get_singleton(), nullptr);
	// The window and its context stay, so a new renderer starts fully.
	Renderer *again = Renderer::create();
	ASSERT_NE(again, nullptr);
	EXPECT_TRUE(again->can_render());
	// This renderer was made without an application object to own it, so the test deletes it
	// itself.
	memdelete(again);
}

// Made and deleted directly, again and again: each renderer holds the
// singleton for its life only, and what it made and others still hold is
// let go after it without touching it.
TEST_F(RendererGL14Window, EachRendererHoldsTheSingletonOnlyForItsLife) {
	memdelete(main);
	main = nullptr;
	// Three rounds show that nothing left by one renderer blocks the next from starting.
	for (int round = 0; round < 3; round++) {
		Renderer *r = Renderer::create();
		ASSERT_NE(r, nullptr);
		EXPECT_EQ(Renderer_GL14::get_singleton(), r);
		EXPECT_TRUE(r->can_render());
		IRef<Texture> outliving = r->create_texture();
		ASSERT_EQ(outliving->create(8, 8, Image::FORMAT_RGB, 0), OK);
		IRef<Mesh> cube = r->get_test_cube();
		ASSERT_FALSE(cube.is_null());
		// The drawn frame puts the cube into the render list, and frame_end keeps it there. The
		// renderer is therefore deleted while its list still names a mesh that the test holds too.
		r->frame_begin();
		r->render_mesh(cube);
		r->frame_end();
		memdelete(r);
		EXPECT_EQ(Renderer_GL14::get_singleton(), nullptr) << round;
		EXPECT_EQ(Renderer::get_singleton(), nullptr) << round;
		// The texture and cube are released while no renderer exists, and before the next round
		// makes one, so their destruction cannot lean on a live singleton.
		outliving.clear();
		cube.clear();
	}
}

using RendererGL14WindowStore = render_test::WindowStore;

TEST_F(RendererGL14WindowStore, TheErrorTextureReadsBackAsItsRampAndGrid) {
	IRef<Texture> texture = Renderer::get_singleton()->get_error_texture();
	ASSERT_FALSE(texture.is_null());
	Image image;
	// The pixels are read back through the texture itself, at the full 256 by 256, so the
	// comparison below covers what was uploaded and not just the source data.
	ASSERT_EQ(texture->copy_area(0, 0, 256, 256, image), OK);
	ASSERT_EQ(image.get_width(), 256);
	ASSERT_EQ(image.get_height(), 256);
	EXPECT_EQ(render_test::error_texture_mismatches(image), 0);
	EXPECT_EQ(texture->get_flags(), (unsigned int)Texture::FLAGS_DEFAULT);
}
