-- The script of ScriptInputDialogs.TheQuestionDialogsButtonsComeFromTheScriptAndReportTheirIds.
q:clear()
q:add_button(1, 'A')
q:add_button(2, 'B')
q:show('Again?')
