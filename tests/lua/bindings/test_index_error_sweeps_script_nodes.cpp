// Script errors swept over the renames of script nodes that answer their own names under one parent: after each caught error the name each answers finds it, as a walk of the children does, and the next round gives the control's result.
#include "lua/bindings/index_error_sweep.h"

namespace {

using index_error_sweep::Case;

class ScriptNodeIndexErrorSweeps : public index_error_sweep::IndexErrorSweep {};

TEST_P(ScriptNodeIndexErrorSweeps, EachCaughtErrorLeavesTheIndexesAsTheWalk) {
	sweep();
}

const Case CASES[] = {
	{ "scene.lua", "script nodes renamed under their parent" },
};

INSTANTIATE_TEST_SUITE_P(Children, ScriptNodeIndexErrorSweeps, testing::ValuesIn(CASES), index_error_sweep::case_name);

} // namespace
