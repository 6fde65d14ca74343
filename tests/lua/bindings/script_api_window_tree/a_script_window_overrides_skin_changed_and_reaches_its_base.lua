-- The script of ScriptWindow.AScriptWindowOverridesSkinChangedAndReachesItsBase.
root = GUI.Window(painter, nil, skin)
calls = 0
sw = GUI.Lua__Window(root)
function sw:skin_changed() calls = calls + 1 self:Window__skin_changed() end
sw:tolua__set_instance(sw)
receiver = {}
function receiver:heard() calls = calls + 10 end
sw.skin_changed_signal:connect(receiver, 'heard')
root:skin_changed()
