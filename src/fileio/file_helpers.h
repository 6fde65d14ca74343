// Whole-file reads and writes in one call, as text or as a byte array, through the default file driver.
#ifndef FILE_HELPERS_H
#define FILE_HELPERS_H

#include <stdint.h>

#include "types/dvector.h"
#include "types/error_list.h"
#include "types/string/rstring.h"

// Each call opens its own file access, transfers everything and closes it.
// Paths are rewritten as for any engine file access.
class FileHelpers {
public:
	// One character per byte (codes 0 to 255, no UTF-8 decoding); a 0 byte
	// adds nothing. "" after a report when the file does not open.
	static String read_file_to_string(String p_path);
	// Creates or empties the file and writes the text as UTF-8, without
	// terminator or byte-order mark. A write or close that failed gives the
	// file's error (ERR_FILE_CANT_WRITE).
	static Error write_string_to_file(String p_path, String p_text);
	// Replaces the destination's contents with the file's bytes. FAILED (and
	// the destination untouched) when the file does not open; a read that
	// ends early gives the file's error.
	static Error read_file_to_buffer(String p_path, DVector<uint8_t> &r_dest);
	// Creates or empties the file and writes every byte (an empty array
	// leaves an empty file). A write or close that failed gives the file's error.
	static Error write_buffer_to_file(String p_path, const DVector<uint8_t> &p_data);
};

#endif
