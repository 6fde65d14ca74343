-- The script of RenderResourcesProgram.EveryLightSettingAScriptSavesComesBackInTheNextRun, after the prelude.
if arg[1] == 'save' then
  local made = persist:instance_type('Light')
  local light = tolua.cast(made, 'Light')
  light:set_matrix(Matrix4(1/3, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1/7))
  light:set_mode(Light.MODE_SPOT)
  light:set_ambient(Color(1, 2, 3, 4))
  light:set_diffuse(Color(200, 100, 50, 25))
  light:set_specular(Color(255, 254, 253, 0))
  light:set_spot_angle(12.75)
  light:set('range', 4096.5)
  light:set('attenuation', 0.1)
  light:set('cast_shadows', 0.5)
  print(persist:save(made, '/lights/lamp'))
else
  local loaded = persist:load('/lights/lamp')
  local light = tolua.cast(loaded, 'Light')
  print(loaded:get_type(), matrix_text(light:get_matrix()), light:get_mode(),
    color_text(light:get_ambient()), color_text(light:get_diffuse()), color_text(light:get_specular()),
    string.format('%.9g %.9g %.9g', light:get_spot_angle(), light:get_range(), light:get_attenuation()),
    tostring(light:get_cast_shadows()), loaded:get('mode'))
end
