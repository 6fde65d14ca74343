-- The chunk of ScriptSurfaceTool.AScriptReadsTheChannelsOfEachColour: each colour's channels, r first, each ended by ';'.
local colors = surface:get_array(Surface.ARRAY_COLOR)
local out = ''
for i = 0, colors:size() - 1 do
  local v = colors:array_get_int(i)
  local c = {}
  for k = 0, 3 do c[k + 1] = math.floor(v / 256 ^ k) % 256 end
  out = out .. table.concat(c, ',') .. ';'
end
return out
