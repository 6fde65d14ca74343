-- The script of ScriptWorld.AScriptDropsABallOnAFloorAndQueriesTheWorld.
world = Physics()
floor = StaticBody(ConvexPolygonVolume(Vector3(0.5, 5, 5)))
local m = Matrix4() m:set_translation(Vector3(0, -0.5, 0)) floor:teleport(m)
ball = RigidBody(SphereVolume(0.5), 1)
m = Matrix4() m:set_translation(Vector3(0, 2, 0)) ball:set_transform(m)
world:register_body(floor) world:register_body(ball)
for i = 1, 180 do world:process(1 / 60) end
