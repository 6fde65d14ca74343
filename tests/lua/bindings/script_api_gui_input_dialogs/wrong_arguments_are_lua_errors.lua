-- The script of ScriptInputDialogs.WrongArgumentsAreLuaErrors.
d = GUI.StringInputDialog(win)
n = GUI.NumericInputDialog(win)
o = GUI.OptionInputDialog(win)
q = GUI.QuestionInputDialog(win)
