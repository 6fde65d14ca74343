// An application object without a window or input, for the tests that need one to exist: it keeps its video mode and the first main loop it is given, as the real one does.
#ifndef TEST_SUPPORT_STUB_MAIN_H
#define TEST_SUPPORT_STUB_MAIN_H

#include "main/main.h"
#include "main/main_loop.h"

namespace test_support {

class StubMain : public Main {
public:
	VideoMode mode;
	MainLoop *loop = nullptr;

	void set_mouse_show(bool) override {}
	void set_mouse_grab(bool) override {}
	bool is_mouse_grab() const override { return false; }
	void get_mouse_pos(int &r_x, int &r_y) const override { r_x = r_y = 0; }
	void set_window_title(String) override {}
	void set_video_mode(const VideoMode &p_mode) override { mode = p_mode; }
	VideoMode get_video_mode() const override { return mode; }
	void get_fullscreen_mode_list(List<VideoMode> *) const override {}
	String get_platform_name() override { return "stub"; }
	String get_OS_name() override { return "stub"; }
	void set_main_loop(MainLoop *p_loop) override {
		if (!loop) {
			loop = p_loop;
		}
	}
	MainLoop *get_main_loop() override { return loop; }
	void run() override {}
	unsigned int get_running_time() override { return 0; }
	void delay(unsigned int) override {}

	StubMain() {}
	explicit StubMain(const VideoMode &p_mode) :
			mode(p_mode) {}
};

} // namespace test_support

#endif
