// The SDL application object with a real GL window under Xvfb: frames, clear colour read back, resize, full screen, a second object after a deleted one, keys from xdotool.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <signal.h>

#include "drivers/libc/time_posix.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/sdl/main_sdl.h"
#include "drivers/sdl/main_sdl_test_helpers.h"
#include "os/memory.h"
#include "render/renderer.h"
#include "support/run_tool.h"
#include "support/test_support.h"

using namespace main_sdl_test;
using test_support::ReportCapture;

namespace {

// Runs the application object with the OpenGL renderer in a real window and checks SDL's surface,
// the reported mode and the drawn pixels. Checks of drawing sit in the loop's on_draw, which
// main->run calls after each iteration while the GL context is current. Cases about real keys hand
// a command to run_until_event, which starts xdotool from inside the running loop and stops at the
// awaited event or a time limit. Each case sets the window title first, because xdotool finds the
// window by it.
struct Pixel {
	uint8_t r, g, b, a;
};

// Needs a current GL context. The pixel starts as zeros, so a read that fails cannot pass for the
// clear colour. GL counts y from the bottom.
Pixel read_pixel(int p_x, int p_y) {
	Pixel p = { 0, 0, 0, 0 };
	glReadPixels(p_x, p_y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
	return p;
}

class MainSDLWindow : public MainSDLTest {
protected:
	void SetUp() override {
		MainSDLTest::SetUp();
		Renderer_GL14::set_as_default();
	}
	// Creation must make no report at all. A null or half-started object would otherwise only show
	// up later as odd failures in the case.
	Main *make_main(const VideoMode &p_mode = VideoMode()) {
		ReportCapture capture;
		main = Main::create(p_mode);
		// The text after the check is evaluated only when the check fails, so there is a report to
		// index by then.
		EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0] << " SDL: " << SDL_GetError();
		return main;
	}

	// Runs the loop until it has seen an event that p_match accepts, or until ten
	// seconds have passed; xdotool is started on the first frame.
	void run_until_event(RecordingLoop &p_loop, std::vector<std::string> p_xdotool, std::function<bool(const InputEvent &)> p_match) {
		// Stays -1 until the tool has started, and also if it could not start.
		pid_t tool = -1;
		uint64_t deadline = time.get_ticks_usec() + 10000000;
		// Puts the frame limit out of reach, so that on_iteration alone decides when the loop
		// ends.
		p_loop.quit_on_frame = 1 << 30;
		p_loop.on_iteration = [&]() {
			// Started from within the loop, since the window has to be handling events while
			// xdotool looks for it and gives it the focus.
			if (tool == -1) {
				tool = test_support::spawn_tool(p_xdotool);
				EXPECT_NE(tool, -1) << "xdotool could not start";
			}
			// The events of this frame have already been delivered when the iteration runs, so a
			// match ends the loop in the same frame.
			for (const InputEvent &ev : p_loop.events) {
				if (p_match(ev)) {
					return true;
				}
			}
			// Gives the other processes time to work instead of spinning through frames.
			SDL_Delay(2);
			// A tool that failed to start ends the loop on the first frame, with no wait for the
			// deadline.
			return tool == -1 || time.get_ticks_usec() > deadline;
		};
		main->set_main_loop(&p_loop);
		main->run();
		if (tool != -1) {
			// A search that never found the window would wait for ever.
			bool matched = false;
			// The loop may have ended on the deadline instead of on a match, so the events are
			// searched once more to tell the two apart.
			for (const InputEvent &ev : p_loop.events) {
				matched |= p_match(ev);
			}
			if (!matched) {
				kill(tool, SIGKILL);
			}
			// Waits for the process in either case. A killed tool does not return 0, so a timeout
			// fails here.
			EXPECT_EQ(test_support::wait_for_tool(tool), 0) << "xdotool failed";
		}
	}
};

} // namespace

