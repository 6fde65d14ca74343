// A script's delete finishes once its userdata let go of the object, whatever Lua error lands in the bookkeeping: the object is freed or removed, and the error then goes on to the script.
#include <gtest/gtest.h>

#include "lua/deletion_sweep.h"
#include "main/main_loop.h"
#include "render/default_indexer.h"
#include "support/fake_renderer.h"

namespace {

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

struct DeleteCase {
	const char *scenario; // its key in deletes_under_errors/scenarios.lua
};

class DeletesUnderErrors : public deletion_sweep::DeletionSweep, public testing::WithParamInterface<DeleteCase> {
protected:
	IndexingRenderer *renderer = nullptr;

	void SetUp() override {
		DeletionSweep::SetUp();
		renderer = memnew(IndexingRenderer);
		lua_register(L, "make_watched_loop", make_watched_loop);
		lua_register(L, "watched_loops", watched_loops);
	}
	void let_go() override { memdelete(renderer); }
};

// At every point an error can land, the delete either raises before anything
// changed (the object and its handles as they were) or goes through (the
// object gone from where the engine kept it, its handles dead), the error
// going on after it; and the sweep reaches the points past the handles'
// cut-off.
TEST_P(DeletesUnderErrors, FinishesOnceItsHandleLetGoAndHandsTheErrorOn) {
	sweep("lua/deletes_under_errors/scenarios.lua", GetParam().scenario, true);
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

INSTANTIATE_TEST_SUITE_P(Deletes, DeletesUnderErrors, testing::ValuesIn(CASES), deletion_sweep::case_name<DeleteCase>);

} // namespace
