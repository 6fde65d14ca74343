// The thread driver over SDL's threads.
#ifndef THREAD_SDL_H
#define THREAD_SDL_H

#include "os/thread.h"

struct SDL_Thread;

// The priority of the settings is received and not applied.
class Thread_SDL : public Thread {
	SDL_Thread *handle = nullptr;
	Method method; // the thread's own copy

	static int _initiate_thread(void *p_thread);

	static Thread *create_func_SDL(const Method &p_method, const Settings &p_settings);
	static void wait_to_finish_func_SDL(Thread *p_thread);
	static uint32_t get_thread_ID_func_SDL();

public:
	// Makes Thread::create, wait_to_finish and get_thread_ID use SDL.
	static void set_as_default();

	Thread_SDL() {}
	// Joins a thread not joined yet, so that its method never outlives the object.
	~Thread_SDL();
};

#endif
