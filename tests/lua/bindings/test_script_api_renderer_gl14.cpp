// Script-made meshes and lights handed to the OpenGL renderer: a script mesh is read through its overrides, a script light is left out, and nothing is taken for the driver's own layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/renderer_gl14.h"
#include "lua/lua_test_support.h"
#include "lua/lua_value_bridge.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using lua_test::LuaTest;
using test_support::ReportCapture;

// Drives the renderer from Lua and checks what lands in its render list. The fixture makes a
// renderer and opens a frame through the script's global `r`; each test then builds its objects,
// starts a report capture and makes one render call. Results are read back in C++ by comparing the
// addresses in the recorded elements with those of the script's globals.
typedef Renderer_GL14::List RecordList;

// Without a GL context the renderer still records every frame.
class ScriptRendererGL14 : public LuaTest {
protected:
	Renderer_GL14 *renderer = nullptr;
	void SetUp() override {
		LuaTest::SetUp();
		{
			ReportCapture quiet;
			renderer = memnew(Renderer_GL14);
		}
		lua("r = Renderer:get_singleton() r:frame_begin()");
	}
	// Globals are cleared before collect(), since a value they still hold would not be collected;
	// the renderer is deleted only afterwards, so finalisers run while it exists.
	void TearDown() override {
		lua("r = nil mesh = nil surface = nil light = nil own = nil");
		renderer->frame_begin();
		collect();
		memdelete(renderer);
		LuaTest::TearDown();
	}
	const RecordList &list() const { return renderer->get_render_list(); }
	// The cast is unchecked: compare the element count and `type` before reading fields of T.
	template <class T>
	const T *record(int p_index) const {
		return static_cast<const T *>(list().get_element(p_index));
	}
	const void *global(const char *p_name) { return lua_test::global_iobj(L, p_name).ptr(); }
};

} // namespace

TEST_F(ScriptRendererGL14, AScriptMeshIsDrawnThroughItsOverrides) {
	lua(lua_fixture("lua/bindings/script_api_renderer_gl14/a_script_mesh_is_drawn_through_its_overrides.lua"));
	// Starts after the fixture script, so only reports from the render call count.
	ReportCapture capture;
	lua("r:render_mesh(mesh)");
	EXPECT_TRUE(capture.reports().empty());
	ASSERT_EQ(list().get_element_count(), 2);
	for (int i = 0; i < 2; i++) {
		ASSERT_EQ(list().get_element(i)->type, RecordList::TYPE_SURFACE);
		EXPECT_EQ((const void *)record<RecordList::SurfaceElement>(i)->surface, global("surface"));
	}
}

TEST_F(ScriptRendererGL14, AScriptMeshOfScriptSurfacesRecordsNothing) {
	lua(lua_fixture("lua/bindings/script_api_renderer_gl14/a_script_mesh_of_script_surfaces_records_nothing.lua"));
	ReportCapture capture;
	lua("r:render_mesh(mesh)");
	EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	EXPECT_EQ(list().get_element_count(), 0);
}

TEST_F(ScriptRendererGL14, AScriptLightIsLeftOutOfTheLights) {
	lua("own = r:create_light() light = Lua__Light() light:tolua__set_instance({})");
	ReportCapture capture;
	lua("r:render_set_lights({ light, own }, 2)");
	EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	ASSERT_EQ(list().get_element_count(), 1);
	const RecordList::SetLights *set = record<RecordList::SetLights>(0);
	ASSERT_EQ(set->type, RecordList::TYPE_SET_LIGHTS);
	// The refused light keeps its slot: { light, own } is recorded as { null, own } with a count
	// of 2, not closed up to 1.
	ASSERT_EQ(set->light_count, 2);
	EXPECT_EQ(set->lights[0], nullptr);
	EXPECT_EQ((const void *)set->lights[1], global("own"));
}
