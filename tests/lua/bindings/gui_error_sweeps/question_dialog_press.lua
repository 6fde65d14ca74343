-- A question dialog whose button press replaces its row from the first of two
-- slots: the first arms the sweep's error at its end, which then lands in
-- the emission's next steps (the second slot's call). Every button made is
-- counted, and so is every button freed.
MADE, FREED, HEARD = 0, 0, 0
receiver = {}
q = GUI.QuestionInputDialog(win)
local function new_button(id)
	B = q:add_button(id, "again")
	MADE = MADE + 1
	B.deleted_signal:connect(receiver, "freed")
end
new_button(1)
function receiver:freed() FREED = FREED + 1 end
function receiver:replace(id)
	q:clear()
	new_button(id + 1)
	arm_here()
end
function receiver:count(id) HEARD = HEARD + 1 end
q.button_pressed_signal:connect(receiver, "replace")
q.button_pressed_signal:connect(receiver, "count")

local at = GUI.Point(1, 1)
local function press()
	local b = B
	b:mouse_button(at, GUI.BUTTON_LEFT, true, 0)
	b:mouse_button(at, GUI.BUTTON_LEFT, false, 0)
end
-- A round: one press, then the dialog shown again; what is left alive is the
-- current row's button alone.
local function round()
	press()
	q:show("again?")
	return (MADE - FREED) .. " alive, " .. tostring(q:is_visible())
end
CONTROL = round()
result = sweep(press, function()
	q:show("again?")
	local heard = HEARD
	local got = round()
	if HEARD ~= heard + 1 then
		return false, "the next press was heard " .. (HEARD - heard) .. " times"
	end
	return got == CONTROL, "the next round left " .. got .. " where the control left " .. CONTROL
end)
