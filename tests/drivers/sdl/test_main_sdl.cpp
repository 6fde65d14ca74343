// The SDL application object without a GL window (SDL's dummy video): event pump, loop order, refusals and queries.
#include <gtest/gtest.h>

#include "drivers/libc/time_posix.h"
#include "drivers/sdl/main_sdl.h"
#include "drivers/sdl/main_sdl_test_helpers.h"
#include "os/memory.h"
#include "render/renderer.h"
#include "support/fake_renderer.h"
#include "support/test_support.h"

using namespace main_sdl_test;
using test_support::FakeRenderer;
using test_support::ReportCapture;

namespace {

// Runs the SDL application object with a fake renderer in place of OpenGL, so no window is needed.
// The fixture installs this function as Renderer::create_func, and Main::create then builds the
// renderer through it. Cases push events into SDL's queue first, call run, and read the order of
// calls from a RecordingLoop. The object is kept in the base fixture's main, which deletes it
// after the case; a case that deletes it earlier must set main to null.
Renderer *make_fake_renderer() {
	return memnew(FakeRenderer);
}

class MainSDLDummy : public MainSDLTest {
protected:
	// The base comes first, as it makes Main_SDL the default; the renderer hook must also be in
	// place before Main::create is called.
	void SetUp() override {
		MainSDLTest::SetUp();
		Renderer::create_func = make_fake_renderer;
	}
	// Collects the reports made during creation, so a case that checks reports starts its own
	// capture afterwards and sees only later ones.
	Main *make_main() {
		ReportCapture quiet;
		main = Main::create();
		return main;
	}
};

} // namespace

TEST_F(MainSDLDummy, CreateGivesTheSingletonWithTheDefaultMode) {
	ASSERT_NE(make_main(), nullptr);
	EXPECT_EQ(Main::get_singleton(), main);
	EXPECT_NE(dynamic_cast<Main_SDL *>(main), nullptr);
	VideoMode mode = main->get_video_mode();
	EXPECT_EQ(mode.width, 640);
	EXPECT_EQ(mode.height, 480);
	EXPECT_FALSE(mode.fullscreen);
	EXPECT_TRUE(mode.resizable);
	ASSERT_NE(Renderer::get_singleton(), nullptr);
	EXPECT_EQ(main->get_platform_name(), "SDL+Fake");
	EXPECT_EQ(main->get_OS_name(), "Linux");

	// Deleted here rather than in TearDown, so that both singletons can be checked once it is
	// gone.
	memdelete(main);
	main = nullptr;
	EXPECT_EQ(Main::get_singleton(), nullptr);
	// The application object owned the renderer.
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
}

