// Mesh, collision and rigid-body nodes seen from Lua scripts: building them, a script mesh node answering its own getters, the bodies they hand out, and script mistakes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/surface_gl14.h"
#include "lua/bindings/round_sweep.h"
#include "lua/bindings/script_volume_test.h"
#include "lua/tolua_base.h"
#include "render/surface_tool.h"
#include "support/fake_renderer.h"
#include "support/lua_fixture.h"
#include "support/test_support.h"

namespace {

using test_support::lua_fixture;

class ScriptContentNodes : public script_volume_test::ScriptVolumeTest {
protected:
	ScriptContentNodes() :
			ScriptVolumeTest("mesh, col, rb, ok, err, seen, renderer, script_mesh, first, second, round, made, commit_tool") {}
};

// Makes the engine's in-memory surfaces, so that a surface can be built in C++.
class SurfaceRenderer : public test_support::FakeRenderer {
public:
	IRef<Surface> create_surface() override { return iref_from_new<Surface>(memnew(Surface_GL14)); }
};

// A surface of one triangle whose corners are offset by p_at.
IRef<Surface> triangle(float p_at) {
	SurfaceTool tool(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX, nullptr, DVector<SurfaceTool::Vertex>());
	tool.add_vertex(Vector3(p_at, 0, 0));
	tool.add_vertex(Vector3(p_at + 1, 0, 0));
	tool.add_vertex(Vector3(p_at, 1, 0));
	return tool.commit();
}

} // namespace

TEST_F(ScriptContentNodes, AScriptConfiguresAMeshNodeThroughItsFunctionsAndProperties) {
	lua(lua_fixture("lua/bindings/script_api_content_nodes/a_script_configures_a_mesh_node_through_its_functions_and_properties.lua"));
	EXPECT_EQ(eval("ok"), "hand true false true -50 100 true");
}

TEST_F(ScriptContentNodes, AScriptMeshNodeAnswersItsOwnGettersAndReachesTheEngines) {
	lua(lua_fixture("lua/bindings/script_api_content_nodes/a_script_mesh_node_answers_its_own_getters_and_reaches_the_engines.lua"));
	EXPECT_EQ(eval("ok"), "true script arm false 1");
}

TEST_F(ScriptContentNodes, AScriptGivesVolumesAndReadsTheBodies) {
	lua(lua_fixture("lua/bindings/script_api_content_nodes/a_script_gives_volumes_and_reads_the_bodies.lua"));
	EXPECT_EQ(eval("ok"), "true true 1 0.5 7 4 4 SphereVolume");
}

TEST_F(ScriptContentNodes, ScriptMistakesRaiseErrorsOrAreRefused) {
	lua(R"(mesh = MeshNode()
ok, err = pcall(function() mesh:set_mesh(nil, 9) return tostring(mesh:get_mesh(-1) == nil) end))");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true true");
	lua("ok, err = pcall(function() mesh:set_bone_name(Vector3()) end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	lua(R"(col = CollisionNode() col:delete()
ok, err = pcall(function() return col:set_volume(SphereVolume(1)) end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
	lua(R"(rb = RigidBodyNode()
ok, err = pcall(function() rb:set_volume(nil) return tostring(rb:get_rigid_body() == nil) end))");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true true");
	lua(lua_fixture("lua/bindings/script_api_content_nodes/script_mistakes_raise_errors_or_are_refused.lua"));
	EXPECT_EQ(eval("ok"), "false false 1");
	lua(R"(col = CollisionNode() col:set_volume(SphereVolume(1)) local b = col:get_static_body() col:delete()
ok = tostring(pcall(function() return b:get_flags() end)))");
	EXPECT_EQ(eval("ok"), "false");
	lua(R"(mesh = MeshNode()
ok, err = pcall(function() mesh:call('flip_faces') mesh:call('merge_surfaces') return 'done' end))");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true done");
}

