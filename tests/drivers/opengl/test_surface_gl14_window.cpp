// Surfaces with a real GL context under Xvfb: stores in buffer objects (read back through GL itself), weighted ones in memory, wide index buffers, drawing from both, the stored form, and a context that goes away.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <stdint.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "drivers/libc/time_posix.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/render_store.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/surface_gl_support.h"
#include "drivers/opengl/surface_test_support.h"
#include "drivers/sdl/main_sdl.h"
#include "fileio/iapi_db_file.h"
#include "os/memory.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using namespace surface_test;
using test_support::ReportCapture;

namespace {

const int V = Surface::FORMAT_ARRAY_VERTEX;

class SurfaceWindow : public render_test::RenderStore {
protected:
	TimePosix time;
	Main *main = nullptr;

	void SetUp() override {
		RenderStore::SetUp();
		Main_SDL::set_as_default();
		Renderer_GL14::set_as_default();
		ReportCapture capture;
		main = Main::create();
		ASSERT_NE(main, nullptr);
		ASSERT_TRUE(Surface_GL14::can_use_buffers()) << " SDL: " << SDL_GetError();
	}
	void TearDown() override {
		if (main) {
			memdelete(main);
		}
		RenderStore::TearDown();
	}

	static IRef<Surface_GL14> make(const FormatCase &p_case, SurfaceArrays &r_arrays, int p_seed = 1) {
		IRef<Surface_GL14> s(memnew(Surface_GL14));
		s->create(p_case.primitive, p_case.format, 0, p_case.vertices,
				(p_case.format & Surface::FORMAT_ARRAY_INDEX) ? p_case.indices : Surface::NO_INDEX_ARRAY);
		r_arrays = arrays_for(p_case.format, p_case.vertices, p_case.indices, p_seed);
		write_arrays(*s.ptr(), r_arrays);
		return s;
	}
};

} // namespace

TEST_F(SurfaceWindow, EveryFormatButWeightsLivesInBufferObjects) {
	for (const FormatCase &c : format_cases()) {
		SurfaceArrays arrays;
		IRef<Surface_GL14> s = make(c, arrays);
		bool weighted = (c.format & Surface::FORMAT_ARRAY_WEIGHTS) != 0;
		EXPECT_EQ(s->uses_buffers(), !weighted) << c.name;
		EXPECT_EQ(s->get_vertex_buffer() != 0, !weighted) << c.name;
		EXPECT_EQ(s->get_vertex_mem().is_null(), !weighted) << c.name;
		EXPECT_TRUE(s->has_vertex_store()) << c.name;
	}
}

TEST_F(SurfaceWindow, EveryFormatReadsBackThroughItsStores) {
	for (const FormatCase &c : format_cases()) {
		SurfaceArrays arrays;
		ReportCapture capture;
		IRef<Surface_GL14> s = make(c, arrays);
		expect_arrays(*s.ptr(), arrays, c.name);
		EXPECT_TRUE(capture.reports().empty()) << c.name << ": " << capture.texts()[0];
	}
}

// The bytes in the GL buffers, read by the test through GL, are the records
// the test builds and the indices at the width both counts need.
TEST_F(SurfaceWindow, TheBuffersHoldTheInterleavedRecordsAndTheIndices) {
	for (const FormatCase &c : format_cases()) {
		if (c.format & Surface::FORMAT_ARRAY_WEIGHTS) {
			continue;
		}
		SurfaceArrays arrays;
		IRef<Surface_GL14> s = make(c, arrays, 3);
		EXPECT_EQ(buffer_bytes(GL_ARRAY_BUFFER_ARB, s->get_vertex_buffer()), model_vertex_store(c.format, c.vertices, arrays))
				<< c.name;
		if (!(c.format & Surface::FORMAT_ARRAY_INDEX)) {
			EXPECT_EQ(s->get_index_buffer(), 0u) << c.name;
			continue;
		}
		int width = (c.vertices > 65536 || c.indices > 65536) ? 4 : 2;
		std::vector<uint8_t> stored = buffer_bytes(GL_ELEMENT_ARRAY_BUFFER_ARB, s->get_index_buffer());
		ASSERT_EQ(stored.size(), (size_t)(width * c.indices)) << c.name;
		std::vector<int> want = elements(arrays.arrays.back().second.get_int_array());
		for (int i = 0; i < c.indices; i++) {
			uint32_t v = 0;
			for (int b = 0; b < width; b++) {
				v |= (uint32_t)stored[(size_t)(i * width + b)] << (8 * b);
			}
			EXPECT_EQ(v, (uint32_t)want[(size_t)i]) << c.name << " index " << i;
		}
	}
}

