// The SDL application object: window and video modes, joysticks, the event pump and the frame loop.
#include "drivers/sdl/main_sdl.h"

#include <string.h>

#include "drivers/libc/process_start_posix.h"
#include "drivers/sdl/quit_signals_sdl.h"
#include "os/memory.h"
#include "os/time.h"
#include "render/renderer.h"
#include "types/running_operation.h"
#include "types/typedefs.h"

namespace {

// Key repeat: the first repeat after this many milliseconds, then one per interval.
const int KEY_REPEAT_DELAY_MSEC = 332;
const int KEY_REPEAT_INTERVAL_MSEC = 50;

// The desktop's mode as SDL told it when its video part started. SDL tells it
// only until a mode is set: from then on its video information gives the
// window's size, and its pixel format is one SDL may have freed. The video
// part outlives the application objects (they never stop it), so a later
// object takes the mode kept here.
struct DesktopMode {
	bool known = false;
	int width = 0;
	int height = 0;
	int bpp = 0;
};
DesktopMode desktop;

void read_desktop_mode() {
	const SDL_VideoInfo *info = SDL_GetVideoInfo();
	if (!info) {
		return;
	}
	desktop.known = true;
	desktop.width = info->current_w;
	desktop.height = info->current_h;
	desktop.bpp = info->vfmt ? info->vfmt->BitsPerPixel : 0;
}

} // namespace

void Main_SDL::set_as_default() {
	Main::create_func = create_func_SDL;
}

Main *Main_SDL::create_func_SDL(const VideoMode &p_mode) {
	return memnew(Main_SDL(p_mode));
}

void Main_SDL::set_mouse_show(bool p_show) {
	SDL_ShowCursor(p_show ? SDL_ENABLE : SDL_DISABLE);
}

void Main_SDL::set_mouse_grab(bool p_grab) {
	SDL_WM_GrabInput(p_grab ? SDL_GRAB_ON : SDL_GRAB_OFF);
}

bool Main_SDL::is_mouse_grab() const {
	return SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON;
}

void Main_SDL::get_mouse_pos(int &r_x, int &r_y) const {
	SDL_GetMouseState(&r_x, &r_y);
}

void Main_SDL::set_window_title(String p_title) {
	CharString text = p_title.utf8();
	SDL_WM_SetCaption(text.get_data(), text.get_data());
}

void Main_SDL::set_video_mode(const VideoMode &p_mode) {
	// Without SDL's video part (construction stopped) there is no window to change.
	ERR_FAIL_COND(!SDL_WasInit(SDL_INIT_VIDEO));

	int width = p_mode.width;
	int height = p_mode.height;
	Uint32 flags = SDL_OPENGL;
	if (p_mode.fullscreen) {
		width = desktop_width;
		height = desktop_height;
		flags |= SDL_FULLSCREEN;
	} else if (p_mode.resizable) {
		flags |= SDL_RESIZABLE;
	}
	screen = SDL_SetVideoMode(width, height, desktop_bpp, flags);
	// Applies from the next mode change on.
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

	video_mode = p_mode;
	video_mode.width = width;
	video_mode.height = height;
}

VideoMode Main_SDL::get_video_mode() const {
	return video_mode;
}

void Main_SDL::get_fullscreen_mode_list(List<VideoMode> *r_list) const {
	ERR_FAIL_COND(!r_list);
	SDL_Rect **modes = SDL_ListModes(nullptr, SDL_FULLSCREEN | SDL_OPENGL);
	// Null: no mode at all; -1: any size will do. Neither lists anything.
	if (modes == (SDL_Rect **)0 || modes == (SDL_Rect **)-1) {
		return;
	}
	for (int i = 0; modes[i]; i++) {
		r_list->push_back(VideoMode(modes[i]->w, modes[i]->h, true, true));
	}
}

String Main_SDL::get_platform_name() {
	Renderer *current = Renderer::get_singleton();
	if (!current) {
		return "SDL+";
	}
	return "SDL+" + current->get_name();
}

String Main_SDL::get_OS_name() {
	return "Linux";
}

void Main_SDL::set_main_loop(MainLoop *p_loop) {
	if (main_loop) {
		// The installed loop may be a script's: neither it nor this object can
		// be deleted by it while the call runs.
		RunningOperation running(this);
		RunningOperation running_loop(main_loop);
		main_loop->set_main_loop(p_loop);
		return;
	}
	main_loop = p_loop;
}

MainLoop *Main_SDL::get_main_loop() {
	return main_loop;
}

void Main_SDL::resize_window(int p_width, int p_height) {
	// Keep the window's kind; without a surface, the kind the mode asks for.
	Uint32 flags = SDL_OPENGL | (video_mode.resizable ? SDL_RESIZABLE : 0);
	if (screen) {
		flags = screen->flags;
	}
	screen = SDL_SetVideoMode(p_width, p_height, desktop_bpp, flags);
	if (screen) {
		video_mode.width = screen->w;
		video_mode.height = screen->h;
	}
}

