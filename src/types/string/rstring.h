// The engine's text type: a shared, copy-on-write String of 32-bit characters, and its 8-bit form CharString.
#ifndef RSTRING_H
#define RSTRING_H

#include <stdint.h>

// 8-bit text for the edges of the program (C library, files, network). The bytes
// are never modified after creation; copies share them.
class CharString {
public:
	struct Shared {
		int32_t refcount;
		char *data; // NUL-terminated, from the static pool
	};

private:
	Shared *shared = nullptr;

	void release();

public:
	CharString() {}
	// Adopts a NUL-terminated buffer allocated from the static pool: it is freed
	// with the last reference. A null buffer gives the empty value.
	explicit CharString(char *p_data);
	CharString(const CharString &p_from);
	CharString &operator=(const CharString &p_from);
	~CharString();

	// Releases the current value and shares the given record (null: empty).
	void take_shared(Shared *p_shared);

	// The bytes followed by a NUL; an empty C string when empty, never null.
	// Valid while this value lives.
	const char *get_data() const;
	// Bytes before the first NUL.
	int length() const;
};

// Text of signed 32-bit characters in one reference-counted block, copied on the
// first write. Passing and returning by value never copies characters. Characters
// made from 8-bit C strings are the bytes sign-extended (0x80..0xFF become -128..-1).
class String {
public:
	typedef wchar_t CharType;

	// Longest text a block can hold: its byte size (4n + 12 rounded up to a power
	// of two) must stay within the 32-bit allocator.
	enum {
		MAX_LENGTH = ((1u << 31) - 12) / 4, // 536870909 characters: a block of 2^31 bytes
	};

private:
	struct Shared {
		int32_t len; // at least 1
		int32_t refcount; // at least 1
		// followed by len + 1 characters, the last one 0
	};

	Shared *shared = nullptr;

	CharType *chars() const { return (CharType *)(shared + 1); }
	// operator+= of one character when the block must grow or be made private.
	String &append_char(CharType p_char);
	// operator+= of a C string beyond its one-look fast path: a shared block, one
	// that must grow, or a longer text. p_count is the text's measured length, or
	// -1 when it is still to be measured.
	String &append_c_string(const char *p_str, int32_t p_count);
	void release();
	// Makes the block private to this string; false (string unchanged) when the copy
	// could not be allocated.
	bool copy_on_write();
	// Gives this string's private block room for p_chars characters, writing the
	// length, a count of 1 and the terminating 0 (0 frees the block). False when
	// refused or out of memory, with the contents unchanged.
	bool resize_shared(int p_chars);
	// Appends p_count characters read through p_src, which must not point into this
	// string's block.
	template <class C>
	void append_chars(const C *p_src, int p_count);
	static bool length_fits(int64_t p_len);

	static const CharType empty_text; // behind c_str() of the empty string
	static const CharType invalid_char_const; // out-of-range operator[] const
	static CharType invalid_char; // out-of-range operator[], reset to 0 on every return

public:
	String() {}
	// One character per byte up to the NUL, sign-extended. A null pointer gives the
	// empty string.
	String(const char *p_str);
	// The first p_count characters of the 0-terminated text; a negative count, or one
	// beyond the text, takes the whole text.
	String(const CharType *p_str, int p_count = -1);
	String(const String &p_from);
	String(String &&p_from) noexcept : shared(p_from.shared) { p_from.shared = nullptr; }
	~String();

	String &operator=(const String &p_from);
	String &operator=(String &&p_from) noexcept;
	String &operator=(const char *p_str);
	String &operator=(const CharType *p_str);

	// A one-character string; character 0 gives the empty string.
	static String chr(CharType p_char);

	int length() const { return shared ? shared->len : 0; }
	int size() const { return length(); }
	bool empty() const { return shared == nullptr; }
	// The 0-terminated characters; valid while this string is unchanged.
	const CharType *c_str() const { return shared ? chars() : &empty_text; }

	// Out of range (any index on the empty string): reports and gives a 0 character;
	// a write through the non-const form is lost.
	const CharType &operator[](int p_idx) const;
	CharType &operator[](int p_idx);

	// Exact, on the signed character values; 8-bit operands are sign-extended.
	bool operator==(const String &p_str) const;
	bool operator==(const char *p_str) const;
	bool operator==(const CharType *p_str) const;
	bool operator!=(const String &p_str) const { return !(*this == p_str); }
	bool operator!=(const char *p_str) const { return !(*this == p_str); }
	bool operator!=(const CharType *p_str) const { return !(*this == p_str); }
	// Lexicographic on the signed character values; a proper prefix is less.
	bool operator<(const String &p_str) const;
	bool operator<(const char *p_str) const;
	bool operator<(const CharType *p_str) const;
	// -1, 0 or 1, with a-z folded onto A-Z on both sides (no other folding).
	int nocasecmp_to(const String &p_str) const;

