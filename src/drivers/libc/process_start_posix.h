// What the process sets up first, before it opens anything or starts a program: standard descriptors that are always held, and pipes whose reader has gone that only fail writes.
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

#endif
