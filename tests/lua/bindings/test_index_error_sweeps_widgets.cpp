// Script errors swept over the calls out of the GUI widgets' indexes (a stack's and a tab box's raise, a list's lines and selection, an option box's choices, a button group's members): after each caught error their lookups answer as their walks do, later operations work, and the next round gives the control's result.
#include "lua/bindings/index_error_sweep.h"

namespace {

using index_error_sweep::Case;

class WidgetIndexErrorSweeps : public index_error_sweep::IndexErrorSweep {};

TEST_P(WidgetIndexErrorSweeps, EachCaughtErrorLeavesTheIndexesAsTheWalk) {
	sweep();
}

const Case CASES[] = {
	{ "gui.lua", "a stack raised while its pages' hooks and its slot run" },
	{ "gui.lua", "a stack raised while a page's hook deletes and adds pages" },
	{ "gui.lua", "a tab box raised while its pages' hooks and its bar's slots run" },
	{ "gui.lua", "a list edited while its slots hear" },
	{ "gui.lua", "an option box filled and selected while its slot hears" },
	{ "gui.lua", "a button group set while its slot hears" },
};

INSTANTIATE_TEST_SUITE_P(Widgets, WidgetIndexErrorSweeps, testing::ValuesIn(CASES), index_error_sweep::case_name);

} // namespace
