// The application object's creation and singleton, the video mode value, and the main loop's base.
#include <gtest/gtest.h>

#include <cmath>

#include "main/main.h"
#include "os/memory.h"
#include "support/stub_main.h"
#include "support/test_support.h"

using test_support::ReportCapture;
using test_support::StubMain;

namespace {

Main *make_stub(const VideoMode &p_mode) {
	return memnew(StubMain(p_mode));
}

class NullLoop : public MainLoop {
public:
	void event(const InputEvent &) override {}
	void request_quit() override {}
	void init() override {}
	bool iteration(float) override { return true; }
	void draw() override {}
	void finish() override {}
};

} // namespace

TEST(VideoMode, DefaultsToA640By480ResizableWindow) {
	VideoMode mode;
	EXPECT_EQ(mode.width, 640);
	EXPECT_EQ(mode.height, 480);
	EXPECT_FALSE(mode.fullscreen);
	EXPECT_TRUE(mode.resizable);
}

TEST(VideoMode, AspectIsAFloatDivision) {
	EXPECT_EQ(VideoMode(640, 480).get_aspect(), 1.3333334f);
	EXPECT_EQ(VideoMode(1024, 768, true, false).get_aspect(), 1.3333334f);
	EXPECT_TRUE(std::isinf(VideoMode(640, 0).get_aspect()));
}

TEST(Main, CreateWithoutDriverGivesNull) {
	Main::create_func = nullptr;
	ReportCapture capture;
	EXPECT_EQ(Main::create(), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !create_func ' failed. returned: __null");
	EXPECT_EQ(capture.reports()[0].file, "main/main");
}

TEST(Main, SingletonLivesWithTheLatestObject) {
	test_support::ensure_memory_pools();
	EXPECT_EQ(Main::get_singleton(), nullptr);
	Main::create_func = make_stub;
	Main *first = Main::create();
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(Main::get_singleton(), first);
	// The default argument is the default mode.
	EXPECT_EQ(first->get_video_mode().width, 640);
	EXPECT_EQ(first->get_video_mode().height, 480);

	Main *second = Main::create(VideoMode(800, 600, true, false));
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(Main::get_singleton(), second);
	EXPECT_TRUE(second->get_video_mode().fullscreen);
	memdelete(first); // not the singleton: leaves it alone
	EXPECT_EQ(Main::get_singleton(), second);
	memdelete(second);
	EXPECT_EQ(Main::get_singleton(), nullptr);
	Main::create_func = nullptr;
}

// The newest object that goes gives the singleton back to the one it took over
// from (as a script's application object, collected, gives back the program's).
TEST(Main, TheObjectTakenOverFromIsTheSingletonAgain) {
	test_support::ensure_memory_pools();
	Main::create_func = make_stub;
	Main *first = Main::create();
	Main *second = Main::create();
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	memdelete(second);
	EXPECT_EQ(Main::get_singleton(), first);
	memdelete(first);
	EXPECT_EQ(Main::get_singleton(), nullptr);
	Main::create_func = nullptr;
}

TEST(MainLoop, BaseIgnoresAnotherLoop) {
	NullLoop loop;
	NullLoop other;
	loop.set_main_loop(&other);
	loop.set_main_loop(nullptr);
	EXPECT_TRUE(loop.iteration(0));
}
