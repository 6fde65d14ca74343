-- The script of ScriptSceneLoop.ALoopOfferedLaterReachesTheScriptsOverride.
local main = Main:create(VideoMode(64, 48, false, false))
local loop = Lua__SceneMainLoop:new()
loop:tolua__set_instance({ set_main_loop = function(self, other) print('offered', tolua.type(other)) end })
main:set_main_loop(loop)
local other = Lua__MainLoop:new()
main:set_main_loop(other)
print(main:get_main_loop() == loop)
