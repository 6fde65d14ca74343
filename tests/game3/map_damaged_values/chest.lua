-- The chest item's scene script: it declares editable values of every kind a stored value takes (the test sets them before the map is saved) and keeps what is set, as it was given.
class('Chest')
local NAMES = { 'arrays', 'image', 'bytes', 'texts', 'record', 'reals', 'ints' }
local DECLARED = {}
for _, name in ipairs(NAMES) do DECLARED[name] = true end
function Chest:__init__() self.values = {} end
function Chest:_get(name)
  if name == 'editable_values' then
    local names = Variant(Variant.STRING_ARRAY, #NAMES)
    for i, listed in ipairs(NAMES) do names:array_set_string(i - 1, listed) end
    return names
  end
  if DECLARED[name] then return self.values[name] end
end
function Chest:_set(name, value) if DECLARED[name] then self.values[name] = value end end
return Chest
