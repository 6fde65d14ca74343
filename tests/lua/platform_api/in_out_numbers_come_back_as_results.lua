-- The script of PlatformApi.InOutNumbersComeBackAsResults.
ok, a, b, c = Matrix4():get_euler_rotation(0, 0, 0)
r, seed = Math:rand_from_seed(1)
lo, hi = Rect3(Vector3(0, 0, 0), Vector3(1, 2, 3)):project_range(Vector3(0, 1, 0), 0, 0)
