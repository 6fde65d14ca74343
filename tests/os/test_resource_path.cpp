// The resource path layer: the one rule for a name used as given, and the order of the installed expansions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// One change to the installed expansions, then what a path expands to.
struct HookStep {
	enum Action {
		NOTHING,
		INSTALL, // the registry below
		CLEAR, // the registry below
		OVERRIDE,
		NO_OVERRIDE,
	} action;
	const char *registry;
	const char *path;
	const char *expanded;
};

struct HookCase {
	const char *name;
	std::vector<HookStep> steps;
};

class ResourcePathHooks : public testing::TestWithParam<HookCase> {
protected:
	void TearDown() override {
		resource_path_set_translator(nullptr);
		resource_path_clear_registry(first_registry);
		resource_path_clear_registry(second_registry);
	}
};

TEST_P(ResourcePathHooks, ExpandsThroughTheHooksInstalled) {
	int index = 0;
	for (const HookStep &step : GetParam().steps) {
		switch (step.action) {
			case HookStep::NOTHING:
				break;
			case HookStep::INSTALL:
				resource_path_set_registry(registry_expand, step.registry);
				break;
			case HookStep::CLEAR:
				resource_path_clear_registry(step.registry);
				break;
			case HookStep::OVERRIDE:
				resource_path_set_translator(override_expand);
				break;
			case HookStep::NO_OVERRIDE:
				resource_path_set_translator(nullptr);
				break;
		}
		EXPECT_EQ(str(resource_path_fix(step.path)), step.expanded) << "step " << index;
		index++;
	}
}

INSTANTIATE_TEST_SUITE_P(Order, ResourcePathHooks,
		testing::Values(
				HookCase{ "WithoutARegistryPathsPassUnchanged",
						{ { HookStep::NOTHING, nullptr, "res://a", "res://a" } } },
				HookCase{ "TheRegistryInstalledLastExpands",
						{ { HookStep::INSTALL, first_registry, "res://a", "first:res://a" },
								{ HookStep::INSTALL, second_registry, "res://a", "second:res://a" } } },
				HookCase{ "OnlyTheInstalledRegistryCanClearItself",
						{ { HookStep::INSTALL, second_registry, "a", "second:a" },
								{ HookStep::CLEAR, first_registry, "a", "second:a" },
								{ HookStep::CLEAR, second_registry, "res://a", "res://a" } } },
				HookCase{ "AnOverrideWinsUntilItIsTakenAway",
						{ { HookStep::INSTALL, first_registry, "a", "first:a" },
								{ HookStep::OVERRIDE, nullptr, "a", "override:a" },
								{ HookStep::NO_OVERRIDE, nullptr, "a", "first:a" } } }),
		[](const testing::TestParamInfo<HookCase> &p_info) { return std::string(p_info.param.name); });

} // namespace
