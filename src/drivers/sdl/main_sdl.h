// Main_SDL: the application object over SDL 1.2: the OpenGL window, joysticks, the event pump and the frame loop.
#ifndef MAIN_SDL_H
#define MAIN_SDL_H

#include <SDL.h>

#include "drivers/sdl/event_translator_sdl.h"
#include "main/main.h"

class Renderer;

class Main_SDL : public Main {
	enum {
		MAX_JOYSTICKS = 8,
	};

	VideoMode video_mode;
	MainLoop *main_loop = nullptr; // not owned
	EventTranslator_SDL translator;
	SDL_Surface *screen = nullptr; // null before the first mode and when SDL refused one
	SDL_Joystick *joysticks[MAX_JOYSTICKS] = {};
	Renderer *renderer = nullptr; // owned; null when construction stopped early
	// The desktop's mode, as SDL told it before its first window (an object
	// made after another was deleted gets the same).
	int desktop_width = 0;
	int desktop_height = 0;
	int desktop_bpp = 0;

	// Takes every waiting SDL event: quit and resize are handled here, input
	// events go to the loop.
	void check_events();
	void resize_window(int p_width, int p_height);
	// True when the call of the loop just made ends the run (see run).
	static bool loop_must_end();

public:
	// Installs this driver as the creator of Main.
	static void set_as_default();
	static Main *create_func_SDL(const VideoMode &p_mode);

	void set_mouse_show(bool p_show) override;
	void set_mouse_grab(bool p_grab) override;
	bool is_mouse_grab() const override;
	void get_mouse_pos(int &r_x, int &r_y) const override;
	void set_window_title(String p_title) override;
	// A full-screen mode takes the desktop's size, whatever size it asks for.
	void set_video_mode(const VideoMode &p_mode) override;
	VideoMode get_video_mode() const override;
	void get_fullscreen_mode_list(List<VideoMode> *r_list) const override;
	String get_platform_name() override;
	String get_OS_name() override;
	void set_main_loop(MainLoop *p_loop) override;
	MainLoop *get_main_loop() override;
	// Never sleeps between frames: the rate is bounded by the work and the swap.
	// While it runs, the script code it calls can delete neither this object
	// nor its loop. A quit signal (SIGINT, SIGTERM) becomes the loop's
	// request_quit; a second one before the run has ended ends the program.
	void run() override;
	unsigned int get_running_time() override;
	void delay(unsigned int p_msec) override;

	// Starts SDL's timer, video and joystick parts, opens the joysticks and the
	// window, then creates the renderer. Stops early, with a report, while a
	// renderer exists or when SDL cannot start.
	Main_SDL(const VideoMode &p_mode);
	// Deletes the renderer; the window, the joysticks and SDL stay.
	virtual ~Main_SDL();
};

#endif
