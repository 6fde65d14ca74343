// The file driver over the C library's buffered streams; it descrambles what it reads when asked.
#ifndef FILE_ACCESS_POSIX_H
#define FILE_ACCESS_POSIX_H

#include <stdio.h>

#include "os/file_access.h"

// Every byte is one call on the C library's stream, whose buffer is the only one.
class FileAccessPosix : public FileAccess {
	enum Direction {
		DIRECTION_NONE,
		DIRECTION_READ,
		DIRECTION_WRITE,
	};

	FILE *f = nullptr;
	int flags = 0;
	Error last_error = OK;
	Direction direction = DIRECTION_NONE;

	static FileAccess *create_libc();

	// A stream open for both reading and writing needs a positioning call
	// between a write and a read (and back); this makes one when the direction changes.
	void turn_to(Direction p_direction);

public:
	// Makes FileAccess::create() give POSIX streams.
	static void set_as_default();

	// Records end of file when the stream is at its end; a read error counts
	// as the end too, so that loops reading until eof_reached() end.
	void check_errors();

	// Directories and other entries that are not regular files are refused
	// with ERR_FILE_CANT_OPEN; READ_WRITE creates or empties the file.
	Error open(String p_path, int p_mode_flags) override;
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
	Error get_error() const override;

	// Writes the byte unchanged, scrambling flag or not. A failed write is
	// recorded as ERR_FILE_CANT_WRITE.
	void store_8(uint8_t p_byte) override;

	// True for a regular file that can be opened for reading; false for a directory.
	bool file_exists(String p_path) override;

	FileAccessPosix() {}
	~FileAccessPosix();
};

#endif
