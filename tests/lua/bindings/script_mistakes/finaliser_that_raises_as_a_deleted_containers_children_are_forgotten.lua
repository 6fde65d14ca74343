-- A container's destructor deletes its children, and each child's script
-- values are told it is gone: a finaliser that raises as the collector steps
-- while the second child's are looked up is the error of the script that
-- deleted the container, raised where its delete returns; the program goes on.
-- (armed_finalisers.lua stands in front)
local r = {}
function r:arm()
	arm_finalisers()
end
-- (each step of the collector runs one finaliser at most)
collectgarbage("setstepmul", 10)
local box = GUI.VBoxContainer()
local first = GUI.Button("one")
box:add_frame(first)
local second = GUI.Button("two")
box:add_frame(second)
first.deleted_signal:connect(r, "arm")
local ok, err = pcall(box.delete, box)
disarm_finalisers()
print("deleted " .. tostring(ok) .. " " .. tostring(err) .. ", second gone " .. tostring(not pcall(second.get_text, second)) .. ", went on")
