// The abstract file stream every subsystem reads and writes files through.
#ifndef FILE_ACCESS_H
#define FILE_ACCESS_H

#include <stdint.h>

#include "types/error_list.h"
#include "types/string/rstring.h"

// A byte stream with a position, opened by path and mode. A driver implements
// get_8 and store_8; values of 16, 32 and 64 bits are composed from them here,
// little-endian unless the endian swap flag is set. Used by one thread at a time.
class FileAccess {
public:
	enum ModeFlags {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
	};

	enum {
		SCRAMBLE_KEY_LENGTH = 15,
	};

	typedef FileAccess *(*CreateFunc)();

protected:
	// Set once at start-up by the driver's set_as_default, before other threads exist.
	static CreateFunc create_func;

private:
	bool endian_swap = false;
	bool encrypt = false;

public:
	// Every path passes through fix_path first.
	virtual Error open(String p_path, int p_mode_flags) = 0;
	// A save that replaces the file at p_path: open_replacement opens the
	// stream the new content is written through, then commit_replacement or
	// abandon_replacement ends it (given the same path); the stream is closed
	// after either. The disk's driver writes beside the path and moves the
	// new file onto it only at a commit that succeeds. This base, for a
	// stream that is not the disk's own, opens p_path for WRITE and writes
	// it in place; its abandon only closes. Not in the script API, so a
	// script's stream is always written this way, through its own open.
	virtual Error open_replacement(String p_path);
	// OK when no write, flush or close failed and, for a p_expected_length of
	// 0 or more, the file holds that many bytes; otherwise
	// ERR_FILE_CANT_WRITE, and the disk's driver keeps the old file.
	virtual Error commit_replacement(String p_path, int64_t p_expected_length);
	virtual void abandon_replacement(String p_path);
	// Closing a closed stream does nothing.
	virtual void close() = 0;
	virtual bool is_open() const = 0;

	virtual void seek(uint32_t p_position) = 0;
	// Relative to the end; 0 is the end itself.
	virtual void seek_end(int32_t p_position = 0) = 0;
	virtual uint32_t get_pos() = 0;
	// The length in bytes; the position is left where it was.
	virtual uint32_t get_len() = 0;
	// True once a read has met the end of the stream (or failed).
	virtual bool eof_reached() const = 0;

	virtual uint8_t get_8() = 0;
	virtual uint16_t get_16();
	virtual uint32_t get_32();
	virtual uint64_t get_64();
	// Reads p_length bytes with get_8, not stopping at the end: check
	// eof_reached() or get_error() afterwards. Nothing for a length of 0 or less.
	virtual void get_buffer(uint8_t *p_dst, int32_t p_length);

	// The stream's last error. A driver that writes keeps a failed write, and
	// a close that could not write out the last bytes, until the next open,
	// so that a writer that checks after its close sees every failure.
	virtual Error get_error() const = 0;

	virtual void store_8(uint8_t p_byte) = 0;
	virtual void store_16(uint16_t p_value);
	virtual void store_32(uint32_t p_value);
	virtual void store_64(uint64_t p_value);
	// Writes p_length bytes with store_8; nothing for a length of 0 or less.
	virtual void store_buffer(const uint8_t *p_src, int32_t p_length);

	// True when the path names a file that can be opened for reading.
	virtual bool file_exists(String p_path) = 0;
	// What the file system knows the file or directory at the path by, links
	// followed: its device and inode, which every name of it shares (a link,
	// a hard link, another mount of its folder) and no other file has while
	// it is there, and its birth: a text that a file made later at the inode
	// of a deleted one has another of (the inode's generation, its birth
	// time), the same for every name of the file for as long as it exists;
	// "" where the file system keeps nothing of the kind. False, and nothing
	// set, when nothing is there or the driver cannot tell (the default).
	virtual bool get_file_identity(String p_path, uint64_t &r_device, uint64_t &r_inode, String &r_birth);

	virtual ~FileAccess() {}

	// A new closed stream of the installed driver, owned by the caller (memdelete), or null.
	static FileAccess *create();
	// get_file_identity through a stream of the installed driver; false,
	// silently, while none is installed.
	static bool identify(String p_path, uint64_t &r_device, uint64_t &r_inode, String &r_birth);

	// The path with its resource prefix ("res://" and kin) expanded.
	String fix_path(String p_path) const;

	// Big-endian multi-byte values when true. Survives close and open.
	void set_endian_swap(bool p_swap) { endian_swap = p_swap; }
	bool get_endian_swap() const { return endian_swap; }

	// Asks the driver to descramble every byte it reads (writing never
	// scrambles). May be set before or after open; survives close and open.
	void set_encrypt(bool p_encrypt) { encrypt = p_encrypt; }
	bool get_encrypt() const { return encrypt; }

	// The descrambled value of a byte found at that file position. The key
	// repeats every 15 positions; a negative position counts back from 0.
	static int unencrypt(int p_byte, int p_position);
};

#endif
