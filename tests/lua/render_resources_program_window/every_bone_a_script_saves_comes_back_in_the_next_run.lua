-- The script of RenderResourcesProgram.EveryBoneAScriptSavesComesBackInTheNextRun, after the prelude.
if arg[1] == 'save' then
  local made = persist:load('/figures/seed')
  local skeleton = tolua.cast(made, 'Skeleton')
  skeleton:create(4)
  for i = 0, 3 do
    local m = Matrix4() m:load_translate(i, i * 2, i / 3) skeleton:set_bone_matrix(i, m)
  end
  made:set('bone[2]', Variant(Matrix4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)))
  print(persist:save(made, '/figures/posed'))
else
  local loaded = persist:load('/figures/posed')
  local skeleton = tolua.cast(loaded, 'Skeleton')
  local out = { loaded:get_type(), skeleton:get_bone_count(), loaded:get('bone_count') }
  for i = 0, skeleton:get_bone_count() - 1 do out[#out + 1] = matrix_text(skeleton:get_bone_matrix(i)) end
  print(table.concat(out, '\n'))
end
