-- The GUI host of the menu example: the application window, the renderer painter, the GUI timer, a skin with a theme, the root window and its event translator, the buttons' keyboard accelerators, and the script main loop that feeds and draws them.
local host = {}
host.__index = host

-- Opens the window and builds the GUI objects over it. The theme is the
-- folder theme_name under theme_path, read into the skin ("skin.cfg").
function host.open(title, width, height, theme_path, theme_name)
	local self = setmetatable({}, host)
	self.width, self.height = width, height
	self.main = Main:create(VideoMode(width, height, false, true))
	if not self.main then
		error("no application object: no window driver is installed")
	end
	self.main:set_window_title(title)
	self.renderer = Renderer:get_singleton()
	if not self.renderer or not self.renderer:can_render() then
		error("no renderer: the window has no OpenGL context")
	end
	-- Made with new: the engine keeps plain pointers between these objects,
	-- and they live until the program ends.
	self.painter = PainterRenderer:new()
	self.painter:set_screen_size(GUI.Point(width, height))
	self.timer = GUI_Timer:new()
	self.skin = GUI.Skin:new()
	self.window = GUI.Window:new(self.painter, self.timer, self.skin)
	self.window:set_size(GUI.Point(width, height))
	self.translator = GUI_EventTranslator:new(self.window)
	self.theme_file = FileAccess:create()
	self.theme_config = ConfigFile:new(self.theme_file)
	self.themes = GUI.ThemeLoader:new(self.theme_config, self.window)
	self.themes:set_theme_path(theme_path)
	self.themes:open(theme_name)
	self.window:skin_changed()
	self.mouse = GUI.Point(0, 0)
	self.quit = false
	self.accelerators = {}
	return self
end

-- The character a key code types without modifiers, for the letters and
-- digits that accelerators use; nil for any other key.
local function key_character(code)
	if code >= KEY_a and code <= KEY_z then
		return string.char(string.byte("a") + code - KEY_a)
	elseif code >= KEY_0 and code <= KEY_9 then
		return string.char(string.byte("0") + code - KEY_0)
	end
	return nil
end

-- Makes the button's underlined letter (its "&" marker) act: the letter's
-- key, alone or with Alt, calls action while the button is on screen and no
-- popup is open. A button shows its accelerator but acts on none itself.
function host:add_accelerator(button, action)
	local code = button:get_accelerator()
	if code > 0 and code < 128 then
		table.insert(self.accelerators, { character = string.lower(string.char(code)), button = button, action = action })
	end
end

-- The action of a key press, or nil: no Control or Meta held, the key's
-- letter an accelerator of a button that shows and takes input.
function host:accelerator_for(key)
	if not key.pressed or key.echo or key.mod.control or key.mod.meta then
		return nil
	end
	local character = key_character(key.scancode)
	if not character then
		return nil
	end
	for _, a in ipairs(self.accelerators) do
		local b = a.button
		local window = b:get_window()
		if a.character == character and window and window:is_visible() and b:is_visible() and not b:is_disabled() then
			return a.action
		end
	end
	return nil
end

-- The application object's video mode changes with the window (a resize by
-- the user reaches no loop): the painter's display and the root window follow
-- it before each drawing, so the GUI is laid out, drawn and hit at the
-- window's own pixels. on_resize(width, height) is told after the change.
function host:follow_window_size()
	local _, _, width, height = self.renderer:get_viewport(0, 0, 0, 0)
	if width <= 0 or height <= 0 or (width == self.width and height == self.height) then
		return
	end
	self.width, self.height = width, height
	self.painter:set_screen_size(GUI.Point(width, height))
	self.window:set_size(GUI.Point(width, height))
	if self.on_resize then
		self.on_resize(width, height)
	end
end

-- A pixel-space projection with y downward, for the painter's quads.
function host:projection()
	local m = Matrix4()
	m:set_orthogonal(0, self.width, self.height, 0, -1, 1)
	return m
end

-- Runs the main loop until quit is set. Hooks the caller may set:
-- on_escape() (not called while popup_open() answers true), on_close() (the
-- window's close button), on_iteration(seconds) (once a frame, before
-- drawing), on_resize(width, height), after_draw().
function host:run()
	local h = self
	local loop = Lua__MainLoop:new()
	loop:tolua__set_instance({
		init = function(_) end,
		finish = function(_) end,
		event = function(_, ev)
			if ev.type == InputEvent.MOUSE_MOTION then
				h.mouse = GUI.Point(ev.mouse_motion.x, ev.mouse_motion.y)
			end
			local escape = ev.type == InputEvent.KEY and ev.key.pressed and ev.key.scancode == KEY_ESCAPE
			-- Asked before the GUI sees the key: the Escape that closes a popup is the popup's.
			local popup = h.popup_open and h.popup_open()
			local accelerator = ev.type == InputEvent.KEY and not popup and h:accelerator_for(ev.key)
			h.translator:push_event(ev)
			if escape and not popup and h.on_escape then
				h.on_escape()
			elseif accelerator then
				accelerator()
			end
		end,
		request_quit = function(_)
			if h.on_close then
				h.on_close()
			else
				h.quit = true
			end
		end,
		iteration = function(_, seconds)
			h.timer:poll()
			if h.on_iteration then
				h.on_iteration(seconds)
			end
			return h.quit
		end,
		draw = function(_)
			local r = h.renderer
			h:follow_window_size()
			r:frame_begin()
			r:render_clear(Renderer.CLEAR_COLOR_DEPTH, Color(0, 0, 0, 255), 1)
			r:render_set_matrix(Renderer.MATRIX_PROJECTION, h:projection())
			r:render_set_matrix(Renderer.MATRIX_CAMERA, Matrix4())
			r:render_primitive_set_material(r:get_gui_material())
			-- The frame is cleared each time, so the whole GUI is drawn again
			-- after the pending layout and redraws.
			h.window:check_for_updates()
			h.window:redraw_all()
			h.painter:draw_cursor(h.mouse)
			if h.after_draw then
				h.after_draw()
			end
			r:frame_end()
		end,
	})
	self.loop = loop
	self.main:set_main_loop(loop)
	self.main:run()
end

return host
