// A surface made by the surface builder, read by a Lua script through the surface's own functions: the colour channels, and the index array re-creating the triangle list.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "drivers/opengl/renderer_gl14.h"
#include "lua/lua_test_support.h"
#include "render/surface_tool.h"
#include "support/lua_fixture.h"

namespace {

using lua_test::LuaTest;
using test_support::ReportCapture;

// The value the case's chunk returns, as an expression for eval.
std::string chunk_value(const std::string &p_case) {
	return "(function()\n" + test_support::lua_fixture("lua/surface_tool_script/" + p_case + ".lua") + "end)()";
}

// The OpenGL renderer without a context: its surfaces keep their stores in memory.
class ScriptSurfaceTool : public LuaTest {
protected:
	Renderer *renderer = nullptr;

	void SetUp() override {
		LuaTest::SetUp();
		ReportCapture capture; // the missing context
		renderer = memnew(Renderer_GL14);
	}
	void TearDown() override {
		lua("surface = nil");
		collect();
		if (renderer) {
			memdelete(renderer);
		}
		LuaTest::TearDown();
	}
};

} // namespace

TEST_F(ScriptSurfaceTool, AScriptReadsTheChannelsOfEachColour) {
	SurfaceTool tool(Surface::PRIMITIVE_POINTS, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_COLOR, nullptr,
			DVector<SurfaceTool::Vertex>());
	const Color colors[3] = { Color(255, 128, 0, 255), Color(1, 2, 3, 4), Color(200, 0, 100, 0) };
	std::string want;
	for (int i = 0; i < 3; i++) {
		tool.add_color(colors[i]);
		tool.add_vertex(Vector3((float)i, 0, 0));
		want += std::to_string(colors[i].r) + "," + std::to_string(colors[i].g) + "," + std::to_string(colors[i].b) + "," +
				std::to_string(colors[i].a) + ";";
	}
	give("surface", tool.commit(), "Surface");
	// r in the lowest byte of each int, a in the highest.
	EXPECT_EQ(eval(chunk_value("a_script_reads_the_channels_of_each_colour")),
			want);
	EXPECT_EQ(eval("tostring(surface:has_alpha())"), "true");
}

TEST_F(ScriptSurfaceTool, AScriptFollowsTheIndicesBackToTheTriangles) {
	SurfaceTool tool(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX, nullptr, DVector<SurfaceTool::Vertex>());
	// Two triangles sharing an edge: six corners, four of them different.
	const int corners[6][3] = { { 0, 0, 0 }, { 2, 0, 0 }, { 2, 3, 0 }, { 0, 0, 0 }, { 2, 3, 0 }, { 0, 3, 1 } };
	std::string want;
	for (const auto &c : corners) {
		tool.add_vertex(Vector3((float)c[0], (float)c[1], (float)c[2]));
		want += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + ";";
	}
	tool.index();
	give("surface", tool.commit(), "Surface");
	EXPECT_EQ(eval("surface:get_array_len() .. ' ' .. surface:get_index_array_len()"), "4 6");
	EXPECT_EQ(eval(chunk_value("a_script_follows_the_indices_back_to_the_triangles")),
			want);
}
