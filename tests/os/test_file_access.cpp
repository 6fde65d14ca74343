// The file stream's shared parts: byte order of composed values, buffers, the scrambling key, the factory.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "os/file_access.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

// A stream over a vector of bytes that implements only what a driver must.
class ByteStream : public FileAccess {
public:
	std::vector<uint8_t> bytes;
	size_t pos = 0;
	// Counts get_8 calls, including those past the end; wider reads that bypass get_8 leave it
	// alone.
	int reads = 0;
	int writes = 0;

	Error open(String, int) override { return OK; }
	void close() override {}
	bool is_open() const override { return true; }
	void seek(uint32_t p_position) override { pos = p_position; }
	void seek_end(int32_t) override { pos = bytes.size(); }
	uint32_t get_pos() override { return (uint32_t)pos; }
	uint32_t get_len() override { return (uint32_t)bytes.size(); }
	// True only after a read beyond the last byte. With 3 bytes, the third read leaves pos at 3
	// and this false; the fourth moves it to 4 and makes it true.
	bool eof_reached() const override { return pos > bytes.size(); }
	uint8_t get_8() override {
		reads++;
		// Past the end it gives 0 but still advances pos, which eof_reached() depends on.
		return pos < bytes.size() ? bytes[pos++] : (pos++, 0);
	}
	Error get_error() const override { return OK; }
	void store_8(uint8_t p_byte) override {
		writes++;
		// Writing at or past the end grows the vector just enough to hold the byte; a gap left by
		// a seek is filled with zeros.
		if (pos >= bytes.size()) {
			bytes.resize(pos + 1);
		}
		bytes[pos++] = p_byte;
	}
	bool file_exists(String) override { return false; }
};

// A stream that is not the disk's: it writes down its opens and closes, and
// its error may turn up at a write or at the close.
class JournalStream : public ByteStream {
public:
	std::vector<std::string> calls;
	Error error = OK;
	Error error_at_close = OK;

	Error open(String p_path, int p_mode) override {
		calls.push_back("open " + std::string(p_path.utf8().get_data()) + " " + std::to_string(p_mode));
		// Rewinds but keeps the bytes, so that reopening for reading after a save finds the length
		// just written.
		pos = 0;
		return OK;
	}
	void close() override {
		calls.push_back("close");
		// An error from an earlier write is kept. Otherwise error_at_close appears only now, so a
		// caller that asks before closing misses it.
		if (error == OK) {
			error = error_at_close;
		}
	}
	Error get_error() const override { return error; }
	bool file_exists(String p_path) override {
		// Logged so that a look at what is there breaks the exact comparison of calls.
		calls.push_back("file_exists " + std::string(p_path.utf8().get_data()));
		return false;
	}
};

// A driver that answers every 16-bit read itself.
class Fixed16Stream : public ByteStream {
public:
	// Makes no get_8 call, so reads stays at 0 for as long as wider reads come through here.
	uint16_t get_16() override { return 0xABCD; }
};

} // namespace

TEST(FileAccess, NewStreamIsLittleEndianAndNotDescrambling) {
	ByteStream s;
	EXPECT_FALSE(s.get_endian_swap());
	EXPECT_FALSE(s.get_encrypt());
	s.set_endian_swap(true);
	s.set_encrypt(true);
	EXPECT_TRUE(s.get_endian_swap());
	EXPECT_TRUE(s.get_encrypt());
}

TEST(FileAccess, ReadsComposeFromBytesInTheChosenOrder) {
	// The same bytes 0x34, 0x12 give 0x1234 when the first is the low byte and 0x3412 when
	// swapped. The "64 high bit" row puts 0x80 in the topmost byte, where a sign extension or a
	// shift done in too narrow a type would show.
	struct Case {
		const char *name;
		std::vector<uint8_t> bytes;
		bool swap;
		int bits;
		uint64_t expected;
	} cases[] = {
		{ "16 little", { 0x34, 0x12 }, false, 16, 0x1234 },
		{ "16 big", { 0x34, 0x12 }, true, 16, 0x3412 },
		{ "32 little", { 0x44, 0x33, 0x22, 0x11 }, false, 32, 0x11223344 },
		{ "32 big", { 0x11, 0x22, 0x33, 0x44 }, true, 32, 0x11223344 },
		{ "64 little", { 1, 2, 3, 4, 5, 6, 7, 8 }, false, 64, 0x0807060504030201ull },
		{ "64 big", { 1, 2, 3, 4, 5, 6, 7, 8 }, true, 64, 0x0102030405060708ull },
		{ "64 high bit", { 0, 0, 0, 0, 0, 0, 0, 0x80 }, false, 64, 0x8000000000000000ull },
	};
	for (const Case &c : cases) {
		ByteStream s;
		s.bytes = c.bytes;
		s.set_endian_swap(c.swap);
		uint64_t got = c.bits == 16 ? s.get_16() : c.bits == 32 ? s.get_32() : s.get_64();
		EXPECT_EQ(got, c.expected) << c.name;
		// One get_8 for each byte of the value: 2, 4 or 8, with nothing read ahead.
		EXPECT_EQ(s.reads, c.bits / 8) << c.name;
	}
}

