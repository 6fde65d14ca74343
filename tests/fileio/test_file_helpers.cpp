// Whole-file helpers on real files: text and byte reads and writes, empty files, missing files and directories.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "fileio/file_helpers.h"
#include "support/bytes.h"
#include "support/remove_driver.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using test_support::bytes_of;
using test_support::path_exists;
using test_support::read_file_bytes;
using test_support::ReportCapture;
using test_support::TempFolder;
using test_support::to_dvector;

namespace {

// The conversion goes through c_str(), so it ends at the first 0 byte. The tests use it for paths
// only; file contents stay in byte vectors.
String str(const std::string &p_text) {
	return String(p_text.c_str());
}

// Turning the text into numbers lets a test compare exact character codes: a byte 0xFF that came
// back as -1 instead of 255 would show up as a mismatch.
std::vector<int> codes(const String &p_text) {
	std::vector<int> c;
	for (int i = 0; i < p_text.length(); i++) {
		c.push_back((int)p_text[i]);
	}
	return c;
}

class FileHelpersTest : public ::testing::Test {
protected:
	TempFolder folder;
	std::string dir;

	void SetUp() override {
		// Needed before each test, not once for the program, because the last test in this file
		// removes the driver.
		FileAccessPosix::set_as_default();
		dir = folder / "a_directory";
		// The directory is a path that exists but can't be read or written as a file. If it can't
		// be made, the fatal assertion keeps the test body from running.
		ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
	}
};

} // namespace

TEST_F(FileHelpersTest, ReadsEachByteAsOneCharacter) {
	struct Case {
		std::vector<uint8_t> bytes;
		std::vector<int> chars;
	};
	const Case cases[] = {
		{ {}, {} },
		{ { 'h', 'i', '\n' }, { 'h', 'i', '\n' } },
		{ { 0x61, 0x00, 0x62 }, { 'a', 'b' } }, // a 0 byte adds nothing
		{ { 0xC3, 0xA9 }, { 195, 169 } }, // not decoded as UTF-8
		{ { 0xFF, 0x80 }, { 255, 128 } }, // codes 0 to 255, never negative
	};
	int n = 0;
	for (const Case &c : cases) {
		std::string file = folder.write("t" + std::to_string(n++), c.bytes);
		// A capture for each case, so that a report can be traced to the bytes that raised it.
		ReportCapture reports;
		EXPECT_EQ(codes(FileHelpers::read_file_to_string(str(file))), c.chars) << file;
		EXPECT_TRUE(reports.texts().empty()) << file;
	}
}

TEST_F(FileHelpersTest, WritesTextAsUtf8WithoutTerminator) {
	std::string file = folder / "out.txt";
	String text = "caf";
	text += (String::CharType)0xE9; // é
	EXPECT_EQ(FileHelpers::write_string_to_file(str(file), text), OK);
	// The single character 0xE9 becomes two bytes: 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | (0xE9 &
	// 0x3F) = 0xA9. Comparing the whole file also rules out a trailing 0.
	std::vector<uint8_t> expected = { 'c', 'a', 'f', 0xC3, 0xA9 };
	EXPECT_EQ(read_file_bytes(file), expected);
}

TEST_F(FileHelpersTest, AsciiTextSurvivesAWriteAndARead) {
	std::string file = folder / "round.txt";
	// Only ASCII can make this round trip: writing encodes as UTF-8 but reading takes each byte as
	// a character, so 0xE9 would come back as 195, 169. The mixed line endings must return
	// unchanged.
	String text = "line one\nline two\r\n\ttabbed";
	EXPECT_EQ(FileHelpers::write_string_to_file(str(file), text), OK);
	EXPECT_TRUE(FileHelpers::read_file_to_string(str(file)) == text);
}

TEST_F(FileHelpersTest, WritingReplacesALongerFile) {
	// Without truncation, the three bytes of "new" would be followed by 97 leftover 'x' bytes.
	std::string file = folder.write("old.txt", std::vector<uint8_t>(100, 'x'));
	EXPECT_EQ(FileHelpers::write_string_to_file(str(file), "new"), OK);
	EXPECT_EQ(read_file_bytes(file), std::vector<uint8_t>({ 'n', 'e', 'w' }));
	EXPECT_EQ(FileHelpers::write_buffer_to_file(str(file), to_dvector({ 1, 2 })), OK);
	EXPECT_EQ(read_file_bytes(file), std::vector<uint8_t>({ 1, 2 }));
}

TEST_F(FileHelpersTest, ReadsBytesIntoTheArrayReplacingItsContents) {
	std::vector<uint8_t> bytes;
	for (int i = 0; i < 1000; i++) {
		// The cast wraps modulo 256 (i = 37 gives 259, stored as 3). As 7 is odd, the first 256
		// entries already hold every byte value.
		bytes.push_back((uint8_t)(i * 7));
	}
	std::string file = folder.write("bytes.bin", bytes);
	// Old contents that must vanish: appending would give 1003 bytes instead of 1000.
	DVector<uint8_t> dest = to_dvector({ 9, 9, 9 });
	EXPECT_EQ(FileHelpers::read_file_to_buffer(str(file), dest), OK);
	EXPECT_EQ(bytes_of(dest), bytes);
}

