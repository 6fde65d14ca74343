// Scripts that delete bodies from inside a world's step: the step goes on with the bodies that are left, and the deleted body is gone from the world.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "lua/lua_test_support.h"
#include "physics/broad_phase_basic.h"
#include "support/fake_time.h"
#include "support/lua_fixture.h"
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

// A Lua state whose worlds get the basic broad phase, for cases of type
// Param; the default broad phase comes back after the case.
template <class Param>
class ScriptStepTest : public lua_test::LuaTest, public testing::WithParamInterface<Param> {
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

class ScriptDeletesInAStep : public ScriptStepTest<DeletingScript> {};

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

namespace {

// A body that a script takes out of the world in the middle of a step: it
// stays registered until the step ends, but from the removal on no contact
// of that step (nor of a later one) may name it, on either side. Which
// contacts may be told is decided by which bodies remain: the ground and
// any ball still on it keep touching every step, one that left touches
// nothing.
struct RemovalInStep {
	const char *remover;
	const char *removed;
	const char *when; // "contact": its contact override; "changes": its change override, before the pairs collide
};

const RemovalInStep removals[] = {
	{ "pickup", "ground", "contact" }, // the pickup takes the ground it lands on
	{ "pickup", "ball1", "contact" }, // a ball whose contacts come later in the step
	{ "ball1", "ball1", "contact" }, // a ball takes itself
	{ "ground", "ball2", "changes" },
};

void PrintTo(const RemovalInStep &p_case, std::ostream *r_out) {
	*r_out << p_case.remover << " removes " << p_case.removed << " from its " << p_case.when;
}

class RemovalInAStep : public ScriptStepTest<RemovalInStep> {};

// "receiver>other:before/after" entries and the closing body count.
struct LoggedContacts {
	std::map<std::string, std::pair<int, int> > counts;
	std::string bodies;
};

LoggedContacts parse_log(const std::string &p_result) {
	LoggedContacts out;
	std::istringstream in(p_result);
	std::string token;
	while (in >> token) {
		if (token == "bodies") {
			in >> out.bodies;
			break;
		}
		size_t colon = token.find(':'), slash = token.find('/');
		out.counts[token.substr(0, colon)] = { std::stoi(token.substr(colon + 1, slash - colon - 1)), std::stoi(token.substr(slash + 1)) };
	}
	return out;
}

TEST_P(RemovalInAStep, NoContactNamesTheBodyOnceItLeaves) {
	const RemovalInStep &c = GetParam();
	lua(test_support::lua_fixture("physics/scripts/contacts_after_a_removal_in_step.lua",
			{ { "remover", c.remover }, { "removed", c.removed }, { "when", c.when } }));
	LoggedContacts logged = parse_log(global("result"));
	SCOPED_TRACE(global("result"));
	// The removal leaves the body in no world once the step ends.
	EXPECT_EQ(logged.bodies, "3");
	const std::string removed = c.removed;
	ASSERT_GT(logged.counts.size(), 0u);
	for (const std::string ball : { "pickup", "ball1", "ball2" }) {
		for (const std::string &key : { ball + ">ground", "ground>" + ball }) {
			auto found = logged.counts.find(key);
			int before = found == logged.counts.end() ? 0 : found->second.first;
			int after = found == logged.counts.end() ? 0 : found->second.second;
			// Every ball rests on the ground from the second step: each had contacts before the removal.
			EXPECT_GT(before, 0) << key;
			bool remains = removed != "ground" && removed != ball;
			if (remains) {
				EXPECT_GT(after, 0) << key << ": a ball still on the ground";
			} else {
				EXPECT_EQ(after, 0) << key << ": names a body that left";
			}
		}
	}
}

std::string removal_name(const testing::TestParamInfo<RemovalInStep> &p_info) {
	return std::string(p_info.param.remover) + "_removes_" + p_info.param.removed + "_from_its_" + p_info.param.when;
}

INSTANTIATE_TEST_SUITE_P(Removals, RemovalInAStep, testing::ValuesIn(removals), removal_name);

} // namespace
