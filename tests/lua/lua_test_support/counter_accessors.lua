-- The accessors of the script type "Counter": its number "count" and its text "label" live in the Lua object.
function Counter:set(path, value)
  if path == 'count' then self.count = value elseif path == 'label' then self.label = value end
end
function Counter:get(path)
  if path == 'count' then return self.count elseif path == 'label' then return self.label end
end
function Counter:get_property_list(list)
  list:push_back(IAPI.PropertyInfo(Variant.REAL, 'count'))
  list:push_back(IAPI.PropertyInfo(Variant.STRING, 'label'))
end
