// String and CharString: shared blocks, comparison, searching and slicing, number text, UTF-8.
// Sections, in order:
//   CharString
//   String: blocks and sharing
//   String: construction and access
//   String: comparison
//   String: concatenation
//   String: searching and pieces
//   String: numbers and hashing
//   String: encodings
#include "types/string/rstring.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "os/memory.h"

static_assert(sizeof(String::CharType) == 4, "characters are 32-bit");
static_assert((String::CharType)-1 < 0, "characters are signed");
static_assert(4ull * String::MAX_LENGTH + 12 <= (1ull << 31), "the largest block fits the allocator");

namespace {

typedef String::CharType CharType;

const char *const BLOCK_DESCRIPTION = "String::resize_shared()";

// 4n + 12 bytes (two counts, the characters and the terminating 0), rounded up to
// a power of two; n is at most MAX_LENGTH, so this stays within 2^31.
uint32_t block_bytes(int p_chars) {
	uint32_t need = 4u * (uint32_t)p_chars + 12u; // at least 16
	return 1u << (32 - __builtin_clz(need - 1));
}

// 8-bit text is taken byte for byte, sign-extended.
inline CharType to_char(char p_byte) {
	return (CharType)(signed char)p_byte;
}

inline CharType to_char(CharType p_char) {
	return p_char;
}

inline CharType upper(CharType p_char) {
	return (p_char >= 'a' && p_char <= 'z') ? p_char - ('a' - 'A') : p_char;
}

inline bool is_digit(CharType p_char) {
	return p_char >= '0' && p_char <= '9';
}

int clamp_int(int64_t p_value) {
	if (p_value > INT32_MAX) {
		return INT32_MAX;
	}
	if (p_value < INT32_MIN) {
		return INT32_MIN;
	}
	return (int)p_value;
}

// Truncation toward zero, clamped: C++ leaves out-of-range conversions undefined.
int32_t trunc_int32(double p_value) {
	if (p_value != p_value) {
		return 0;
	}
	if (p_value >= 2147483647.0) {
		return INT32_MAX;
	}
	if (p_value <= -2147483648.0) {
		return INT32_MIN;
	}
	return (int32_t)p_value;
}

// Length of the text before its terminating 0, stopping once it is known to be
// too long for a String.
template <class C>
uint64_t bounded_length(const C *p_str, int64_t p_max_count) {
	uint64_t len = 0;
	while ((p_max_count < 0 || (int64_t)len < p_max_count) && p_str[len] && len <= String::MAX_LENGTH) {
		len++;
	}
	return len;
}

// 8-bit text without a count: the C library's scan, stopping where the loop
// above would (one past the longest text).
uint64_t bounded_length(const char *p_str, int64_t p_max_count) {
	if (p_max_count < 0) {
		return strnlen(p_str, (size_t)String::MAX_LENGTH + 1);
	}
	uint64_t len = 0;
	while ((int64_t)len < p_max_count && p_str[len] && len <= String::MAX_LENGTH) {
		len++;
	}
	return len;
}

#ifdef __SSE2__
// Sixteen bytes widened to sixteen characters, each sign-extended: every byte
// is repeated across its 32-bit lane, and the lane shifted down with its sign.
static inline void widen16(__m128i p_bytes, CharType *r_dst) {
	__m128i low = _mm_unpacklo_epi8(p_bytes, p_bytes);
	__m128i high = _mm_unpackhi_epi8(p_bytes, p_bytes);
	_mm_storeu_si128((__m128i *)r_dst, _mm_srai_epi32(_mm_unpacklo_epi16(low, low), 24));
	_mm_storeu_si128((__m128i *)(r_dst + 4), _mm_srai_epi32(_mm_unpackhi_epi16(low, low), 24));
	_mm_storeu_si128((__m128i *)(r_dst + 8), _mm_srai_epi32(_mm_unpacklo_epi16(high, high), 24));
	_mm_storeu_si128((__m128i *)(r_dst + 12), _mm_srai_epi32(_mm_unpackhi_epi16(high, high), 24));
}
#endif

// 8-bit text widened byte for byte, sign-extended, sixteen at a time where SSE2 is.
void widen(const char *p_src, CharType *r_dst, int p_count) {
	int i = 0;
#ifdef __SSE2__
	for (; i + 16 <= p_count; i += 16) {
		__m128i bytes = _mm_loadu_si128((const __m128i *)(p_src + i));
		widen16(bytes, r_dst + i);
	}
#endif
	for (; i < p_count; i++) {
		r_dst[i] = to_char(p_src[i]);
	}
}

void widen(const CharType *p_src, CharType *r_dst, int p_count) {
	memcpy(r_dst, p_src, (size_t)p_count * sizeof(CharType));
}

#ifdef __SSE2__
// The length of a text of at most sixteen bytes, measured in one look, with
// its first sixteen bytes in r_bytes; -1 for a longer text, or where the look
// would cross into the next page.
//
// The sixteen bytes are read only where they lie within one page: bytes past
// the terminator are then in mapped memory and are never used, as the C
// library's own string scans do. The address checker cannot tell that apart
// from an overrun, so it is kept out of this one function.
__attribute__((no_sanitize_address)) inline int32_t short_length(const char *p_src, __m128i &r_bytes) {
	const uintptr_t PAGE_SIZE_MIN = 4096;
	if (((uintptr_t)p_src & (PAGE_SIZE_MIN - 1)) > PAGE_SIZE_MIN - 16) {
		return -1;
	}
	r_bytes = _mm_loadu_si128((const __m128i *)p_src);
	int ends = _mm_movemask_epi8(_mm_cmpeq_epi8(r_bytes, _mm_setzero_si128()));
	int32_t count = __builtin_ctz((unsigned)ends | 0x10000u);
	// Sixteen bytes of text: the seventeenth, the text's own, must end it.
	if (count == 16 && p_src[16] != 0) {
		return -1;
	}
	return count;
}
#endif

// Whether a block holding p_len characters has room for sixteen more and the
// terminating 0: the rounding gives both lengths the same block.
inline bool has_room_for_16(int32_t p_len) {
	return block_bytes(p_len + 16) == block_bytes(p_len);
}

} // namespace

