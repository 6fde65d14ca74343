-- A theme loader deleted by a slot of its configuration file while it opens a theme: the delete is refused.
DirAccess:create():make_dir('themes')
DirAccess:create():make_dir('themes/plain')
local f = io.open('themes/plain/skin.cfg', 'w') f:write('[colors]\nx=1\n') f:close()
local w = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin())
local cf = ConfigFile(FileAccess:create())
local t = GUI.ThemeLoader(cf, w)
t:set_theme_path('themes')
local slot = {}
function slot:entry() t:delete() end
cf.read_entry_signal:connect(slot, 'entry')
t:open('plain')
print('opened')
