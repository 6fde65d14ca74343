// The file driver over the C library's buffered streams; it descrambles what it reads when asked.
#ifndef FILE_ACCESS_POSIX_H
#define FILE_ACCESS_POSIX_H

#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "os/file_access.h"

// Single bytes are one call each on the C library's stream, whose buffer is
// the only one; blocks are one read or write of the whole block, with the
// same bytes, end-of-file state and errors as byte by byte.
class FileAccessPosix : public FileAccess {
	enum Direction {
		DIRECTION_NONE,
		DIRECTION_READ,
		DIRECTION_WRITE,
	};

	FILE *f = nullptr;
	int flags = 0;
	Error last_error = OK;
	// A failed write, flush or close since the open. Unlike the last error no
	// seek clears it, so whoever checks at the end of writing sees a write
	// that came up short anywhere before.
	Error write_error = OK;
	Direction direction = DIRECTION_NONE;
	// The stream's position as reads leave it, or -1 when only ftello knows it
	// (after a write, a move from the end or an error).
	off_t known_position = -1;
	// The stream's buffer while a file is open for reading, freed after it closes.
	char *read_buffer = nullptr;
	// The save under way through open_replacement: the replaced path (UTF-8,
	// prefixes expanded), its temporary's number, and a descriptor of the
	// temporary that holds the save's lock on it until the save ends, whatever
	// becomes of the stream.
	std::string replaced_path;
	int temporary_which = -1;
	int temporary_lock = -1;
	// The temporary as it was made, and the file it replaces as the save
	// found it (when there was one).
	struct stat temporary_made = {};
	struct stat replaced_file = {};
	bool replaces_a_file = false;
	// Counts the streams opened, so that a commit knows whether the stream
	// is still the one its save opened.
	uint32_t streams_opened = 0;
	uint32_t temporary_stream = 0;

	static FileAccess *create_libc();

	// A stream open for both reading and writing needs a positioning call
	// between a write and a read (and back); this makes one when the direction changes.
	void turn_to(Direction p_direction);
	// True for this class itself: blocks then skip get_8 and store_8.
	bool bytes_are_ours() const;
	// Records a failed write when the stream holds written bytes and its error flag is up.
	void note_write_failure();
	// A buffered stream on the regular file at p_path; null, with r_error, when
	// it cannot be opened or is not a regular file.
	FILE *open_regular_for_reading(const char *p_path, Error &r_error);
	// The state of a stream just opened with the mode, or of a failed open.
	Error opened(FILE *p_stream, int p_mode_flags);
	// True while the stream writes into the running save's temporary.
	bool writes_temporary() const;
	// Gives the temporary the permission bits of the file it replaces (its
	// owner and group too, where this process may set them), or those of a
	// new file.
	void take_replaced_files_mode() const;
	// Ends the running save: its temporary removed unless p_moved (onto the
	// path), the numbering kept whole, and what ended saves left reclaimed.
	void end_replacement(bool p_moved);

public:
	// Makes FileAccess::create() give POSIX streams.
	static void set_as_default();

	// Records end of file when the stream is at its end; a read error counts
	// as the end too, so that loops reading until eof_reached() end.
	void check_errors();

	// Directories and other entries that are not regular files are refused
	// with ERR_FILE_CANT_OPEN; READ_WRITE creates or empties the file.
	Error open(String p_path, int p_mode_flags) override;
	// Writes beside the path, in a temporary of its own, and moves it onto
	// the path at the commit; only a regular file, a link to one, or nothing
	// is replaced (anything else at the path: ERR_FILE_CANT_OPEN), and only a
	// file that this process may write, as an open for writing would (one it
	// may not: ERR_FILE_CANT_OPEN, the file as it was). The
	// temporary is made 0600 and, just before the move, takes the permission
	// bits, owner and group that the replaced file had when the save began
	// (0666 less the umask for a new file). Temporaries of this path whose
	// save has ended are reclaimed when a save of it begins and when it ends.
	Error open_replacement(String p_path) override;
	Error commit_replacement(String p_path, int64_t p_expected_length) override;
	void abandon_replacement(String p_path) override;
	// The bytes still in the stream's buffer are written out here: when that
	// fails (a full disk), get_error() answers ERR_FILE_CANT_WRITE until the next open.
	void close() override;
	bool is_open() const override;

	void seek(uint32_t p_position) override;
	void seek_end(int32_t p_position = 0) override;
	uint32_t get_pos() override;
	// Also clears an earlier end of file: it seeks back to where it was.
	uint32_t get_len() override;
	bool eof_reached() const override;

	// 0 when no byte could be read (then eof_reached() is true).
	uint8_t get_8() override;
	// As p_length calls of get_8, in one read (through get_8 itself in a derived class): bytes past the end are given as
	// get_8 gives them (0, descrambled when the flag is set) and the end is recorded.
	void get_buffer(uint8_t *p_dst, int32_t p_length) override;
	// ERR_FILE_CANT_WRITE once a write, a flush or the close has failed since
	// the open, whatever came after; otherwise the last error.
	Error get_error() const override;

	// Writes the byte unchanged, scrambling flag or not. A failed write is
	// recorded as ERR_FILE_CANT_WRITE, and kept until the next open.
	void store_8(uint8_t p_byte) override;
	// As p_length calls of store_8, in one write.
	void store_buffer(const uint8_t *p_src, int32_t p_length) override;

	// True for a regular file that can be opened for reading; false for a directory.
	bool file_exists(String p_path) override;
	// By stat, the file handle and statx, opening nothing: a relative path
	// from the process's working directory.
	bool get_file_identity(String p_path, uint64_t &r_device, uint64_t &r_inode, String &r_birth) override;

	FileAccessPosix() {}
	~FileAccessPosix();
};

#endif
