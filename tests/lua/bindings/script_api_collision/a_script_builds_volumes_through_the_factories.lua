-- The script of ScriptCollision.AScriptBuildsVolumesThroughTheFactories.
params = Table_String_Variant_()
params:set('radius', Variant(0.5))
made = SphereVolume:IAPI_DEFAULT_INSTANCE_FUNC('SphereVolume', params)
plane_params = Table_String_Variant_()
plane_params:set('plane', Variant(Plane(Vector3(0, 0, -1), 7)))
made_plane = PlaneVolume:IAPI_DEFAULT_INSTANCE_FUNC('PlaneVolume', plane_params)
