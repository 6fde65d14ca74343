-- The script of GuiProgramWindow.HoverColourClickEscapeAndCloseReachTheScript.
-- arg[1]: the themes folder; arg[2]: the source tree; arg[3]: a file the script
-- makes once it draws; arg[4] to arg[7]: the button's place (x, y, width,
-- height); arg[8], arg[9]: the pixel sampled inside its box.
local source, ready = arg[2], arg[3]
local bx, by, bw, bh = tonumber(arg[4]), tonumber(arg[5]), tonumber(arg[6]), tonumber(arg[7])
local sample_x, sample_y = tonumber(arg[8]), tonumber(arg[9])
local host = require(source .. '/examples/menu/gui_host.lua')
local gui = host.open('kestrin gui program test', 200, 120, arg[1], 't')
local root = GUI.FixedContainer:new()
local button = GUI.Button:new('Hover me')
root:add_frame(button, GUI.Point(bx, by), GUI.Point(bw, bh))
gui.window:set_root_frame(root)
local shot = gui.renderer:create_texture()
assert(shot:create(200, 120, Image.FORMAT_RGB, 0) == 0)
local ask, reading = nil, nil
local probe = {}
function probe:hover(inside) print(inside and 'hover in' or 'hover out') if inside then ask = 'hover' end end
function probe:pressed() print('pressed') end
button.hover_signal:connect(probe, 'hover')
button.pressed_signal:connect(probe, 'pressed')
local frames, started = 0, os.time()
gui.after_draw = function()
  frames = frames + 1
  if reading then
    local image = Image()
    assert(shot:copy_area(0, 0, 200, 120, image) == 0)
    local c = image:get_pixel(sample_x, sample_y)
    print(string.format('sample %s %d %d %d', reading, c.r, c.g, c.b))
    reading = nil
  end
  if frames == 3 then ask = 'normal' end
  if frames == 5 then io.open(ready, 'w'):close() end
  if ask then gui.renderer:render_to_texture(shot) reading, ask = ask, nil end
  if os.time() - started > 40 then print('gave up') gui.quit = true end
end
gui.on_escape = function() print('escape') end
gui.on_close = function() print('close') gui.quit = true end
print('running')
gui:run()
print('done')