TEST_F(MainSDLWindow, OpensAGLWindowAndRunsFramesInOrder) {
	ASSERT_NE(make_main(), nullptr);
	ASSERT_NE(Renderer::get_singleton(), nullptr);
	EXPECT_TRUE(Renderer::get_singleton()->can_render());
	EXPECT_EQ(main->get_platform_name(), "SDL+OpenGL");
	SDL_Surface *surface = SDL_GetVideoSurface();
	ASSERT_NE(surface, nullptr);
	EXPECT_EQ(surface->w, 640);
	EXPECT_EQ(surface->h, 480);
	EXPECT_TRUE(surface->flags & SDL_OPENGL);
	EXPECT_TRUE(surface->flags & SDL_RESIZABLE);

	RecordingLoop loop;
	loop.skip_motion = true;
	loop.quit_on_frame = 3;
	std::vector<Pixel> pixels;
	std::vector<int> viewports;
	// The viewport is read before frame_begin, to show that it was already set for the frame when
	// draw was called.
	loop.on_draw = [&]() {
		Renderer *r = Renderer::get_singleton();
		int x, y, w, h;
		r->get_viewport(x, y, w, h);
		viewports.insert(viewports.end(), { x, y, w, h });
		r->frame_begin();
		// Three different channel values, so that swapped channels would show.
		r->render_clear(Renderer::CLEAR_COLOR_DEPTH, Color(51, 102, 204));
		r->frame_end();
		pixels.push_back(read_pixel(10, 10));
		// The last column and row of a 640 by 480 window, which proves that the clear reached the
		// far corner.
		pixels.push_back(read_pixel(639, 479));
	};
	main->set_main_loop(&loop);
	main->run();

	EXPECT_EQ(loop.calls, (std::vector<std::string>{ "init", "iteration", "draw", "iteration", "draw", "iteration", "draw", "finish" }));
	// Two pixels from each of three frames.
	ASSERT_EQ(pixels.size(), 6u);
	for (const Pixel &p : pixels) {
		EXPECT_EQ(p.r, 51);
		EXPECT_EQ(p.g, 102);
		EXPECT_EQ(p.b, 204);
	}
	EXPECT_EQ(viewports, (std::vector<int>{ 0, 0, 640, 480, 0, 0, 640, 480, 0, 0, 640, 480 }));
}

// The first iteration already returns true, and the draw of that frame still comes before finish.
TEST_F(MainSDLWindow, ALoopThatQuitsAtOnceStillDrawsOnce) {
	make_main();
	RecordingLoop loop;
	loop.skip_motion = true;
	main->set_main_loop(&loop);
	push(key_event(true, SDLK_q, 'q'));
	main->run();
	EXPECT_EQ(loop.calls, (std::vector<std::string>{ "init", "event 1 62", "iteration", "draw", "finish" }));
}

TEST_F(MainSDLWindow, ResizeChangesTheModeAndTheNextViewportWithoutAnEvent) {
	make_main();
	RecordingLoop loop;
	loop.skip_motion = true;
	loop.quit_on_frame = 2;
	std::vector<int> widths;
	std::vector<int> heights;
	loop.on_draw = [&]() {
		int x, y, w, h;
		Renderer::get_singleton()->get_viewport(x, y, w, h);
		widths.push_back(w);
		heights.push_back(h);
	};
	bool pushed = false;
	// The resize is pushed during the first iteration, after that frame's events were handled. The
	// first draw therefore still sees 640 by 480, and the second frame picks the event up and
	// draws at 800 by 600.
	loop.on_iteration = [&]() {
		if (!pushed) {
			push(resize_event(800, 600));
			pushed = true;
		}
		return false;
	};
	main->set_main_loop(&loop);
	main->run();
	EXPECT_EQ(widths, (std::vector<int>{ 640, 800 }));
	EXPECT_EQ(heights, (std::vector<int>{ 480, 600 }));
	// The resize is used up by the application object and never reaches the loop as an input
	// event.
	EXPECT_TRUE(loop.events.empty());
	VideoMode mode = main->get_video_mode();
	EXPECT_EQ(mode.width, 800);
	EXPECT_EQ(mode.height, 600);
	EXPECT_TRUE(SDL_GetVideoSurface()->flags & SDL_RESIZABLE);
}

