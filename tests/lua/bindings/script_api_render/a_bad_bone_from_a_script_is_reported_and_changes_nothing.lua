-- The script of ScriptRender.ABadBoneFromAScriptIsReportedAndChangesNothing.
skeleton:create(0)
skeleton:create(2)
skeleton:set_bone_matrix(2, Matrix4())
ok = skeleton:get_bone_matrix(-1):is_identity()
