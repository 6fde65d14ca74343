-- Fake GUI classes whose objects are userdata, as engine objects are: a label and a container that log what they are given.
Fake = { is_fake = true }
function Fake:new(...)
  local obj = newproxy(true) local fields = { args = {...} } local mt = getmetatable(obj)
  mt.__index = function(_, k) local v = fields[k] if v ~= nil then return v end return Fake[k] end
  mt.__newindex = fields return obj end
function Fake:add(...) local t = {} for i, v in ipairs({...}) do t[i] = type(v) == 'userdata' and (v.label or 'object') or old_tostring(v) end note('add to ' .. self.label, unpack(t)) end
GUI.Label = Fake
