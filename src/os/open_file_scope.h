// OpenFileScope: a file access opened for one operation, closed again on every way out, also when a Lua error unwinds the operation.
#ifndef OPEN_FILE_SCOPE_H
#define OPEN_FILE_SCOPE_H

#include "os/file_access.h"
#include "types/no_raise_scope.h"

// For an operation that opens a caller's file access and calls out while it
// is open (a signal's slots, a script's stream, whose every read is script
// code): a Lua error raised there unwinds through the scope, which closes
// the access, so its next open is not refused as one that has a file open.
// The access stays the caller's.
class OpenFileScope {
	FileAccess *file;

public:
	// p_file is open (null: nothing to close).
	explicit OpenFileScope(FileAccess *p_file) :
			file(p_file) {}
	~OpenFileScope() {
		if (file) {
			NoRaiseScope no_raise; // (a script's stream closes through script code)
			file->close();
		}
	}
	// Closes now, where the operation's own order wants it.
	void close() {
		if (file) {
			file->close();
			file = nullptr;
		}
	}
	OpenFileScope(const OpenFileScope &) = delete;
	OpenFileScope &operator=(const OpenFileScope &) = delete;
};

#endif