/* CharString */

CharString::CharString(char *p_data) {
	if (!p_data) {
		return;
	}
	Shared *record = (Shared *)Memory::alloc_static(sizeof(Shared), "String::Shared");
	if (!record) {
		// The pool has reported; the buffer was handed to us, so it must not leak.
		Memory::free_static(p_data);
		return;
	}
	record->refcount = 1;
	record->data = p_data;
	shared = record;
}

CharString::CharString(const CharString &p_from) :
		shared(p_from.shared) {
	if (shared) {
		shared->refcount++;
	}
}

CharString &CharString::operator=(const CharString &p_from) {
	if (shared == p_from.shared) {
		return *this;
	}
	release();
	shared = p_from.shared;
	if (shared) {
		shared->refcount++;
	}
	return *this;
}

CharString::~CharString() {
	release();
}

void CharString::release() {
	if (!shared) {
		return;
	}
	if (--shared->refcount == 0) {
		Memory::free_static(shared->data);
		Memory::free_static(shared);
	}
	shared = nullptr;
}

void CharString::take_shared(Shared *p_shared) {
	// Count first: the record may be the one released below.
	if (p_shared) {
		p_shared->refcount++;
	}
	release();
	shared = p_shared;
}

const char *CharString::get_data() const {
	return shared ? shared->data : "";
}

int CharString::length() const {
	// Our own conversions keep every CharString below 2^31 bytes.
	return shared ? clamp_int((int64_t)strlen(shared->data)) : 0;
}

/* String: blocks and sharing */

const String::CharType String::empty_text = 0;
const String::CharType String::invalid_char_const = 0;
String::CharType String::invalid_char = 0;

bool String::length_fits(int64_t p_len) {
	ERR_FAIL_COND_V(p_len > MAX_LENGTH, false);
	return true;
}

void String::release() {
	if (!shared) {
		return;
	}
	if (--shared->refcount == 0) {
		Memory::free_static(shared);
	}
	shared = nullptr;
}

bool String::copy_on_write() {
	if (!shared || shared->refcount == 1) {
		return true;
	}
	int len = shared->len;
	Shared *copy = (Shared *)Memory::alloc_static(block_bytes(len), BLOCK_DESCRIPTION);
	if (!copy) {
		return false; // reported by the pool; stay on the shared block
	}
	copy->len = len;
	copy->refcount = 1;
	memcpy(copy + 1, chars(), ((size_t)len + 1) * sizeof(CharType));
	shared->refcount--;
	shared = copy;
	return true;
}

