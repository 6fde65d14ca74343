-- The script of ScrollListProgramWindow.TheWheelAndTheBarScrollAndTheListReportsSelections.
-- arg[1]: the themes folder; arg[2]: the source tree; arg[3]: the file that gets
-- the laid-out places once the GUI draws.
local source, ready = arg[2], arg[3]
local host = require(source .. '/examples/menu/gui_host.lua')
local gui = host.open('kestrin scroll program test', 260, 140, arg[1], 'bare')
local root = GUI.FixedContainer:new()
local sb = GUI.ScrollBox:new(true)
local content = GUI.Label:new('content')
content:set_minimum_size(GUI.Point(400, 300))
sb:set_frame(content)
root:add_frame(sb, GUI.Point(10, 10), GUI.Point(120, 120))
local lb = GUI.ListBox:new()
local list = lb:get_list()
for i = 0, 29 do list:add_string('line ' .. i) end
root:add_frame(lb, GUI.Point(140, 10), GUI.Point(110, 120))
gui.window:set_root_frame(root)
local probe = {}
function probe:scrolled(v) print('v ' .. v) end
function probe:picked(i)
  print('selected ' .. i .. ' ' .. list:get_selected_string())
  if i == 29 then gui.quit = true end
end
sb:get_v_range().value_changed_signal:connect(probe, 'scrolled')
list.selected_signal:connect(probe, 'picked')
local function rect(f) local p, s = f:get_global_pos(), f:get_size_cache()
  return p.x .. ' ' .. p.y .. ' ' .. s.x .. ' ' .. s.y end
local frames, started = 0, os.time()
gui.after_draw = function()
  frames = frames + 1
  if frames == 5 then
    local f = io.open(ready .. '.part', 'w')
    f:write('view ' .. rect(sb:get_scroll_container()) .. '\n')
    f:write('bar ' .. rect(sb:get_v_scrollbar()) .. '\n')
    f:write('list ' .. rect(list) .. '\n')
    f:close()
    os.rename(ready .. '.part', ready)
    print('page ' .. sb:get_v_range():get_page())
  end
  if os.time() - started > 40 then print('gave up') gui.quit = true end
end
gui:run()
print('done')
