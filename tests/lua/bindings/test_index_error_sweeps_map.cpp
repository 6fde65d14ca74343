// Script errors swept over a map's adds, removals and clears while its item scenes' slots run and re-enter it: after each caught error every scene is whole or absent, what the item parent holds is what the map stores, and the next round gives the control's result.
#include "lua/bindings/index_error_sweep.h"

namespace {

using index_error_sweep::Case;

class MapIndexErrorSweeps : public index_error_sweep::IndexErrorSweep {};

TEST_P(MapIndexErrorSweeps, EachCaughtErrorLeavesTheIndexesAsTheWalk) {
	sweep();
}

const Case CASES[] = {
	{ "map.lua", "a map's items added, removed and cleared while their scenes' slots run" },
};

INSTANTIATE_TEST_SUITE_P(Items, MapIndexErrorSweeps, testing::ValuesIn(CASES), index_error_sweep::case_name);

} // namespace
