-- Leaves finalisers that raise waiting for the collector's next step: the
-- full collection that meets the first of them is cut short by its error.
for i = 1, 50 do
	local p = newproxy(true)
	getmetatable(p).__gc = function() error('finaliser slip', 0) end
end
waiting = not pcall(collectgarbage, 'collect')
