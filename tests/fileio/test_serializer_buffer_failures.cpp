// The memory form's reader on short, corrupt and hostile input: reports, neutral values, the failure state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/deserializer_buffer.h"
#include "fileio/test_serializer_files.h"
#include "support/test_support.h"

using test_files::read_into_sentinels;
using test_support::ReportCapture;

namespace {

// Feeds DeserializerBuffer blocks of bytes that are too short, wrongly counted or damaged, and
// checks the whole outcome of a read: the value returned, the text reported, the bytes left and
// the error kept. Where a table of cases covers several types, the reads go through the
// Deserializer base, and array reads go through read_into_sentinels, which tells whether the
// destination was written. A reader keeps its error once set, so the loops build a new reader for
// each case. A ReportCapture is set up before the step that should fail, because single() expects
// exactly one report.
typedef std::vector<uint8_t> Bytes;

} // namespace

TEST(DeserializerBufferFailures, ShortSingleReadsReportReturnZeroAndStay) {
	struct Case {
		const char *name;
		int size;
		// Every result is widened to double so that one table can hold all ten getters. Only 0 is
		// compared, which double holds exactly, so the 64-bit types lose nothing by it.
		std::function<double(Deserializer &)> read;
	} cases[] = {
		{ "int8", 1, [](Deserializer &d) { return (double)d.get_int8(); } },
		{ "uint8", 1, [](Deserializer &d) { return (double)d.get_uint8(); } },
		{ "int16", 2, [](Deserializer &d) { return (double)d.get_int16(); } },
		{ "uint16", 2, [](Deserializer &d) { return (double)d.get_uint16(); } },
		{ "int32", 4, [](Deserializer &d) { return (double)d.get_int32(); } },
		{ "uint32", 4, [](Deserializer &d) { return (double)d.get_uint32(); } },
		{ "float", 4, [](Deserializer &d) { return (double)d.get_float(); } },
		{ "int64", 8, [](Deserializer &d) { return (double)d.get_int64(); } },
		{ "uint64", 8, [](Deserializer &d) { return (double)d.get_uint64(); } },
		{ "double", 8, [](Deserializer &d) { return d.get_double(); } },
	};
	for (const Case &c : cases) {
		// One byte to read first, so that even a one-byte read can run short.
		Bytes bytes(c.size, 0x11);
		DeserializerBuffer d(bytes.data(), (int)bytes.size());
		EXPECT_EQ(d.get_uint8(), 0x11) << c.name;
		// Set up only after the good read, so that single() sees the failing read's report and
		// nothing else.
		ReportCapture capture;
		EXPECT_EQ(c.read(d), 0.0) << c.name;
		// For int32 the block holds 4 bytes, one is already read, and 3<4 gives the text with a 4
		// in it. The number in the report is the size of the type, not the room that was left.
		EXPECT_EQ(capture.single(), "Condition ' buffer_len<" + std::to_string(c.size) + " ' failed. returned: 0") << c.name;
		EXPECT_EQ(capture.reports()[0].file, "fileio/deserializer_buffer") << c.name;
		// A refused read takes nothing: size - 1 bytes remain, which is 0 for the one-byte types
		// and 7 for the 64-bit ones.
		EXPECT_EQ(d.get_bytes_left(), (uint32_t)c.size - 1) << c.name;
		EXPECT_EQ(d.get_error(), ERR_INVALID_DATA) << c.name;
	}
}

TEST(DeserializerBufferFailures, ShortReadLeavesTheBytesForSmallerReads) {
	Bytes bytes = { 1, 2, 3 };
	DeserializerBuffer d(bytes.data(), 3);
	ReportCapture capture;
	// Four bytes are wanted and three are there. The reader must refuse before it moves, or the
	// three reads below would not find 1, 2 and 3.
	EXPECT_EQ(d.get_uint32(), 0u);
	EXPECT_EQ(capture.single(), "Condition ' buffer_len<4 ' failed. returned: 0");
	EXPECT_EQ(d.get_uint8(), 1);
	EXPECT_EQ(d.get_uint8(), 2);
	EXPECT_EQ(d.get_uint8(), 3);
	// Still the one report of the short read: the error it left behind neither blocks later reads
	// that fit nor makes them report.
	EXPECT_EQ(capture.reports().size(), 1u);
}

