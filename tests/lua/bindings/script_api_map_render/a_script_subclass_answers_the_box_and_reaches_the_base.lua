-- The script of ScriptMapRender.AScriptSubclassAnswersTheBoxAndReachesTheBase.
md = Quorvel.MapData() map = Quorvel.Map(2, 2, 1, 3, 3)
r = Quorvel.Lua__MapRender(map, md)
r:tolua__set_instance({ get_static_volume = function(self) return Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6)) end })
