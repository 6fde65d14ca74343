-- The script of PlatformApi.UnaryMinusNegatesTheValuesWhoseSubtractionHasAUnaryForm.
function quat(x, y, z, w) local q = Quat() q.x, q.y, q.z, q.w = x, y, z, w return q end
function fields(v, names)
  local out = {}
  for name in string.gmatch(names, '%S+') do out[#out + 1] = string.format('%g', v[name] + 0) end
  return table.concat(out, ' ')
end