// A script mesh may answer no surface where the merge asks for one (each of
// the six asks of a two-surface merge in turn): the merge then leaves out
// what it could not read, or does nothing when the first surface is missing
// while it checks or starts; it never reads through the missing surface.
TEST_F(ScriptContentNodes, MergingAScriptMeshThatAnswersNoSurfaceLeavesOutWhatIsMissing) {
	{
		SurfaceRenderer made;
		give("first", triangle(0), "Surface");
		give("second", triangle(5), "Surface");
	}
	lua(lua_fixture("lua/bindings/script_api_content_nodes/a_caught_error_while_surfaces_merge_leaves_no_array_locked.lua"));
	// The asks: the check's first surface, then both again in its loop, the
	// merge's first surface, and both as their vertices are read.
	const char *const merged[] = { "arrays 0, added 0", "arrays 0, added 0", "arrays 0, added 0", "arrays 0, added 0",
		"arrays 1, added 1", "arrays 1, added 1" };
	for (int ask = 1; ask <= 6; ask++) {
		test_support::ReportCapture quiet; // (a missing surface may be reported)
		lua("no_surface_at = " + std::to_string(ask));
		EXPECT_EQ(eval("round()"), merged[ask - 1]) << "no surface at ask " << ask;
	}
	lua("no_surface_at = 0");
	EXPECT_EQ(eval("round()"), "arrays 1, added 1");
	lua("mesh:set_mesh(nil) renderer:delete()");
}

// The tool a script's commit_tool() commits into a new surface of the renderer.
SurfaceTool *committed_tool = nullptr;
int commit_tool(lua_State *L) {
	committed_tool->commit();
	// (as every wrapper returns: an override's error that waited is raised)
	return ToluaBase::raise_deferred(L, 0);
}

// A commit hands the tool's vertices, read-locked, to each new surface's
// set_array; a script surface's is a call into Lua, where a Lua error can
// land (a finaliser's, or memory running out, as the override is looked up
// or its arguments pushed) and leave the commit. The tool goes on as one
// that never met it: a vertex added after is kept (its vertices are not left
// locked), and the next commit gives all of them to its surface.
TEST_F(ScriptContentNodes, ACaughtErrorInACommitIntoAScriptSurfaceLeavesTheToolWhole) {
	lua(lua_fixture("lua/bindings/script_api_content_nodes/surfaces_that_count_their_vertices.lua"));
	SurfaceTool tool(Surface::PRIMITIVE_POINTS, Surface::FORMAT_ARRAY_VERTEX, nullptr, DVector<SurfaceTool::Vertex>());
	committed_tool = &tool;
	lua_register(L, "commit_tool", commit_tool);
	int vertices = 1;
	tool.add_vertex(Vector3(0, 0, 0));
	ASSERT_EQ(eval("round()"), "1");
	test_support::LuaCountdown countdown(L);
	for (const std::string arm : { "arm_allocation_failure", "arm_countdown" }) {
		int caught = 0;
		int n = 1;
		for (; n < 500; n++) {
			{
				lua_test::StdoutCapture quiet; // (a failed override prints its traceback)
				test_support::ReportCapture capture;
				lua(arm + "(" + std::to_string(n) + ") ok, err = pcall(round) fired = disarm_countdown()");
			}
			if (eval("fired") != "true") {
				break;
			}
			if (eval("ok") == "false") {
				caught++;
			}
			std::vector<std::string> reports;
			std::string next;
			{
				test_support::ReportCapture capture;
				tool.add_vertex(Vector3((float)vertices, 0, 0));
				next = eval("round()");
				reports = capture.texts();
			}
			vertices++;
			EXPECT_TRUE(reports.empty()) << arm << " " << n << ": " << reports.front();
			EXPECT_EQ(next, std::to_string(vertices)) << arm << " " << n << ": " << eval("err");
		}
		EXPECT_LT(n, 500) << arm;
		EXPECT_GT(caught, 0) << arm;
	}
	committed_tool = nullptr;
	lua("renderer:delete()");
}

// Merging a mesh node's surfaces hands the merged vertices, read-locked, to a
// new surface of the renderer: a script surface's set_array is a call into
// Lua, and a Lua error raised at it (a finaliser's, or memory running out at
// one of its pushes) must not leave the vertices locked (their block then
// could not be freed). The next merge gives what the control gives.
TEST_F(ScriptContentNodes, ACaughtErrorWhileSurfacesMergeLeavesNoArrayLocked) {
	{
		SurfaceRenderer made;
		give("first", triangle(0), "Surface");
		give("second", triangle(5), "Surface");
	}
	lua(lua_fixture("lua/bindings/script_api_content_nodes/a_caught_error_while_surfaces_merge_leaves_no_array_locked.lua"));
	const std::string control = "arrays 1, added 1";
	ASSERT_EQ(eval("round()"), control);
	round_sweep::sweep(L, 2000, [&](const round_sweep::Point &p) {
		for (const std::string &report : p.reports) {
			EXPECT_EQ(report.find("locked"), std::string::npos) << p.arm << " " << p.n << ": " << report;
		}
		EXPECT_EQ(eval("round()"), control) << p.arm << " " << p.n << ": " << p.error;
	});
	lua("mesh:set_mesh(nil) renderer:delete()");
}
