// The thread driver over SDL's threads.
#include "drivers/sdl/thread_sdl.h"

#include <SDL_thread.h>

#include "os/memory.h"

// Runs a Thread's method on an SDL thread: creation hands the new object to SDL, which calls back
// here with it, and whichever join comes first, explicit or in the destructor, waits for the
// method to return.
int Thread_SDL::_initiate_thread(void *p_thread) {
	Thread_SDL *t = (Thread_SDL *)p_thread;
	t->method.call();
	return 0;
}

Thread *Thread_SDL::create_func_SDL(const Method &p_method, const Settings &p_settings) {
	(void)p_settings;
	Thread_SDL *t = memnew(Thread_SDL);
	if (!t) {
		return nullptr;
	}
	// Stored before the thread starts, because the new thread may call it at once.
	t->method = p_method;
	t->handle = SDL_CreateThread(_initiate_thread, t);
	if (!t->handle) {
		// No thread to join: the caller gets null and does the work itself.
		memdelete(t);
		return nullptr;
	}
	return t;
}

void Thread_SDL::wait_to_finish_func_SDL(Thread *p_thread) {
	Thread_SDL *t = dynamic_cast<Thread_SDL *>(p_thread);
	ERR_FAIL_COND(!t);
	if (!t->handle) {
		return; // joined already
	}
	SDL_WaitThread(t->handle, nullptr);
	// SDL frees the thread once joined; the null keeps the destructor from joining it again.
	t->handle = nullptr;
}

uint32_t Thread_SDL::get_thread_ID_func_SDL() {
	return SDL_ThreadID();
}

void Thread_SDL::set_as_default() {
	create_func = create_func_SDL;
	wait_to_finish_func = wait_to_finish_func_SDL;
	get_thread_ID_func = get_thread_ID_func_SDL;
}

Thread_SDL::~Thread_SDL() {
	if (handle) {
		SDL_WaitThread(handle, nullptr);
	}
}
