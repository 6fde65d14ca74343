-- The script of PlatformApi.TheVectorFollowsTheWrapperRules.
v = Vector3(1, 2, 3)
a = v:set(4, 5) -- overload 02: axis 4 is refused, nothing returned
b = v:set(Vector3(7, 8, 9)) -- overload 01: a view
c = v:set(1, 2) -- overload 02: y = 2
d = v:set_x(0.1)
