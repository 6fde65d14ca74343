-- The script of ScriptAnimation.AScriptAnimationAnswersItsOwnProperties.
set = Lua__AnimationSet()
seen = 0
set:tolua__set_instance({ call = function(self, m, p) seen = seen + 1 return set:AnimationSet__call(m, p) end })
set:call('add_animation', 'idle', Animation())
ok = seen .. ' ' .. tostring(set:get_animation('idle') ~= nil) .. ' ' .. set:get_animation('idle'):get_track_count()
