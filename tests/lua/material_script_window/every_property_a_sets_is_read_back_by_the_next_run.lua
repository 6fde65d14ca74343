-- The script of MaterialScript.EveryPropertyASetsIsReadBackByTheNextRun: "save" stores a material, "load" prints what the next run reads back.
function describe(v)
  if v == nil then return 'nil' end
  local t = tolua.type(v)
  if t == 'Color' then return 'color ' .. v.r .. ',' .. v.g .. ',' .. v.b .. ',' .. v.a end
  if type(v) == 'number' then return string.format('%.9g', v) end
  if type(v) == 'boolean' or type(v) == 'string' then return type(v) .. ' ' .. old_tostring(v) end
  return t
end
local main = Main:create(VideoMode(64, 64, false, false))
assert(main, 'no application object')
local persist = IAPI_Persist:get_singleton()
if arg[1] == 'save' then
  local pass = persist:instance_type('Material')
  pass:set('layer', 3)
  pass:set('user_data', 'second pass')
  local m = persist:instance_type('Material')
  m:set('layer', -7)
  m:set('color/ambient', Color(1, 2, 3, 4))
  m:set('color/diffuse', Color(250, 128, 0, 17))
  m:set('color/specular', Color(9, 99, 199))
  m:set('color/emission', Color(255, 255, 255, 0))
  m:set('flags/visible', false)
  m:set('flags/double_sided', true)
  m:set('flags/invert_normals', true)
  m:set('flags/shaded', false)
  m:set('flags/draw_z', false)
  m:set('flags/test_z', 7)
  m:set('flags/wireframe', true)
  m:set('flags/scissor_alpha', true)
  m:set('vars/transparency', 0.25)
  m:set('vars/shininess', 0.8125)
  m:set('vars/line_thickness', 3.5)
  m:set('vars/normalmap_depth', 0.125)
  m:set('vars/scissor_alpha_treshold', 0.5)
  m:set('next_pass', pass)
  m:set('user_data', 'rock face')
  print(persist:save(pass, '/materials/pass'), persist:save(m, '/materials/rock'))
else
  local m = persist:load('/materials/rock')
  local list = List_IAPI__PropertyInfo_()
  m:get_property_list(list)
  for i = 0, list:size() - 1 do
    local path = list[i].path
    print(path .. '=' .. describe(m:get(path)))
  end
  local pass = m:get('next_pass')
  print('pass: ' .. pass:get_layer() .. ' ' .. describe(pass:get('user_data')))
  -- a reference property gives the object as a Material, with its own functions
  print('pass type: ' .. tolua.type(pass) .. ' ' .. old_tostring(pass:has_alpha()) .. ' ' ..
        old_tostring(pass:has_scissor_enabled()))
  local hint = m:get_property_hint('vars/line_thickness')
  print('hint: ' .. hint.type .. ' ' .. hint.hint .. ' ' .. m:get_property_hint('next_pass').hint)
  -- an object of another class leaves the slot as it was
  m:set('next_pass', IAPIData())
  print('kept: ' .. m:get('next_pass'):get_layer())
  m:set('next_pass', nil)
  print('emptied: ' .. describe(m:get('next_pass')))
end
