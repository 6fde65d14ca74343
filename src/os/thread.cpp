// The thread factory and its driver hooks.
#include "os/thread.h"

// Forwards each thread operation to a hook the driver fills in; while a hook is null, its
// operation falls back quietly, with no report.
Thread::CreateFunc Thread::create_func = nullptr;
Thread::WaitToFinishFunc Thread::wait_to_finish_func = nullptr;
Thread::GetThreadIDFunc Thread::get_thread_ID_func = nullptr;

Thread *Thread::create(const Method &p_method) {
	return create(p_method, Settings());
}

Thread *Thread::create(const Method &p_method, const Settings &p_settings) {
	if (!create_func) {
		return nullptr;
	}
	return create_func(p_method, p_settings);
}

void Thread::wait_to_finish(Thread *p_thread) {
	if (!wait_to_finish_func) {
		return;
	}
	wait_to_finish_func(p_thread);
}

uint32_t Thread::get_thread_ID() {
	// Without a driver every thread gets 0, so the value cannot tell threads apart.
	if (!get_thread_ID_func) {
		return 0;
	}
	return get_thread_ID_func();
}
