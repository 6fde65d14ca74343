-- The script of ScriptAnimation.AScriptSkeletonNodeAnswersItsOwnMethods.
skel = Lua__SkeletonNode() skel:set_bone_count(1)
seen = 0
skel:tolua__set_instance({ call = function(self, m, p) seen = seen + 1 return skel:SkeletonNode__call(m, p) end })
local moved = Matrix4() moved:set_translation(Vector3(1, 1, 1))
skel:set_bone_pose(0, moved)
skel:call('reset_pose')
ok = seen .. ' ' .. skel:get_bone_pose(0):get_translation().x
