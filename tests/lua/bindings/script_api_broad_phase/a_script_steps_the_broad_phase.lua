-- The script of ScriptBroadPhase.AScriptStepsTheBroadPhase.
m = Matrix4() m:set_translation(Vector3(1.5, 0, 0))
body = RigidBody(SphereVolume(1), 1)
body:set_transform(m)
bp:register_body(body)
bp:pre_process(0.02)
bp:process(0.02)