TEST_F(MainSDLWindow, FullScreenTakesTheDesktopSize) {
	make_main();
	// The 640 by 480 asked for is ignored in full screen; the mode reports the desktop's 1024 by
	// 768.
	main->set_video_mode(VideoMode(640, 480, true, false));
	VideoMode mode = main->get_video_mode();
	EXPECT_EQ(mode.width, 1024);
	EXPECT_EQ(mode.height, 768);
	EXPECT_TRUE(mode.fullscreen);
	EXPECT_FALSE(mode.resizable);
	ASSERT_NE(SDL_GetVideoSurface(), nullptr);
	EXPECT_TRUE(SDL_GetVideoSurface()->flags & SDL_FULLSCREEN);

	// Back in a window, the size asked for counts again, and so does the request for a fixed size.
	main->set_video_mode(VideoMode(320, 200, false, false));
	mode = main->get_video_mode();
	EXPECT_EQ(mode.width, 320);
	EXPECT_EQ(mode.height, 200);
	EXPECT_FALSE(SDL_GetVideoSurface()->flags & SDL_RESIZABLE);
}

// The first object's window set SDL's video information to its own size; the
// second still takes the desktop's for full screen, and draws.
TEST_F(MainSDLWindow, AnObjectMadeAfterADeletedOneOpensItsWindowOnTheDesktop) {
	ASSERT_NE(make_main(VideoMode(320, 200, false, false)), nullptr);
	// The first object and its renderer must be gone before the second is made, because creation
	// refuses to start while a renderer exists.
	memdelete(main);
	main = nullptr;
	ASSERT_NE(make_main(VideoMode(640, 480, true, false)), nullptr);
	VideoMode mode = main->get_video_mode();
	EXPECT_EQ(mode.width, 1024);
	EXPECT_EQ(mode.height, 768);
	ASSERT_NE(SDL_GetVideoSurface(), nullptr);
	EXPECT_TRUE(SDL_GetVideoSurface()->flags & SDL_FULLSCREEN);
	ASSERT_NE(Renderer::get_singleton(), nullptr);
	EXPECT_TRUE(Renderer::get_singleton()->can_render());

	// The GL drawable takes a new mode's size at the first swap after it (as
	// for any mode change), so the second frame is the one read.
	RecordingLoop loop;
	loop.skip_motion = true;
	loop.quit_on_frame = 2;
	std::vector<Pixel> corners;
	loop.on_draw = [&]() {
		Renderer *r = Renderer::get_singleton();
		r->frame_begin();
		r->render_clear(Renderer::CLEAR_COLOR_DEPTH, Color(51, 102, 204));
		r->frame_end();
		// This pixel lies inside the drawable only if it has grown to the full 1024 by 768.
		corners.push_back(read_pixel(1023, 767));
	};
	main->set_main_loop(&loop);
	main->run();
	ASSERT_EQ(corners.size(), 2u);
	EXPECT_EQ(corners[1].r, 51);
	EXPECT_EQ(corners[1].g, 102);
	EXPECT_EQ(corners[1].b, 204);
}

TEST_F(MainSDLWindow, FullScreenModesAreAppended) {
	make_main();
	List<VideoMode> modes = fullscreen_modes_after_two(main);
	// Guards the indexing below and shows that the driver listed at least one mode of its own.
	ASSERT_GT(modes.size(), 2);
	EXPECT_EQ(modes[0].width, 1);
	EXPECT_EQ(modes[1].width, 3);
	bool desktop_listed = false;
	// Starts at 2 to pass over the entries the helper put in, which are not full-screen modes from
	// the driver.
	for (int i = 2; i < modes.size(); i++) {
		EXPECT_TRUE(modes[i].fullscreen);
		EXPECT_TRUE(modes[i].resizable);
		desktop_listed |= modes[i].width == 1024 && modes[i].height == 768;
	}
	EXPECT_TRUE(desktop_listed);
}

