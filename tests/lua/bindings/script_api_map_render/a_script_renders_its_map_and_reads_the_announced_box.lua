-- The script of ScriptMapRender.AScriptRendersItsMapAndReadsTheAnnouncedBox.
md = Quorvel.MapData()
map = Quorvel.Map(1.5, 2, 3, 4, 5)
r = Quorvel.MapRender(map, md)
box = r:get_static_volume()
