-- The script of ScriptParticles.TheHookClassDrawsThroughTheEngine.
seen = 0
q = Lua__ParticleSystemNode()
q:tolua__set_instance({ draw = function(self, data) seen = seen + 1 self:ParticleSystemNode__draw(data) end })
