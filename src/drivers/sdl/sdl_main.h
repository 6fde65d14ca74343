// The engine's start-up entry, called by the program's main().
#ifndef SDL_MAIN_H
#define SDL_MAIN_H

// Runs the whole program and returns its exit status: 1 when the arguments
// had to come from the file "cmdline" beside the executable and it cannot be
// opened, or when the main script could not be found, did not compile or
// raised an error; 0 otherwise. SDL 1.2 on Linux does not rename main, so the
// program's own main() calls this.
extern "C" int SDL_main(int argc, char *argv[]);

// Creates every process-wide service and driver and reads the configuration,
// in their fixed order. Called once, by SDL_main, before anything else of the
// engine is used; the services live until the process ends.
void init_sdl(int argc, char *argv[]);

#endif
