-- A copy of the game that saves twenty objects and tells how many saves gave each answer.
save_and_tell_answers("second/", 0, 19, 100)