// Inline: the appends call it on every growth.
inline bool String::resize_shared(int p_chars) {
	if (shared && shared->refcount != 1) {
		ERR_PRINT("Condition ' shared->refcount!=1 ' failed.");
		return false;
	}
	if (p_chars <= 0) {
		if (shared) {
			Memory::free_static(shared);
			shared = nullptr;
		}
		return true;
	}
	if (!length_fits(p_chars)) {
		return false;
	}
	uint32_t bytes = block_bytes(p_chars);
	Shared *block;
	if (shared && bytes == block_bytes(shared->len)) {
		block = shared; // the rounded block already has the room: nothing moves
	} else if (shared) {
		block = (Shared *)Memory::realloc_static(shared, bytes);
	} else {
		block = (Shared *)Memory::alloc_static(bytes, BLOCK_DESCRIPTION);
	}
	if (!block) {
		return false; // the old block, if any, is still ours and unchanged
	}
	block->len = p_chars;
	block->refcount = 1;
	((CharType *)(block + 1))[p_chars] = 0;
	shared = block;
	return true;
}

template <class C>
void String::append_chars(const C *p_src, int p_count) {
	if (p_count <= 0) {
		return;
	}
	int old_len = length();
	if (!length_fits((int64_t)old_len + p_count)) {
		return;
	}
	// A private block, the usual case, needs no call to stay private.
	bool is_private = !shared || shared->refcount == 1;
	if ((!is_private && !copy_on_write()) || !resize_shared(old_len + p_count)) {
		return;
	}
	widen(p_src, chars() + old_len, p_count);
}

/* String: construction and access */

String::String(const char *p_str) {
	if (!p_str) {
		return;
	}
	uint64_t len = bounded_length(p_str, -1);
	if (!length_fits((int64_t)len)) {
		return;
	}
	append_chars(p_str, (int)len);
}

String::String(const CharType *p_str, int p_count) {
	if (!p_str) {
		return;
	}
	uint64_t len = bounded_length(p_str, p_count);
	if (!length_fits((int64_t)len)) {
		return;
	}
	append_chars(p_str, (int)len);
}

String::String(const String &p_from) :
		shared(p_from.shared) {
	if (shared) {
		shared->refcount++;
	}
}

String::~String() {
	release();
}

String &String::operator=(const String &p_from) {
	if (shared == p_from.shared) {
		return *this;
	}
	release();
	shared = p_from.shared;
	if (shared) {
		shared->refcount++;
	}
	return *this;
}

String &String::operator=(String &&p_from) noexcept {
	if (this != &p_from) {
		release();
		shared = p_from.shared;
		p_from.shared = nullptr;
	}
	return *this;
}

String &String::operator=(const char *p_str) {
	*this = String(p_str);
	return *this;
}

String &String::operator=(const CharType *p_str) {
	// Built aside first: the text may lie inside this string's own block.
	*this = String(p_str);
	return *this;
}

String String::chr(CharType p_char) {
	String result;
	if (p_char != 0) {
		result.append_chars(&p_char, 1);
	}
	return result;
}

const String::CharType &String::operator[](int p_idx) const {
	if (!shared || p_idx < 0 || p_idx >= shared->len) {
		ERR_PRINT("p_idx <0 || p_idx>=shared->len");
		return invalid_char_const;
	}
	return chars()[p_idx];
}

String::CharType &String::operator[](int p_idx) {
	if (!shared || p_idx < 0 || p_idx >= shared->len) {
		ERR_PRINT("p_idx <0 || p_idx>=shared->len");
		invalid_char = 0;
		return invalid_char;
	}
	if (!copy_on_write()) {
		// A write into the shared block would reach the copies: give it nowhere to go.
		invalid_char = 0;
		return invalid_char;
	}
	return chars()[p_idx];
}

/* String: comparison */

bool String::operator==(const String &p_str) const {
	if (shared == p_str.shared) {
		return true;
	}
	int len = length();
	if (len != p_str.length()) {
		return false;
	}
	return memcmp(c_str(), p_str.c_str(), (size_t)len * sizeof(CharType)) == 0;
}

namespace {

template <class C>
bool equals_c_string(const CharType *p_chars, int p_len, const C *p_str) {
	if (!p_str) {
		return p_len == 0;
	}
	for (int i = 0; i < p_len; i++) {
		if (p_str[i] == 0 || to_char(p_str[i]) != p_chars[i]) {
			return false;
		}
	}
	return p_str[p_len] == 0;
}

template <class C>
bool less_than_c_string(const CharType *p_chars, int p_len, const C *p_str) {
	if (!p_str) {
		return false;
	}
	for (int i = 0;; i++) {
		if (i == p_len) {
			return p_str[i] != 0; // a proper prefix is less
		}
		if (p_str[i] == 0) {
			return false;
		}
		CharType other = to_char(p_str[i]);
		if (p_chars[i] != other) {
			return p_chars[i] < other;
		}
	}
}

} // namespace

