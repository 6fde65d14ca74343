-- The script of ScriptAnimation.AScriptSamplesWhatItKeyedAgainstItsOwnLine.
anim = Animation()
local t = anim:add_track('hips')
anim:add_location_key(t, 0, Vector3(0, 0, 0))
anim:add_location_key(t, 2, Vector3(2, 4, 6))
ok = {}
for _, time in ipairs({ 0, 0.5, 1.25, 2, 5 }) do
  local st = Animation.TrackState()
  local err = anim:get_track_state(t, time, st)
  local f = math.min(time, 2) / 2
  local l = st.location
  ok[#ok + 1] = tostring(err == OK and st.has_location and not st.has_rotation and
    math.abs(l.x - 2 * f) < 1e-6 and math.abs(l.y - 4 * f) < 1e-6 and math.abs(l.z - 6 * f) < 1e-6)
end
