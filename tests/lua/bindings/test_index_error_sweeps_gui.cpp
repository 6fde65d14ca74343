// Script errors swept over the calls out of the GUI's indexed collections (containers, windows, stacks, lists, menus, option boxes, button groups): after each caught error their lookups answer as their walks do, later operations work, and the next round gives the control's result.
#include "lua/bindings/index_error_sweep.h"

namespace {

using index_error_sweep::Case;

class GuiIndexErrorSweeps : public index_error_sweep::IndexErrorSweep {};

TEST_P(GuiIndexErrorSweeps, EachCaughtErrorLeavesTheIndexesAsTheWalk) {
	sweep();
}

const Case CASES[] = {
	{ "gui.lua", "a box of labels deleted while their slots hear" },
	{ "gui.lua", "a window deleted while its frames' slots hear" },
	{ "gui.lua", "a stack raised while its pages' hooks and its slot run" },
	{ "gui.lua", "a stack raised while a page's hook deletes and adds pages" },
	{ "gui.lua", "a tab box raised while its pages' hooks and its bar's slots run" },
	{ "gui.lua", "a list edited while its slots hear" },
	{ "gui.lua", "a popup menu cleared and filled while its entries' slots hear" },
	{ "gui.lua", "an option box filled and selected while its slot hears" },
	{ "gui.lua", "a button group set while its slot hears" },
};

INSTANTIATE_TEST_SUITE_P(Collections, GuiIndexErrorSweeps, testing::ValuesIn(CASES), index_error_sweep::case_name);

} // namespace