TEST(FileAccess, StoresWriteBytesInTheChosenOrder) {
	// The mirror of the read cases: 0x1234 is stored as 0x34, 0x12, or as 0x12, 0x34 when swapped.
	struct Case {
		const char *name;
		bool swap;
		int bits;
		uint64_t value;
		std::vector<uint8_t> expected;
	} cases[] = {
		{ "16 little", false, 16, 0x1234, { 0x34, 0x12 } },
		{ "16 big", true, 16, 0x1234, { 0x12, 0x34 } },
		{ "32 little", false, 32, 0x11223344, { 0x44, 0x33, 0x22, 0x11 } },
		{ "32 big", true, 32, 0x11223344, { 0x11, 0x22, 0x33, 0x44 } },
		{ "64 little", false, 64, 0x0807060504030201ull, { 1, 2, 3, 4, 5, 6, 7, 8 } },
		{ "64 big", true, 64, 0x0807060504030201ull, { 8, 7, 6, 5, 4, 3, 2, 1 } },
	};
	for (const Case &c : cases) {
		ByteStream s;
		s.set_endian_swap(c.swap);
		if (c.bits == 16) {
			s.store_16((uint16_t)c.value);
		} else if (c.bits == 32) {
			s.store_32((uint32_t)c.value);
		} else {
			s.store_64(c.value);
		}
		// Comparing the whole vector also catches a byte too many or too few.
		EXPECT_EQ(s.bytes, c.expected) << c.name;
	}
}

TEST(FileAccess, WiderReadsGoThroughTheDriversOwnNarrowerRead) {
	Fixed16Stream s;
	// Both halves are 0xABCD, so the result does not depend on the byte order, only on the
	// override being used.
	EXPECT_EQ(s.get_32(), 0xABCDABCDu);
	EXPECT_EQ(s.get_64(), 0xABCDABCDABCDABCDull);
	EXPECT_EQ(s.reads, 0);
}

TEST(FileAccess, BuffersOfNoLengthTouchNothing) {
	// Negative lengths must count as nothing; treated as unsigned they would become huge.
	for (int32_t length : { 0, -1, -100 }) {
		ByteStream s;
		s.bytes = { 1, 2, 3 };
		// The 9s are a marker: a byte written into the buffer by get_buffer would replace one.
		uint8_t dst[3] = { 9, 9, 9 };
		s.get_buffer(dst, length);
		s.store_buffer(dst, length);
		EXPECT_EQ(s.reads, 0) << length;
		EXPECT_EQ(s.writes, 0) << length;
		EXPECT_EQ(dst[0], 9) << length;
		EXPECT_EQ(s.pos, 0u) << length;
	}
}

TEST(FileAccess, BuffersMoveBytesInOrderAndDoNotStopAtTheEnd) {
	ByteStream s;
	s.bytes = { 1, 2, 3 };
	uint8_t dst[5] = { 9, 9, 9, 9, 9 };
	s.get_buffer(dst, 5);
	// All five bytes are asked for although the stream has three. The last two reads give 0 and
	// bring pos to 5, past the size, hence the end-of-file below.
	EXPECT_EQ(s.reads, 5);
	EXPECT_EQ(dst[2], 3);
	EXPECT_TRUE(s.eof_reached());

	ByteStream w;
	const uint8_t src[] = { 7, 8, 9 };
	w.store_buffer(src, 3);
	EXPECT_EQ(w.bytes, std::vector<uint8_t>({ 7, 8, 9 }));
}

