// The quit signals' handler: the first signal is noted for the event pump, a second one takes the signal's default action at once.
#include "drivers/sdl/quit_signals_sdl.h"

#include <errno.h>
#include <signal.h>
#include <string.h>

namespace {

const int QUIT_SIGNALS[] = { SIGINT, SIGTERM };

bool installed = false;

// Only the handler sets them. A quit signal came and no run has ended since;
// one came that the event pump has not posted yet.
volatile sig_atomic_t quit_asked = 0;
volatile sig_atomic_t quit_waiting = 0;

// The signal's default action, now: it is blocked while its handler runs, so
// it is let through once it is raised again.
void end_with(int p_signal) {
	signal(p_signal, SIG_DFL);
	raise(p_signal);
	sigset_t set;
	sigemptyset(&set);
	sigaddset(&set, p_signal);
	sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Only async-signal-safe calls: it may interrupt anything, script code and
// SDL's own event queue included.
void on_quit_signal(int p_signal) {
	int saved_errno = errno;
	if (quit_asked) {
		end_with(p_signal);
	}
	quit_asked = 1;
	quit_waiting = 1;
	errno = saved_errno;
}

} // namespace

void QuitSignals_SDL::install() {
	if (installed) {
		return;
	}
	installed = true;
	struct sigaction ours;
	memset(&ours, 0, sizeof(ours));
	ours.sa_handler = on_quit_signal;
	ours.sa_flags = SA_RESTART;
	// Neither signal interrupts the handler of the other.
	sigemptyset(&ours.sa_mask);
	for (int signal_number : QUIT_SIGNALS) {
		sigaddset(&ours.sa_mask, signal_number);
	}
	for (int signal_number : QUIT_SIGNALS) {
		struct sigaction before;
		if (sigaction(signal_number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
			continue; // (SDL leaves an ignored signal ignored too)
		}
		sigaction(signal_number, &ours, nullptr);
	}
}

bool QuitSignals_SDL::take_quit_request() {
	if (!quit_waiting) {
		return false;
	}
	quit_waiting = 0;
	return true;
}

void QuitSignals_SDL::run_ended() {
	quit_asked = 0;
}
