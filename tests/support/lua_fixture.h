// The Lua scripts that tests keep as .lua files beside them, read from the source tree so that they read and diff as Lua.
#ifndef TEST_SUPPORT_LUA_FIXTURE_H
#define TEST_SUPPORT_LUA_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"

namespace test_support {

// The text of the fixture at the path under tests/ ("lua/bindings/x/y.lua"),
// exactly as the file holds it; a test failure naming it when it is missing or
// empty. The program must define KESTRIN_SOURCE_DIR.
inline std::string lua_fixture(const std::string &p_path) {
	std::string text = read_file(std::string(KESTRIN_SOURCE_DIR) + "/tests/" + p_path);
	EXPECT_FALSE(text.empty()) << "no fixture tests/" << p_path;
	return text;
}

} // namespace test_support

#endif
