-- os.exit in a script page's hook while a stack of many pages raises one, its walk by the index of elements under way.
local s = GUI.StackContainer()
local exiting = false
for i = 1, 200 do
	local p = GUI.Lua__Widget()
	function p:check_minimum_size()
		if exiting then
			print('exiting from the page hook')
			os.exit(3)
		end
	end
	p:tolua__set_instance(p)
	s:add_frame(p, false)
end
s:raise(150)
exiting = true
s:raise(40)
print('the raise went on')
