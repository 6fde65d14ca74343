-- The script of ScriptRenderer.TheShorterFormsTakeTheDefaults.
local mesh = Lua__Mesh()
r:render_mesh(mesh)
r:render_mesh(mesh, Lua__Skeleton())
r:render_mesh(mesh, nil, r:create_material())
