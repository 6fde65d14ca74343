r = Renderer:get_singleton() indexer = r:get_spatial_indexer() log = {}
function note(text) log[#log + 1] = text end
function box(x, y, z) return Rect3(Vector3(x - 1, y - 1, z - 1), Vector3(2, 2, 2)) end
