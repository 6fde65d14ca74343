// The resource path layer: the one rule for a name used as given, and the order of the installed expansions.
#include <gtest/gtest.h>

#include "os/resource_path.h"
#include "support/text.h"

using test_support::str;

namespace {

struct RootedCase {
	const char *path;
	bool rooted;
};

class RootedPath : public testing::TestWithParam<RootedCase> {};

TEST_P(RootedPath, FollowsTheOneRule) {
	const RootedCase &c = GetParam();
	EXPECT_EQ(resource_path_is_rooted(c.path), c.rooted) << c.path;
}

// By the rule's statement: a leading "/", a drive letter with a slash, or a
// first "://" at index 3.
INSTANTIATE_TEST_SUITE_P(Names, RootedPath,
		testing::Values(RootedCase{ "", false }, RootedCase{ "main.lua", false }, RootedCase{ "ui/menu.lua", false },
				RootedCase{ "/", true }, RootedCase{ "/abs/x.lua", true }, RootedCase{ "C:/x.lua", true },
				RootedCase{ "C:\\x.lua", true }, RootedCase{ "C:", false }, RootedCase{ "C:x.lua", false },
				RootedCase{ "res://x.lua", true }, RootedCase{ "tex://x.png", true }, RootedCase{ "abc://x", true },
				RootedCase{ "db://a.lua", false }, RootedCase{ "script://x.lua", false },
				RootedCase{ "x/res://y", false }, RootedCase{ "res:/x", false }, RootedCase{ "./x.lua", false }));

// The expansions below tag what they did, so the test sees which one ran.
String override_expand(const String &p_path) {
	return "override:" + p_path;
}

String registry_expand(const void *p_registry, const String &p_path) {
	return String((const char *)p_registry) + p_path;
}

const char first_registry[] = "first:";
const char second_registry[] = "second:";

class ResourcePathHooks : public testing::Test {
protected:
	void TearDown() override {
		resource_path_set_translator(nullptr);
		resource_path_clear_registry(first_registry);
		resource_path_clear_registry(second_registry);
	}
};

TEST_F(ResourcePathHooks, WithoutARegistryPathsPassUnchanged) {
	EXPECT_EQ(str(resource_path_fix("res://a")), "res://a");
}

TEST_F(ResourcePathHooks, TheRegistryInstalledLastExpands) {
	resource_path_set_registry(registry_expand, first_registry);
	EXPECT_EQ(str(resource_path_fix("res://a")), "first:res://a");
	resource_path_set_registry(registry_expand, second_registry);
	EXPECT_EQ(str(resource_path_fix("res://a")), "second:res://a");
}

TEST_F(ResourcePathHooks, OnlyTheInstalledRegistryCanClearItself) {
	resource_path_set_registry(registry_expand, second_registry);
	resource_path_clear_registry(first_registry);
	EXPECT_EQ(str(resource_path_fix("a")), "second:a");
	resource_path_clear_registry(second_registry);
	EXPECT_EQ(str(resource_path_fix("res://a")), "res://a");
}

TEST_F(ResourcePathHooks, AnOverrideWinsUntilItIsTakenAway) {
	resource_path_set_registry(registry_expand, first_registry);
	resource_path_set_translator(override_expand);
	EXPECT_EQ(str(resource_path_fix("a")), "override:a");
	resource_path_set_translator(nullptr);
	EXPECT_EQ(str(resource_path_fix("a")), "first:a");
}

} // namespace
