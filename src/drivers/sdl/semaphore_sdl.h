// The semaphore driver over SDL's semaphores.
#ifndef SEMAPHORE_SDL_H
#define SEMAPHORE_SDL_H

#include "os/semaphore.h"

struct SDL_semaphore;

class Semaphore_SDL : public Semaphore {
	SDL_semaphore *handle = nullptr;

	static Semaphore *create_func_SDL();

public:
	Error wait() override;
	Error try_wait() override;
	Error wait_with_timeout(int p_msec) override;
	Error post() override;
	int get() const override;

	// Makes Semaphore::create() give SDL semaphores.
	static void set_as_default();

	Semaphore_SDL();
	~Semaphore_SDL();
};

#endif
