-- Draws a few frames of everything the engine renders (surfaces of every primitive and array format, textures of every image format, meshes, a skinned mesh, particles, a room, primitives, a map with floors, items and its editor's shapes, every GUI widget and dialog), for the sanitizer tree, then prints what it drew.
-- Run from the source tree's top under an X server with GL: fuzz/run.sh starts it through tools/with_xvfb.sh.
local WIDTH, HEIGHT = 1024, 768

local main = Main:create(VideoMode(WIDTH, HEIGHT, false, false))
assert(main, "no application object: no window driver is installed")
local renderer = Renderer:get_singleton()
assert(renderer and renderer:can_render(), "no renderer: the window has no OpenGL context")

local drawn = {}
local function count(kind)
	drawn[kind] = (drawn[kind] or 0) + 1
end

local function translation(x, y, z)
	local m = Matrix4()
	m:load_translate(x, y, z)
	return m
end

-- A checked texture, for the surfaces' uv arrays, the particles and the reflection pass.
local picture = Image(8, 8, Image.FORMAT_RGBA)
for y = 0, 7 do
	for x = 0, 7 do
		local on = (x + y) % 2 == 0
		picture:put_pixel(x, y, on and Color(255, 255, 255, 255) or Color(40, 80, 160, 128))
	end
end
local texture = renderer:create_texture()
texture:load(picture)

-- A texture of every image format, with mipmaps, repeat, filtering or grey as
-- intensity or normal map, drawn on the immediate primitives below.
local formats_of_images = {
	Image.FORMAT_GRAYSCALE, Image.FORMAT_GRAYSCALE_ALPHA, Image.FORMAT_RGB, Image.FORMAT_RGBA,
	Image.FORMAT_INDEXED, Image.FORMAT_INDEXED_ALPHA,
}
local texture_flags = {
	Texture.FLAGS_DEFAULT, Texture.FLAG_MIPMAPS, Texture.FLAG_REPEAT + Texture.FLAG_FILTER, 0,
	Texture.FLAG_USE_GRAYSCALE_AS_INTENSITY, Texture.FLAG_USE_GRAYSCALE_AS_NORMALMAP,
}
local textures = {}
for i, format in ipairs(formats_of_images) do
	local image = Image(8, 4, format)
	for y = 0, 3 do
		for x = 0, 7 do image:put_pixel(x, y, Color(x * 30, y * 60, 90, 64 + x * 20)) end
	end
	local t = renderer:create_texture()
	t:load(image, texture_flags[i])
	textures[#textures + 1] = t
end
-- One made empty and pasted into in parts.
local pasted = renderer:create_texture()
pasted:create(16, 16, Image.FORMAT_RGBA)
pasted:paste_area(4, 4, picture)
textures[#textures + 1] = pasted

local plain = renderer:create_material()
plain:set("color/diffuse", Color(200, 150, 100, 255))
local textured = renderer:create_material()
textured:set("textures/diffuse", texture)
local reflecting = renderer:create_material()
reflecting:set("textures/reflection", texture)
reflecting:set("flags/double_sided", true)
local see_through = renderer:create_material()
see_through:set("vars/transparency", 0.5)
see_through:set("flags/wireframe", true)
local materials = { plain, textured, reflecting, see_through }

-- Surfaces: every primitive type with every array the vertex record holds,
-- each with and without an index array.
local primitives = {
	Surface.PRIMITIVE_POINTS, Surface.PRIMITIVE_LINES, Surface.PRIMITIVE_LINE_STRIP, Surface.PRIMITIVE_LINE_LOOP,
	Surface.PRIMITIVE_TRIANGLES, Surface.PRIMITIVE_TRIANGLE_STRIP, Surface.PRIMITIVE_TRIANGLE_FAN,
}
local UV_ARRAYS = {
	Surface.ARRAY_TEX_UV_0, Surface.ARRAY_TEX_UV_1, Surface.ARRAY_TEX_UV_2, Surface.ARRAY_TEX_UV_3,
	Surface.ARRAY_TEX_UV_4, Surface.ARRAY_TEX_UV_5, Surface.ARRAY_TEX_UV_6, Surface.ARRAY_TEX_UV_7,
}
local UV_FORMATS = {
	Surface.FORMAT_ARRAY_TEX_UV_0, Surface.FORMAT_ARRAY_TEX_UV_1, Surface.FORMAT_ARRAY_TEX_UV_2, Surface.FORMAT_ARRAY_TEX_UV_3,
	Surface.FORMAT_ARRAY_TEX_UV_4, Surface.FORMAT_ARRAY_TEX_UV_5, Surface.FORMAT_ARRAY_TEX_UV_6, Surface.FORMAT_ARRAY_TEX_UV_7,
}
local every_uv = 0
for _, f in ipairs(UV_FORMATS) do every_uv = every_uv + f end
local V = Surface.FORMAT_ARRAY_VERTEX
local formats = {
	V,
	V + Surface.FORMAT_ARRAY_NORMAL,
	V + Surface.FORMAT_ARRAY_COLOR,
	V + Surface.FORMAT_ARRAY_TEX_UV_0,
	V + Surface.FORMAT_ARRAY_TEX_UV_3,
	V + every_uv,
	V + Surface.FORMAT_ARRAY_NORMAL + Surface.FORMAT_ARRAY_BINORMAL + Surface.FORMAT_ARRAY_TANGENT,
	V + Surface.FORMAT_ARRAY_NORMAL + Surface.FORMAT_ARRAY_COLOR + every_uv + Surface.FORMAT_ARRAY_BINORMAL
		+ Surface.FORMAT_ARRAY_TANGENT,
	V + Surface.FORMAT_ARRAY_WEIGHTS,
	V + Surface.FORMAT_ARRAY_NORMAL + Surface.FORMAT_ARRAY_COLOR + Surface.FORMAT_ARRAY_TEX_UV_0 + Surface.FORMAT_ARRAY_WEIGHTS,
}

local function reals(n, f)
	local v = Variant(Variant.REAL_ARRAY, n)
	for i = 0, n - 1 do v:array_set_real(i, f(i)) end
	return v
end

-- The vertices lie on a small ring, so every primitive covers pixels.
local function ring(count, radius)
	return reals(count * 3, function(i)
		local vertex, axis = math.floor(i / 3), i % 3
		local a = 2 * math.pi * vertex / count
		if axis == 0 then return radius * math.cos(a) end
		if axis == 1 then return radius * math.sin(a) end
		return (vertex % 3) * 0.1
	end)
end

local function fill_surface(surface, format, count, index_count, weights)
	surface:set_array(Surface.ARRAY_VERTEX, ring(count, 1))
	if format % (2 * Surface.FORMAT_ARRAY_NORMAL) >= Surface.FORMAT_ARRAY_NORMAL then
		surface:set_array(Surface.ARRAY_NORMAL, reals(count * 3, function(i) return i % 3 == 2 and 1 or 0 end))
	end
	if format % (2 * Surface.FORMAT_ARRAY_BINORMAL) >= Surface.FORMAT_ARRAY_BINORMAL then
		surface:set_array(Surface.ARRAY_BINORMAL, reals(count * 3, function(i) return i % 3 == 0 and 1 or 0 end))
	end
	if format % (2 * Surface.FORMAT_ARRAY_TANGENT) >= Surface.FORMAT_ARRAY_TANGENT then
		surface:set_array(Surface.ARRAY_TANGENT, reals(count * 3, function(i) return i % 3 == 1 and 1 or 0 end))
	end
	if format % (2 * Surface.FORMAT_ARRAY_COLOR) >= Surface.FORMAT_ARRAY_COLOR then
		local colors = Variant(Variant.INT_ARRAY, count)
		for i = 0, count - 1 do colors:array_set_int(i, (i * 40) % 256 + 0x7f00ff00) end
		surface:set_array(Surface.ARRAY_COLOR, colors)
	end
	for k, f in ipairs(UV_FORMATS) do
		if format % (2 * f) >= f then
			surface:set_array(UV_ARRAYS[k], reals(count * 2, function(i) return (i % 4) / 3 end))
		end
	end
	if format % (2 * Surface.FORMAT_ARRAY_WEIGHTS) >= Surface.FORMAT_ARRAY_WEIGHTS then
		-- Two bones share each vertex, the rest of the pairs unused.
		local bytes = Variant(Variant.BYTE_ARRAY, count * Surface.MAX_WEIGHT_BYTES)
		for v = 0, count - 1 do
			local at = v * Surface.MAX_WEIGHT_BYTES
			bytes:array_set_byte(at, v % weights)
			bytes:array_set_byte(at + 1, 170)
			bytes:array_set_byte(at + 2, (v + 1) % weights)
			bytes:array_set_byte(at + 3, 85)
		end
		surface:set_array(Surface.ARRAY_WEIGHTS, bytes)
	end
	if index_count > 0 then
		local indices = Variant(Variant.INT_ARRAY, index_count)
		for i = 0, index_count - 1 do indices:array_set_int(i, (i * 7) % count) end
		surface:set_array(Surface.ARRAY_INDEX, indices)
	end
end

local function new_surface(primitive, format, count, index_count, material, bones)
	local surface = renderer:create_surface()
	surface:create(primitive, format + (index_count > 0 and Surface.FORMAT_ARRAY_INDEX or 0), 0, count,
		index_count > 0 and index_count or Surface.NO_INDEX_ARRAY)
	fill_surface(surface, format, count, index_count, bones or 2)
	surface:set_material(material)
	return surface
end

local BONES = 3
local meshes = {}
local n = 0
for _, primitive in ipairs(primitives) do
	for _, format in ipairs(formats) do
		for _, indexed in ipairs({ false, true }) do
			n = n + 1
			local mesh = renderer:create_mesh()
			mesh:add_surface(new_surface(primitive, format, 12, indexed and 18 or 0, materials[n % #materials + 1], BONES))
			meshes[#meshes + 1] = mesh
		end
	end
end
-- More vertices than 16 bits number: the indices are 32 bits wide.
local wide = renderer:create_mesh()
wide:add_surface(new_surface(Surface.PRIMITIVE_TRIANGLES, V + Surface.FORMAT_ARRAY_NORMAL, 70000, 300, plain))
meshes[#meshes + 1] = wide
-- A mesh of several surfaces, one in memory (weighted) among buffers.
local several = renderer:create_mesh()
several:add_surface(new_surface(Surface.PRIMITIVE_TRIANGLES, V + Surface.FORMAT_ARRAY_COLOR, 9, 0, plain))
several:add_surface(new_surface(Surface.PRIMITIVE_TRIANGLE_FAN, V + Surface.FORMAT_ARRAY_WEIGHTS, 8, 0, textured, BONES))
several:add_surface(new_surface(Surface.PRIMITIVE_LINES, V + every_uv, 10, 10, reflecting))
meshes[#meshes + 1] = several
meshes[#meshes + 1] = renderer:get_test_cube()
meshes[#meshes + 1] = renderer:make_sphere(8, 10, 0.5)

-- The skeleton for the weighted surfaces, its bones posed apart.
local skeleton = renderer:create_skeleton()
skeleton:create(BONES)
for b = 0, BONES - 1 do
	local m = Matrix4()
	m:rotate_z(b * 0.3)
	m:translate(b * 0.1, 0, 0)
	skeleton:set_bone_matrix(b, m)
end
local skinned = renderer:create_mesh()
skinned:add_surface(new_surface(Surface.PRIMITIVE_TRIANGLES, V + Surface.FORMAT_ARRAY_NORMAL + Surface.FORMAT_ARRAY_WEIGHTS,
	30, 0, plain, BONES))
skinned:add_surface(new_surface(Surface.PRIMITIVE_TRIANGLE_STRIP, V + Surface.FORMAT_ARRAY_WEIGHTS + Surface.FORMAT_ARRAY_TEX_UV_0,
	12, 12, textured, BONES))

local lights = {}
for i, mode in ipairs({ Light.MODE_DIRECTIONAL, Light.MODE_SPOT, Light.MODE_POINT }) do
	local light = renderer:create_light()
	light:set_mode(mode)
	light:set_diffuse(Color(255, 255, 255, 255))
	light:set_ambient(Color(60, 60, 60, 255))
	light:set_spot_angle(40)
	light:set_range(20)
	light:set_matrix(translation(i - 2, 2, 3))
	lights[i] = light
end

-- The scene: a camera, mesh nodes (one skinned through a skeleton node),
-- particles, a primitive list, and a map with floors and items.
local scene = SceneNode()
scene:set_name("every kind")
local camera = CameraNode()
camera:set_local_matrix(translation(0, 4, 14))
scene:add_child(camera)

local mesh_node = MeshNode()
mesh_node:set_mesh(several)
scene:add_child(mesh_node)

local bones = SkeletonNode()
bones:set_bone_count(BONES)
for b = 0, BONES - 1 do
	bones:set_bone_rest(b, translation(0, b * 0.5, 0))
	if b > 0 then bones:set_bone_parent(b, b - 1) end
end
scene:add_child(bones)
local skinned_node = MeshNode()
skinned_node:set_mesh(skinned)
skinned_node:set_skeleton(bones:get_skeleton())
bones:add_child(skinned_node)
local billboard = MeshNode()
billboard:set_mesh(renderer:get_test_cube())
billboard:set_billboard(true)
billboard:set_local_matrix(translation(2, 1, 0))
scene:add_child(billboard)

local particles = ParticleSystemNode()
particles:set("descriptors_number", 2)
particles:set("systems/0/emission_rate", 60)
particles:set("systems/0/texture", texture)
particles:set("systems/1/emission_rate", 30)
particles:set("systems/1/max_particles", 16)
particles:set_local_matrix(translation(-2, 1, 0))
scene:add_child(particles)

local primitive_list = PrimitiveListNode()
primitive_list:set_material(plain)
for points = 1, 4 do
	local p = PrimitiveListNode.Primitive()
	p.points = points
	for i = 0, points - 1 do
		p.vertices[i] = Vector3(i * 0.3, points * 0.3, (i % 2) * 0.2)
		p.colors[i] = Color(50 * i, 255, 100, 255)
		p.normals[i] = Vector3(0, 0, 1)
	end
	p.use_colors = points % 2 == 0
	p.use_normals = points > 2
	if points == 4 then p.texture = texture end
	primitive_list:add_primitive(p)
end
scene:add_child(primitive_list)

-- The map: a 6 x 6 platform on floor 0, a wall on floor 1, and two items.
local function block_mesh()
	local mesh = renderer:create_mesh()
	mesh:add_surface(new_surface(Surface.PRIMITIVE_TRIANGLE_FAN, V + Surface.FORMAT_ARRAY_NORMAL, 6, 0, plain))
	return mesh
end
local data = Quorvel.MapData()
local block = Quorvel.FloorThemeModel()
block.floor_type = Quorvel.TYPE_BOX
block.lod_texture_index = 3
block.model = block_mesh()
local BLOCK = data:add_floor(block)
local atlas = Image(64, 64, Image.FORMAT_RGB)
for y = 0, 63 do
	for x = 0, 63 do atlas:put_pixel(x, y, Color(120, 110, 100, 255)) end
end
data:get_floor_lod():load(atlas)
local map = Quorvel.Map(2, 2, 3, 6, 6)
map:set_map_data(data)
local cell = Quorvel.Cell()
cell.floor_theme = BLOCK
for row = 0, 5 do
	for column = 0, 5 do map:set_cell(0, column, row, cell) end
end
for column = 1, 4 do map:set_cell(1, column, 2, cell) end
local items = Node()
items:set_name("items")
scene:add_child(items)
map:set_item_parent(items)
for i = 0, 1 do
	local item_scene = Quorvel.MapItemScene()
	local look = MeshNode()
	look:set_mesh(i == 0 and renderer:get_test_cube() or skinned)
	if i == 1 then look:set_skeleton(skeleton) end
	item_scene:add_child(look)
	local item = Quorvel.Item()
	item.node = item_scene
	item.orientation = i
	map:add_item(i, 2 + i, 3, item)
end
map:generate_bundles()
-- The editor's shapes, drawn on the frames the map is in edit mode.
map:edit_set_grid_material(plain)
map:edit_set_grid_texture(texture)
map:edit_set_cursor_material(see_through)
map:edit_set_floor_materials(see_through, textured)
map:edit_set_current_floor_material(plain)
map:edit_set_current_cell_material(textured)
map:edit_set_floors_visible(1, 1)
map:edit_set_current_cell(0, 1, 1, 2, 2)
map:edit_set_selection(0, 0, 0, 2, 3)
map:edit_set_grid_visible(true)
map:edit_set_path_visible(true)
local map_render = Quorvel.MapRender(map, data)
map_render:set_name("map")
map_render:set_local_matrix(translation(-6, -3, -8))
scene:add_child(map_render)

-- A room, its hull drawn as lines around the cube inside it.
local room = RoomNode()
room:set_local_matrix(translation(3, -1, 0))
local inside = MeshNode()
inside:set_mesh(renderer:get_test_cube())
room:add_child(inside)
scene:add_child(room)
room:call("generate_visibility")

local indexer = renderer:get_spatial_indexer()
indexer:add_global_light(lights[1])
indexer:add_light(lights[3])
-- An object of the script's own in the indexer, drawn by its callback.
local own_object = indexer:create_spatial_object()
own_object:set_AABB(Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2)))
own_object:set_draw_callback(function(data)
	renderer:render_set_matrix(Renderer.MATRIX_WORLD, translation(0, -1, 2))
	renderer:render_mesh(several)
	count("spatial object")
end)

-- The GUI: every widget kind in a window of boxes, and every dialog shown in turn.
local painter = PainterRenderer:new()
painter:set_screen_size(GUI.Point(WIDTH, HEIGHT))
local timer = GUI_Timer:new()
local skin = GUI.Skin:new()
local window = GUI.Window:new(painter, timer, skin)
window:set_size(GUI.Point(WIDTH, HEIGHT))
local theme_file = FileAccess:create()
local theme_config = ConfigFile:new(theme_file)
local themes = GUI.ThemeLoader:new(theme_config, window)
themes:set_theme_path("examples/menu/themes")
themes:open("plain")
window:skin_changed()

local root = GUI.HBoxContainer:new()
window:set_root_frame(root)
local columns = {}
for i = 1, 6 do
	columns[i] = GUI.VBoxContainer:new()
	root:add_frame(columns[i], 1)
end
local placed = 0
local function place(frame)
	placed = placed + 1
	columns[placed % #columns + 1]:add_frame(frame)
	return frame
end

place(GUI.Label:new("label", GUI.Label.ALIGN_CENTER))
place(GUI.Button:new("button"))
place(GUI.Button:new("disabled")):set_disabled(true)
local coin_image = Image(8, 6, Image.FORMAT_RGBA)
for y = 0, 5 do
	for x = 0, 7 do coin_image:put_pixel(x, y, Color(250, 200, 40 * y, 255)) end
end
local coin = painter:create_bitmap_from_image(coin_image, "coin")
place(GUI.Icon:new(coin))
place(GUI.Button:new("with an icon", coin))
local own = GUI.Lua__Widget:new()
function own:draw(pos, size, exposed)
	painter:draw_bitmap(coin, GUI.Point(0, 0))
end
own:tolua__set_instance(own)
own:set_minimum_size(GUI.Point(10, 6))
place(own)
place(GUI.CheckButton:new("check"))
place(GUI.MenuButton:new("menu", -1, true))
place(GUI.HScrollBar:new())
place(GUI.VScrollBar:new())
place(GUI.ScrollBar:new(GUI.HORIZONTAL))
place(GUI.ArrowButton:new(GUI.UP))
place(GUI.UpDown:new())
local progress = place(GUI.ProgressBar:new())
place(GUI.HSeparator:new())
place(GUI.VSeparator:new())
place(GUI.Separator:new(GUI.VERTICAL))
place(GUI.ValueLabel:new())
local tabs = place(GUI.TabBar:new())
tabs:add_tab("one")
tabs:add_tab("two")
local group = GUI.ButtonGroup:new()
local a, b = GUI.CheckButton:new("a"), GUI.CheckButton:new("b")
place(a) place(b)
group:add_button(a) group:add_button(b)
local combo = place(GUI.ComboBox:new())
combo:add_string("first")
combo:add_string("second")
place(GUI.ComboBox:new(GUI.ComboBox.MODE_EDIT))
local list = GUI.List:new()
for i = 1, 5 do list:add_string("row " .. i) end
list:select(1)
place(list)
local list_box = place(GUI.ListBox:new())
list_box:get_list():add_string("in a list box")
local scroll_box = place(GUI.ScrollBox:new(true))
scroll_box:set_frame(GUI.Label:new("scrolled"))
local scroll_container = place(GUI.ScrollContainer:new())
scroll_container:set_frame(GUI.Label:new("contained"))
place(GUI.ColorPicker:new(true))
local text = place(GUI.TextEdit:new())
text:set_text("two\nlines")
local line_edit = place(GUI.LineEdit:new("line"))
place(GUI.LineEdit:new("masked", true))
place(GUI.LineInput:new("input"))
place(GUI.HSlider:new())
place(GUI.VSlider:new())
place(GUI.Slider:new(GUI.VERTICAL))
place(GUI.SpinBox:new())
local tab_box = place(GUI.TabBox:new())
tab_box:add_frame("first", GUI.Label:new("one"))
tab_box:add_frame("second", GUI.Button:new("two"), true)
local margin = place(GUI.MarginGroup:new("margin"))
margin:add_frame(GUI.Label:new("inside"))
local window_box = place(GUI.WindowBox:new("box", true, true))
window_box:add_frame(GUI.Label:new("in a window box"))
local option = place(GUI.OptionBox:new("option"))
option:add_item("one", 1)
option:add_item("two", 2)
option:add_separator()
local menu_box = place(GUI.MenuBox:new("menu box"))
menu_box:add_item("open", 1)
menu_box:add_separator()
menu_box:add_item("quit", 2)
local tree = place(GUI.Tree:new(2))
local top = tree:create_item()
top:set_text(0, "top")
top:set_bitmap(0, coin)
local child = tree:create_item(top)
child:set_text(0, "child")
child:set_text(1, "second column")
place(GUI.Icon:new())
place(GUI.WindowTop:new("top"))
place(GUI.CustomLabel:new("custom"))
place(GUI.BitmapButton:new(coin, coin, coin, coin, coin))
place(GUI.TextView:new("a text view that wraps over more than one line"))
place(GUI.WindowButton:new(GUI.WindowButton.MODE_CLOSE))
place(GUI.WindowButton:new(GUI.WindowButton.MODE_MIN))
local fixed = place(GUI.FixedContainer:new())
fixed:add_frame(GUI.Label:new("fixed"), GUI.Point(2, 2))
local centre = place(GUI.CenterContainer:new())
centre:set_frame(GUI.Label:new("centred"))
local grid = place(GUI.GridContainer:new(2))
for i = 1, 4 do grid:add_frame(GUI.Label:new("g" .. i)) end
local stack = place(GUI.StackContainer:new())
stack:add_frame(GUI.Label:new("stacked"))
place(GUI.BoxContainer:new(false)):add_frame(GUI.Label:new("boxed"))

local popup_window = GUI.Window:new(window, GUI.Window.MODE_POPUP, GUI.Window.SIZE_CENTER)
local popup_box = GUI.WindowBox:new("popup")
popup_box:add_frame(GUI.Button:new("in a popup"))
popup_window:set_root_frame(popup_box)
local popup_menu = GUI.PopUpMenu:new(window)
popup_menu:add_item("item", 1)
popup_menu:add_check_item("checked", 2, true)
popup_menu:add_separator()
local message = GUI.MessageBox:new(window)
local files = GUI.FileDialog:new(window)
local numbers = GUI.NumericInputDialog:new(window)
local strings = GUI.StringInputDialog:new(window)
local question = GUI.QuestionInputDialog:new(window)
local options = GUI.OptionInputDialog:new(window)
options:add_option("easy")
options:add_option("hard")

-- Each step opens one of the windows above (or a box's own popup, by a click
-- on the box) for a frame and closes it after.
local function click(frame)
	window:check_for_updates()
	local at, size = frame:get_global_pos(), frame:get_size_cache()
	local point = GUI.Point(at.x + math.floor(size.x / 2), at.y + math.floor(size.y / 2))
	window:mouse_motion(point, GUI.Point(1, 1), 0)
	window:mouse_button(point, GUI.BUTTON_LEFT, true, 0)
	window:mouse_button(point, GUI.BUTTON_LEFT, false, 0)
end
local function escape()
	window:key(0, KEY_ESCAPE, true, false, 0)
	window:key(0, KEY_ESCAPE, false, false, 0)
end
local function hiding(w) return function() w:hide() end end
local steps = {
	{ "window", function() end, function() end },
	{ "popup", function() popup_window:show() end, hiding(popup_window) },
	{ "popup menu", function() popup_menu:popup(GUI.Point(20, 20)) end, hiding(popup_menu) },
	{ "message box", function() message:show("a message") end, hiding(message) },
	{ "file dialog", function() files:show(GUI.FileDialog.MODE_OPEN) end, hiding(files) },
	{ "numeric input", function() numbers:show("how many", 0, 10, 1, 3) end, hiding(numbers) },
	{ "string input", function() strings:show("name", "player") end, hiding(strings) },
	{ "question", function() question:show("again?") end, hiding(question) },
	{ "option input", function() options:show("level") end, hiding(options) },
	{ "option box's menu", function() click(option) end, escape },
	{ "menu box's menu", function() click(menu_box) end, escape },
	{ "combo box's list", function() click(combo) end, escape },
	{ "focus in a line edit", function() click(line_edit) end, function() end },
	{ "map in edit mode", function() map:set_edit_mode(true) end, function() map:set_edit_mode(false) end },
}

local function gui_projection()
	local m = Matrix4()
	m:set_orthogonal(0, WIDTH, HEIGHT, 0, -1, 1)
	return m
end
local function scene_projection()
	local m = Matrix4()
	m:set_projection(60, WIDTH / HEIGHT, 0.5, 100)
	return m
end

local target = renderer:create_texture()
target:create(64, 64, Image.FORMAT_RGB)

local frame = 0
local function draw_frame()
	-- The loop may draw once more after its last iteration.
	if frame >= #steps then
		return
	end
	frame = frame + 1
	local step = steps[frame]
	step[2]()
	particles:_process_callback(Node.CALLBACK_FLAG_NORMAL, 0.1)
	progress:get_range():set(frame / #steps)

	renderer:frame_begin()
	renderer:render_clear(Renderer.CLEAR_COLOR_DEPTH, Color(30, 30, 40, 255), 1)
	-- The scene through its camera, then every mesh straight, lit, fogged on even frames.
	camera:render()
	count("scene")
	renderer:render_set_matrix(Renderer.MATRIX_PROJECTION, scene_projection())
	renderer:render_set_matrix(Renderer.MATRIX_CAMERA, translation(0, 0, 12))
	if frame % 2 == 0 then
		renderer:render_set_fog(Renderer.FOG_LINEAR, 1, 5, 20, 0, Color(0, 0, 0, 255), Renderer.SRC_FRAGMENT_DEPTH)
	else
		renderer:render_set_fog(Renderer.FOG_DISABLED, 0, 0, 0, 0, Color(0, 0, 0, 255), Renderer.SRC_FOG_DEFAULT)
	end
	renderer:render_scene_begin()
	renderer:render_set_lights(lights, #lights)
	for i, mesh in ipairs(meshes) do
		renderer:render_set_matrix(Renderer.MATRIX_WORLD, translation((i % 12) - 6, math.floor(i / 12) - 3, 0))
		if i % 3 == 0 then
			renderer:render_mesh(mesh, skeleton, see_through)
		else
			renderer:render_mesh(mesh)
		end
		count("mesh")
	end
	renderer:render_set_matrix(Renderer.MATRIX_WORLD, translation(0, 3, 1))
	renderer:render_mesh(skinned, skeleton)
	renderer:render_mesh(skinned, skeleton, textured)
	count("skinned mesh")
	renderer:render_scene_end()
	-- Immediate primitives of one to four points, with and without each array.
	renderer:render_primitive_set_material(plain)
	renderer:render_primitive_change_texture(texture)
	for points = 1, 4 do
		local vertices, normals, colors, uvs = {}, {}, {}, {}
		for i = 1, points do
			vertices[i] = Vector3(i * 0.5, points * 0.5, 0)
			normals[i] = Vector3(0, 0, 1)
			colors[i] = Color(255, 60 * i, 0, 255)
			uvs[2 * i - 1], uvs[2 * i] = i % 2, math.floor(i / 2)
		end
		renderer:render_primitive(points, vertices, nil, nil, nil, nil)
		renderer:render_primitive(points, vertices, normals, nil, colors, uvs)
		for _, t in ipairs(textures) do
			renderer:render_primitive_change_texture(t)
			renderer:render_primitive(points, vertices, nil, nil, colors, uvs)
		end
		count("primitive")
	end
	renderer:render_to_texture(target)
	-- The GUI over it all.
	renderer:render_set_matrix(Renderer.MATRIX_PROJECTION, gui_projection())
	renderer:render_set_matrix(Renderer.MATRIX_CAMERA, Matrix4())
	renderer:render_primitive_set_material(renderer:get_gui_material())
	timer:poll()
	window:check_for_updates()
	window:redraw_all()
	painter:draw_cursor(GUI.Point(frame * 10, frame * 10))
	count("gui frame")
	renderer:frame_end()
	step[3]()
	count(step[1])
end

-- A scene loop, so that the scene's nodes enter the spatial indexer the camera draws from.
local loop = Lua__SceneMainLoop:new()
loop:tolua__set_instance({
	iteration_user = function(self, seconds) return frame >= #steps end,
	draw_current_camera = function(self) draw_frame() end,
})
loop:set_scene_tree(scene)
camera:set_as_current()
main:set_main_loop(loop)
main:run()

local kinds = {}
for kind, times in pairs(drawn) do kinds[#kinds + 1] = kind .. " " .. times end
table.sort(kinds)
print("drew " .. #meshes .. " meshes, " .. placed .. " widgets over " .. frame .. " frames: " .. table.concat(kinds, ", "))
