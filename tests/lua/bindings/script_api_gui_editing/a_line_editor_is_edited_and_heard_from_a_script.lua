-- The script of ScriptEditing.ALineEditorIsEditedAndHeardFromAScript.
e = GUI.LineEdit('ab')
got = ''
receiver = {}
function receiver:changed(text) got = got .. '[' .. text .. ']' end
function receiver:entered(text) got = got .. '<' .. text .. '>' end
e.text_changed_signal:connect(receiver, 'changed')
e.text_enter_signal:connect(receiver, 'entered')
e:set_max_length(4)
e:set_cursor_pos(2)
e:append_at_cursor('cd')
e:append_at_cursor('toolong')
