-- Values nested in arrays: nested(v, n) is v inside n arrays, one in the
-- other, and depth_of(v) says how many arrays stand around what lies at the
-- bottom of one.
function nested(value, arrays)
  for i = 1, arrays do
    value = { value }
  end
  return value
end

-- A value read back is a Variant when it is an array, whose first element
-- array_get(0) gives; one made in Lua is a table.
function depth_of(value)
  local arrays = 0
  while true do
    if type(value) == 'table' then
      value = value[1]
    elseif type(value) == 'userdata' and value:get_type() == Variant.VARIANT_ARRAY then
      value = value:array_get(0)
    else
      break
    end
    arrays = arrays + 1
  end
  local bottom = type(value) == 'userdata' and value:get_type() or tostring(value)
  return arrays .. ' arrays around ' .. bottom
end
