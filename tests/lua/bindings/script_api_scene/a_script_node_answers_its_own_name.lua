-- The script of ScriptScene.AScriptNodeAnswersItsOwnName.
root = Node()
a = Lua__Node()
a:tolua__set_instance({ get_name = function(self) return 'scripted' end })
root:add_child(a)
