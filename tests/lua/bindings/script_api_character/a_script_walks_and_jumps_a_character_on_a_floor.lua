-- The script of ScriptCharacter.AScriptWalksAndJumpsACharacterOnAFloor.
world = Physics()
floor = StaticBody(ConvexPolygonVolume(Vector3(0.5, 30, 30)))
m = Matrix4() m:set_translation(Vector3(0, -0.5, 0)) floor:teleport(m)
body = CharacterBody(SphereVolume(0.5), 1)
body:set_can_freeze(false)
m = Matrix4() m:set_translation(Vector3(0, 0.49, 0)) body:set_transform(m)
world:register_body(floor) world:register_body(body)
for i = 1, 60 do world:process(0.02) end
body:set_walk_max_velocity(5) body:set_target_dir(Vector3(1, 0, 0))
speeds = {}
for i = 1, 40 do world:process(0.02) speeds[i] = body:get_linear_velocity().x end
