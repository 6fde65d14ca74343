// The file forms: byte order, positions and ownership, and reading truncated or hostile files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/deserializer_file.h"
#include "fileio/serializer_file.h"
#include "fileio/test_serializer_files.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using test_files::CountingFile;
using test_files::read_into_sentinels;
using test_support::read_file_bytes;
using test_support::ReportCapture;
using test_support::TempFolder;
using test_support::write_file;

namespace {

// Checks the streams that write to and read from an open FileAccess: the exact bytes stored, the
// position they start from, who closes the file, and what a short or damaged file does to the
// reader. A test either writes through Serializer_File, closes, and compares or reopens the file,
// or plants raw bytes with open_with and reads them through Deserializer_File. The streams only
// borrow the file, so the test must open it in the right mode before making one and close it
// afterwards. Failed reads set ERR_FILE_CORRUPT here, and a stored text has no terminator.
typedef std::vector<uint8_t> Bytes;

class FileStreamTest : public ::testing::Test {
protected:
	TempFolder scratch;
	// Built from scratch, so it must stay declared after it: members are initialised in the order
	// of declaration.
	std::string path = scratch / "stream.bin";
	CountingFile file;

	// An ASSERT in a helper returns from the helper only. If the open fails, the test is marked
	// failed but its own next lines still run.
	void open_with(const Bytes &p_bytes) {
		write_file(path, p_bytes);
		ASSERT_EQ(file.open(path.c_str(), FileAccess::READ), OK);
	}
};

} // namespace

TEST_F(FileStreamTest, EndianSwapTurnsIntegersButNotFloats) {
	ASSERT_EQ(file.open(path.c_str(), FileAccess::WRITE), OK);
	// The swap is a setting of the file, not of the streams, and is given after the open and
	// before the first value is written.
	file.set_endian_swap(true);
	{
		Serializer_File s(&file);
		s.add_uint32(1);
		s.add_float(1.0f);
		s.add_uint16(0x1234);
		s.add_int64(-2);
		s.add_double(1.0);
		s.add_string("ab");
		const uint32_t a[] = { 0x01020304 };
		s.add_uint32_array(a, 1);
	}
	file.close();
	// A string's length is swapped like any uint32, while its letters are single bytes and keep
	// their order. Both float sizes go out as they are, so 1.0f still ends in 0x3F.
	EXPECT_EQ(read_file_bytes(path), (Bytes{
											  0x00, 0x00, 0x00, 0x01, // uint32 1
											  0x00, 0x00, 0x80, 0x3F, // 1.0f, little-endian still
											  0x12, 0x34, // uint16
											  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, // int64 -2
											  0, 0, 0, 0, 0, 0, 0xF0, 0x3F, // 1.0
											  0x00, 0x00, 0x00, 0x02, 0x61, 0x62, // "ab"
											  0x01, 0x02, 0x03, 0x04, // the array element
									  }));

	// The swap is not set again: it has to outlast the close and this open, or the first read
	// would give 0x01000000 instead of 1.
	ASSERT_EQ(file.open(path.c_str(), FileAccess::READ), OK);
	Deserializer_File d(&file);
	EXPECT_EQ(d.get_uint32(), 1u);
	EXPECT_EQ(d.get_float(), 1.0f);
	EXPECT_EQ(d.get_uint16(), 0x1234);
	EXPECT_EQ(d.get_int64(), -2);
	EXPECT_EQ(d.get_double(), 1.0);
	EXPECT_TRUE(d.get_string() == "ab");
	uint32_t a[1] = {};
	d.get_uint32_array(a, 1);
	EXPECT_EQ(a[0], 0x01020304u);
	EXPECT_EQ(d.get_error(), OK);
}

TEST_F(FileStreamTest, StreamsWorkAtTheFilePositionAndLeaveTheFileOpen) {
	ASSERT_EQ(file.open(path.c_str(), FileAccess::WRITE), OK);
	// Two bytes stored directly, so that a stream that went back to the start of the file would
	// overwrite them.
	file.store_8('X');
	file.store_8('Y');
	{
		Serializer_File s(&file);
		s.add_uint16(0x0201);
	}
	// The serializer is gone by now, and its end must not have closed the file it was lent.
	EXPECT_TRUE(file.is_open());
	file.close();
	EXPECT_EQ(read_file_bytes(path), (Bytes{ 'X', 'Y', 0x01, 0x02 }));

	ASSERT_EQ(file.open(path.c_str(), FileAccess::READ), OK);
	// Steps over 'X' and 'Y'. The reader then counts what is left from here, 4 - 2 = 2 bytes, not
	// from the start of the file.
	file.seek(2);
	{
		Deserializer_File d(&file);
		EXPECT_EQ(d.get_bytes_left(), 2u);
		EXPECT_EQ(d.get_uint16(), 0x0201);
	}
	EXPECT_TRUE(file.is_open());
}

