// Script errors swept over the calls out of a node's children's indexes (names, positions) while slots and script nodes' own names run: after each caught error every child is found by name, path and index as a walk finds it, later operations work, and the next round gives the control's result.
#include "lua/bindings/index_error_sweep.h"

namespace {

using index_error_sweep::Case;

class SceneIndexErrorSweeps : public index_error_sweep::IndexErrorSweep {};

TEST_P(SceneIndexErrorSweeps, EachCaughtErrorLeavesTheIndexesAsTheWalk) {
	sweep();
}

const Case CASES[] = {
	{ "scene.lua", "a node's children added, renamed and removed while their slots hear" },
};

INSTANTIATE_TEST_SUITE_P(Children, SceneIndexErrorSweeps, testing::ValuesIn(CASES), index_error_sweep::case_name);

} // namespace
