// Script errors swept over a signal whose connections are indexed, while its slots connect and disconnect: after each caught error every listed connection hears once, every id removes its own, and the next round gives the control's result.
#include "lua/bindings/index_error_sweep.h"

namespace {

using index_error_sweep::Case;

class SignalIndexErrorSweeps : public index_error_sweep::IndexErrorSweep {};

TEST_P(SignalIndexErrorSweeps, EachCaughtErrorLeavesTheIndexesAsTheWalk) {
	sweep();
}

const Case CASES[] = {
	{ "gui.lua", "a tab bar's indexed signal changed by its own slots" },
};

INSTANTIATE_TEST_SUITE_P(Connections, SignalIndexErrorSweeps, testing::ValuesIn(CASES), index_error_sweep::case_name);

} // namespace
