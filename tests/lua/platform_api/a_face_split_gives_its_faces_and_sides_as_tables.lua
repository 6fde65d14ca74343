-- The script of PlatformApi.AFaceSplitGivesItsFacesAndSidesAsTables.
f = Face3(Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, 2, 0))
n, faces, over = f:split_by_plane(Plane(Vector3(0, 1, 0), 1))
ups = 0 for i = 1, n do if over[i] then ups = ups + 1 end end
kind = tolua.type(faces[1])
count, points = f:get_support(Vector3(0, 1, 0), Matrix4(), 3)
top = points[1].y
none = f:get_support(Vector3(0, 1, 0), Matrix4(), -1)
