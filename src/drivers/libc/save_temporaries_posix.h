// The numbered temporaries of one path on disk: a running save locks its own, and a save reclaims those whose save has ended.
#ifndef SAVE_TEMPORARIES_POSIX_H
#define SAVE_TEMPORARIES_POSIX_H

#include <sys/stat.h>

#include <string>

#include "types/error_list.h"

// A save holds an exclusive flock on its temporary from the moment it makes
// it until the save ends, so a temporary that can be locked belongs to a save
// that has ended (a killed process's locks go with it). The temporaries of a
// path hold its first numbers, without a gap, so a walk from number 0 up to
// the first free name sees every one at the cost of one look per temporary
// (a single look when there is none): ended ones are removed from the top
// down, and one that cannot be removed because a running save's lies above
// it stays until a save that ends later removes it. A name freed below one
// in use is taken again at once by an empty file that the next walk removes.
// Saves of one path in other processes keep to the same rules; what they do
// at once on both sides of a name is checked again after each step.
class SaveTemporariesPosix {
	std::string path;

	bool taken(int p_which) const;
	// Fills free names from p_which down to the first taken one.
	void fill_down(int p_which) const;

public:
	// p_path in UTF-8, its prefixes expanded.
	explicit SaveTemporariesPosix(const std::string &p_path) :
			path(p_path) {}

	// Removes the temporaries of ended saves, from the highest number down to
	// the first one that stays; the number after that one.
	int reclaim_ended() const;
	// Makes a temporary of its own, mode 0600, at the first free name (once
	// the temporaries of ended saves are reclaimed), and locks it: its
	// descriptor (open for writing) and number, or -1 with
	// ERR_ALREADY_EXISTS when every name is taken, or ERR_FILE_CANT_OPEN
	// when none can be made. r_made: the file as made.
	int create(int &r_which, Error &r_error, struct stat &r_made) const;
	// Removes the temporary p_which when it is still the file p_lock_fd is open on.
	void remove(int p_which, int p_lock_fd) const;
	// Keeps the numbering whole after the temporary p_which has gone; true
	// when a temporary stands above it.
	bool freed(int p_which) const;
	// The p_which-th temporary's name.
	std::string name(int p_which) const;
};

#endif