	// Appending to an empty string shares the other's block. A result longer than
	// MAX_LENGTH is refused with a report and leaves this string unchanged.
	String &operator+=(const String &p_str);
	String &operator+=(const char *p_str);
	String &operator+=(const CharType *p_str);
	String &operator+=(CharType p_char) {
		// Text built one character at a time: a private block with room left
		// in its rounded size (4 len + 12 bytes rounded up to a power of two,
		// so room unless that is one already) takes the character in place.
		if (shared && shared->refcount == 1 && shared->len < MAX_LENGTH) {
			uint32_t used = 4u * (uint32_t)shared->len + 12u;
			if ((used & (used - 1)) != 0) {
				CharType *text = chars();
				text[shared->len] = p_char;
				text[shared->len + 1] = 0;
				shared->len++;
				return *this;
			}
		}
		return append_char(p_char);
	}
	String operator+(const String &p_str) const;
	String operator+(CharType p_char) const;

	// First position at or after p_from where p_str occurs, else -1 (also for a
	// negative start, an empty p_str or an empty string).
	int find(const String &p_str, int p_from = 0) const;
	// As find, with a-z folded onto A-Z on both sides.
	int findn(const String &p_str, int p_from = 0) const;
	// Last position where p_str occurs (overlapping hits count), else -1.
	int find_last(const String &p_str) const;
	// At most p_chars characters from p_pos on; empty when p_pos is outside the text
	// or p_chars is 0 or less.
	String substr(int p_pos, int p_chars) const;
	// The first p_chars characters (clipped).
	String left(int p_chars) const;
	// The characters after p_pos; empty for a negative p_pos, the whole string for
	// p_pos at or beyond the length.
	String right(int p_pos) const;
	// Field p_index (from 0) of the text split at p_splitter; the whole text for every
	// index when the separator does not occur; empty past the last field.
	String get_slice(const String &p_splitter, int p_index) const;
	// 1 + non-overlapping occurrences of p_splitter; 0 when either side is empty.
	int get_slice_count(const String &p_splitter) const;
	// A copy without leading and trailing characters of value 32 or less.
	String strip_edges() const;
	// In place: left(p_pos) followed by what lies after p_pos + p_chars.
	void erase(int p_pos, int p_chars);
	// In place: p_str before p_pos (clipped to the length); a negative p_pos does
	// nothing.
	void insert(int p_pos, const String &p_str);
	// In place: every non-overlapping occurrence of p_key, scanning left to right,
	// becomes p_with; an empty p_key changes nothing.
	void replace(const String &p_key, const String &p_with);
	// A copy with a-z mapped onto A-Z.
	String to_upper() const;

	// Decimal text of p_num; -1 decimals chooses the count (up to 6) automatically,
	// and above 6 counts as 6. Without decimals the integer part is truncated.
	static String num(double p_num, int p_decimals = -1);
	// Lower-case hex digits without leading zeros ("" for 0), "0x" first when asked.
	static String hex(int p_num, bool p_with_prefix = false);
	// Decimal digits before the first "." (others skipped, 32-bit wrapping); a "-"
	// met while the value is still 0 flips the sign.
	int to_int() const;
	// The whole text as a decimal number of 0 to 2^31 - 1: digits only, no
	// sign, space or point. False (r_value untouched) for anything else.
	bool to_plain_int(int &r_value) const;
	// As to_int, then the digits after the first "."; no exponent.
	double to_double() const;
	// djb2 over the characters in unsigned 32-bit arithmetic; 0 when empty.
	uint32_t hash() const;

	// One byte per character: its low byte, or "?" above 127 (above 255 when
	// extended). Negative characters give their low byte.
	CharString ascii(bool p_extended = false) const;
	// UTF-8, 1 to 6 bytes per character on its signed value.
	CharString utf8() const;
	// The bytes of utf8() that come before its first 0 byte, written at p_out
	// without making the CharString; p_out must have room for 6 bytes per
	// character. Returns the end of what was written.
	uint8_t *utf8_to(uint8_t *p_out) const;
	// Decodes NUL-terminated UTF-8 into this string. False on success; true on
	// malformed input, which leaves this string unchanged.
	bool parse_utf8(const char *p_utf8);
	// The decoded text, or the empty string for malformed input.
	static String utf8(const char *p_utf8);
};

bool operator==(const char *p_chr, const String &p_str);
String operator+(const char *p_chr, const String &p_str);
String operator+(String::CharType p_chr, const String &p_str);

#endif
