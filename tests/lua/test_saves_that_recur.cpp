// Saves whose script code saves the same object again in every call: each ends in bounded time, the object databases' once that script code raised, and the next save works.
#include <gtest/gtest.h>

#include <string>

#include "fileio/iapi_data.h"
#include "lua/script_lua_test_support.h"
#include "support/lua_fixture.h"
#include "support/test_support.h"

using lua_test::StdoutCapture;
using test_support::lua_fixture;
using test_support::ReportCapture;

namespace {

// What a save of the store answers while its getter saves the object again
// at every ask, and how many asks at most it takes.
struct RecurringCase {
	const char *store;
	const char *answer;
	int most_asks;
};

void PrintTo(const RecurringCase &p_case, std::ostream *r_out) {
	*r_out << p_case.store;
}

// A save into an object database nests until script code raises (Lua's
// bound of 200 nested calls from C, one ask a level); the error goes back
// through every getter, and each save stops at it: one ask a level. A
// variant file refuses its own save inside itself at once, and its save goes
// on.
const RecurringCase recurring_cases[] = {
	{ "file_database", "raised", 400 },
	{ "sql_database", "raised", 400 },
	{ "variant_file", "0", 2 },
};

// Where the getter stops saving, so that a store which would never end
// ends here: far above what an ending one asks, and reached by doubling
// within a dozen levels.
const int BUDGET = 3000;

class SavesThatRecur : public script_lua_test::ScriptTest, public testing::WithParamInterface<RecurringCase> {
protected:
	void SetUp() override {
		ScriptTest::SetUp();
		register_once("IAPIData", IAPIData::instance_func);
		lua("folder = '" + resources.path() + "'");
		lua(lua_fixture("lua/saves_that_recur/object_that_saves_itself.lua"));
	}
	void TearDown() override {
		lua("stores = nil save_again = nil");
		collect();
		ScriptTest::TearDown();
	}
};

size_t count_of(const std::string &p_text, const std::string &p_part) {
	size_t count = 0;
	for (size_t at = p_text.find(p_part); at != std::string::npos; at = p_text.find(p_part, at + 1)) {
		count++;
	}
	return count;
}

} // namespace

TEST_P(SavesThatRecur, AGetterThatSavesItsOwnObjectInEveryAskEndsAndTheNextSaveWorks) {
	const RecurringCase &c = GetParam();
	std::string name = c.store;
	ASSERT_EQ(eval("stores." + name + ".save()"), "0");

	std::string printed;
	{
		StdoutCapture out;
		ReportCapture reports;
		EXPECT_EQ(eval("recurring_save('" + name + "', " + std::to_string(BUDGET) + ")"), c.answer);
		printed = out.text();
	}
	int asks = std::stoi(global("asked"));
	EXPECT_LE(asks, c.most_asks) << "asks of the getter";
	// The error is printed once, where it was raised.
	EXPECT_LE(count_of(printed, "stack traceback:"), 1u) << printed.substr(0, 2000);

	EXPECT_EQ(eval("stores." + name + ".save()"), "0");
	EXPECT_EQ(eval("stores." + name + ".stored()"), "1");
}

INSTANTIATE_TEST_SUITE_P(Stores, SavesThatRecur, testing::ValuesIn(recurring_cases),
		[](const testing::TestParamInfo<RecurringCase> &p_info) { return std::string(p_info.param.store); });
