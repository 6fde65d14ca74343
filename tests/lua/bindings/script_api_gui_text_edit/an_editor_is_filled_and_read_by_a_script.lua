-- The script of ScriptTextEdit.AnEditorIsFilledAndReadByAScript.
t = GUI.TextEdit()
t:set_text('first\nsecond')
t:set_row(1) t:set_col(3)
t:append_at_cursor('X')
t:append_at_cursor('Y', false)
