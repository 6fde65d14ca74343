// The main-loop interface's few bodies.
#include "main/main_loop.h"

void MainLoop::set_main_loop(MainLoop *p_loop) {
	(void)p_loop;
}

MainLoop::MainLoop() {}

MainLoop::~MainLoop() {}