TEST(DeserializerBufferFailures, ShortCompositeKeepsWhatItReadAndReportsOnce) {
	Bytes bytes = { 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40 }; // 1.0f, 2.0f
	DeserializerBuffer d(bytes.data(), 8);
	ReportCapture capture;
	// The vector is read as three floats in turn. Eight bytes serve x and y, and z finds 0 bytes
	// left, so it alone fails and gets the neutral 0.
	Vector3 v = d.get_vector3();
	EXPECT_EQ(v.x, 1.0f);
	EXPECT_EQ(v.y, 2.0f);
	EXPECT_EQ(v.z, 0.0f);
	// The report speaks of 4 bytes, not 12: the check is made for each float, not for the vector
	// as a whole.
	EXPECT_EQ(capture.single(), "Condition ' buffer_len<4 ' failed. returned: 0");
	EXPECT_EQ(d.get_error(), ERR_INVALID_DATA);
}

TEST(DeserializerBufferFailures, StringWithoutRoomForItsLength) {
	// Three bytes cannot hold the 4-byte length, so the string fails before any count is known.
	Bytes bytes = { 3, 0, 0 };
	DeserializerBuffer d(bytes.data(), 3);
	ReportCapture capture;
	EXPECT_TRUE(d.get_string() == "");
	EXPECT_EQ(capture.single(), "Condition ' buffer_len<4 ' failed. returned: \"\"");
	// The partial length is left unread. This differs from a length that was read and then found
	// too large, which stays consumed.
	EXPECT_EQ(d.get_bytes_left(), 3u);
	EXPECT_EQ(d.get_error(), ERR_INVALID_DATA);
}

