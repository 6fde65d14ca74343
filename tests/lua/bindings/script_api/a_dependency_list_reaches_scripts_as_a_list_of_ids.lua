obj = Lua__IAPI()
obj:tolua__set_instance({
  get_property_list = function(self, list) end,
  get_dependency_list = function(self, list)
    seen = tolua.type(list)
    obj:IAPI__get_dependency_list(list)
  end,
})
