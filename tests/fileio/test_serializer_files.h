// Test helpers for the byte streams: the POSIX file driver counting its opens, strings and values in the stored forms, and array reads into a guarded room.
#ifndef TEST_SERIALIZER_FILES_H
#define TEST_SERIALIZER_FILES_H

#include <string>

#include "drivers/libc/file_access_posix.h"
#include "fileio/deserializer.h"
#include "fileio/serializer_array.h"
#include "support/bytes.h"
#include "types/variant.h"

namespace test_files {

using test_support::Bytes;
using test_support::operator+;
using test_support::u32;

// The engine's POSIX file driver, counting its opens so that tests can see
// whether a caller touched it.
class CountingFile : public FileAccessPosix {
public:
	int open_count = 0;

	Error open(String p_path, int p_mode_flags) override {
		open_count++;
		return FileAccessPosix::open(p_path, p_mode_flags);
	}
};

// A string as the memory form writes it: length with the 0 byte, text, 0.
inline Bytes mstr(const std::string &p_text) {
	return u32((uint32_t)p_text.size() + 1) + Bytes(p_text.begin(), p_text.end()) + Bytes{ 0 };
}

// A string as the file form writes it: length, text.
inline Bytes fstr(const std::string &p_text) {
	return u32((uint32_t)p_text.size()) + Bytes(p_text.begin(), p_text.end());
}

// A value's memory byte form: two values are the same value when these agree.
inline Bytes memory_bytes(const Variant &p_value) {
	SerializerArray out;
	out.add_variant(p_value);
	return test_support::bytes_of(out.get_array());
}

// Reads p_count elements into a room of four that holds 77 in each; true
// when the read left all four untouched.
template <class T, void (Deserializer::*READ)(T *, int)>
bool read_into_sentinels(Deserializer &p_d, int p_count) {
	T room[4];
	for (T &e : room) {
		e = (T)77;
	}
	(p_d.*READ)(room, p_count);
	for (T &e : room) {
		if (e != (T)77) {
			return false;
		}
	}
	return true;
}

} // namespace test_files

#endif
