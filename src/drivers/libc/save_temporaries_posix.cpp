// The numbered temporaries of one path on disk: locked by their running save, reclaimed from the top down once it has ended.
#include "drivers/libc/save_temporaries_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/save_temporaries.h"

namespace {

const int CREATE_FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

bool same_file(const struct stat &p_a, const struct stat &p_b) {
	return p_a.st_dev == p_b.st_dev && p_a.st_ino == p_b.st_ino;
}

// True when p_name still names the file p_fd is open on, r_held.
bool names_file(const std::string &p_name, int p_fd, struct stat &r_held) {
	struct stat named;
	return fstat(p_fd, &r_held) == 0 && lstat(p_name.c_str(), &named) == 0 && same_file(r_held, named);
}

enum Reclaim {
	RECLAIM_FREE, // nothing had the name (any more)
	RECLAIM_REMOVED, // an ended save's temporary, removed
	RECLAIM_KEPT, // a running save's, or something that is not a temporary of ours
};

// Looked at without following a link and without opening anything but a
// regular file (opening a device or a FIFO may block or act); removed only
// while locked, and only if the name is still the file that was locked.
Reclaim reclaim(const std::string &p_name) {
	struct stat st;
	if (lstat(p_name.c_str(), &st) != 0) {
		return errno == ENOENT ? RECLAIM_FREE : RECLAIM_KEPT;
	}
	if (!S_ISREG(st.st_mode)) {
		return RECLAIM_KEPT;
	}
	int fd = open(p_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0) {
		return errno == ENOENT ? RECLAIM_FREE : RECLAIM_KEPT;
	}
	Reclaim result = RECLAIM_KEPT;
	struct stat held;
	if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
		struct stat named;
		if (lstat(p_name.c_str(), &named) != 0) {
			result = RECLAIM_FREE; // another save reclaimed it first
		} else if (same_file(held, named) && unlink(p_name.c_str()) == 0) {
			result = RECLAIM_REMOVED;
		}
	}
	close(fd);
	return result;
}

} // namespace

std::string SaveTemporariesPosix::name(int p_which) const {
	return save_temporary_path(path, p_which);
}

bool SaveTemporariesPosix::taken(int p_which) const {
	struct stat st;
	return lstat(name(p_which).c_str(), &st) == 0;
}

void SaveTemporariesPosix::fill_down(int p_which) const {
	for (int which = p_which; which >= 0 && !taken(which); which--) {
		int fd = open(name(which).c_str(), CREATE_FLAGS, 0600);
		if (fd < 0) {
			return; // taken meanwhile by another save, or nothing can be made here
		}
		close(fd);
	}
}

int SaveTemporariesPosix::reclaim_ended() const {
	int top = 0;
	while (top < SAVE_TEMPORARY_NAMES && taken(top)) {
		top++;
	}
	while (top > 0) {
		int which = top - 1;
		if (reclaim(name(which)) == RECLAIM_KEPT) {
			break;
		}
		if (top < SAVE_TEMPORARY_NAMES && taken(top)) {
			// A save made the name above while this one was freed.
			fill_down(which);
			break;
		}
		top = which;
	}
	return top;
}

int SaveTemporariesPosix::create(int &r_which, Error &r_error, struct stat &r_made) const {
	int which = 0;
	bool reclaimed = false;
	for (int tries = 0; which < SAVE_TEMPORARY_NAMES && tries < 2 * SAVE_TEMPORARY_NAMES; tries++) {
		std::string temporary = name(which);
		int fd = open(temporary.c_str(), CREATE_FLAGS, 0600);
		if (fd < 0) {
			if (errno != EEXIST) {
				r_error = ERR_FILE_CANT_OPEN;
				return -1;
			}
			if (!reclaimed) {
				// With the first name free no other is taken: only now is
				// there anything to reclaim, and the free names then begin
				// after the last that stays.
				reclaimed = true;
				which = reclaim_ended();
			} else {
				which++;
			}
			continue;
		}
		// Until it is locked, another save's walk may take it for an ended
		// one and remove it: locked, it must still be the file of its name.
		bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
		if (!locked || !names_file(temporary, fd, r_made)) {
			close(fd);
			continue; // the same name again
		}
		if (which > 0) {
			fill_down(which - 1);
		}
		r_which = which;
		return fd;
	}
	r_error = ERR_ALREADY_EXISTS;
	return -1;
}

void SaveTemporariesPosix::remove(int p_which, int p_lock_fd) const {
	std::string temporary = name(p_which);
	struct stat held;
	if (names_file(temporary, p_lock_fd, held)) {
		unlink(temporary.c_str());
	}
}

bool SaveTemporariesPosix::freed(int p_which) const {
	if (p_which + 1 < SAVE_TEMPORARY_NAMES && taken(p_which + 1)) {
		fill_down(p_which);
		return true;
	}
	return false;
}
