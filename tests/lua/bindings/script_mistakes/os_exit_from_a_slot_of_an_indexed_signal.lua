-- os.exit in one of the many slots of a tab bar's signal, whose connections are indexed, while it emits.
local bar = GUI.TabBar()
for i = 1, 3 do bar:add_tab('t' .. i) end
local heard = 0
for k = 1, 300 do
	local r = {}
	function r:hear()
		heard = heard + 1
		if k == 150 then
			print('exiting from the slot of the indexed signal')
			os.exit(3)
		end
	end
	bar.tab_changed_signal:connect(r, 'hear')
end
bar:select_tab(2)
print('the emission went on')
