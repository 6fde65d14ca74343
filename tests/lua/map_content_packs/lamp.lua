-- An item whose one editable property lives in its script.
class('Lamp')
function Lamp:__init__() self.brightness = 1 end
function Lamp:_get(name)
  if name == 'editable_values' then
    local names = Variant(Variant.STRING_ARRAY, 1) names:array_set_string(0, 'brightness') return names
  end
  if name == 'brightness' then return self.brightness end
end
function Lamp:_set(name, value) if name == 'brightness' then self.brightness = value end end
return Lamp
