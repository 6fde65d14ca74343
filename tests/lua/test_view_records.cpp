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

// The error swept over every point of a change or a deletion that cuts views
// off (a list's clear, a Face3's delete): the call raises with the owner
// unchanged (its views working, or already cut off), or ends with its views
// cut off; a delete the engine refuses is refused whatever error lands.
TEST_F(ViewRecords, AChangeOrADeletionUnderAnErrorCutsItsViewsOff) {
	LuaCountdown countdown(L);
	lua(R"lua(
		PART_GONE = "object was deleted (it was part of an object that was deleted or changed)"
		local scenarios = {
			-- make() answers the owner, its view, the call, and how a view reads when the owner is as before
			clear = function()
				local l = List_int_() l:push_back(5)
				local it = l:begin()
				return l, function() return it:get() end, function() l:clear() end, 5
			end,
			delete = function()
				local f = Face3()
				local e = f.vertex[1]
				return f, function() return e.x end, function() f:delete() end, 0
			end,
			refused = function()
				local m = IAPI.MethodInfo()
				local p = m.parameters
				return m, function() return p:size() end, function() p:delete() end, 0
			end,
		}
		failures, points = {}, 0
		local function round(name, arm, n)
			local owner, read, call, as_before = scenarios[name]()
			local function armed() if arm then _G[arm](n) end call() end
			local ok, err = pcall(armed)
			local fired = arm and disarm_countdown()
			local read_ok, value = pcall(read)
			local result
			if name == "refused" then
				result = (read_ok and value == as_before and not ok) and "kept" or ("gone: " .. tostring(value))
			elseif not ok then
				local cut = not read_ok and tostring(value):find(PART_GONE, 1, true)
				result = (read_ok and value == as_before) and "raised, unchanged" or
					(cut and "raised, cut off" or ("raised, view " .. tostring(value)))
			else
				result = (not read_ok and tostring(value):find(PART_GONE, 1, true)) and "cut off" or ("used " .. tostring(value))
			end
			return fired, result
		end
		for _, name in ipairs({ "clear", "delete", "refused" }) do
			local _, control = round(name, nil)
			for _, arm in ipairs({ "arm_allocation_failure", "arm_countdown" }) do
				for n = 1, 200 do
					local fired, result = round(name, arm, n)
					if not fired then break end
					points = points + 1
					if result ~= control and result ~= "raised, unchanged" and result ~= "raised, cut off" then
						failures[#failures + 1] = name .. " " .. arm .. " " .. n .. ": " .. result
					end
				end
			end
			failures[#failures + 1] = name .. " " .. control
		end
		failures = table.concat(failures, "; ")
	)lua");
	EXPECT_EQ(global("failures"), "clear cut off; delete cut off; refused kept");
	EXPECT_GT(std::stoi(global("points")), 6);
}

} // namespace
