-- The script of ScriptViews.ASpinBoxSharesAScriptsRange.
r = GUI.Range()
sb = GUI.SpinBox()
sb:set_range(r)
r:set(12)