TEST_F(FileStreamTest, StringsOfAnyLengthFollowEachOther) {
	ASSERT_EQ(file.open(path.c_str(), FileAccess::WRITE), OK);
	{
		Serializer_File s(&file);
		// The long text comes first on purpose: a reader that kept its characters in a reused
		// buffer without ending them anew would show the rest of it behind "xy".
		s.add_string("a longer string first");
		s.add_string("xy");
		s.add_string("");
		s.add_string("end");
	}
	file.close();
	ASSERT_EQ(file.open(path.c_str(), FileAccess::READ), OK);
	Deserializer_File d(&file);
	EXPECT_TRUE(d.get_string() == "a longer string first");
	EXPECT_TRUE(d.get_string() == "xy");
	// An empty text is stored as a length of 0 alone, and must leave the reader exactly at the
	// length of "end".
	EXPECT_TRUE(d.get_string() == "");
	EXPECT_TRUE(d.get_string() == "end");
	EXPECT_EQ(d.get_error(), OK);
}

// The form has no terminator: a 0 among the counted bytes would end the
// text there, the rest of its bytes skipped unread.
TEST_F(FileStreamTest, AZeroInsideAStringIsDamageAndAllItsBytesAreSkipped) {
	// A 0 in the middle, at the end and as the only character. The second case would be a proper
	// string in the memory form, where the count includes a terminator, but is damage here.
	const Bytes cases[] = {
		{ 3, 0, 0, 0, 'a', 0, 'b', 0x2A },
		{ 3, 0, 0, 0, 'a', 'b', 0, 0x2A },
		{ 1, 0, 0, 0, 0, 0x2A },
	};
	for (const Bytes &bytes : cases) {
		open_with(bytes);
		Deserializer_File d(&file);
		ReportCapture capture;
		EXPECT_TRUE(d.get_string() == "") << bytes.size();
		EXPECT_EQ(d.get_error(), ERR_FILE_CORRUPT) << bytes.size();
		// The byte behind the string can still be read, although the stream already holds its
		// error.
		EXPECT_EQ(d.get_uint8(), 0x2A) << bytes.size();
		EXPECT_EQ(capture.single(), "A stored text holds a 0 byte before its counted end, or lacks its terminator: the stream is damaged.");
		file.close();
	}
}

TEST_F(FileStreamTest, ReadingPastTheEndMarksTheStreamCorrupt) {
	open_with({ 1, 2, 3 });
	Deserializer_File d(&file);
	EXPECT_EQ(d.get_uint16(), 0x0201);
	EXPECT_EQ(d.get_error(), OK);
	// Needs four bytes where one is left.
	d.get_uint32();
	EXPECT_EQ(d.get_error(), ERR_FILE_CORRUPT);
	// The two errors are separate: the file says that its end was reached, and the stream turns
	// that into a corrupt stream.
	EXPECT_EQ(file.get_error(), ERR_FILE_EOF);
	// The short read has used up the last byte. The memory form would have left it in place for a
	// smaller read.
	EXPECT_EQ(d.get_bytes_left(), 0u);
}

TEST_F(FileStreamTest, ShortFloatAndCompositeMarkTheStreamCorrupt) {
	// Six bytes make one float and half of another, so x is whole and y breaks off in the middle.
	open_with({ 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00 });
	Deserializer_File d(&file);
	Vector3 v = d.get_vector3();
	EXPECT_EQ(v.x, 1.0f);
	EXPECT_EQ(d.get_error(), ERR_FILE_CORRUPT);
}

