-- Put in front of the scripts whose hook lookups raise: a script widget in a
-- window of its own, whose instance table answers its
-- overrides through an __index function. A plan makes one lookup raise (the
-- n-th of all, or the n-th of one name) or one override call raise (the n-th
-- of one name), once, while the window is sized and checked under pcall;
-- two more checks and frames follow. Each round answers what the pcall gave,
-- the widget's size and how many times it was drawn.
local plan, lookups, looked, called, draws = nil, 0, {}, {}, 0

local function slip(kind, name, count)
	if plan and plan.kind == kind and (plan.name == nil or plan.name == name) and count == plan.n then
		plan = nil
		error("slip " .. name, 0)
	end
end

local function override_call(name)
	called[name] = (called[name] or 0) + 1
	slip("call", name, called[name])
end

local methods = {
	get_minimum_size_internal = function(self)
		override_call("get_minimum_size_internal")
		return GUI.Point(30, 12)
	end,
	draw = function(self, pos, size, exposed)
		override_call("draw")
		draws = draws + 1
	end,
}

local function make()
	local painter = GUI.Lua__Painter()
	painter:tolua__set_instance(setmetatable({}, { __index = function() return function() return 0 end end }))
	local window = GUI.Window(painter, nil, GUI.Skin())
	local root = GUI.VBoxContainer()
	window:set_root_frame(root)
	local widget = GUI.Lua__Widget()
	widget:tolua__set_instance(setmetatable({}, { __index = function(t, name)
		lookups = lookups + 1
		looked[name] = (looked[name] or 0) + 1
		slip("lookup", name, plan and plan.name and looked[name] or lookups)
		return methods[name]
	end }))
	root:add_frame(widget)
	return window, widget
end

-- One round under the plan: "ok|error", the widget's size, its draws, and
-- whether the plan's error was raised.
function round(p_plan)
	local window, widget = make()
	lookups, looked, called, draws = 0, {}, {}, 0
	plan = p_plan
	local ok, err = pcall(function()
		window:set_size(GUI.Point(60, 0))
		window:check_for_updates()
	end)
	local raised = p_plan ~= nil and plan == nil
	plan = nil
	for i = 1, 2 do
		window:update()
		window:check_for_updates()
		window:redraw_all()
	end
	local size = widget:get_size_cache()
	return (ok and "ok" or tostring(err)), size.x .. "x" .. size.y, draws, raised
end

-- Rounds under the plans plan_of(n) for n = 1, 2, … up to limit, until one
-- whose error was never raised; visit(n, result, size, draws) hears each
-- round that raised. Answers the rounds and how many of them the script's
-- pcall caught.
function sweep_rounds(plan_of, limit, visit)
	local rounds, caught = 0, 0
	for n = 1, limit do
		local result, size, draws, raised = round(plan_of(n))
		if not raised then
			break
		end
		rounds = rounds + 1
		if result:find("slip ", 1, true) then
			caught = caught + 1
		end
		visit(n, result, size, draws)
	end
	return rounds, caught
end