bool String::operator==(const char *p_str) const {
	return equals_c_string(c_str(), length(), p_str);
}

bool String::operator==(const CharType *p_str) const {
	return equals_c_string(c_str(), length(), p_str);
}

bool String::operator<(const String &p_str) const {
	int len = length();
	int other_len = p_str.length();
	const CharType *a = c_str();
	const CharType *b = p_str.c_str();
	int common = len < other_len ? len : other_len;
	for (int i = 0; i < common; i++) {
		if (a[i] != b[i]) {
			return a[i] < b[i];
		}
	}
	return len < other_len;
}

bool String::operator<(const char *p_str) const {
	return less_than_c_string(c_str(), length(), p_str);
}

bool String::operator<(const CharType *p_str) const {
	return less_than_c_string(c_str(), length(), p_str);
}

int String::nocasecmp_to(const String &p_str) const {
	int len = length();
	int other_len = p_str.length();
	const CharType *a = c_str();
	const CharType *b = p_str.c_str();
	int common = len < other_len ? len : other_len;
	for (int i = 0; i < common; i++) {
		CharType ca = upper(a[i]);
		CharType cb = upper(b[i]);
		if (ca != cb) {
			return ca < cb ? -1 : 1;
		}
	}
	if (len == other_len) {
		return 0;
	}
	return len < other_len ? -1 : 1;
}

bool operator==(const char *p_chr, const String &p_str) {
	return p_str == p_chr;
}

/* String: concatenation */

String &String::operator+=(const String &p_str) {
	if (p_str.empty()) {
		return *this;
	}
	if (empty()) {
		*this = p_str;
		return *this;
	}
	if (p_str.shared == shared) {
		// Appending our own block (s += s): hold it through a copy, so the resize
		// below works on a private block and the source stays where it is.
		String source(p_str);
		append_chars(source.chars(), source.length());
		return *this;
	}
	append_chars(p_str.chars(), p_str.length());
	return *this;
}

String &String::operator+=(const char *p_str) {
#ifdef __SSE2__
	// A short text is measured in one look; into a private block with the
	// room it is widened with no call, and otherwise goes on measured.
	if (p_str) {
		__m128i bytes;
		int32_t count = short_length(p_str, bytes);
		if (count >= 0) {
			Shared *block = shared;
			if (block && block->refcount == 1 && has_room_for_16(block->len)) {
				CharType *text = (CharType *)(block + 1) + block->len;
				widen16(bytes, text); // a shorter text's 0 is among the sixteen
				text[16] = 0;
				block->len += count;
				return *this;
			}
			return append_c_string(p_str, count);
		}
	}
#endif
	return append_c_string(p_str, -1);
}

// Kept out of line, so that operator+= stays a leaf on its fast path.
__attribute__((noinline)) String &String::append_c_string(const char *p_str, int32_t p_count) {
	if (p_count < 0) {
		if (!p_str) {
			return *this;
		}
		uint64_t len = bounded_length(p_str, -1);
		if (!length_fits((int64_t)len)) {
			return *this;
		}
		p_count = (int32_t)len;
	}
	append_chars(p_str, p_count);
	return *this;
}

String &String::operator+=(const CharType *p_str) {
	if (!p_str) {
		return *this;
	}
	if (shared) {
		uintptr_t from = (uintptr_t)chars();
		uintptr_t to = (uintptr_t)(chars() + shared->len);
		uintptr_t p = (uintptr_t)p_str;
		if (p >= from && p <= to) {
			// The text lies in our own block, which the resize may move.
			return *this += String(p_str);
		}
	}
	uint64_t len = bounded_length(p_str, -1);
	if (!length_fits((int64_t)len)) {
		return *this;
	}
	append_chars(p_str, (int)len);
	return *this;
}

String &String::append_char(CharType p_char) {
	append_chars(&p_char, 1);
	return *this;
}

String String::operator+(const String &p_str) const {
	String result(*this);
	result += p_str;
	return result;
}

String String::operator+(CharType p_char) const {
	String result(*this);
	result += p_char;
	return result;
}

String operator+(const char *p_chr, const String &p_str) {
	String result(p_chr);
	result += p_str;
	return result;
}

