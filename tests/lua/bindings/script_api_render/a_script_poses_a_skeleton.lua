skeleton:create(3)
skeleton:set_bone_matrix(1, @bone_1@)
skeleton:set('bone[2]', Variant(@bone_2@))
