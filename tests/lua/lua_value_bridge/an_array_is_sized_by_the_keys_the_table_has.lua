-- The script of LuaTest.AnArrayIsSizedByTheKeysTheTableHas.
function keyed(...)
  local parts = {}
  for _, keys in ipairs({ ... }) do
    for _, k in ipairs(keys) do parts[#parts + 1] = '[' .. k .. ']=1' end
  end
  return loadstring('return {' .. table.concat(parts, ',') .. '}')()
end
function powers(from, to) local t = {} for e = from, to do t[#t + 1] = 2^e end return t end
function run(from, to) local t = {} for i = from, to do t[#t + 1] = i end return t end
