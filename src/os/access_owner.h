// AccessOwner: the one owner of a file stream or directory accessor made by its driver's create, released on every way out.
#ifndef ACCESS_OWNER_H
#define ACCESS_OWNER_H

#include "os/dir_access.h"
#include "os/file_access.h"
#include "os/memory.h"

// What the owner does before it deletes: a stream is closed through its own
// close (closing a closed stream does nothing); an accessor needs nothing.
inline void access_owner_close(FileAccess *p_file) {
	p_file->close();
}
inline void access_owner_close(DirAccess *p_dir) {
	(void)p_dir;
}

// Owns at most one accessor; a null one is allowed and owns nothing. Moves, never
// copies.
template <class T>
class AccessOwner {
	T *access = nullptr;

public:
	AccessOwner() {}
	explicit AccessOwner(T *p_access) :
			access(p_access) {}
	AccessOwner(AccessOwner &&p_other) :
			access(p_other.release()) {}
	AccessOwner &operator=(AccessOwner &&p_other) {
		if (this != &p_other) {
			reset(p_other.release());
		}
		return *this;
	}
	AccessOwner(const AccessOwner &) = delete;
	AccessOwner &operator=(const AccessOwner &) = delete;
	~AccessOwner() { reset(); }

	T *get() const { return access; }
	T *operator->() const { return access; }
	explicit operator bool() const { return access != nullptr; }

	// Gives the accessor up without closing it; the caller owns it then.
	T *release() {
		T *held = access;
		access = nullptr;
		return held;
	}
	// Closes and deletes the accessor held, if any, and owns p_access instead.
	void reset(T *p_access = nullptr) {
		T *held = access;
		access = p_access;
		if (held) {
			access_owner_close(held);
			memdelete(held);
		}
	}
};

typedef AccessOwner<FileAccess> FileAccessRef;
typedef AccessOwner<DirAccess> DirAccessRef;

#endif
