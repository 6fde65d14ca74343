// Scripts that delete bodies from inside a world's step: the step goes on with the bodies that are left, and the deleted body is gone from the world.
#include <gtest/gtest.h>

#include <string>

#include "lua/lua_test_support.h"
#include "physics/broad_phase_basic.h"
#include "support/fake_time.h"
#include "support/temp_folder.h"

namespace {

// One script of the folder beside this file, and the line it must leave in its global 'result'.
struct DeletingScript {
	const char *file;
	const char *expected;
};

// Without a floor under it a body falls (1 s of gravity is about 4.9 units), so
// "below true" says the deleted floor no longer holds it; a body that kept its
// floor rests with its centre a radius above the top.
const DeletingScript scripts[] = {
	{ "ball_deletes_floor_on_contact.lua", "deleted 1 bodies 1 below true" },
	{ "owner_deletes_floor_on_penetration.lua", "deleted 1 bodies 1 below true" },
	{ "ball_deletes_other_ball_in_step.lua", "deleted 2 bodies 2 rests true" },
	// The floor's further records of that step go with it: one report only.
	{ "owner_deletes_peer_on_report.lua", "deleted 1 reports 1 bodies 1 below true" },
};

std::string script_folder() {
	return std::string(KESTRIN_SOURCE_DIR) + "/tests/physics/scripts/";
}

void PrintTo(const DeletingScript &p_script, std::ostream *r_out) {
	*r_out << p_script.file;
}

class ScriptDeletesInAStep : public lua_test::LuaTest, public testing::WithParamInterface<DeletingScript> {
	BroadPhase::CreateFunc saved_create = nullptr;

protected:
	// The separators time their work.
	test_support::FakeTime time{ 1 };

	void SetUp() override {
		LuaTest::SetUp();
		saved_create = BroadPhase::create_func;
		BroadPhaseBasic::set_as_default();
	}
	void TearDown() override {
		lua("collectgarbage('collect')");
		BroadPhase::create_func = saved_create;
		LuaTest::TearDown();
	}
};

std::string case_name(const testing::TestParamInfo<DeletingScript> &p_info) {
	std::string name = p_info.param.file;
	return name.substr(0, name.find('.'));
}

} // namespace

TEST_P(ScriptDeletesInAStep, TheStepGoesOnWithoutTheDeletedBody) {
	const DeletingScript &s = GetParam();
	std::string code = test_support::read_file(script_folder() + s.file);
	ASSERT_FALSE(code.empty()) << s.file;
	lua(code);
	EXPECT_EQ(global("result"), s.expected) << s.file;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptDeletesInAStep, testing::ValuesIn(scripts), case_name);
