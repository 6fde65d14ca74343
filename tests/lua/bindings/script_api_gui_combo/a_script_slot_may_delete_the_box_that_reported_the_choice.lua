-- The script of ScriptCombo.AScriptSlotMayDeleteTheBoxThatReportedTheChoice.
c = GUI.ComboBox()
receiver = {}
function receiver:chosen(i) c:delete() got = 'gone' end
c:add_string('one') c:add_string('two')
c.selected_signal:connect(receiver, 'chosen')
