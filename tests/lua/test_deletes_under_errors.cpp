// A script's delete finishes once its userdata let go of the object, whatever Lua error lands in the bookkeeping: the object is freed or removed, and the error then goes on to the script.
#include <gtest/gtest.h>

#include <ctype.h>

#include <string>

#include "lua/lua_test_support.h"
#include "main/main_loop.h"
#include "render/default_indexer.h"
#include "support/fake_renderer.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"
#include "types/iapi/iapi_persist.h"

namespace {

using lua_test::LuaTest;
using test_support::lua_fixture;
using test_support::LuaCountdown;

// A renderer whose indexer draws what a camera at the origin, looking down -z
// from 1 to 100, sees.
class IndexingRenderer : public test_support::FakeRenderer {
public:
	DefaultIndexer *indexer = memnew(DefaultIndexer);
	Matrix4 matrices[3];

	IndexingRenderer() {
		matrices[MATRIX_PROJECTION].set_frustum(-1, 1, -1, 1, 1, 100);
	}
	~IndexingRenderer() { memdelete(indexer); }
	void render_set_matrix(MatrixMode p_mode, const Matrix4 &p_matrix) override { matrices[p_mode] = p_matrix; }
	Matrix4 render_get_matrix(MatrixMode p_mode) const override { return matrices[p_mode]; }
	SpatialIndexer *get_spatial_indexer() override { return indexer; }
};

// A main loop that counts the loops alive, so that a script sees whether its
// delete freed one.
class WatchedLoop : public MainLoop {
public:
	static inline int alive = 0;
	WatchedLoop() { alive++; }
	~WatchedLoop() override { alive--; }
	void event(const InputEvent &) override {}
	void request_quit() override {}
	void init() override {}
	bool iteration(float) override { return false; }
	void draw() override {}
	void finish() override {}
};

// make_watched_loop(): a WatchedLoop that the script owns, as one it made.
int make_watched_loop(lua_State *L) {
	tolua_pushusertype(L, memnew(WatchedLoop), "MainLoop");
	tolua_register_gc(L, lua_gettop(L));
	return 1;
}

int watched_loops(lua_State *L) {
	lua_pushinteger(L, WatchedLoop::alive);
	return 1;
}

// free_slots(): how many objects the object store could take now.
int free_slots(lua_State *L) {
	lua_pushinteger(L, IAPI_Persist::get_singleton()->get_free_slot_count());
	return 1;
}

struct DeleteCase {
	const char *scenario; // its key in deletes_under_errors/scenarios.lua
};

class DeletesUnderErrors : public LuaTest, public testing::WithParamInterface<DeleteCase> {
protected:
	IndexingRenderer *renderer = nullptr;

	void SetUp() override {
		LuaTest::SetUp();
		renderer = memnew(IndexingRenderer);
		lua_register(L, "make_watched_loop", make_watched_loop);
		lua_register(L, "watched_loops", watched_loops);
		lua_register(L, "free_slots", free_slots);
	}
	void TearDown() override {
		lua("scenarios = nil");
		collect();
		memdelete(renderer);
		LuaTest::TearDown();
	}
};

// At every point an error can land, the delete either raises before anything
// changed (the object and its handles as they were) or goes through (the
// object gone from where the engine kept it, its handles dead), the error
// going on after it; and the sweep reaches the points past the handles'
// cut-off.
TEST_P(DeletesUnderErrors, FinishesOnceItsHandleLetGoAndHandsTheErrorOn) {
	const char *scenario = GetParam().scenario;
	LuaCountdown countdown(L);
	lua(lua_fixture("lua/bindings/gui_error_sweeps/sweep.lua"));
	lua(lua_fixture("lua/deletes_under_errors/sweep.lua"));
	lua(lua_fixture("lua/deletes_under_errors/scenarios.lua"));
	lua(std::string("control, wrong, points, raised_gone = sweep_deletion(scenarios['") + scenario + "'])");
	EXPECT_EQ(global("control"), "deleted") << scenario;
	EXPECT_EQ(global("wrong"), "") << scenario;
	EXPECT_GE(std::stoi(global("points")), 4) << scenario;
	EXPECT_GT(std::stoi(global("raised_gone")), 0) << scenario;
}

const DeleteCase CASES[] = {
	{ "tree item" },
	{ "tree" },
	{ "label" },
	{ "spatial object" },
	{ "spatial object removed" },
	{ "counted object" },
	{ "main loop" },
	{ "child of a container" },
};

std::string case_name(const testing::TestParamInfo<DeleteCase> &p_info) {
	std::string name;
	for (const char *c = p_info.param.scenario; *c; c++) {
		name += isalnum((unsigned char)*c) ? *c : '_';
	}
	return name;
}

INSTANTIATE_TEST_SUITE_P(Deletes, DeletesUnderErrors, testing::ValuesIn(CASES), case_name);

} // namespace