TEST(DeserializerBufferFailures, StringLongerThanTheRestIsRefusedAfterItsLength) {
	// The memory form counts the terminator in the length. All four blocks hold six bytes after
	// it, "abcde" and its 0, so a count of 6 would be right and 7 is the smallest wrong one.
	struct Case {
		const char *name;
		Bytes bytes;
	} cases[] = {
		{ "says 10, holds 6", { 10, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0 } },
		{ "says 7, holds 6", { 7, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0 } },
		{ "says 4 GiB", { 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd', 'e', 0 } },
		{ "says 2 GiB, negative as an int", { 0x00, 0x00, 0x00, 0x80, 'a', 'b', 'c', 'd', 'e', 0 } },
	};
	for (const Case &c : cases) {
		DeserializerBuffer d(c.bytes.data(), (int)c.bytes.size());
		ReportCapture capture;
		EXPECT_TRUE(d.get_string() == "") << c.name;
		// The comparison has to be unsigned. The bytes 00 00 00 80 are 2^31, and taken as a signed
		// int they would be negative, hence not larger than the room left.
		EXPECT_EQ(capture.single(), "Condition ' buffer_len<len ' failed. returned: \"\"") << c.name;
		// Ten bytes less the four of the length. The text stays unread, which is why the next byte
		// is the 'a'.
		EXPECT_EQ(d.get_bytes_left(), 6u) << c.name;
		EXPECT_EQ(d.get_error(), ERR_INVALID_DATA) << c.name;
		EXPECT_EQ(d.get_uint8(), 'a') << c.name;
	}
}

// The text would end at the 0, the letters after it skipped unread.
TEST(DeserializerBufferFailures, AZeroBeforeAStringsLastCountedByteIsDamageAndAllItsBytesAreSkipped) {
	// The count of 6 covers a, b, 0, c, d and the closing 0. The last counted byte is right, so
	// only the 0 in the middle makes this damage, and 0x2A is the first byte after the string.
	Bytes bytes = { 6, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 0, 0x2A };
	DeserializerBuffer d(bytes.data(), (int)bytes.size());
	ReportCapture capture;
	EXPECT_TRUE(d.get_string() == "");
	EXPECT_EQ(d.get_error(), ERR_INVALID_DATA);
	// Reaching 0x2A shows that all six counted bytes were passed over, so a caller can go on with
	// the next value after a damaged text.
	EXPECT_EQ(d.get_uint8(), 0x2A);
	EXPECT_EQ(capture.single(), "A stored text holds a 0 byte before its counted end, or lacks its terminator: the stream is damaged.");
}

TEST(DeserializerBufferFailures, AStringWithoutItsTerminatorIsDamageAndNeverReadsPastItsBytes) {
	// The byte after the counted text is not 0 either: it must not be taken in.
	const struct Case {
		const char *what;
		Bytes bytes;
		// What remains once the length and the counted bytes are consumed: 8 - 4 - 3 = 1 in the
		// first case and 5 - 4 - 0 = 1 in the second, the 'X' in both.
		uint32_t left;
	} cases[] = {
		{ "the last counted byte not 0", { 3, 0, 0, 0, 'a', 'b', 'c', 'X' }, 1 },
		{ "a count of 0, with no room for the 0", { 0, 0, 0, 0, 'X' }, 1 },
	};
	for (const Case &c : cases) {
		DeserializerBuffer d(c.bytes.data(), (int)c.bytes.size());
		ReportCapture capture;
		EXPECT_TRUE(d.get_string() == "") << c.what;
		EXPECT_EQ(d.get_error(), ERR_INVALID_DATA) << c.what;
		EXPECT_EQ(d.get_bytes_left(), c.left) << c.what;
		EXPECT_EQ(d.get_uint8(), 'X') << c.what;
	}
}

namespace {

// Runs one array read into a room of four sentinel elements.
struct ArrayKind {
	const char *name;
	int size;
	// The report must match character for character. The reader words its condition differently
	// from kind to kind, so each kind carries its own text, odd spacing included.
	const char *too_long;
	// Answers true when the refused read wrote to none of the four elements.
	std::function<bool(Deserializer &, int)> read_untouched;
};

// The getter is a template argument of read_into_sentinels, so each entry is a plain function that
// fits the same std::function type whatever its element type.
std::vector<ArrayKind> array_kinds() {
	return {
		{ "uint8", 1, "Condition ' buffer_len<p_count ' failed.", read_into_sentinels<uint8_t, &Deserializer::get_uint8_array> },
		{ "uint16", 2, "Condition ' buffer_len< (p_count*2) ' failed.", read_into_sentinels<uint16_t, &Deserializer::get_uint16_array> },
		{ "uint32", 4, "Condition ' buffer_len<(4*p_count) ' failed.", read_into_sentinels<uint32_t, &Deserializer::get_uint32_array> },
		{ "float", 4, "Condition ' buffer_len<(4*p_count) ' failed.", read_into_sentinels<float, &Deserializer::get_float_array> },
		{ "uint64", 8, "Condition ' buffer_len<(8*p_count) ' failed.", read_into_sentinels<uint64_t, &Deserializer::get_uint64_array> },
		{ "double", 8, "Condition ' buffer_len<(8*p_count) ' failed.", read_into_sentinels<double, &Deserializer::get_double_array> },
	};
}

} // namespace

TEST(DeserializerBufferFailures, ArrayCountsTheBlockCannotHoldAreRefused) {
	// Sixteen bytes divide evenly by every element size, so 16 / size + 1 is just one too many:
	// 17, 9, 5 and 3 elements for sizes 1, 2, 4 and 8.
	Bytes bytes(16, 0);
	for (const ArrayKind &k : array_kinds()) {
		// One element more than the block holds, and counts whose byte size
		// wraps around 32 bits (2^31 is negative, 2^32 is 0).
		std::vector<int> counts = { 16 / k.size + 1, 0x7FFFFFFF, 0x40000000, 0x20000000 };
		// With 4-byte elements 0x40000000 * 4 is 2^32, which 32 bits hold as 0, and with 8-byte
		// elements 0x20000000 does the same. A product of 0 would pass the check and let the copy
		// run far beyond the room.
		for (int count : counts) {
			DeserializerBuffer d(bytes.data(), 16);
			ReportCapture capture;
			EXPECT_TRUE(k.read_untouched(d, count)) << k.name << " " << count;
			EXPECT_EQ(capture.single(), k.too_long) << k.name << " " << count;
			// The count is judged before anything is consumed, so the block can still be read from
			// its start.
			EXPECT_EQ(d.get_bytes_left(), 16u) << k.name << " " << count;
			EXPECT_EQ(d.get_error(), ERR_INVALID_DATA) << k.name << " " << count;
		}
	}
}

TEST(DeserializerBufferFailures, NegativeArrayCountsAreRefused) {
	Bytes bytes(16, 0);
	for (const ArrayKind &k : array_kinds()) {
		DeserializerBuffer d(bytes.data(), 16);
		ReportCapture capture;
		EXPECT_TRUE(k.read_untouched(d, -1)) << k.name;
		// Negative counts have a check of their own, with the same text for every kind. Against a
		// signed size, -1 would look small enough to fit.
		EXPECT_EQ(capture.single(), "Condition ' p_count<0 ' failed.") << k.name;
		EXPECT_EQ(d.get_bytes_left(), 16u) << k.name;
		EXPECT_EQ(d.get_error(), ERR_INVALID_DATA) << k.name;
	}
}

TEST(DeserializerBufferFailures, EmptyOrMissingBlockGivesAReaderWithNothingToRead) {
	// A real byte that is not 0, so that a reader which ignored the refused length would return 5
	// below instead of 0.
	uint8_t byte = 5;
	struct Case {
		const char *name;
		const uint8_t *buffer;
		int len;
		const char *report;
	} cases[] = {
		{ "length 0", &byte, 0, "Condition ' p_len<=0 ' failed." },
		{ "negative length", &byte, -4, "Condition ' p_len<=0 ' failed." },
		{ "no block", nullptr, 4, "Condition ' !p_buffer ' failed." },
	};
	for (const Case &c : cases) {
		// The constructor itself reports, so the capture has to exist before the reader does.
		ReportCapture capture;
		DeserializerBuffer d(c.buffer, c.len);
		EXPECT_EQ(capture.single(), c.report) << c.name;
		EXPECT_EQ(d.get_bytes_left(), 0u) << c.name;
		// Drops the constructor's report, so that texts() below lists only the two reads, in their
		// order.
		capture.clear();
		EXPECT_EQ(d.get_uint8(), 0) << c.name;
		EXPECT_TRUE(d.get_string() == "") << c.name;
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' buffer_len<1 ' failed. returned: 0",
										   "Condition ' buffer_len<4 ' failed. returned: \"\"" }))
				<< c.name;
	}
}

