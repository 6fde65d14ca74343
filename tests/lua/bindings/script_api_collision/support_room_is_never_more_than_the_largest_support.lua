-- The script of ScriptCollision.SupportRoomIsNeverMoreThanTheLargestSupport.
sphere = SphereVolume(1)
many, points = sphere:get_support(Vector3(1, 0, 0), Matrix4(), 1000)
none, empty = sphere:get_support(Vector3(1, 0, 0), Matrix4(), -4)
