-- The script of ScriptViews.ATextViewIsBuiltAndReadBack.
v = GUI.TextView('one two', GUI.TextView.ALIGN_RIGHT)
v:set_text('three four\nfive')
v:set_resizeable(true)
