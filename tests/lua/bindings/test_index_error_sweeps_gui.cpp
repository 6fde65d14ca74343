// Script errors swept over the calls out of the GUI's indexed containers and windows (a box deleted or walked while slots delete and add, a window deleted, a popup menu's entries cleared): after each caught error their lookups answer as their walks do, later operations work, and the next round gives the control's result.
#include "lua/bindings/index_error_sweep.h"

namespace {

using index_error_sweep::Case;

class GuiIndexErrorSweeps : public index_error_sweep::IndexErrorSweep {};

TEST_P(GuiIndexErrorSweeps, EachCaughtErrorLeavesTheIndexesAsTheWalk) {
	sweep();
}

const Case CASES[] = {
	{ "gui.lua", "a box of labels deleted while their slots hear" },
	{ "gui.lua", "a box walked by a script that deletes and adds as it goes" },
	{ "gui.lua", "a window deleted while its frames' slots hear" },
	{ "gui.lua", "a popup menu cleared and filled while its entries' slots hear" },
};

INSTANTIATE_TEST_SUITE_P(Collections, GuiIndexErrorSweeps, testing::ValuesIn(CASES), index_error_sweep::case_name);

} // namespace
