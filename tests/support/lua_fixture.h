// The Lua scripts that tests keep as .lua files beside them, read from the source tree so that they read and diff as Lua.
#ifndef TEST_SUPPORT_LUA_FIXTURE_H
#define TEST_SUPPORT_LUA_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

// The fixture with every "@name@" marker it holds replaced by the test's text,
// for a script that takes values or statements the test computes; a test
// failure naming a marker the fixture does not hold.
inline std::string lua_fixture(const std::string &p_path, const std::vector<std::pair<std::string, std::string>> &p_values) {
	std::string text = lua_fixture(p_path);
	for (const std::pair<std::string, std::string> &value : p_values) {
		const std::string marker = "@" + value.first + "@";
		size_t at = text.find(marker);
		EXPECT_NE(at, std::string::npos) << "no " << marker << " in tests/" << p_path;
		for (; at != std::string::npos; at = text.find(marker, at + value.second.size())) {
			text.replace(at, marker.size(), value.second);
		}
	}
	return text;
}

} // namespace test_support

#endif