String operator+(String::CharType p_chr, const String &p_str) {
	String result;
	result += p_chr;
	result += p_str;
	return result;
}

/* String: searching and pieces */

namespace {

// find and findn: p_same tells whether two characters match.
template <class Same>
int find_key(const String &p_text, const String &p_key, int p_from, Same p_same) {
	if (p_from < 0) {
		return -1;
	}
	int len = p_text.length();
	int key_len = p_key.length();
	if (key_len == 0 || len == 0) {
		return -1;
	}
	const CharType *src = p_text.c_str();
	const CharType *key = p_key.c_str();
	for (int i = p_from; i <= len - key_len; i++) {
		int j = 0;
		while (j < key_len && p_same(src[i + j], key[j])) {
			j++;
		}
		if (j == key_len) {
			return i;
		}
	}
	return -1;
}

} // namespace

int String::find(const String &p_str, int p_from) const {
	return find_key(*this, p_str, p_from, [](CharType a, CharType b) { return a == b; });
}

int String::findn(const String &p_str, int p_from) const {
	return find_key(*this, p_str, p_from, [](CharType a, CharType b) { return upper(a) == upper(b); });
}

int String::find_last(const String &p_str) const {
	int pos = find(p_str, 0);
	if (pos < 0) {
		return -1;
	}
	while (true) {
		int next = find(p_str, pos + 1);
		if (next < 0) {
			return pos;
		}
		pos = next;
	}
}

String String::substr(int p_pos, int p_chars) const {
	int len = length();
	if (len == 0 || p_pos < 0 || p_pos >= len || p_chars <= 0) {
		return String();
	}
	if (p_chars > len - p_pos) {
		p_chars = len - p_pos;
	}
	if (p_chars == len) {
		return *this;
	}
	String result;
	result.append_chars(c_str() + p_pos, p_chars);
	return result;
}

String String::left(int p_chars) const {
	if (p_chars <= 0) {
		return String();
	}
	if (p_chars >= length()) {
		return *this;
	}
	return substr(0, p_chars);
}

String String::right(int p_pos) const {
	if (p_pos < 0) {
		return String();
	}
	if (p_pos >= length()) {
		return *this;
	}
	return substr(p_pos + 1, length() - p_pos - 1);
}

String String::get_slice(const String &p_splitter, int p_index) const {
	if (empty() || p_splitter.empty() || p_index < 0) {
		return String();
	}
	if (find(p_splitter) == -1) {
		return *this;
	}
	int len = length();
	int start = 0;
	for (int field = 0;; field++) {
		int pos = find(p_splitter, start);
		if (pos == -1) {
			pos = len;
		}
		if (field == p_index) {
			return substr(start, pos - start);
		}
		if (pos == len) {
			return String();
		}
		start = pos + p_splitter.length();
	}
}

int String::get_slice_count(const String &p_splitter) const {
	if (empty() || p_splitter.empty()) {
		return 0;
	}
	int count = 1;
	int pos = 0;
	while ((pos = find(p_splitter, pos)) >= 0) {
		count++;
		pos += p_splitter.length();
	}
	return count;
}

String String::strip_edges() const {
	int len = length();
	const CharType *src = c_str();
	int begin = 0;
	while (begin < len && src[begin] <= 32) {
		begin++;
	}
	if (begin == len) {
		return String();
	}
	int end = len - 1;
	while (src[end] <= 32) {
		end--;
	}
	return substr(begin, end - begin + 1);
}

void String::erase(int p_pos, int p_chars) {
	// left(p_pos) followed by substr(p_pos + p_chars, length - p_pos - p_chars), with
	// the sums taken wide so that no count wraps.
	int64_t len = length();
	int64_t head = p_pos <= 0 ? 0 : (p_pos < len ? p_pos : len);
	int64_t tail_pos = (int64_t)p_pos + p_chars;
	int64_t tail_len = len - p_pos - p_chars;
	if (tail_pos < 0 || tail_pos >= len || tail_len <= 0) {
		tail_len = 0;
	} else if (tail_len > len - tail_pos) {
		tail_len = len - tail_pos;
	}
	if (head == len && tail_len == 0) {
		return;
	}
	String result;
	result.append_chars(c_str(), (int)head);
	if (tail_len > 0) {
		result.append_chars(c_str() + tail_pos, (int)tail_len);
	}
	if (result.length() != head + tail_len) {
		return; // out of memory on the way (reported): keep the old text
	}
	*this = result;
}

