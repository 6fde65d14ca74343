-- The examples' scene main loop: it runs until Escape, the window's close or a number of seconds, or, for a snapshot, draws a few frames through the current camera and copies the last into the snapshot.
local scene_loop = {}

-- The loop, made at once (a loop made first takes the bodies of what enters
-- its scene). The options may be filled in until the loop runs:
--   name       the word the running line starts with ("scene running; ...")
--   seconds    how long a run lasts
--   renderer, camera, background   the snapshot's drawing and clear colour
--   snapshot   a snapshot (shared/snapshot.lua), or nil for a normal run
--   frames     how many frames a snapshot draws
--   init(), iteration(seconds), finish()   the example's own steps
function scene_loop.new(o)
	-- Made with new, not owned by Lua: the application object keeps a plain
	-- pointer to its loop, so the loop must outlive every frame.
	local loop = Lua__SceneMainLoop:new()
	local elapsed, frames, quit = 0, 0, false
	loop:tolua__set_instance({
		init_user = function(self)
			if not o.snapshot then
				print(o.name .. " running; Escape quits, or wait " .. o.seconds .. " seconds")
			end
			if o.init then
				o.init()
			end
		end,
		event_user = function(self, ev)
			if ev.type == InputEvent.KEY and ev.key.pressed and ev.key.scancode == KEY_ESCAPE then
				quit = true
			end
		end,
		request_quit_user = function(self)
			quit = true
		end,
		iteration_user = function(self, seconds)
			elapsed = elapsed + seconds
			frames = frames + 1
			if o.iteration then
				o.iteration(seconds)
			end
			if o.snapshot then
				return frames >= o.frames
			end
			return quit or elapsed >= o.seconds
		end,
		-- The snapshot copies the frame before it ends; otherwise the loop's own
		-- drawing (clear, the current camera's view) stands.
		draw_current_camera = function(self)
			if not o.snapshot then
				return loop:SceneMainLoop__draw_current_camera()
			end
			local r = o.renderer
			r:frame_begin()
			r:render_clear(Renderer.CLEAR_COLOR_DEPTH, o.background, 1)
			o.camera:render()
			o.snapshot:take()
			r:frame_end()
		end,
		finish_user = function(self)
			if o.finish then
				o.finish()
			end
			if not o.snapshot then
				print(string.format("%d frames in %.1f seconds", frames, elapsed))
			end
		end,
	})
	return loop
end

return scene_loop
