-- The script of ClassLibraryTest.InstanceFromScriptLoadsTheClassAndMakesOne.
class('FromScript') function FromScript:__init__(x) note('made with', x) end
_global_scripts['res://from_script.lua'] = FromScript
keep = FromScript
class.instance_from_script('from_script.lua', 9)
