-- A root window over two script widgets side by side, whose first widget runs
-- the chunk `step` (given by the test, with `self` the widget) the first time
-- its draw override runs. Each draw notes the widget's name in `drawn`.
skin = GUI.Skin()
win = GUI.Window(painter, nil, skin)
box = GUI.HBoxContainer()
win:set_root_frame(box)
drawn = {}
local colors = { a = GUI.Color(200, 0, 0), b = GUI.Color(0, 0, 200) }
local first_draw = true
local function widget(name)
  local w = GUI.Lua__Widget()
  function w:get_minimum_size_internal() return GUI.Point(30, 20) end
  function w:draw(pos, size, exposed)
    drawn[#drawn + 1] = name
    if name == "a" and first_draw then
      first_draw = false
      assert(loadstring("local self = ...\n" .. step))(self)
    end
    painter:draw_fill_rect(GUI.Point(0, 0), size, colors[name])
  end
  w:tolua__set_instance(w)
  box:add_frame(w, 1)
  return w
end
a = widget("a")
b = widget("b")

win:redraw_all()
if win then
  win:check_for_updates()
end
first_frame = table.concat(drawn, " ")
drawn = {}
-- Whatever the first frame queued was drawn in it.
if win then
  win:check_for_updates()
end
second_frame = table.concat(drawn, " ")
