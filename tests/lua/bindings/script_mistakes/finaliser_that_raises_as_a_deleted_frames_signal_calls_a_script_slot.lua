-- A frame's destructor calls its deleted_signal's script slots: a finaliser
-- that raises as the collector steps between two of them (while the second
-- call is made) is the error of the script that deleted the frame, raised
-- where its delete returns; the program goes on.
-- (armed_finalisers.lua stands in front)
local heard = ""
local r = {}
function r:first()
	heard = heard .. "1"
	arm_finalisers()
end
function r:second() heard = heard .. "2" end
-- (each step of the collector runs one finaliser at most)
collectgarbage("setstepmul", 10)
local b = GUI.Button("Go")
b.deleted_signal:connect(r, "first")
b.deleted_signal:connect(r, "second")
local ok, err = pcall(b.delete, b)
disarm_finalisers()
print("deleted " .. tostring(ok) .. " " .. tostring(err) .. ", heard " .. heard .. ", went on")
