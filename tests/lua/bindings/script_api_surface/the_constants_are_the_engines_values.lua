-- The script of ScriptSurface.TheConstantsAreTheEnginesValues.
ok = true
for _, n in ipairs({ 'VERTEX', 'NORMAL', 'BINORMAL', 'TANGENT', 'COLOR', 'TEX_UV_0', 'TEX_UV_7', 'WEIGHTS',
    'CUSTOM_3', 'INDEX' }) do
  if Surface['FORMAT_ARRAY_' .. n] ~= 2 ^ Surface['ARRAY_' .. n] then ok = n end
end