TEST(FileAccess, UnencryptUsesARepeatingKeyOfFifteenLowerCaseLetters) {
	for (int p = 0; p < 15; p++) {
		// A zero byte comes back as the key letter for that position, so this shows the key
		// itself.
		int key = FileAccess::unencrypt(0, p);
		EXPECT_GE(key, 'a') << p;
		EXPECT_LE(key, 'z') << p;
		for (int b : { 0, 0x41, 0xFF }) {
			// The key starts over every 15 positions, near the start as well as far into a file.
			EXPECT_EQ(FileAccess::unencrypt(b, p + 15), FileAccess::unencrypt(b, p)) << p;
			EXPECT_EQ(FileAccess::unencrypt(b, p + 15 * 1000), FileAccess::unencrypt(b, p)) << p;
			// Applying it twice at the same position restores the byte, so one function both
			// scrambles and descrambles.
			EXPECT_EQ(FileAccess::unencrypt(FileAccess::unencrypt(b, p), p), b) << p;
		}
	}
}

TEST(FileAccess, UnencryptKeepsTheResultToOneByte) {
	// Only the low eight bits of the input count: 0x100 acts as 0, and -1 as 0xFF.
	EXPECT_EQ(FileAccess::unencrypt(0x100, 0), FileAccess::unencrypt(0, 0));
	EXPECT_EQ(FileAccess::unencrypt(-1, 3), (0xFF ^ FileAccess::unencrypt(0, 3)));
}

TEST(FileAccess, UnencryptCountsNegativePositionsBackFromZero) {
	// Position -1 is the key's last letter, index 14. A plain C++ remainder would give -1 here,
	// outside the key, while -15 leaves 0.
	EXPECT_EQ(FileAccess::unencrypt(0, -1), FileAccess::unencrypt(0, 14));
	EXPECT_EQ(FileAccess::unencrypt(0, -15), FileAccess::unencrypt(0, 0));
}

TEST(FileAccess, CreateWithoutDriverReportsAndGivesNull) {
	// Unlike DirAccess::create(), which stays silent, this factory reports the absence of a
	// driver.
	ReportCapture capture;
	EXPECT_EQ(FileAccess::create(), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !create_func ' failed. returned: 0");
}

// A stream that is not the disk's own is written as a plain save writes it:
// the path itself is opened for writing, written and closed, and nothing
// else is asked of it (no other name, no look at what is there).
TEST(FileAccess, AReplacementThroughAStreamOfItsOwnWritesThePathItself) {
	// The mode is spelled as a number, in the form JournalStream::open writes it down.
	const std::string write = "open x.cfg " + std::to_string(FileAccess::WRITE);
	const std::string read = "open x.cfg " + std::to_string(FileAccess::READ);
	// A length makes the commit reopen the path for reading and compare: three bytes are stored,
	// so 3 passes and 4 fails. In "the close failed" the stream's ERR_FILE_EOF comes back as
	// ERR_FILE_CANT_WRITE, so the commit answers with its own error. For "abandoned" the answer
	// column is not used.
	struct Case {
		const char *name;
		Error error;
		Error error_at_close;
		int64_t expected_length; // -1: not checked
		bool abandon;
		Error answer;
		std::vector<std::string> calls;
	} cases[] = {
		{ "written whole", OK, OK, -1, false, OK, { write, "close" } },
		{ "a write failed", ERR_FILE_CANT_WRITE, OK, -1, false, ERR_FILE_CANT_WRITE, { write, "close" } },
		{ "the close failed", OK, ERR_FILE_EOF, -1, false, ERR_FILE_CANT_WRITE, { write, "close" } },
		{ "its length is as written", OK, OK, 3, false, OK, { write, "close", read, "close" } },
		{ "its length is short", OK, OK, 4, false, ERR_FILE_CANT_WRITE, { write, "close", read, "close" } },
		{ "abandoned", OK, OK, -1, true, OK, { write, "close" } },
	};
	for (const Case &c : cases) {
		JournalStream s;
		s.error_at_close = c.error_at_close;
		// An ASSERT, since the steps after it mean nothing unless the path was opened.
		ASSERT_EQ(s.open_replacement("x.cfg"), OK) << c.name;
		s.store_8('a');
		s.store_8('b');
		s.store_8('c');
		// Set after the stores, which report nothing themselves, so the commit has to ask the
		// stream for its error.
		s.error = c.error;
		if (c.abandon) {
			s.abandon_replacement("x.cfg");
		} else {
			EXPECT_EQ(s.commit_replacement("x.cfg", c.expected_length), c.answer) << c.name;
		}
		// Failed and abandoned saves must close the stream too, and exactly once.
		EXPECT_EQ(s.calls, c.calls) << c.name;
	}
}
