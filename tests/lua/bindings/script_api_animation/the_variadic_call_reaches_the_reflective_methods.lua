-- The script of ScriptAnimation.TheVariadicCallReachesTheReflectiveMethods.
anim = Animation() anim:call('add_track', 'a') anim:call('add_track', 'b')
set = AnimationSet() set:call('add_animation', 'jump', anim)
ok = anim:get_track_count() .. ' ' .. set:get_animation('jump'):get_track_name(1)