void Main_SDL::check_events() {
	SDL_Event event;
	// A quit signal becomes SDL's quit event here, behind what came before it.
	if (QuitSignals_SDL::take_quit_request()) {
		memset(&event, 0, sizeof(event));
		event.type = SDL_QUIT;
		SDL_PushEvent(&event);
	}
	while (SDL_PollEvent(&event)) {
		if (event.type == SDL_QUIT) {
			if (main_loop) {
				main_loop->request_quit();
				if (loop_must_end()) {
					return;
				}
			}
			continue;
		}
		if (event.type == SDL_VIDEORESIZE) {
			resize_window(event.resize.w, event.resize.h);
			continue;
		}

		InputEvent input;
		if (!translator.translate_event(event, input)) {
			continue;
		}
		const InputEventKey &key = input.key;
		if (input.type == InputEvent::KEY && key.pressed && !key.echo && key.scancode == KEY_m && key.mod.control && key.mod.shift) {
			MemoryPoolStatic *pool = MemoryPoolStatic::get_singleton();
			if (pool) {
				pool->debug_print_all_memory();
			}
		}
		if (main_loop) {
			main_loop->event(input);
			if (loop_must_end()) {
				return; // the rest of the events are not delivered
			}
		}
	}
}

bool Main_SDL::loop_must_end() {
	return is_stop_requested() || script_error_waits();
}

namespace {

// However a run ends, a quit signal after it asks anew: a run that a Lua
// error unwinds (from an engine call into Lua inside it) ends as it goes.
struct RunEnd {
	RunEnd() {}
	RunEnd(const RunEnd &) = delete;
	RunEnd &operator=(const RunEnd &) = delete;
	~RunEnd() {
		QuitSignals_SDL::run_ended();
	}
};

} // namespace

void Main_SDL::run() {
	if (refuse_nested_run(this)) {
		return;
	}
	ERR_FAIL_COND(!main_loop);
	const Time *time = Time::get_singleton();
	ERR_FAIL_COND(!time);
	RunEnd run_end;
	// Every call below may run script code: while the run lasts, neither this
	// object nor its loop can be deleted from there (a collection of either
	// waits for the run to end), since the run goes on using both.
	RunningOperation running(this);
	RunningOperation running_loop(main_loop);

	// A stop request ends the run after the call that made it, without finish.
	// A script override's error ends it too, with finish: the error then
	// reaches the script that called run, which an override that fails every
	// frame would otherwise never let go.
	RunScope run_scope;
	main_loop->init();
	if (is_stop_requested()) {
		return;
	}
	uint64_t previous_usec = time->get_ticks_usec();
	while (!script_error_waits()) {
		check_events();
		if (is_stop_requested()) {
			return;
		}
		if (script_error_waits()) {
			break;
		}

		uint64_t now_usec = time->get_ticks_usec();
		float frame_time = (float)((now_usec - previous_usec) * 0.000001);
		bool quit = main_loop->iteration(frame_time);
		if (is_stop_requested()) {
			return;
		}
		if (script_error_waits()) {
			break;
		}

		// Without a window surface (SDL refused the mode) there is nothing to draw on.
		if (renderer && screen && renderer->can_render()) {
			renderer->set_viewport(0, 0, screen->w, screen->h);
			main_loop->draw();
			SDL_GL_SwapBuffers();
			if (is_stop_requested()) {
				return;
			}
		}
		if (quit) {
			break;
		}
		previous_usec = now_usec;
	}
	main_loop->finish();
}

unsigned int Main_SDL::get_running_time() {
	return SDL_GetTicks();
}

void Main_SDL::delay(unsigned int p_msec) {
	SDL_Delay(p_msec);
}

Main_SDL::Main_SDL(const VideoMode &p_mode) {
	ERR_FAIL_COND(Renderer::get_singleton());

	bool video_was_running = SDL_WasInit(SDL_INIT_VIDEO) != 0;
	int err = SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
	ERR_FAIL_COND(err != 0);
	// SDL's handlers of SIGINT and SIGTERM are in place from here on: ours
	// take their place.
	QuitSignals_SDL::install();
	catch_signals_ignored_since_start(); // what the subsystems ignore, children must not inherit

	if (!video_was_running || !desktop.known) {
		read_desktop_mode();
	}
	desktop_width = desktop.width;
	desktop_height = desktop.height;
	desktop_bpp = desktop.bpp;

	SDL_EnableUNICODE(1);
	SDL_EnableKeyRepeat(KEY_REPEAT_DELAY_MSEC, KEY_REPEAT_INTERVAL_MSEC);
	SDL_JoystickEventState(SDL_ENABLE);
	for (int i = 0; i < SDL_NumJoysticks() && i < MAX_JOYSTICKS; i++) {
		joysticks[i] = SDL_JoystickOpen(i);
	}

	set_video_mode(p_mode);
	// The renderer needs the window's GL context, which exists from here on.
	renderer = Renderer::create();
}

Main_SDL::~Main_SDL() {
	if (renderer) {
		memdelete(renderer);
	}
}
