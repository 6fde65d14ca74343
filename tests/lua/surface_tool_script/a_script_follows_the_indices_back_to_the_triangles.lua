-- The chunk of ScriptSurfaceTool.AScriptFollowsTheIndicesBackToTheTriangles: each index's vertex, rounded, each ended by ';'.
local v = surface:get_array(Surface.ARRAY_VERTEX)
local index = surface:get_array(Surface.ARRAY_INDEX)
local out = ''
for i = 0, index:size() - 1 do
  local n = index:array_get_int(i)
  local p = {}
  for k = 0, 2 do p[k + 1] = math.floor(v:array_get_real(3 * n + k) + 0.5) end
  out = out .. table.concat(p, ' ') .. ';'
end
return out
