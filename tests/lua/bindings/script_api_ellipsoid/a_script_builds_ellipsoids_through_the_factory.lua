-- The script of ScriptEllipsoid.AScriptBuildsEllipsoidsThroughTheFactory.
params = Table_String_Variant_()
params:set('radius', Variant(Vector3(1, 2, 3)))
made = EllipsoidVolume:IAPI_DEFAULT_INSTANCE_FUNC('EllipsoidVolume', params)
