-- A frame-step slot deletes the one child of a centring container and gives
-- it a new one; each child notes its draws in `drawn`.
skin = GUI.Skin()
win = GUI.Window(painter, nil, skin)
centre = GUI.CenterContainer()
win:set_root_frame(centre)
drawn = {}
local function widget(name)
  local w = GUI.Lua__Widget()
  function w:get_minimum_size_internal() return GUI.Point(30, 20) end
  function w:draw(pos, size, exposed) drawn[#drawn + 1] = name end
  w:tolua__set_instance(w)
  return w
end
old = widget("old")
centre:set_frame(old)
win:check_for_updates()
receiver = {}
function receiver:replace()
  old:delete()
  old = nil
  new = widget("new")
  centre:set_frame(new)
end
win.update_signal:connect(receiver, "replace")
win:check_for_updates()
drawn = {}
win:update(GUI.Rect(GUI.Point(0, 0), win:get_size()))
win:check_for_updates()
after = table.concat(drawn, " ")
