// The application-object tests' base fixture, a main loop that records its calls, builders of the SDL events they push, and the full-screen mode query they share.
#ifndef MAIN_SDL_TEST_HELPERS_H
#define MAIN_SDL_TEST_HELPERS_H

#include <SDL.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "drivers/libc/memory_pool_static_malloc.h"
#include "drivers/libc/time_posix.h"
#include "drivers/sdl/main_sdl.h"
#include "main/main.h"
#include "main/main_loop.h"
#include "support/test_support.h"

namespace main_sdl_test {

// Records "init", "event KEY 46", "request_quit", "iteration", "draw", "finish"
// and so on, in call order. Iteration returns true on frame quit_on_frame (from 1).
class RecordingLoop : public MainLoop {
public:
	std::vector<std::string> calls;
	std::vector<InputEvent> events;
	std::vector<float> frame_times;
	std::vector<MainLoop *> offered_loops;
	int quit_on_frame = 1;
	// A real window gets pointer motions of its own (the pointer over it at start).
	bool skip_motion = false;
	int frames = 0;
	std::function<void()> on_draw;
	std::function<bool()> on_iteration; // true ends the loop early

	void event(const InputEvent &p_event) override {
		if (skip_motion && p_event.type == InputEvent::MOUSE_MOTION) {
			return;
		}
		events.push_back(p_event);
		calls.push_back("event " + std::to_string(p_event.type) + " " + std::to_string(p_event.key.scancode));
	}
	void request_quit() override { calls.push_back("request_quit"); }
	void init() override { calls.push_back("init"); }
	bool iteration(float p_time) override {
		calls.push_back("iteration");
		frame_times.push_back(p_time);
		frames++;
		bool stop = on_iteration ? on_iteration() : false;
		return stop || frames >= quit_on_frame;
	}
	void draw() override {
		calls.push_back("draw");
		if (on_draw) {
			on_draw();
		}
	}
	void finish() override { calls.push_back("finish"); }
	void set_main_loop(MainLoop *p_loop) override { offered_loops.push_back(p_loop); }

	int count(const std::string &p_call) const {
		int n = 0;
		for (const std::string &c : calls) {
			n += c == p_call;
		}
		return n;
	}
};

// A static pool that counts the memory reports asked of it.
class CountingStaticPool : public MemoryPoolStaticMalloc {
public:
	int prints = 0;
	void debug_print_all_memory() override { prints++; }
};

inline SDL_Event key_event(bool p_down, SDLKey p_sym, Uint16 p_unicode = 0, SDLMod p_mod = KMOD_NONE) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = p_down ? SDL_KEYDOWN : SDL_KEYUP;
	ev.key.type = ev.type;
	ev.key.state = p_down ? SDL_PRESSED : SDL_RELEASED;
	ev.key.keysym.sym = p_sym;
	ev.key.keysym.unicode = p_unicode;
	ev.key.keysym.mod = p_mod;
	return ev;
}

inline SDL_Event plain_event(Uint8 p_type) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = p_type;
	return ev;
}

inline SDL_Event resize_event(int p_width, int p_height) {
	SDL_Event ev = plain_event(SDL_VIDEORESIZE);
	ev.resize.w = p_width;
	ev.resize.h = p_height;
	return ev;
}

// The application-object tests' base: the SDL application object as the
// default, the clock, and events pushed into SDL's queue. The application
// object a case makes in main is deleted after it (its renderer with it); the
// SDL subsystems it started stop after the case (tests/support/engine_state.h).
class MainSDLTest : public ::testing::Test {
protected:
	TimePosix time;
	Main *main = nullptr;

	void SetUp() override {
		test_support::ensure_memory_pools();
		Main_SDL::set_as_default();
	}
	void TearDown() override {
		if (main) {
			memdelete(main);
			main = nullptr;
		}
	}
	void push(SDL_Event p_event) { ASSERT_EQ(SDL_PushEvent(&p_event), 0); }
};

// The full-screen mode list asked for with two modes already in it (1 by 2,
// then 3 by 4): what the driver lists comes after them.
inline List<VideoMode> fullscreen_modes_after_two(const Main *p_main) {
	List<VideoMode> modes;
	modes.push_back(VideoMode(1, 2));
	modes.push_back(VideoMode(3, 4));
	p_main->get_fullscreen_mode_list(&modes);
	return modes;
}

} // namespace main_sdl_test

#endif
