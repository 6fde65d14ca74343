-- The script of ScriptCharacter.AScriptCharacterOverridesTheEnginesOperations.
calls = 0
world = Physics()
body = Lua__CharacterBody(SphereVolume(0.5), 1)
body:tolua__set_instance({
  integrate_forces = function(self, dt) calls = calls + 1 body:CharacterBody__integrate_forces(dt) end,
  is_cb = function(self) return false end,
  get_flags = function(self) return 16 + body:CharacterBody__get_flags() end,
})
world:register_body(body)
for i = 1, 3 do world:process(0.1) end
