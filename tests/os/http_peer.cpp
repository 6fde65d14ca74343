// Network test support: the services the clients need, and the Python HTTP peer process.
#include "os/http_peer.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "drivers/libc/tcp_client_posix.h"
#include "drivers/libc/time_posix.h"
#include "drivers/sdl/thread_sdl.h"
#include "os/memory.h"
#include "os/resolver.h"
#include "support/engine_state.h"
#include "support/fake_time.h"

extern char **environ;

namespace net_test {

namespace {

// The process's clock for the network tests: a POSIX clock whose sleeps are
// cut short while it is kept awake, so that a resolver's thread, which sleeps
// half a second between looks at its queue, answers or ends without waiting
// that out.
class WakeableTime : public TimePosix {
	mutable std::mutex mutex;
	mutable std::condition_variable woken;
	int awake = 0;

public:
	void delay_usec(uint32_t p_usec) const override {
		std::unique_lock<std::mutex> lock(mutex);
		if (awake > 0) {
			lock.unlock();
			// Still a short sleep, so that the sleeper looks again soon without spinning.
			usleep(p_usec < 1000 ? p_usec : 1000);
			return;
		}
		woken.wait_for(lock, std::chrono::microseconds(p_usec), [this] { return awake > 0; });
	}
	void keep_awake(bool p_awake) {
		{
			std::lock_guard<std::mutex> lock(mutex);
			awake += p_awake ? 1 : -1;
		}
		woken.notify_all();
	}
};

WakeableTime *process_clock = nullptr;
Resolver *shared_resolver = nullptr;

void stop(Resolver *p_resolver) {
	test_support::retire_from_process(p_resolver);
	Awake awake;
	memdelete(p_resolver);
}

// The stop a test clock calls: only the resolver made here, never a case's own.
void stop_shared_resolver() {
	if (shared_resolver) {
		stop(shared_resolver);
		shared_resolver = nullptr;
	}
}

} // namespace

Awake::Awake() {
	held = process_clock != nullptr;
	if (held) {
		process_clock->keep_awake(true);
	}
}

Awake::~Awake() {
	if (held) {
		process_clock->keep_awake(false);
	}
}

void ensure_process_clock() {
	if (!Time::get_singleton()) {
		// Kept: the resolver's thread sleeps through it until the process ends.
		process_clock = new WakeableTime;
		test_support::keep_for_process(process_clock);
	}
}

void ensure_network_services() {
	Thread_SDL::set_as_default();
	TcpClientPosix::set_as_default();
	ensure_process_clock();
	if (!Resolver::get_singleton()) {
		shared_resolver = memnew(Resolver);
		test_support::keep_for_process(shared_resolver);
		// A test clock made or ended later would be called by the resolver's thread.
		test_support::clock_user_stop = &stop_shared_resolver;
	}
}

void retire_shared_resolver() {
	if (Resolver *resolver = Resolver::get_singleton()) {
		if (resolver == shared_resolver) {
			shared_resolver = nullptr;
		}
		stop(resolver);
	}
}

void nap() {
	// Awake meanwhile: a name queued before the nap is looked up during it.
	Awake awake;
	usleep(1000);
}

bool HttpPeer::start() {
	char dir_template[] = "/tmp/kestrin-http-peer-XXXXXX";
	if (!mkdtemp(dir_template)) {
		return false;
	}
	dump_dir = dir_template;

	int in_pipe[2];
	int out_pipe[2];
	if (pipe2(in_pipe, O_CLOEXEC) != 0) {
		return false;
	}
	if (pipe2(out_pipe, O_CLOEXEC) != 0) {
		close(in_pipe[0]);
		close(in_pipe[1]);
		return false;
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
	posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
	const char *python = KESTRIN_TEST_PYTHON;
	const char *script = KESTRIN_TEST_HTTP_PEER;
	char *argv[] = { (char *)python, (char *)script, (char *)dump_dir.c_str(), nullptr };
	int err = posix_spawn(&pid, python, &actions, nullptr, argv, environ);
	posix_spawn_file_actions_destroy(&actions);
	close(in_pipe[0]);
	close(out_pipe[1]);
	to_peer = in_pipe[1];
	from_peer = out_pipe[0];
	if (err != 0) {
		pid = -1;
		return false;
	}

	std::string line;
	long long deadline = now_msec() + WAIT_MSEC;
	while (line.find('\n') == std::string::npos) {
		long long left = deadline - now_msec();
		if (left <= 0) {
			return false;
		}
		struct pollfd p = { from_peer, POLLIN, 0 };
		if (::poll(&p, 1, (int)left) <= 0) {
			continue;
		}
		char buf[64];
		ssize_t n = ::read(from_peer, buf, sizeof(buf));
		if (n <= 0) {
			return false;
		}
		line.append(buf, (size_t)n);
	}
	peer_port = atoi(line.c_str());
	return peer_port > 0;
}

std::string HttpPeer::request(int p_index) const {
	std::string path = dump_dir + "/request-" + std::to_string(p_index) + ".bin";
	long long deadline = now_msec() + WAIT_MSEC;
	while (access(path.c_str(), F_OK) != 0) {
		if (now_msec() > deadline) {
			return std::string();
		}
		nap();
	}
	std::ifstream f(path, std::ios::binary);
	std::stringstream ss;
	ss << f.rdbuf();
	return ss.str();
}

HttpPeer::~HttpPeer() {
	if (to_peer != -1) {
		close(to_peer);
	}
	if (from_peer != -1) {
		close(from_peer);
	}
	if (pid > 0) {
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
	}
	if (!dump_dir.empty()) {
		DIR *d = opendir(dump_dir.c_str());
		if (d) {
			while (struct dirent *e = readdir(d)) {
				std::string name = e->d_name;
				if (name != "." && name != "..") {
					unlink((dump_dir + "/" + name).c_str());
				}
			}
			closedir(d);
		}
		rmdir(dump_dir.c_str());
	}
}

} // namespace net_test