TEST_F(SurfaceWindow, DestroyingASurfaceDeletesItsBuffers) {
	SurfaceArrays arrays;
	IRef<Surface_GL14> s = make(format_cases()[6], arrays);
	GLuint vertex = s->get_vertex_buffer();
	GLuint index = s->get_index_buffer();
	ASSERT_TRUE(glIsBufferARB(vertex));
	ASSERT_TRUE(glIsBufferARB(index));
	s.clear();
	EXPECT_FALSE(glIsBufferARB(vertex));
	EXPECT_FALSE(glIsBufferARB(index));
}

// Two triangles over the whole view in one colour, drawn from the surface's
// own stores as the rasteriser points GL at them: buffer offsets or addresses.
TEST_F(SurfaceWindow, GLDrawsFromEitherStore) {
	struct Row {
		const char *name;
		int extra_format;
	};
	for (const Row &r : { Row{ "buffers", 0 }, Row{ "memory", Surface::FORMAT_ARRAY_WEIGHTS } }) {
		IRef<Surface_GL14> s(memnew(Surface_GL14));
		s->create(Surface::PRIMITIVE_TRIANGLES, V | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_INDEX | r.extra_format, 0, 4, 6);
		s->set_array(Surface::ARRAY_VERTEX, real_array({ -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0 }));
		const int green = (int)0xFF00FF00u; // r 0, g 255, b 0, a 255
		s->set_array(Surface::ARRAY_COLOR, int_array({ green, green, green, green }));
		if (r.extra_format) {
			s->set_array(Surface::ARRAY_WEIGHTS, byte_array(std::vector<uint8_t>(32)));
		}
		s->set_array(Surface::ARRAY_INDEX, int_array({ 0, 1, 2, 0, 2, 3 }));
		ASSERT_EQ(s->uses_buffers(), r.extra_format == 0) << r.name;

		draw_colored_triangles(*s.ptr());
		for (int xy : { 1, 32, 62 }) {
			uint8_t px[4] = { 9, 9, 9, 9 };
			glReadPixels(xy, 63 - xy, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
			EXPECT_EQ(px[0], 0) << r.name << " at " << xy;
			EXPECT_EQ(px[1], 255) << r.name << " at " << xy;
			EXPECT_EQ(px[2], 0) << r.name << " at " << xy;
		}
	}
}

TEST_F(SurfaceWindow, ASurfaceStoredFromBuffersComesBackInBuffers) {
	test_support::TempFolder folder;
	std::string dir = folder / "objects";
	ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
	FormatCase c = format_cases()[8]; // 70000 vertices, wide indices
	SurfaceArrays arrays;
	{
		IAPI_DB_File db(String::utf8(dir.c_str()));
		store->set_db(&db);
		{
			IRef<Surface_GL14> s = make(c, arrays, 4);
			IRef<Mesh_GL14> mesh(memnew(Mesh_GL14));
			mesh->add_surface(s);
			ASSERT_EQ(store->save(mesh, "/big"), OK);
		}
		store->set_db(nullptr);
	}
	new_store();
	IAPI_DB_File db(String::utf8(dir.c_str()));
	store->set_db(&db);
	{
		IRef<Mesh> mesh = store->load("/big");
		ASSERT_FALSE(mesh.is_null());
		IRef<Surface_GL14> s = mesh->get_surface(0);
		ASSERT_FALSE(s.is_null());
		EXPECT_TRUE(s->uses_buffers());
		EXPECT_EQ(s->get_index_width(), 4);
		expect_arrays(*s.ptr(), arrays, c.name);
		EXPECT_EQ(mesh->get_faces().size(), 2);
	}
	store->set_db(nullptr);
}

// Once the renderer is gone its buffers are gone too: the surface refuses to
// touch them and its end deletes nothing.
TEST_F(SurfaceWindow, ASurfaceOutlivingTheRendererRefusesItsBuffers) {
	SurfaceArrays arrays;
	IRef<Surface_GL14> s = make(format_cases()[1], arrays);
	memdelete(main);
	main = nullptr;
	ASSERT_FALSE(Surface_GL14::can_use_buffers());
	ReportCapture capture;
	s->set_array(Surface::ARRAY_VERTEX, arrays.arrays[0].second);
	EXPECT_EQ(capture.single(), "Condition ' use_VBO && !can_use_buffers() ' failed.");
	capture.clear();
	EXPECT_TRUE(s->get_array(Surface::ARRAY_VERTEX).is_nil());
	EXPECT_EQ(capture.single(), "Condition ' use_VBO && !can_use_buffers() ' failed. returned: Variant()");
	s.clear();
}
