-- The script of ScriptInputDialogs.ADialogTheEngineDeletesIsForgottenByTheScript.
d = GUI.NumericInputDialog(other)
o = GUI.OptionInputDialog(other)
q = GUI.QuestionInputDialog(other)
b = q:add_button(1, 'x')
other = nil
