// Whole-file helpers on real files: text and byte reads and writes, empty files, missing files and directories.
#include <gtest/gtest.h>

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "fileio/file_helpers.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

// A fresh folder under the temporary directory, removed with everything in it.
class TempFolder {
	std::string dir;

	static int remove_entry(const char *p_path, const struct stat *, int, struct FTW *) {
		return remove(p_path);
	}

public:
	TempFolder() {
		const char *base = getenv("TMPDIR");
		std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrin_helpers_XXXXXX";
		std::vector<char> buf(pattern.begin(), pattern.end());
		buf.push_back(0);
		if (mkdtemp(buf.data())) {
			dir = buf.data();
		}
	}
	~TempFolder() {
		if (!dir.empty()) {
			nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
		}
	}
	std::string path(const std::string &p_name) const { return dir + "/" + p_name; }
	std::string write(const std::string &p_name, const std::vector<uint8_t> &p_bytes) const {
		std::string full = path(p_name);
		FILE *out = fopen(full.c_str(), "wb");
		if (out) {
			if (!p_bytes.empty()) {
				fwrite(p_bytes.data(), 1, p_bytes.size(), out);
			}
			fclose(out);
		}
		return full;
	}
	static bool exists(const std::string &p_path) {
		struct stat st;
		return stat(p_path.c_str(), &st) == 0;
	}
	static std::vector<uint8_t> read(const std::string &p_path) {
		std::vector<uint8_t> bytes;
		FILE *in = fopen(p_path.c_str(), "rb");
		if (!in) {
			return bytes;
		}
		int c;
		while ((c = fgetc(in)) != EOF) {
			bytes.push_back((uint8_t)c);
		}
		fclose(in);
		return bytes;
	}
};

String str(const std::string &p_text) {
	return String(p_text.c_str());
}

std::vector<int> codes(const String &p_text) {
	std::vector<int> c;
	for (int i = 0; i < p_text.length(); i++) {
		c.push_back((int)p_text[i]);
	}
	return c;
}

std::vector<uint8_t> bytes_of(const DVector<uint8_t> &p_array) {
	std::vector<uint8_t> b;
	for (int i = 0; i < p_array.size(); i++) {
		b.push_back(p_array.get(i));
	}
	return b;
}

DVector<uint8_t> to_dvector(const std::vector<uint8_t> &p_bytes) {
	DVector<uint8_t> v;
	for (uint8_t b : p_bytes) {
		v.push_back(b);
	}
	return v;
}

class FileHelpersTest : public ::testing::Test {
protected:
	TempFolder folder;
	std::string dir;

	void SetUp() override {
		FileAccessPosix::set_as_default();
		dir = folder.path("a_directory");
		ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
	}
};

// Removes the installed file driver for one test.
class NoFileDriver : public FileAccessPosix {
public:
	static void remove() { create_func = nullptr; }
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
		ReportCapture reports;
		EXPECT_EQ(codes(FileHelpers::read_file_to_string(str(file))), c.chars) << file;
		EXPECT_TRUE(reports.texts().empty()) << file;
	}
}

TEST_F(FileHelpersTest, WritesTextAsUtf8WithoutTerminator) {
	std::string file = folder.path("out.txt");
	String text = "caf";
	text += (String::CharType)0xE9; // é
	EXPECT_EQ(FileHelpers::write_string_to_file(str(file), text), OK);
	std::vector<uint8_t> expected = { 'c', 'a', 'f', 0xC3, 0xA9 };
	EXPECT_EQ(TempFolder::read(file), expected);
}

TEST_F(FileHelpersTest, AsciiTextSurvivesAWriteAndARead) {
	std::string file = folder.path("round.txt");
	String text = "line one\nline two\r\n\ttabbed";
	EXPECT_EQ(FileHelpers::write_string_to_file(str(file), text), OK);
	EXPECT_TRUE(FileHelpers::read_file_to_string(str(file)) == text);
}