TEST_F(MainSDLWindow, WindowTitleAndMouse) {
	make_main();
	// The two escaped bytes are one accented letter in UTF-8, so the title and the icon name must
	// both come back with the same bytes.
	main->set_window_title(String::utf8("Kestrin \xc3\xa9"));
	char *title = nullptr;
	char *icon = nullptr;
	SDL_WM_GetCaption(&title, &icon);
	EXPECT_STREQ(title, "Kestrin \xc3\xa9");
	EXPECT_STREQ(icon, "Kestrin \xc3\xa9");

	main->set_mouse_grab(true);
	EXPECT_TRUE(main->is_mouse_grab());
	main->set_mouse_grab(false);
	EXPECT_FALSE(main->is_mouse_grab());
	main->set_mouse_show(false);
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
	main->set_mouse_show(true);
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
	// Starts from -1 so that the checks below show both values were written.
	int x = -1, y = -1;
	main->get_mouse_pos(x, y);
	EXPECT_GE(x, 0);
	EXPECT_GE(y, 0);
}

TEST_F(MainSDLWindow, AKeyPressFromXdotoolArrivesAsAnInputEvent) {
	make_main();
	main->set_window_title("kestrin key test");
	RecordingLoop loop;
	loop.skip_motion = true;
	// Waits for the release rather than the press, so both events are in the list when the loop
	// ends and the press is the first of them.
	run_until_event(loop, { "xdotool", "search", "--sync", "--name", "kestrin key test", "windowfocus", "--sync", "key", "a" },
			[](const InputEvent &ev) { return ev.type == InputEvent::KEY && !ev.key.pressed; });
	ASSERT_GE(loop.events.size(), 2u);
	const InputEvent &press = loop.events[0];
	EXPECT_EQ(press.type, (uint32_t)InputEvent::KEY);
	EXPECT_TRUE(press.key.pressed);
	EXPECT_EQ(press.key.scancode, KEY_a);
	EXPECT_EQ(press.key.unicode, 'a');
	EXPECT_FALSE(press.key.echo);
	EXPECT_EQ(press.key.mod, InputModifierStatus());
}

TEST_F(MainSDLWindow, SuperFromXdotoolIsMeta) {
	make_main();
	main->set_window_title("kestrin super test");
	RecordingLoop loop;
	// Ends at the first event for C. Motions may be recorded too, as the checks pick out only that
	// key.
	run_until_event(loop, { "xdotool", "search", "--sync", "--name", "kestrin super test", "windowfocus", "--sync", "key", "super+c" },
			[](const InputEvent &ev) { return ev.type == InputEvent::KEY && ev.key.scancode == KEY_c; });
	// Super's own press arrives ahead of C, so the press is searched for instead of taken by
	// index.
	bool found = false;
	for (const InputEvent &ev : loop.events) {
		if (ev.type == InputEvent::KEY && ev.key.scancode == KEY_c && ev.key.pressed) {
			found = true;
			EXPECT_TRUE(ev.key.mod.meta);
			EXPECT_FALSE(ev.key.mod.control);
		}
	}
	EXPECT_TRUE(found);
}

TEST_F(MainSDLWindow, ControlShiftMFromXdotoolPrintsTheStaticPool) {
	make_main();
	CountingStaticPool *pool = new CountingStaticPool; // becomes the static pool
	main->set_window_title("kestrin memory test");
	RecordingLoop loop;
	// Waits until M is released, by which time its press has been handled. The presses of Ctrl and
	// Shift alone must not print, so the count is exactly one.
	run_until_event(loop, { "xdotool", "search", "--sync", "--name", "kestrin memory test", "windowfocus", "--sync", "key", "ctrl+shift+m" },
			[](const InputEvent &ev) { return ev.type == InputEvent::KEY && ev.key.scancode == KEY_m && !ev.key.pressed; });
	EXPECT_EQ(pool->prints, 1);
}
