// Something made where a deleted file or folder was, at the inode the file system freed with it (a save folder put back from a backup, a database made anew), and the oracle of what tells it from the deleted one.
#ifndef TEST_SUPPORT_FREED_INODE_H
#define TEST_SUPPORT_FREED_INODE_H

#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// Makes a file or folder with p_make (given a name beside p_path) again and
// again until one has the inode p_inode, freed when the last holder of a
// deleted file let go: ext4 gives the lowest free inode of the folder's group
// to the next thing made there, and the ones made before take the lower free
// ones. The one of that inode, or else the last one made, is renamed to
// p_path; the others are removed. True when the thing at p_path has the inode.
inline bool make_at_freed_inode(const std::string &p_path, uint64_t p_inode,
		const std::function<void(const std::string &)> &p_make) {
	std::vector<std::string> fillers;
	std::string made;
	for (int i = 0; i < 4096; i++) {
		made = p_path + ".made" + std::to_string(i);
		p_make(made);
		struct stat st;
		if (stat(made.c_str(), &st) != 0 || (uint64_t)st.st_ino == p_inode) {
			break;
		}
		fillers.push_back(made);
	}
	if (!fillers.empty() && fillers.back() == made) {
		fillers.pop_back();
	}
	std::error_code ec;
	std::filesystem::rename(made, p_path, ec);
	for (const std::string &filler : fillers) {
		std::filesystem::remove_all(filler, ec);
	}
	struct stat st;
	return stat(p_path.c_str(), &st) == 0 && (uint64_t)st.st_ino == p_inode;
}

// The file handle that the file system gives the path and the birth time
// that statx gives it, as text, or "" for neither: the oracle.
inline std::string birth_mark(const std::string &p_path) {
	std::string mark;
	alignas(struct file_handle) unsigned char storage[sizeof(struct file_handle) + MAX_HANDLE_SZ];
	struct file_handle *handle = (struct file_handle *)storage;
	const unsigned char *bytes = storage + offsetof(struct file_handle, f_handle);
	handle->handle_bytes = MAX_HANDLE_SZ;
	int mount_id = 0;
	if (name_to_handle_at(AT_FDCWD, p_path.c_str(), handle, &mount_id, AT_SYMLINK_FOLLOW) == 0) {
		mark = "h" + std::to_string(handle->handle_type) + ".";
		for (unsigned i = 0; i < handle->handle_bytes && i < MAX_HANDLE_SZ; i++) {
			char hex[3];
			snprintf(hex, sizeof(hex), "%02x", bytes[i]);
			mark += hex;
		}
	}
	struct statx stx;
	if (statx(AT_FDCWD, p_path.c_str(), 0, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME)) {
		char text[48];
		snprintf(text, sizeof(text), "b%lld.%09u", (long long)stx.stx_btime.tv_sec, (unsigned)stx.stx_btime.tv_nsec);
		mark += (mark.empty() ? "" : ":") + std::string(text);
	}
	return mark;
}

} // namespace test_support

#endif
