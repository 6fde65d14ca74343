// A map's add, remove and clear of items re-entered from script slots of the scenes they move: a clear, an add, a remove, a change of the item parent or a delete of the map, the item parent, the scene or a sibling at each signal heard leaves every item whole or absent.
#include <gtest/gtest.h>

#include <string>

#include "game3/map_item_test_support.h"
#include "lua/lua_manager.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"

namespace {

class ItemsReentered : public map_item_test::ItemTest {
protected:
	LuaManager *manager = nullptr;
	lua_State *L = nullptr;

	void SetUp() override {
		ItemTest::SetUp();
		L = lua_test::open_state(manager);
		ASSERT_NE(L, nullptr);
		ASSERT_EQ(lua_test::run(L, test_support::lua_fixture("game3/items_reentered/sweep.lua")), "");
	}
	void TearDown() override {
		lua_test::close_state(manager, L, "heard_by = nil");
		ItemTest::TearDown();
	}

	std::string eval(const std::string &p_expression) {
		lua_test::StdoutCapture quiet; // (a slot's own error prints its traceback)
		std::string error = lua_test::run(L, "answer = " + p_expression);
		return error.empty() ? lua_test::global_text(L, "answer") : "error: " + error;
	}
	int count(const std::string &p_expression) { return std::stoi(eval(p_expression)); }
};

} // namespace

// The operations without an action leave the level whole, and are heard
// often enough for the sweep to mean something.
TEST_F(ItemsReentered, WithoutAnActionEveryOperationLeavesTheLevelWhole) {
	for (const char *op : { "add", "add_over", "remove", "clear" }) {
		EXPECT_EQ(eval(std::string("run('") + op + "', 'clear', -1)"), "") << op;
		EXPECT_GE(count(std::string("heard_by['") + op + "']"), 4) << op;
	}
}

// Each action at each signal that each operation is heard by.
TEST_F(ItemsReentered, AnActionAtAnySignalLeavesEveryItemWholeOrAbsent) {
	int operations = count("#operation_names");
	int actions = count("#action_names");
	ASSERT_GE(actions, 13);
	for (int o = 1; o <= operations; o++) {
		std::string op = eval("operation_names[" + std::to_string(o) + "]");
		ASSERT_EQ(eval("run('" + op + "', 'clear', -1)"), "") << op;
		int heard = count("heard_by['" + op + "']");
		for (int a = 1; a <= actions; a++) {
			std::string action = eval("action_names[" + std::to_string(a) + "]");
			for (int k = 1; k <= heard; k++) {
				std::string call = "run('" + op + "', '" + action + "', " + std::to_string(k) + ")";
				EXPECT_EQ(eval(call), "") << call;
			}
		}
	}
}
