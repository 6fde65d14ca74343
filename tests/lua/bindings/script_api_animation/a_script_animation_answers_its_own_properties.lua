-- The script of ScriptAnimation.AScriptAnimationAnswersItsOwnProperties.
anim = Lua__Animation()
anim:tolua__set_instance({ get = function(self, p) if p == 'length' then return 42 end return anim:Animation__get(p) end })
anim:set_loop(true)
ok = tostring(anim:get('length')) .. ' ' .. tostring(anim:get('loops'))
