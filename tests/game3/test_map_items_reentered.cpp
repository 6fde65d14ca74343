// A map's add, remove and clear of items re-entered from script slots of the scenes they move: a clear, an add, a remove, a change of the item parent or a delete of the map, the item parent, the scene or a sibling at each signal heard leaves every item whole or absent.
#include <gtest/gtest.h>

#include <string>

#include "game3/map_item_test_support.h"
#include "lua/script_state_over.h"

namespace {

class ItemsReentered : public lua_test::ScriptStateOver<map_item_test::ItemTest> {
protected:
	ItemsReentered() : ScriptStateOver("game3/items_reentered/sweep.lua", "heard_by = nil") {}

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
