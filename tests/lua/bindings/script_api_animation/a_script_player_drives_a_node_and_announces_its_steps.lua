-- The script of ScriptAnimation.AScriptPlayerDrivesANodeAndAnnouncesItsSteps.
set = AnimationSet()
anim = Animation() anim:set_length(1)
local t = anim:add_track('Arm')
anim:add_location_key(t, 0, Vector3(0, 0, 0)) anim:add_location_key(t, 1, Vector3(4, 2, 0))
set:add_animation('wave', anim)
kid = Node() kid:set_name('root')
local arm = Node() arm:set_name('Arm') kid:add_child(arm)
s = AnimationNode() kid:add_child(s) s:set_animation_set(set)
seen = {}
local receiver = {}
function receiver:stepped(t) seen[#seen + 1] = t end
s.after_process_signal:connect(receiver, 'stepped')
s:play('wave')
s:set_current_animation_time(0.5)
s:process_apply()
local p = arm:get_global_matrix():get_translation()
ok = table.concat({ p.x, p.y, p.z, s:get_animation_name(), tostring(s:is_active()), #seen, seen[1], s:get_animation_pos(),
  tostring(s:is_queued('wave')), tostring(s:get_animation_set() == set) }, ' ')
