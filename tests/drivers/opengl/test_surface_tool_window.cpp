// Surfaces built by the surface builder with a real GL context under Xvfb: their colours reach GL's buffers and the drawn pixels in the channels they were given.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <stdint.h>

#include <vector>

#include "drivers/libc/time_posix.h"
#include "drivers/opengl/render_store.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/surface_gl_support.h"
#include "drivers/sdl/main_sdl.h"
#include "render/surface_tool.h"
#include "support/test_support.h"

using namespace surface_test;
using test_support::ReportCapture;

namespace {

const int V = Surface::FORMAT_ARRAY_VERTEX;
const int C = Surface::FORMAT_ARRAY_COLOR;

class SurfaceToolWindow : public render_test::WindowStore {};

// Two triangles over the whole view, six vertices of which two repeat, in
// colours whose red and blue differ, so that swapped channels show.
IRef<Surface> quad(int p_extra_format, const Color &p_color) {
	SurfaceTool tool(Surface::PRIMITIVE_TRIANGLES, V | C | p_extra_format, nullptr, DVector<SurfaceTool::Vertex>());
	uint8_t weights[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
	// Weights and colour are given once, ahead of the vertices, and apply to all six that follow.
	tool.add_weight(weights);
	tool.add_color(p_color);
	const float corners[6][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, -1 }, { 1, 1 }, { -1, 1 } };
	for (const auto &c : corners) {
		tool.add_vertex(Vector3(c[0], c[1], 0));
	}
	// Merges equal vertices: the corners (-1, -1) and (1, 1) each occur twice, so six vertices
	// become the four that the buffer test expects.
	tool.index();
	return tool.commit();
}

} // namespace

TEST_F(SurfaceToolWindow, TheColourBytesInTheBufferAreRedGreenBlueAlpha) {
	const Color color(255, 128, 0, 255);
	IRef<Surface> s = quad(0, color);
	ASSERT_FALSE(s.is_null());
	const Surface_GL14 *gl = static_cast<const Surface_GL14 *>(s.ptr());
	ASSERT_TRUE(gl->uses_buffers());
	EXPECT_EQ(gl->get_array_len(), 4);
	const Surface_GL14::ArrayData *colors = gl->find_array_data(Surface::ARRAY_COLOR);
	ASSERT_NE(colors, nullptr);
	std::vector<uint8_t> store = buffer_bytes(GL_ARRAY_BUFFER_ARB, gl->get_vertex_buffer());
	ASSERT_EQ(store.size(), (size_t)(4 * gl->get_stride()));
	for (int i = 0; i < 4; i++) {
		// Record i starts at i times the stride and its colour lies at the array's offset inside
		// it, so vertex 2 is read at 2 * stride + offset.
		const uint8_t *c = &store[(size_t)(i * gl->get_stride() + colors->offset)];
		EXPECT_EQ(std::vector<uint8_t>(c, c + 4), std::vector<uint8_t>({ 255, 128, 0, 255 })) << "vertex " << i;
	}
}

TEST_F(SurfaceToolWindow, GLDrawsTheColourGivenToTheBuilder) {
	struct Row {
		const char *name;
		int extra_format;
	};
	const Color color(255, 128, 0, 255);
	// Asking for weights keeps the surface in memory instead of GL buffers, so the two rows draw
	// the same quad along both paths.
	for (const Row &r : { Row{ "buffers", 0 }, Row{ "memory", Surface::FORMAT_ARRAY_WEIGHTS } }) {
		IRef<Surface> s = quad(r.extra_format, color);
		ASSERT_FALSE(s.is_null()) << r.name;
		const Surface_GL14 *gl = static_cast<const Surface_GL14 *>(s.ptr());
		ASSERT_EQ(gl->uses_buffers(), r.extra_format == 0) << r.name;
		draw_colored_triangles(*gl);
		// Samples (1, 62), (32, 31) and (62, 1), running from the upper left to the lower right,
		// so both triangles are hit.
		for (int xy : { 1, 32, 62 }) {
			// Filled with 9 so that a read which writes nothing cannot pass for the expected
			// colour.
			uint8_t px[4] = { 9, 9, 9, 9 };
			glReadPixels(xy, 63 - xy, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
			EXPECT_EQ(px[0], color.r) << r.name << " at " << xy;
			// Green is 128, between the ends of the range, so one step of rounding is allowed. Red
			// at 255 and blue at 0 must match exactly.
			EXPECT_NEAR(px[1], color.g, 1) << r.name << " at " << xy;
			EXPECT_EQ(px[2], color.b) << r.name << " at " << xy;
		}
	}
}
