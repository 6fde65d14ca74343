-- The script of ScriptChoices.ScriptSubclassesOfTheChoiceWidgetsRunOnlyTheirHooks.
calls = ''
c = GUI.Lua__CheckButton('x')
function c:toggled(on) calls = calls .. 'check ' end
function c:get_tooltip(pos) return 'check tip' end
c:tolua__set_instance(c)
m = GUI.Lua__MenuButton('y', -1, false)
function m:pressed() calls = calls .. 'menu ' end
function m:get_tooltip(pos) return 'menu tip' end
m:tolua__set_instance(m)
t = GUI.Lua__TabBar()
function t:get_type() return 'Script Tabs' end
function t:get_tooltip(pos) return 'tab tip' end
t:tolua__set_instance(t)