void String::insert(int p_pos, const String &p_str) {
	if (p_pos < 0 || p_str.empty()) {
		return;
	}
	int len = length();
	if (p_pos > len) {
		p_pos = len;
	}
	int64_t new_len = (int64_t)len + p_str.length();
	if (!length_fits(new_len)) {
		return;
	}
	String result = left(p_pos);
	result += p_str;
	result += substr(p_pos, len - p_pos);
	if (result.length() != new_len) {
		return; // out of memory on the way (reported): keep the old text
	}
	*this = result;
}

void String::replace(const String &p_key, const String &p_with) {
	int key_len = p_key.length();
	if (key_len == 0 || empty()) {
		return;
	}
	int pos = find(p_key, 0);
	if (pos < 0) {
		return;
	}
	const CharType *src = c_str();
	int len = length();
	String result;
	int64_t expected = 0;
	int start = 0;
	while (pos >= 0) {
		int piece = pos - start;
		expected += piece + p_with.length();
		if (!length_fits(expected)) {
			return;
		}
		result.append_chars(src + start, piece);
		result += p_with;
		start = pos + key_len;
		pos = find(p_key, start);
	}
	expected += len - start;
	if (!length_fits(expected)) {
		return;
	}
	result.append_chars(src + start, len - start);
	if (result.length() != expected) {
		return; // out of memory on the way (reported): keep the old text
	}
	*this = result;
}

String String::to_upper() const {
	String result(*this);
	int len = length();
	const CharType *src = c_str();
	for (int i = 0; i < len; i++) {
		if (upper(src[i]) == src[i]) {
			continue;
		}
		if (!result.copy_on_write()) {
			return *this;
		}
		CharType *dst = result.chars();
		for (; i < len; i++) {
			dst[i] = upper(dst[i]);
		}
		break;
	}
	return result;
}

/* String: numbers and hashing */

namespace {

// The digits after the point: each step multiplies the fraction by ten and takes
// the last digit of its integer part, the fraction itself never being reduced.
// Returns the number of digits written into r_digits; may carry into r_carry.
int fraction_digits(double p_fraction, int p_decimals, char *r_digits, bool &r_carry) {
	int max_digits = p_decimals == -1 ? 6 : (p_decimals > 6 ? 6 : p_decimals);
	int64_t digits_value = 0;
	int64_t nines = 0;
	int count = 0;
	double f = p_fraction;
	while (count < max_digits) {
		f *= 10.0;
		int32_t whole = trunc_int32(f);
		int digit = whole % 10;
		// The single-precision integer part can lie above the value, leaving a
		// negative fraction; its digits are still written as digits.
		if (digit < 0) {
			digit = -digit;
		}
		digits_value = digits_value * 10 + digit;
		nines = nines * 10 + 9;
		count++;
		if (p_decimals == -1) {
			double rest = f - (double)(float)whole;
			if (rest < 0.000001) {
				break;
			}
		}
	}
	f *= 10.0;
	int round_digit = trunc_int32(f) % 10;
	if (round_digit < 0) {
		round_digit = -round_digit;
	}
	r_carry = false;
	if (round_digit > 5) {
		if (digits_value == nines) {
			r_carry = true;
			digits_value = 0;
		} else {
			digits_value++;
		}
	}
	for (int i = count - 1; i >= 0; i--) {
		r_digits[i] = (char)('0' + digits_value % 10);
		digits_value /= 10;
	}
	r_digits[count] = 0;
	return count;
}

} // namespace

String String::num(double p_num, int p_decimals) {
	// A NaN is not >= 0, so it gets the sign; -0.0 is, so it does not.
	bool negative = !(p_num >= 0);
	double a = fabs(p_num);
	if (a != a) {
		return String("-nan");
	}
	if (isinf(a)) {
		return String(negative ? "-inf" : "inf");
	}

	// The integer part is a 32-bit truncation, passed through single precision
	// before the fraction is taken. Larger magnitudes (beyond that truncation)
	// keep their exact integer part instead.
	double ip;
	double fraction;
	if (a < 2147483648.0) {
		int32_t whole = (int32_t)a;
		ip = whole;
		fraction = a - (double)(float)whole;
	} else {
		ip = trunc(a);
		fraction = a - ip;
	}

	char decimals[8] = { 0 };
	bool with_decimals = p_decimals > 0 || (p_decimals == -1 && a != ip);
	if (with_decimals) {
		bool carry = false;
		fraction_digits(fraction, p_decimals, decimals, carry);
		if (carry) {
			ip += 1.0;
		}
	}

	char text[400];
	snprintf(text, sizeof(text), "%s%.0f%s%s", negative ? "-" : "", ip, with_decimals ? "." : "", decimals);
	return String(text);
}

