// QuitSignals_SDL: SIGINT and SIGTERM in place of SDL's own handlers: the first becomes SDL's quit event as before, a second one ends the program at once.
#ifndef QUIT_SIGNALS_SDL_H
#define QUIT_SIGNALS_SDL_H

// When its video part starts, SDL 1.2 turns SIGINT and SIGTERM into its quit
// event, which the run hands to the loop as request_quit. A game that never
// answers it (a loop whose iteration never returns true, script code that
// never returns) could then be ended by SIGKILL only. In place of SDL's
// handlers, the first of these signals is still made SDL's quit event, by the
// event pump; another one that comes before a run of the main loop has ended
// ends the program at once, with the status that signal gives. The handler
// only sets flags (SDL's posted the event from inside the handler, which is
// not safe there).
namespace QuitSignals_SDL {

// Puts the handler in place of the ones there now (SDL's, once its video part
// has started); a signal that is ignored stays ignored. Only the first call in
// a process does anything.
void install();
// True once for each first signal that came since the previous call: the
// event pump then posts SDL's quit event, where SDL's handler posted it.
bool take_quit_request();
// A run of the main loop has ended: the next signal is a first one again.
void run_ended();

} // namespace QuitSignals_SDL

#endif
