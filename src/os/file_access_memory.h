// A read-only file stream over a byte array held in memory.
#ifndef FILE_ACCESS_MEMORY_H
#define FILE_ACCESS_MEMORY_H

#include "os/file_access.h"
#include "types/dvector.h"

// Shares the array (no copy) and keeps its block locked for reading from open
// to close: meanwhile get, set and resize of the array refuse. Reads never
// descramble and never go outside the array.
class FileAccessMemory : public FileAccess {
	DVector<unsigned char> data;
	uint32_t length = 0;
	const unsigned char *read_ptr = nullptr;
	bool opened = false;
	uint32_t pos = 0;
	bool read_past_end = false;

public:
	// A memory stream cannot be made without its data: reports and installs nothing.
	static void set_as_default();

	// The path form is not available: ERR_UNAVAILABLE, and nothing changes.
	Error open(String p_path, int p_mode_flags) override;
	// Only READ; any other mode answers ERR_FILE_CANT_OPEN and leaves the stream as it was.
	virtual Error open(DVector<unsigned char> p_data, int p_mode_flags);
	void close() override;
	bool is_open() const override;

	void seek(uint32_t p_position) override;
	// Relative to the end, kept within the array.
	void seek_end(int32_t p_position = 0) override;
	uint32_t get_pos() override;
	uint32_t get_len() override;
	// True once a read met the end of the array (or the stream was closed);
	// seeking clears it.
	bool eof_reached() const override;

	// 0 at or beyond the end, and the position stays.
	uint8_t get_8() override;
	// OK, or ERR_FILE_EOF once a read met the end.
	Error get_error() const override;

	// Read-only: reports and stores nothing.
	void store_8(uint8_t p_byte) override;
	bool file_exists(String p_path) override;

	FileAccessMemory() {}
	~FileAccessMemory();
};

#endif
