// Numbers a script gives the engine: every argument, member, array index and hook result reaches C++ as a value its type can hold, whatever the Lua number (NaN, infinities, far out of range).
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <limits>
#include <string>

#include "lua/bindings/binding_support.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using lua_test::LuaTest;

// Enums of the test's own, with the enumerator lists the generator would write.
enum TestFlags {
	TEST_FLAG_A = 1,
	TEST_FLAG_B = 2,
	TEST_FLAG_C = 8,
};
enum TestSigned {
	TEST_SIGNED_LOW = -3,
	TEST_SIGNED_HIGH = 5,
};

} // namespace

template <>
struct ToluaKestrinEnum<TestFlags> {
	static constexpr long long values[] = { TEST_FLAG_A, TEST_FLAG_B, TEST_FLAG_C };
};
template <>
struct ToluaKestrinEnum<TestSigned> {
	static constexpr long long values[] = { TEST_SIGNED_LOW, TEST_SIGNED_HIGH };
};

namespace {

const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
const double INFINITE = std::numeric_limits<double>::infinity();

// One Lua number and what each C type must receive for it: the number toward
// zero, clamped to the type's range, NaN as 0.
struct NumberCase {
	double given;
	int as_int;
	uint8_t as_uint8;
	uint32_t as_uint32;
	int64_t as_int64;
	uint64_t as_uint64;
};

const NumberCase number_cases[] = {
	{ 0, 0, 0, 0, 0, 0 },
	{ 2.9, 2, 2, 2, 2, 2 },
	{ -2.9, -2, 0, 0, -2, 0 },
	{ 255.5, 255, 255, 255, 255, 255 },
	{ 256, 256, 255, 256, 256, 256 },
	{ -1, -1, 0, 0, -1, 0 },
	{ 4294967295.0, INT32_MAX, 255, UINT32_MAX, 4294967295LL, 4294967295ULL },
	{ 4294967296.0, INT32_MAX, 255, UINT32_MAX, 4294967296LL, 4294967296ULL },
	{ -2147483649.0, INT32_MIN, 0, 0, -2147483649LL, 0 },
	{ 1e300, INT32_MAX, 255, UINT32_MAX, INT64_MAX, UINT64_MAX },
	{ -1e300, INT32_MIN, 0, 0, INT64_MIN, 0 },
	{ INFINITE, INT32_MAX, 255, UINT32_MAX, INT64_MAX, UINT64_MAX },
	{ -INFINITE, INT32_MIN, 0, 0, INT64_MIN, 0 },
	{ NOT_A_NUMBER, 0, 0, 0, 0, 0 },
};

TEST(ScriptApiNumbers, IntegerTypesTakeTheNumberTowardZeroWithinTheirRange) {
	for (const NumberCase &c : number_cases) {
		EXPECT_EQ(tolua_kestrin_number<int>(c.given), c.as_int) << c.given;
		EXPECT_EQ(tolua_kestrin_number<uint8_t>(c.given), c.as_uint8) << c.given;
		EXPECT_EQ(tolua_kestrin_number<uint32_t>(c.given), c.as_uint32) << c.given;
		EXPECT_EQ(tolua_kestrin_number<int64_t>(c.given), c.as_int64) << c.given;
		EXPECT_EQ(tolua_kestrin_number<uint64_t>(c.given), c.as_uint64) << c.given;
	}
}

TEST(ScriptApiNumbers, BoolIsTrueForEveryNumberButZero) {
	const double given[] = { 0.0, -0.0, 1, -1, 0.5, 1e300, INFINITE, NOT_A_NUMBER };
	const bool expected[] = { false, false, true, true, true, true, true, true };
	for (size_t i = 0; i < sizeof(given) / sizeof(given[0]); i++) {
		EXPECT_EQ(tolua_kestrin_number<bool>(given[i]), expected[i]) << given[i];
	}
}

TEST(ScriptApiNumbers, FloatingTypesTakeTheNumberAsItIs) {
	EXPECT_EQ(tolua_kestrin_number<double>(1e300), 1e300);
	EXPECT_EQ(tolua_kestrin_number<float>(2.5), 2.5f);
	EXPECT_TRUE(isinf(tolua_kestrin_number<float>(1e300)));
	EXPECT_TRUE(isnan(tolua_kestrin_number<float>(NOT_A_NUMBER)));
}

// An enum holds the values of the smallest bit field around its enumerators:
// 0 … 15 for the flags 1, 2 and 8 (so that 1 | 8 passes), -8 … 7 for -3 and 5.
TEST(ScriptApiNumbers, EnumsAreClampedToTheValuesTheirEnumeratorsSpan) {
	struct EnumCase {
		double given;
		int as_flags;
		int as_signed;
	};
	const EnumCase cases[] = {
		{ 9, 9, 7 },
		{ 15.7, 15, 7 },
		{ 16, 15, 7 },
		{ 1e300, 15, 7 },
		{ -1, 0, -1 },
		{ -8, 0, -8 },
		{ -9, 0, -8 },
		{ -INFINITE, 0, -8 },
		{ NOT_A_NUMBER, 0, 0 },
	};
	for (const EnumCase &c : cases) {
		EXPECT_EQ((int)tolua_kestrin_number<TestFlags>(c.given), c.as_flags) << c.given;
		EXPECT_EQ((int)tolua_kestrin_number<TestSigned>(c.given), c.as_signed) << c.given;
	}
}

class ScriptApiNumbersTest : public LuaTest {};

TEST_F(ScriptApiNumbersTest, HookResultsFollowTheSameRule) {
	struct HookCase {
		double given;
		int as_flags;
		int as_uint8;
	};
	const HookCase cases[] = { { 1e300, 15, 255 }, { -1e300, 0, 0 }, { NOT_A_NUMBER, 0, 0 }, { 9.5, 9, 9 } };
	for (const HookCase &c : cases) {
		lua_pushnumber(L, c.given);
		EXPECT_EQ((int)tolua_hook_number<TestFlags>(L, -1), c.as_flags) << c.given;
		EXPECT_EQ((int)tolua_hook_number<uint8_t>(L, -1), c.as_uint8) << c.given;
		lua_pop(L, 1);
	}
}

// Arguments of byte type, a member of one and a member of an enum type, from scripts.
TEST_F(ScriptApiNumbersTest, ArgumentsAndMembersOutOfRangeAreClamped) {
	lua(lua_fixture("lua/bindings/script_api_numbers/arguments_and_members_out_of_range_are_clamped.lua"));
	// Variant::Type's enumerators run 0 … IOBJ_OD: its bit field ends at the
	// next power of two less one.
	int largest = std::stoi(global("largest_type"));
	int top = 1;
	while (top - 1 < largest) {
		top *= 2;
	}
	EXPECT_EQ(global("result"), "255,0,0,255,0,255,255,7," + std::to_string(top - 1) + ",0");
}

TEST_F(ScriptApiNumbersTest, AnArrayIndexFarOutOfRangeIsRefused) {
	const char *const indices[] = { "1e300", "-1e300", "-1/0", "2^31", "3", "-1" };
	for (const char *index : indices) {
		expect_raises({ (std::string("local f = Face3() return f.vertex[") + index + "]").c_str(),
				"array indexing out of range" });
	}
	lua("local f = Face3() f.vertex[2] = Vector3(1, 2, 3) result = f.vertex[2].z");
	EXPECT_EQ(global("result"), "3");
}

} // namespace
