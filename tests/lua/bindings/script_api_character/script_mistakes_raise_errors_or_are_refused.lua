-- The script of ScriptCharacter.ScriptMistakesRaiseErrorsOrAreRefused.
body = CharacterBody(SphereVolume(1), 1)
body:delete()
ok, err = pcall(function() return body:set_jump(true) end)
