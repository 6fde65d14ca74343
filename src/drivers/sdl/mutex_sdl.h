// The mutex driver over SDL's mutexes.
#ifndef MUTEX_SDL_H
#define MUTEX_SDL_H

#include "os/mutex.h"

struct SDL_mutex;

// SDL's mutex is recursive for the thread that holds it; it cannot try_lock.
class Mutex_SDL : public Mutex {
	SDL_mutex *handle = nullptr;

	static Mutex *create_func_SDL();

public:
	void lock() override;
	void unlock() override;
	// Never takes the mutex: reports and answers false.
	bool try_lock() override;

	// Makes Mutex::create() give SDL mutexes.
	static void set_as_default();

	Mutex_SDL();
	~Mutex_SDL();
};

#endif
