-- The script of ScriptWorld.AScriptWorldOverridesItsStep.
calls = 0
world = Lua__Physics(3)
world:tolua__set_instance({ process = function(self, dt) calls = calls + 1 world:Physics__process(dt) end })
ball = RigidBody(SphereVolume(0.5), 1)
world:register_body(ball)
world:process(0.05) world:process(0.05)