TEST_F(FileHelpersTest, AnEmptyFileReadsAsAnEmptyArrayAndEmptyText) {
	std::string file = folder.write("empty", "");
	DVector<uint8_t> dest = to_dvector({ 1, 2, 3 });
	ReportCapture reports;
	EXPECT_EQ(FileHelpers::read_file_to_buffer(str(file), dest), OK);
	EXPECT_EQ(dest.size(), 0);
	EXPECT_TRUE(FileHelpers::read_file_to_string(str(file)) == "");
	// A failed read also returns empty text, so the absence of reports is what tells an empty file
	// from a failure.
	EXPECT_TRUE(reports.texts().empty());
}

TEST_F(FileHelpersTest, AnEmptyArrayWritesAnEmptyFile) {
	std::string file = folder / "empty.bin";
	EXPECT_EQ(FileHelpers::write_buffer_to_file(str(file), DVector<uint8_t>()), OK);
	EXPECT_TRUE(path_exists(file));
	EXPECT_TRUE(read_file_bytes(file).empty());
}

TEST_F(FileHelpersTest, WritesEveryByteOfTheArray) {
	std::string file = folder / "all.bin";
	// Zeros at the start and in the middle would cut short a write that treated the array as a C
	// string; 10 and 13 would reveal newline translation.
	std::vector<uint8_t> bytes = { 0, 255, 10, 13, 0, 128 };
	EXPECT_EQ(FileHelpers::write_buffer_to_file(str(file), to_dvector(bytes)), OK);
	EXPECT_EQ(read_file_bytes(file), bytes);
}

TEST_F(FileHelpersTest, ReadingAMissingFileOrADirectoryFailsAndCreatesNothing) {
	const std::string paths[] = { folder / "missing", dir };
	for (const std::string &p : paths) {
		{
			ReportCapture reports;
			EXPECT_TRUE(FileHelpers::read_file_to_string(str(p)) == "") << p;
			EXPECT_EQ(reports.single(), "Method/Function Failed, returning: \"\"") << p;
			EXPECT_EQ(reports.reports()[0].file, "fileio/file_helpers");
		}
		{
			ReportCapture reports;
			DVector<uint8_t> dest = to_dvector({ 4, 5 });
			EXPECT_EQ(FileHelpers::read_file_to_buffer(str(p), dest), FAILED) << p;
			EXPECT_EQ(reports.single(), "Method/Function Failed, returning: FAILED") << p;
			// Unlike an empty file, which clears the array and returns OK, a failed read must
			// leave the caller's data in place.
			EXPECT_EQ(bytes_of(dest), std::vector<uint8_t>({ 4, 5 })) << "destination untouched: " << p;
		}
	}
	EXPECT_FALSE(path_exists(folder / "missing"));
}

TEST_F(FileHelpersTest, WritingWhereNoFileCanBeMadeFails) {
	// A directory, and a file in a folder that does not exist.
	const std::string paths[] = { dir, folder / "no_such_folder/file" };
	for (const std::string &p : paths) {
		{
			ReportCapture reports;
			EXPECT_EQ(FileHelpers::write_string_to_file(str(p), "x"), FAILED) << p;
			EXPECT_EQ(reports.single(), "Method/Function Failed, returning: FAILED") << p;
		}
		{
			ReportCapture reports;
			EXPECT_EQ(FileHelpers::write_buffer_to_file(str(p), to_dvector({ 1 })), FAILED) << p;
			EXPECT_EQ(reports.single(), "Method/Function Failed, returning: FAILED") << p;
		}
	}
	struct stat st;
	ASSERT_EQ(stat(dir.c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the directory is left as it was";
	EXPECT_FALSE(path_exists(folder / "no_such_folder"));
}

TEST_F(FileHelpersTest, WithoutAFileDriverEveryHelperFails) {
	std::string file = folder.write("present", "x");
	// From here on no FileAccess can be created, though the file itself exists and could be read.
	test_support::remove_driver<FileAccess>();
	const std::string no_driver = "Condition ' !create_func ' failed. returned: 0";
	{
		ReportCapture reports;
		EXPECT_TRUE(FileHelpers::read_file_to_string(str(file)) == "");
		// Two reports in order: first the missing create function, then the helper's own check of
		// the null it was given.
		EXPECT_EQ(reports.texts(), std::vector<std::string>({ no_driver, "Condition ' !fa ' failed. returned: ret" }));
	}
	DVector<uint8_t> dest;
	Error results[] = {
		FileHelpers::write_string_to_file(str(file), "y"),
		FileHelpers::read_file_to_buffer(str(file), dest),
		FileHelpers::write_buffer_to_file(str(file), to_dvector({ 1 })),
	};
	for (Error e : results) {
		EXPECT_EQ(e, FAILED);
	}
	ReportCapture reports;
	// The calls above ran without a capture, so one is repeated here to check its reports.
	FileHelpers::read_file_to_buffer(str(file), dest);
	EXPECT_EQ(reports.texts(), std::vector<std::string>({ no_driver, "Condition ' !fa ' failed. returned: FAILED" }));
	// Neither the "y" nor the byte 1 from the refused writes reached the file.
	EXPECT_EQ(read_file_bytes(file), std::vector<uint8_t>({ 'x' })) << "the file is left as it was";
}
