// A save run in a child process that stops in the middle of its writing until the test lets it go on or kills it, as a player's program is killed mid-save.
#ifndef TEST_SUPPORT_STALLED_SAVE_H
#define TEST_SUPPORT_STALLED_SAVE_H

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "drivers/libc/file_access_posix.h"
#include "os/memory.h"

namespace test_support {

// The engine's file driver that stops at its first write once it has
// stored a given number of bytes: it says so on one pipe and waits for a
// word on another ("g" goes on, an end of the pipe too).
class StallingFile : public FileAccessPosix {
	static FileAccess *create_stalling() { return memnew(StallingFile); }

	void count(long p_bytes) {
		if (stalled || stalled_at < 0) {
			return;
		}
		stored += p_bytes;
		if (stored < stalled_at) {
			return;
		}
		stalled = true;
		char word = 's';
		if (write(tell_fd, &word, 1) != 1) {
			return;
		}
		(void)read(wait_fd, &word, 1);
	}

public:
	static inline int tell_fd = -1;
	static inline int wait_fd = -1;
	// Bytes stored before the stall; -1: never stalls.
	static inline long stalled_at = -1;
	static inline long stored = 0;
	static inline bool stalled = false;

	// Every FileAccess::create() of this process gives a stalling stream.
	static void install() { create_func = create_stalling; }

	// Blocks reach it byte by byte: the driver's own block writes are for its own class only.
	void store_8(uint8_t p_byte) override {
		count(1);
		FileAccessPosix::store_8(p_byte);
	}
};

// One save in a forked child, through stalling streams: the child stops
// after p_stall_after bytes, and the test kills it there or lets it finish.
// The child's exit status is the save's Error.
class StalledSave {
	pid_t pid = -1;
	int to_child = -1;
	int from_child = -1;
	int status = -1;

	void close_pipes() {
		if (to_child >= 0) {
			::close(to_child);
		}
		if (from_child >= 0) {
			::close(from_child);
		}
		to_child = from_child = -1;
	}

public:
	StalledSave() {}
	StalledSave(const StalledSave &) = delete;
	StalledSave &operator=(const StalledSave &) = delete;
	~StalledSave() { kill(); }

	// Starts the child and waits until it stalls: false when it could not
	// start or ended before it stalled (its status is then kept).
	bool start(const std::function<int()> &p_save, long p_stall_after = 1) {
		int down[2], up[2];
		if (pipe(down) != 0) {
			return false;
		}
		if (pipe(up) != 0) {
			::close(down[0]);
			::close(down[1]);
			return false;
		}
		fflush(stdout);
		fflush(stderr);
		pid = fork();
		if (pid == 0) {
			::close(down[1]);
			::close(up[0]);
			StallingFile::tell_fd = up[1];
			StallingFile::wait_fd = down[0];
			StallingFile::stalled_at = p_stall_after;
			StallingFile::install();
			_exit(p_save() & 0xFF); // no exit handlers of the test program in the child
		}
		::close(down[0]);
		::close(up[1]);
		to_child = down[1];
		from_child = up[0];
		if (pid < 0) {
			close_pipes();
			return false;
		}
		char word = 0;
		if (read(from_child, &word, 1) != 1) {
			wait();
			return false;
		}
		return true;
	}
	// Lets the stalled child finish; its save's Error, or -1 when it did not exit.
	int resume() {
		if (to_child >= 0 && write(to_child, "g", 1) != 1) {
			return -1;
		}
		return wait();
	}
	// Ends the child at once, where it stands, as SIGKILL ends a program.
	void kill() {
		if (pid > 0) {
			::kill(pid, SIGKILL);
			wait();
		}
	}
	int wait() {
		if (pid > 0) {
			int st = 0;
			if (waitpid(pid, &st, 0) == pid && WIFEXITED(st)) {
				status = WEXITSTATUS(st);
			}
			pid = -1;
		}
		close_pipes();
		return status;
	}
};

} // namespace test_support

#endif
