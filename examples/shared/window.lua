-- Opening the examples' window: the application object with its video mode and title, and the renderer its OpenGL context gives.
local window = {}

-- The application object and the renderer, or an error saying which is missing.
-- resizable: whether the user may resize the window (the examples' snapshots keep a fixed size).
function window.open(title, width, height, resizable)
	local main = Main:create(VideoMode(width, height, false, resizable))
	if not main then
		error("no application object: no window driver is installed")
	end
	main:set_window_title(title)
	local renderer = Renderer:get_singleton()
	if not renderer or not renderer:can_render() then
		error("no renderer: the window has no OpenGL context")
	end
	return main, renderer
end

-- A translation matrix.
function window.translation(x, y, z)
	local m = Matrix4()
	m:load_translate(x, y, z)
	return m
end

return window
