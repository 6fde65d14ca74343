// A view into an object (a member read through its owner) stops working with its owner, whatever error lands while the view is recorded.
#include <gtest/gtest.h>

#include <string>

#include "lua/lua_test_support.h"
#include "support/lua_countdown.h"

using lua_test::LuaTest;
using test_support::LuaCountdown;

namespace {

class ViewRecords : public LuaTest {};

// The error swept over every point of an element read: the read raises, or
// answers a view that the owner's deletion cuts off.
TEST_F(ViewRecords, AMemberReadUnderAnErrorIsCutOffWithItsOwner) {
	LuaCountdown countdown(L);
	lua(R"lua(
		PART_GONE = "object was deleted (it was part of an object that was deleted or changed)"
		local function round(arm, n)
			local r = Face3()
			local function read() return r.vertex[1] end
			local function armed_read()
				if arm then _G[arm](n) end
				return read()
			end
			local ok, p = pcall(armed_read)
			local fired = arm and disarm_countdown()
			r:delete()
			if not ok then
				return fired, "raised"
			end
			local used, err = pcall(function() return p.x end)
			if used then
				return fired, "used " .. tostring(err)
			end
			return fired, tostring(err):find(PART_GONE, 1, true) and "cut off" or tostring(err)
		end
		local _, control = round(nil)
		failures, points = {}, 0
		for _, arm in ipairs({ "arm_allocation_failure", "arm_countdown" }) do
			for n = 1, 200 do
				local fired, result = round(arm, n)
				if not fired then break end
				points = points + 1
				if result ~= "raised" and result ~= "cut off" then
					failures[#failures + 1] = arm .. " " .. n .. ": " .. result
				end
				local _, next_round = round(nil)
				if next_round ~= control then
					failures[#failures + 1] = arm .. " " .. n .. ": the next round gave " .. next_round
				end
			end
		end
		failures = control .. "; " .. table.concat(failures, "; ")
	)lua");
	EXPECT_EQ(global("failures"), "cut off; ");
	EXPECT_GT(std::stoi(global("points")), 2);
}

} // namespace
