-- The script of ScriptCharacter.AScriptMakesACharacterAndSetsItUp.
body:set_walk_max_velocity(4) body:set_walk_accel(3) body:set_walk_damp(6) body:set_turn_speed(2)
body:set_jump_impulse(7) body:set_jump_damp(1) body:set_gravity_factor(0.5) body:set_jump_accel_dump(0.2)
body:set_target_dir(Vector3(1, 0, 0)) body:set_hover(true) body:set_influence(true)
body:set_collidable(false) body:set_can_freeze(false) body:notify_friction_request(true)
