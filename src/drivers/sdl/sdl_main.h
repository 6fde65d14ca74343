// The engine's start-up entry, called by the program's main().
#ifndef SDL_MAIN_H
#define SDL_MAIN_H

// Runs the whole program and returns its exit status. SDL 1.2 on Linux does not
// rename main, so the program's own main() calls this.
extern "C" int SDL_main(int argc, char *argv[]);

#endif