TEST_F(FileStreamTest, StringLongerThanTheRestIsRefusedWithoutAllocating) {
	struct Case {
		const char *name;
		Bytes bytes;
	} cases[] = {
		{ "one byte too many", { 5, 0, 0, 0, 'a', 'b', 'c', 'd' } },
		{ "4 GiB", { 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd' } },
		{ "2 GiB", { 0x00, 0x00, 0x00, 0x80, 'a', 'b', 'c', 'd' } },
	};
	for (const Case &c : cases) {
		// The file is still open from the case before, and open_with overwrites it on disk and
		// opens it anew.
		file.close();
		open_with(c.bytes);
		// Taken after the file is open, so that only the reader and its refused string can change
		// the figure.
		uint32_t before = Memory::get_dynamic_mem_usage();
		Deserializer_File d(&file);
		ReportCapture capture;
		EXPECT_TRUE(d.get_string() == "") << c.name;
		// In the first case the length says 5 while 4 bytes are left, and 5>4 refuses it. The same
		// comparison stops the two huge lengths before memory is asked for.
		EXPECT_EQ(capture.single(), "Condition ' len>left ' failed. returned: \"\"") << c.name;
		EXPECT_EQ(capture.reports()[0].file, "fileio/deserializer_file") << c.name;
		EXPECT_EQ(Memory::get_dynamic_mem_usage(), before) << c.name;
		EXPECT_EQ(d.get_error(), ERR_FILE_CORRUPT) << c.name;
		// The length is consumed, the text is not.
		EXPECT_EQ(d.get_bytes_left(), 4u) << c.name;
		EXPECT_EQ(d.get_uint8(), 'a') << c.name;
	}
}

TEST_F(FileStreamTest, StringFillingTheRestExactlyIsRead) {
	// The boundary of that check: 4 counted and 4 left is allowed, because the file form needs no
	// room for a terminator.
	open_with({ 4, 0, 0, 0, 'a', 'b', 'c', 'd' });
	Deserializer_File d(&file);
	EXPECT_TRUE(d.get_string() == "abcd");
	EXPECT_EQ(d.get_error(), OK);
}

TEST_F(FileStreamTest, ArrayCountsTheFileCannotHoldAreRefusedBeforeReading) {
	struct Kind {
		const char *name;
		int size;
		std::function<bool(Deserializer &, int)> read_untouched;
	} kinds[] = {
		{ "uint8", 1, read_into_sentinels<uint8_t, &Deserializer::get_uint8_array> },
		{ "uint16", 2, read_into_sentinels<uint16_t, &Deserializer::get_uint16_array> },
		{ "uint32", 4, read_into_sentinels<uint32_t, &Deserializer::get_uint32_array> },
		{ "float", 4, read_into_sentinels<float, &Deserializer::get_float_array> },
		{ "uint64", 8, read_into_sentinels<uint64_t, &Deserializer::get_uint64_array> },
		{ "double", 8, read_into_sentinels<double, &Deserializer::get_double_array> },
	};
	for (const Kind &k : kinds) {
		// One element more than 16 bytes hold, then counts whose size in bytes does not fit 32
		// bits: 0x40000000 elements of 4 bytes are 2^32, which would wrap to 0 and pass.
		for (int count : { 16 / k.size + 1, 0x7FFFFFFF, 0x40000000, 0x20000000 }) {
			file.close();
			open_with(Bytes(16, 0));
			Deserializer_File d(&file);
			ReportCapture capture;
			EXPECT_TRUE(k.read_untouched(d, count)) << k.name << " " << count;
			// One wording for all kinds: the comparison is made in bytes, after the count has been
			// multiplied by the element size.
			EXPECT_EQ(capture.single(), "Condition ' bytes>left ' failed. returned: false") << k.name << " " << count;
			EXPECT_EQ(file.get_pos(), 0u) << k.name << " " << count;
			EXPECT_EQ(d.get_error(), ERR_FILE_CORRUPT) << k.name << " " << count;
		}
	}
}

TEST_F(FileStreamTest, CanReadAnswersForTheRestOfTheFile) {
	open_with(Bytes(10, 0));
	// From position 4 of 10 there are 6 bytes to the end, so 6 is the largest request granted and
	// 7 the smallest refused.
	file.seek(4);
	Deserializer_File d(&file);
	EXPECT_TRUE(d.can_read(6));
	EXPECT_EQ(d.get_error(), OK);
	EXPECT_FALSE(d.can_read(7));
	EXPECT_EQ(d.get_error(), ERR_FILE_CORRUPT);
}

TEST(FileStreamsWithoutFile, ReportAndDoNothing) {
	ReportCapture capture;
	Serializer_File s(nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !p_file ' failed.");
	// Nothing is compared for these three calls: they have to return without touching the null
	// file, and the clear below drops whatever was reported up to there.
	s.add_uint32(1);
	s.add_string("a");
	s.add_matrix4(Matrix4());
	capture.clear();

	Deserializer_File d(nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !p_file ' failed.");
	// The constructor sets this error at once, so a caller can notice a missing file before
	// reading anything.
	EXPECT_EQ(d.get_error(), ERR_INVALID_PARAMETER);
	EXPECT_EQ(d.get_uint32(), 0u);
	EXPECT_TRUE(d.get_string() == "");
	uint8_t room[2] = { 7, 7 };
	d.get_uint8_array(room, 2);
	EXPECT_EQ(room[0], 7);
	EXPECT_EQ(d.get_bytes_left(), 0u);
	// Still only the constructor's report: the reads without a file give neutral values and leave
	// the room alone, but stay silent.
	EXPECT_EQ(capture.reports().size(), 1u);
}
