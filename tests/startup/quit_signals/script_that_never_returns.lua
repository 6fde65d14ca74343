-- Script code that never returns, once the application object is made: no loop runs to hear a quit request.
local main = Main:create()
print("ready")
io.stdout:flush()
while true do
end
