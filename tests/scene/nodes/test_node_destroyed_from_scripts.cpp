// A node that ends with its children while their scripts' predelete overrides act on the rest of the tree: a sibling deleted, moved under another parent or kept, a grandchild deleted or taken out, a child added; every survivor reads whole and every node ends once.
#include <gtest/gtest.h>

#include <string>

#include "lua/script_state_over.h"
#include "types/iapi/iapi_test_support.h"

namespace {

class NodeDestroyedFromScripts : public lua_test::ScriptStateOver<iapi_test::StoreTest> {
protected:
	NodeDestroyedFromScripts() :
			ScriptStateOver("scene/nodes/destroyed_from_scripts/tree.lua", "action_names = nil") {}
};

// Whether what the run read is whole: a kept sibling has no parent, a moved
// one is its new parent's child, found by name and taken out again.
bool whole(const std::string &p_read) {
	return p_read.find(" lost") == std::string::npos && p_read.find("not taken out") == std::string::npos &&
			p_read.find("error") == std::string::npos &&
			(p_read.find("kept") == std::string::npos || p_read.find("parent none") != std::string::npos);
}

} // namespace

TEST_F(NodeDestroyedFromScripts, EveryActionAtEveryOverrideLeavesTheSurvivorsWhole) {
	EXPECT_EQ(eval("run('keep_sibling', -1, 'drop')"), "not acted");
	int actions = std::stoi(eval("#action_names"));
	ASSERT_GE(actions, 6);
	for (const char *how : { "drop", "delete" }) {
		int kept = 0, moved = 0;
		for (int a = 1; a <= actions; a++) {
			std::string action = eval("action_names[" + std::to_string(a) + "]");
			for (int k = 1; k <= 4; k++) {
				std::string call = "run('" + action + "', " + std::to_string(k) + ", '" + how + "')";
				std::string read = eval(call);
				// Four children end, each overriding predelete: the first
				// three always act before the parent has ended.
				if (k <= 3) {
					EXPECT_EQ(read.substr(0, 5), "acted") << call << ": " << read;
				}
				EXPECT_TRUE(whole(read)) << call << ": " << read;
				kept += read.find("kept") != std::string::npos;
				moved += read.find("moved") != std::string::npos;
			}
		}
		// A sibling still held by the parent was there to be kept and moved.
		EXPECT_GT(kept, 0) << how;
		EXPECT_GT(moved, 0) << how;
	}
}

// A parent of many children whose first child's override moves the next one
// away: the parent's end then walks past the moved one's old place, and the
// moved one stays listed whole in its new parent.
TEST_F(NodeDestroyedFromScripts, AChildMovedAwayFromAManyChildedParentThatEndsStaysWhole) {
	for (const char *how : { "drop", "delete" }) {
		int moved = 0;
		for (int k : { 1, 2, 40, 79 }) {
			std::string call = std::string("run('move_sibling', ") + std::to_string(k) + ", '" + how + "', 80)";
			std::string read = eval(call);
			EXPECT_EQ(read.substr(0, 5), "acted") << call << ": " << read;
			EXPECT_TRUE(whole(read)) << call << ": " << read;
			moved += read.find("moved") != std::string::npos;
		}
		// (the order the children end in decides which sibling is still there)
		EXPECT_GT(moved, 0) << how;
	}
}