// can_read moves nothing, yet a "no" is also recorded as the stream's failure. The second count, 4
// * 2^32 = 2^34, has only zeros in its low 32 bits, so its size must be kept in 64 bits: cut to 32
// it would ask for 0 bytes and be granted.
TEST(DeserializerBufferFailures, CanReadChecksRoomWithoutReading) {
	Bytes bytes(8, 0);
	DeserializerBuffer d(bytes.data(), 8);
	EXPECT_TRUE(d.can_read(8));
	EXPECT_EQ(d.get_error(), OK);
	// A layered reader's count of 2^32 elements of 4 bytes.
	EXPECT_FALSE(d.can_read(4ull << 32));
	EXPECT_EQ(d.get_error(), ERR_INVALID_DATA);
	EXPECT_EQ(d.get_bytes_left(), 8u);
}

TEST(DeserializerBufferFailures, TheFirstFailureIsKept) {
	Bytes bytes(2, 0);
	DeserializerBuffer d(bytes.data(), 2);
	d.set_error(ERR_BUG);
	ReportCapture capture;
	// Two bytes cannot serve four, which alone would set ERR_INVALID_DATA. The error set earlier
	// must survive, since it names the cause and this one may only be a consequence.
	d.get_uint32();
	EXPECT_EQ(d.get_error(), ERR_BUG);
}