String String::hex(int p_num, bool p_with_prefix) {
	// Negative values give the digits of their two's complement pattern.
	uint32_t value = (uint32_t)p_num;
	char digits[9];
	int count = 0;
	while (value) {
		digits[count++] = "0123456789abcdef"[value & 0xF];
		value >>= 4;
	}
	char text[11];
	int o = 0;
	if (p_with_prefix) {
		text[o++] = '0';
		text[o++] = 'x';
	}
	while (count > 0) {
		text[o++] = digits[--count];
	}
	text[o] = 0;
	return String(text);
}

bool String::to_plain_int(int &r_value) const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *src = c_str();
	int64_t value = 0;
	for (int i = 0; i < len; i++) {
		if (src[i] < '0' || src[i] > '9') {
			return false;
		}
		value = value * 10 + (src[i] - '0');
		if (value > INT32_MAX) {
			return false;
		}
	}
	r_value = (int)value;
	return true;
}

int String::to_int() const {
	int len = length();
	const CharType *src = c_str();
	uint32_t value = 0; // wraps, as a 32-bit accumulator does
	bool negative = false;
	for (int i = 0; i < len && src[i] != '.'; i++) {
		if (is_digit(src[i])) {
			value = value * 10u + (uint32_t)(src[i] - '0');
		} else if (src[i] == '-' && value == 0) {
			negative = !negative;
		}
	}
	return (int)(negative ? 0u - value : value);
}

double String::to_double() const {
	int len = length();
	const CharType *src = c_str();
	double integer = 0;
	double sign = 1;
	int i = 0;
	for (; i < len && src[i] != '.'; i++) {
		if (is_digit(src[i])) {
			integer = integer * 10 + (src[i] - '0');
		} else if (src[i] == '-' && integer == 0) {
			sign = -sign;
		}
	}
	double fraction = 0;
	double scale = 0.1;
	for (i++; i < len; i++) {
		if (is_digit(src[i])) {
			fraction += (src[i] - '0') * scale;
			scale *= 0.1;
		}
	}
	return (integer + fraction) * sign;
}

uint32_t String::hash() const {
	int len = length();
	if (len == 0) {
		return 0;
	}
	const CharType *src = c_str();
	uint32_t h = 5381;
	for (int i = 0; i < len; i++) {
		h = h * 33u + (uint32_t)src[i];
	}
	return h;
}

/* String: encodings */

CharString String::ascii(bool p_extended) const {
	int len = length();
	if (len == 0) {
		return CharString();
	}
	char *bytes = (char *)Memory::alloc_static((uint32_t)len + 1, "String::ascii()");
	if (!bytes) {
		return CharString();
	}
	CharType limit = p_extended ? 255 : 127;
	const CharType *src = c_str();
	for (int i = 0; i < len; i++) {
		bytes[i] = src[i] > limit ? '?' : (char)(src[i] & 0xFF);
	}
	bytes[len] = 0;
	return CharString(bytes);
}

