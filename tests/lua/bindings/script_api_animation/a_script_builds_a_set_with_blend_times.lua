-- The script of ScriptAnimation.AScriptBuildsASetWithBlendTimes.
set = AnimationSet()
set:add_animation('walk', Animation()) set:add_animation('run', Animation())
set:add_blend_time('walk', 'run', 0.25) set:add_blend_time('*', '*', 1)
set:rename_animation('run', 'sprint')
list = List_String_() set:get_animation_list(list)
ok = table.concat({ set:get_blend_time('walk', 'run'), set:get_blend_time('walk', 'sprint'), list:size(),
  tostring(set:get_animation('run') == nil) }, ' ')
