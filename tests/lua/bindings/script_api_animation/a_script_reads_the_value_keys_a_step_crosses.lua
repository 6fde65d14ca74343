-- The script of ScriptAnimation.AScriptReadsTheValueKeysAStepCrosses.
anim = Animation() anim:set_length(3)
local t = anim:add_track('prop')
for i = 0, 2 do anim:add_value_key(t, i, 'visible', i) end
local s = Animation.ValueTrackState()
local err = anim:get_value_track_state(t, 1.1, 0.2, s)
local v = anim:get_value_frame(t, s.start_frame)
ok = table.concat({ tostring(s.has_frames), s.start_frame, s.end_frame, v.name, tostring(v.value) }, ' ')