TEST_F(FileHelpersTest, WritingReplacesALongerFile) {
	std::string file = folder.write("old.txt", std::vector<uint8_t>(100, 'x'));
	EXPECT_EQ(FileHelpers::write_string_to_file(str(file), "new"), OK);
	EXPECT_EQ(TempFolder::read(file), std::vector<uint8_t>({ 'n', 'e', 'w' }));
	EXPECT_EQ(FileHelpers::write_buffer_to_file(str(file), to_dvector({ 1, 2 })), OK);
	EXPECT_EQ(TempFolder::read(file), std::vector<uint8_t>({ 1, 2 }));
}

TEST_F(FileHelpersTest, ReadsBytesIntoTheArrayReplacingItsContents) {
	std::vector<uint8_t> bytes;
	for (int i = 0; i < 1000; i++) {
		bytes.push_back((uint8_t)(i * 7));
	}
	std::string file = folder.write("bytes.bin", bytes);
	DVector<uint8_t> dest = to_dvector({ 9, 9, 9 });
	EXPECT_EQ(FileHelpers::read_file_to_buffer(str(file), dest), OK);
	EXPECT_EQ(bytes_of(dest), bytes);
}

TEST_F(FileHelpersTest, AnEmptyFileReadsAsAnEmptyArrayAndEmptyText) {
	std::string file = folder.write("empty", {});
	DVector<uint8_t> dest = to_dvector({ 1, 2, 3 });
	ReportCapture reports;
	EXPECT_EQ(FileHelpers::read_file_to_buffer(str(file), dest), OK);
	EXPECT_EQ(dest.size(), 0);
	EXPECT_TRUE(FileHelpers::read_file_to_string(str(file)) == "");
	EXPECT_TRUE(reports.texts().empty());
}

TEST_F(FileHelpersTest, AnEmptyArrayWritesAnEmptyFile) {
	std::string file = folder.path("empty.bin");
	EXPECT_EQ(FileHelpers::write_buffer_to_file(str(file), DVector<uint8_t>()), OK);
	EXPECT_TRUE(TempFolder::exists(file));
	EXPECT_TRUE(TempFolder::read(file).empty());
}

TEST_F(FileHelpersTest, WritesEveryByteOfTheArray) {
	std::string file = folder.path("all.bin");
	std::vector<uint8_t> bytes = { 0, 255, 10, 13, 0, 128 };
	EXPECT_EQ(FileHelpers::write_buffer_to_file(str(file), to_dvector(bytes)), OK);
	EXPECT_EQ(TempFolder::read(file), bytes);
}

TEST_F(FileHelpersTest, ReadingAMissingFileOrADirectoryFailsAndCreatesNothing) {
	const std::string paths[] = { folder.path("missing"), dir };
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
			EXPECT_EQ(bytes_of(dest), std::vector<uint8_t>({ 4, 5 })) << "destination untouched: " << p;
		}
	}
	EXPECT_FALSE(TempFolder::exists(folder.path("missing")));
}

TEST_F(FileHelpersTest, WritingWhereNoFileCanBeMadeFails) {
	// A directory, and a file in a folder that does not exist.
	const std::string paths[] = { dir, folder.path("no_such_folder/file") };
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
	EXPECT_FALSE(TempFolder::exists(folder.path("no_such_folder")));
}

TEST_F(FileHelpersTest, WithoutAFileDriverEveryHelperFails) {
	std::string file = folder.write("present", { 'x' });
	NoFileDriver::remove();
	const std::string no_driver = "Condition ' !create_func ' failed. returned: 0";
	{
		ReportCapture reports;
		EXPECT_TRUE(FileHelpers::read_file_to_string(str(file)) == "");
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
	FileHelpers::read_file_to_buffer(str(file), dest);
	EXPECT_EQ(reports.texts(), std::vector<std::string>({ no_driver, "Condition ' !fa ' failed. returned: FAILED" }));
	EXPECT_EQ(TempFolder::read(file), std::vector<uint8_t>({ 'x' })) << "the file is left as it was";
}
