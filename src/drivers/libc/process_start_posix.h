// What the process sets up first, before it opens anything or starts a program: standard descriptors that are always held, and pipes whose reader has gone that only fail writes, and no ignored signal handed to the programs it starts but those its caller ignored.
#ifndef PROCESS_START_POSIX_H
#define PROCESS_START_POSIX_H

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed (0 for
// reading, 1 and 2 for writing), so that no file, socket or pipe opened later
// takes a standard stream's place and receives what is printed there. Leaves
// open ones as they are; call it before anything opens a descriptor.
void hold_standard_descriptors();

// From here on a write to a pipe or socket whose reader has gone fails with
// EPIPE instead of ending the process, on every thread. Programs started
// afterwards, by any means (exec included), begin with SIGPIPE at its default.
void make_broken_pipes_fail_writes();

// Reads which signals the caller started the process with ignored; call it
// before any library sets a signal of its own.
void note_start_signals();

// Gives each signal that has been set to ignored since note_start_signals
// (SDL ignores SIGALRM) a handler that does nothing instead, so that the
// process still outlives it while programs started afterwards begin with it
// at its default. A signal the caller gave ignored (nohup's SIGHUP) stays
// ignored, for the programs too. Does nothing before note_start_signals.
void catch_signals_ignored_since_start();

#endif