TEST_F(MainSDLDummy, RefusesToStartWhileARendererExists) {
	FakeRenderer existing;
	ReportCapture capture;
	// Calls create directly because make_main would wrap it in a capture of its own, and this case
	// needs the report.
	main = Main::create();
	ASSERT_NE(main, nullptr);
	EXPECT_EQ(capture.single(), "Condition ' Renderer::get_singleton() ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "drivers/sdl/main_sdl");
	EXPECT_EQ(Main::get_singleton(), main);
	EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
	EXPECT_EQ(Renderer::get_singleton(), &existing);

	// Drops the first report, since single is about to check the one from set_video_mode.
	capture.clear();
	main->set_video_mode(VideoMode(800, 600));
	EXPECT_EQ(capture.single(), "Condition ' !SDL_WasInit(SDL_INIT_VIDEO) ' failed.");
	EXPECT_EQ(main->get_video_mode().width, 640);

	// It still runs a loop, without drawing.
	RecordingLoop loop;
	main->set_main_loop(&loop);
	main->run();
	EXPECT_EQ(loop.calls, (std::vector<std::string>{ "init", "iteration", "finish" }));
	// The object must go while the renderer on the stack still exists. It did not create that
	// renderer, so it leaves it in place.
	memdelete(main);
	main = nullptr;
	EXPECT_EQ(Renderer::get_singleton(), &existing);
}

TEST_F(MainSDLDummy, RunWithoutLoopReports) {
	make_main();
	ReportCapture capture;
	main->run();
	EXPECT_EQ(capture.single(), "Condition ' !main_loop ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "drivers/sdl/main_sdl");
}

// A second set_main_loop does not replace the loop; it is passed to the first loop's own
// set_main_loop, and the second hears nothing.
TEST_F(MainSDLDummy, TheFirstLoopStaysAndHearsOfLaterOnes) {
	make_main();
	RecordingLoop first;
	RecordingLoop second;
	EXPECT_EQ(main->get_main_loop(), nullptr);
	main->set_main_loop(&first);
	main->set_main_loop(&second);
	EXPECT_EQ(main->get_main_loop(), &first);
	EXPECT_EQ(first.offered_loops, (std::vector<MainLoop *>{ &second }));
	EXPECT_TRUE(second.offered_loops.empty());
}

// The whole queue is emptied before the first iteration, with the close request kept in its place
// between the two key events. The second frame finds no events, so its iteration follows directly.
TEST_F(MainSDLDummy, EventsReachTheLoopInOrderBeforeTheFramesIteration) {
	make_main();
	RecordingLoop loop;
	loop.quit_on_frame = 2;
	main->set_main_loop(&loop);
	push(key_event(true, SDLK_a, 'a'));
	push(plain_event(SDL_QUIT));
	push(plain_event(SDL_ACTIVEEVENT)); // not an input event: dropped
	push(key_event(false, SDLK_a));
	main->run();
	EXPECT_EQ(loop.calls, (std::vector<std::string>{ "init", "event 1 46", "request_quit", "event 1 46", "iteration", "iteration", "finish" }));
	ASSERT_EQ(loop.events.size(), 2u);
	EXPECT_TRUE(loop.events[0].key.pressed);
	EXPECT_EQ(loop.events[0].key.unicode, 'a');
	EXPECT_FALSE(loop.events[1].key.pressed);
	// A close request alone did not end the loop.
	EXPECT_EQ(loop.frames, 2);
	for (float t : loop.frame_times) {
		EXPECT_GE(t, 0.0f);
		EXPECT_LT(t, 5.0f);
	}
}

TEST_F(MainSDLDummy, RunCanBeCalledAgain) {
	make_main();
	RecordingLoop loop;
	main->set_main_loop(&loop);
	// frames keeps counting across runs: it is 1 after the first and 2 after the second, both at
	// least quit_on_frame, so each run lasts one iteration.
	main->run();
	main->run();
	EXPECT_EQ(loop.count("init"), 2);
	EXPECT_EQ(loop.count("finish"), 2);
}

TEST_F(MainSDLDummy, ControlShiftMPrintsTheStaticPoolOncePerPress) {
	make_main();
	CountingStaticPool *pool = new CountingStaticPool; // becomes the static pool
	RecordingLoop loop;
	main->set_main_loop(&loop);
	SDLMod ctrl_shift = (SDLMod)(KMOD_LCTRL | KMOD_LSHIFT);
	// Of these six events, only the first is a fresh press of M with both modifiers, so only it
	// prints. The others are repeats, lack a modifier, are a release or are another key.
	push(key_event(true, SDLK_m, 13, ctrl_shift));
	push(key_event(true, SDLK_m, 13, ctrl_shift)); // a repeat: echo
	push(key_event(true, SDLK_m, 13, KMOD_LCTRL));
	push(key_event(true, SDLK_m, 'M', KMOD_LSHIFT));
	push(key_event(false, SDLK_m, 0, ctrl_shift));
	push(key_event(true, SDLK_n, 14, ctrl_shift));
	main->run();
	EXPECT_EQ(pool->prints, 1);
	// Every press still reached the loop.
	EXPECT_EQ(loop.events.size(), 6u);
	EXPECT_TRUE(loop.events[1].key.echo);

	// The right-hand modifiers count too. N was the last key remembered, so this M is not an echo.
	push(key_event(true, SDLK_m, 13, (SDLMod)(KMOD_RCTRL | KMOD_RSHIFT)));
	main->run();
	EXPECT_EQ(pool->prints, 2);
}

TEST_F(MainSDLDummy, WithoutGLWindowNothingIsDrawn) {
	make_main();
	RecordingLoop loop;
	loop.quit_on_frame = 3;
	main->set_main_loop(&loop);
	main->run();
	EXPECT_EQ(loop.count("draw"), 0);
	EXPECT_EQ(loop.count("iteration"), 3);
}

TEST_F(MainSDLDummy, FullScreenListWithoutModesAddsNothing) {
	make_main();
	List<VideoMode> modes = fullscreen_modes_after_two(main);
	// The dummy driver accepts any size, which lists nothing.
	EXPECT_EQ(modes.size(), 2);
}

TEST_F(MainSDLDummy, RunningTimeAndDelayUseSDLsClock) {
	make_main();
	unsigned int before = main->get_running_time();
	main->delay(5);
	// Only a lower bound, since the system may resume the process later than asked.
	EXPECT_GE(main->get_running_time() - before, 5u);
}
