-- The script of ScriptGui.LoadGuiBuildsRealWidgetsIntoContainers.
ui = {}
box = load_gui(ui, { type = GUI.VBoxContainer, name = 'box',
  'Title',
  { type = { GUI.Button, '&Go' }, name = 'b' },
  { type = { GUI.Button, 'Stop' }, name = 'b', init = function(obj) obj:set_toggle_mode(true) obj:set_pressed(true) end },
  { type = GUI.FixedContainer, name = 'fixed',
    { type = { GUI.Button, 'Here' }, name = 'placed', add_args = { GUI.Point(5, 6), GUI.Point(30, 10) } } },
})
texts = {}
local it = box:first_child()
while not it["end"](it) do texts[#texts + 1] = it:get():get_type() it = box:next_child(it) end