namespace {

int utf8_length(CharType p_char) {
	if (p_char <= 0x7F) {
		return 1; // negative characters (C-string bytes) too: their low byte
	}
	if (p_char <= 0x7FF) {
		return 2;
	}
	if (p_char <= 0xFFFF) {
		return 3;
	}
	if (p_char <= 0x1FFFFF) {
		return 4;
	}
	if (p_char <= 0x3FFFFFF) {
		return 5;
	}
	return 6;
}

uint8_t *encode_utf8(CharType p_char, uint8_t *p_out) {
	static const uint8_t lead_marks[7] = { 0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC };
	static const uint8_t lead_payload[7] = { 0, 0, 0x1F, 0x0F, 0x07, 0x03, 0x01 };
	int n = utf8_length(p_char);
	uint32_t c = (uint32_t)p_char;
	if (n == 1) {
		*p_out++ = (uint8_t)(c & 0xFF);
		return p_out;
	}
	*p_out++ = (uint8_t)(lead_marks[n] | ((c >> (6 * (n - 1))) & lead_payload[n]));
	for (int i = n - 2; i >= 0; i--) {
		*p_out++ = (uint8_t)(0x80 | ((c >> (6 * i)) & 0x3F));
	}
	return p_out;
}

// Length of the sequence starting at p_src (not at the NUL) and its value; 0 when
// the sequence is malformed.
int decode_utf8(const uint8_t *p_src, uint32_t &r_value) {
	uint8_t lead = p_src[0];
	int n;
	if (lead < 0x80) {
		n = 1;
	} else if ((lead & 0xE0) == 0xC0) {
		n = 2;
	} else if ((lead & 0xF0) == 0xE0) {
		n = 3;
	} else if ((lead & 0xF8) == 0xF0) {
		n = 4;
	} else if ((lead & 0xFC) == 0xF8) {
		n = 5;
	} else if ((lead & 0xFE) == 0xFC) {
		n = 6;
	} else {
		return 0; // a continuation byte, 0xFE or 0xFF
	}
	for (int i = 1; i < n; i++) {
		if (p_src[i] == 0) {
			return 0; // cut short by the end of the text
		}
	}
	if (n == 2 && (lead & 0x1E) == 0) {
		return 0; // 0xC0 and 0xC1 only encode what fits in one byte
	}
	if (n == 1) {
		r_value = lead;
		return 1;
	}
	uint32_t value = lead & (0xFF >> (n + 1));
	for (int i = 1; i < n; i++) {
		if ((p_src[i] & 0xC0) != 0x80) {
			return 0;
		}
		value = (value << 6) | (p_src[i] & 0x3F);
		if (i == 1 && n >= 3 && value == 0 && ((p_src[2] & 0x7F) >> (7 - n)) == 0) {
			return 0; // zero-padded longer form
		}
	}
	r_value = value;
	return n;
}

} // namespace

CharString String::utf8() const {
	int len = length();
	if (len == 0) {
		return CharString();
	}
	const CharType *src = c_str();
	// Plain ASCII, most of any text, is one byte as it stands: the calls are
	// for the rest (a statement or a save may be megabytes long).
	uint64_t bytes_len = 0;
	for (int i = 0; i < len; i++) {
		bytes_len += src[i] > 0 && src[i] <= 0x7F ? 1 : utf8_length(src[i]);
	}
	// CharString lengths are ints.
	ERR_FAIL_COND_V(bytes_len >= INT32_MAX, CharString());
	uint8_t *bytes = (uint8_t *)Memory::alloc_static((uint32_t)bytes_len + 1, "String::ascii()");
	if (!bytes) {
		return CharString();
	}
	uint8_t *out = bytes;
	for (int i = 0; i < len; i++) {
		CharType c = src[i];
		if (c > 0 && c <= 0x7F) {
			*out++ = (uint8_t)c;
		} else {
			out = encode_utf8(c, out);
		}
	}
	*out = 0;
	return CharString((char *)bytes);
}

uint8_t *String::utf8_to(uint8_t *p_out) const {
	const CharType *src = c_str();
	const int len = length();
	for (int i = 0; i < len; i++) {
		CharType c = src[i];
		if (c > 0 && c <= 0x7F) {
			*p_out++ = (uint8_t)c;
			continue;
		}
		// A one-byte character whose low byte is 0 (0 itself, or a negative
		// one) is where utf8()'s text ends for its readers.
		if (utf8_length(c) == 1 && (c & 0xFF) == 0) {
			break;
		}
		p_out = encode_utf8(c, p_out);
	}
	return p_out;
}

bool String::parse_utf8(const char *p_utf8) {
	ERR_FAIL_COND_V(!p_utf8, true);
	const uint8_t *src = (const uint8_t *)p_utf8;

	// Validate and count first: only a complete, well-formed text replaces ours.
	int64_t count = 0;
	size_t pos = 0;
	while (src[pos]) {
		uint32_t value;
		int n = decode_utf8(src + pos, value);
		if (n == 0) {
			return true;
		}
		pos += n;
		count++;
		if (count > MAX_LENGTH) {
			break;
		}
	}
	if (!length_fits(count)) {
		return true;
	}

	String result;
	if (count > 0) {
		if (!result.resize_shared((int)count)) {
			return true; // out of memory, reported by the pool
		}
		CharType *dst = result.chars();
		pos = 0;
		for (int64_t i = 0; i < count; i++) {
			uint32_t value = 0;
			pos += decode_utf8(src + pos, value);
			dst[i] = (CharType)value;
		}
	}
	*this = std::move(result);
	return false;
}

String String::utf8(const char *p_utf8) {
	String result;
	if (result.parse_utf8(p_utf8)) {
		return String();
	}
	return result;
}
