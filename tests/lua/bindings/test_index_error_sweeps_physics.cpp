// Script errors swept over a world's steps while its script bodies' contact reports take peers out: after each caught error the world counts what the script registered and took out, each body leaves and comes back, and the next round gives the control's result.
#include "lua/bindings/index_error_sweep.h"
#include "physics/broad_phase_basic.h"
#include "support/fake_time.h"

namespace {

using index_error_sweep::Case;

// Scripts' worlds use the broad phase that start-up installs; the separators
// time their work.
class PhysicsIndexErrorSweeps : public index_error_sweep::IndexErrorSweep {
	BroadPhase::CreateFunc saved_create = BroadPhase::create_func;
	test_support::FakeTime time{ 1 };

protected:
	void SetUp() override {
		BroadPhaseBasic::set_as_default();
		IndexErrorSweep::SetUp();
	}
	void TearDown() override {
		IndexErrorSweep::TearDown();
		BroadPhase::create_func = saved_create;
	}
};

TEST_P(PhysicsIndexErrorSweeps, EachCaughtErrorLeavesTheIndexesAsTheWalk) {
	sweep();
}

const Case CASES[] = {
	{ "physics.lua", "a world stepped while its bodies' reports take peers out" },
};

INSTANTIATE_TEST_SUITE_P(Bodies, PhysicsIndexErrorSweeps, testing::ValuesIn(CASES), index_error_sweep::case_name);

} // namespace
