function make_box(w, h)
  local c = GUI.Lua__Container()
  function c:get_minimum_size_internal() return GUI.Point(w, h) end
  function c:resize_internal(size) end
  c:tolua__set_instance(c)
  return c
end
