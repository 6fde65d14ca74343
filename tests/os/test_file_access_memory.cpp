// The memory stream: read-only over a shared byte array, locked while open, never reading outside it.
#include <gtest/gtest.h>

#include "os/file_access_memory.h"
#include "os/memory.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

DVector<unsigned char> bytes_of(std::initializer_list<unsigned char> p_bytes) {
	DVector<unsigned char> v;
	for (unsigned char b : p_bytes) {
		v.push_back(b);
	}
	return v;
}

} // namespace

TEST(FileAccessMemory, NewStreamIsClosedAndEmpty) {
	FileAccessMemory f;
	EXPECT_FALSE(f.is_open());
	EXPECT_EQ(f.get_len(), 0u);
	EXPECT_EQ(f.get_pos(), 0u);
	EXPECT_FALSE(f.get_endian_swap());
	EXPECT_FALSE(f.get_encrypt());
}

TEST(FileAccessMemory, ReadsTheArrayFromItsFirstByte) {
	DVector<unsigned char> data = bytes_of({ 0x34, 0x12, 1, 2, 3, 4, 5, 6, 7, 8 });
	FileAccessMemory f;
	ASSERT_EQ(f.open(data, FileAccess::READ), OK);
	EXPECT_TRUE(f.is_open());
	EXPECT_EQ(f.get_len(), 10u);
	EXPECT_EQ(f.get_16(), 0x1234);
	EXPECT_EQ(f.get_64(), 0x0807060504030201ull);
	EXPECT_EQ(f.get_pos(), 10u);
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(f.get_error(), OK);
}

TEST(FileAccessMemory, EndianSwitchAppliesToo) {
	FileAccessMemory f;
	f.set_endian_swap(true);
	ASSERT_EQ(f.open(bytes_of({ 0x34, 0x12 }), FileAccess::READ), OK);
	EXPECT_EQ(f.get_16(), 0x3412);
}

TEST(FileAccessMemory, ReadsNeverDescramble) {
	FileAccessMemory f;
	f.set_encrypt(true);
	ASSERT_EQ(f.open(bytes_of({ 'a', 'b' }), FileAccess::READ), OK);
	EXPECT_EQ(f.get_8(), 'a');
	EXPECT_EQ(f.get_8(), 'b');
}

TEST(FileAccessMemory, OpenSharesTheArrayWithoutCopyingAndLocksIt) {
	DVector<unsigned char> data = bytes_of({ 1, 2, 3 });
	FileAccessMemory f;
	ASSERT_EQ(f.open(data, FileAccess::READ), OK);
	EXPECT_EQ(data.get_refcount(), 2);
	EXPECT_TRUE(data.is_locked());
	f.close();
	EXPECT_EQ(data.get_refcount(), 1);
	EXPECT_FALSE(data.is_locked());
	EXPECT_EQ(data.get(0), 1);
}

TEST(FileAccessMemory, DestroyingAnOpenStreamReleasesTheArray) {
	DVector<unsigned char> data = bytes_of({ 1 });
	{
		FileAccessMemory f;
		ASSERT_EQ(f.open(data, FileAccess::READ), OK);
	}
	EXPECT_EQ(data.get_refcount(), 1);
	EXPECT_FALSE(data.is_locked());
}

TEST(FileAccessMemory, OnlyReadModeOpensAndAnOpenStreamStaysOnItsArray) {
	FileAccessMemory f;
	ASSERT_EQ(f.open(bytes_of({ 'o', 'l', 'd' }), FileAccess::READ), OK);
	EXPECT_EQ(f.get_8(), 'o');
	for (int mode : { (int)FileAccess::WRITE, (int)FileAccess::READ_WRITE, 0, 4 }) {
		EXPECT_EQ(f.open(bytes_of({ 'n', 'e', 'w' }), mode), ERR_FILE_CANT_OPEN) << mode;
		EXPECT_TRUE(f.is_open()) << mode;
	}
	EXPECT_EQ(f.get_len(), 3u);
	EXPECT_EQ(f.get_8(), 'l');
}

TEST(FileAccessMemory, ReopeningSwitchesToTheNewArrayFromItsStart) {
	DVector<unsigned char> first = bytes_of({ 1, 2 });
	FileAccessMemory f;
	ASSERT_EQ(f.open(first, FileAccess::READ), OK);
	f.get_8();
	ASSERT_EQ(f.open(bytes_of({ 9 }), FileAccess::READ), OK);
	EXPECT_EQ(f.get_pos(), 0u);
	EXPECT_EQ(f.get_len(), 1u);
	EXPECT_EQ(f.get_8(), 9);
	EXPECT_FALSE(first.is_locked());
	EXPECT_EQ(first.get_refcount(), 1);
}

TEST(FileAccessMemory, TheOtherOpenIsUnavailable) {
	FileAccessMemory f;
	ASSERT_EQ(f.open(bytes_of({ 5 }), FileAccess::READ), OK);
	EXPECT_EQ(f.open(String("res://anything"), FileAccess::READ), ERR_UNAVAILABLE);
	EXPECT_TRUE(f.is_open());
	EXPECT_EQ(f.get_8(), 5);
}

TEST(FileAccessMemory, AnEmptyArrayOpensWithLengthZero) {
	FileAccessMemory f;
	ASSERT_EQ(f.open(DVector<unsigned char>(), FileAccess::READ), OK);
	EXPECT_TRUE(f.is_open());
	EXPECT_EQ(f.get_len(), 0u);
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());
}

TEST(FileAccessMemory, ReadingAtTheEndGivesZeroAndEndsAReadLoop) {
	FileAccessMemory f;
	ASSERT_EQ(f.open(bytes_of({ 7 }), FileAccess::READ), OK);
	EXPECT_EQ(f.get_8(), 7);
	EXPECT_FALSE(f.eof_reached());
	f.seek(1000);
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());
	EXPECT_EQ(f.get_error(), ERR_FILE_EOF);
	f.seek(0);
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(f.get_8(), 7);
}

TEST(FileAccessMemory, ReadingAClosedStreamGivesZero) {
	FileAccessMemory f;
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());
	uint8_t buf[4] = { 9, 9, 9, 9 };
	f.get_buffer(buf, 4);
	EXPECT_EQ(buf[3], 0);
}

TEST(FileAccessMemory, SeekEndCountsFromTheEndWithinTheArray) {
	FileAccessMemory f;
	ASSERT_EQ(f.open(bytes_of({ 1, 2, 3, 4, 5 }), FileAccess::READ), OK);
	struct Case {
		int32_t offset;
		uint32_t pos;
	} cases[] = { { 0, 5 }, { -2, 3 }, { -5, 0 }, { -100, 0 }, { 7, 5 } };
	for (const Case &c : cases) {
		f.seek_end(c.offset);
		EXPECT_EQ(f.get_pos(), c.pos) << c.offset;
		EXPECT_FALSE(f.eof_reached()) << c.offset;
	}
	f.seek_end(-2);
	EXPECT_EQ(f.get_8(), 4);
}

TEST(FileAccessMemory, StoresAreRefusedOneReportPerByte) {
	DVector<unsigned char> data = bytes_of({ 1, 2, 3, 4 });
	FileAccessMemory f;
	ASSERT_EQ(f.open(data, FileAccess::READ), OK);
	ReportCapture capture;
	f.store_8(9);
	EXPECT_EQ(capture.single(), "Method/Function Failed.");
	capture.clear();
	f.store_32(0xFFFFFFFF);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(4, "Method/Function Failed."));
	f.close();
	EXPECT_EQ(data.get(0), 1);
	EXPECT_EQ(data.get(3), 4);
}

TEST(FileAccessMemory, SetAsDefaultReportsAndInstallsNothing) {
	ReportCapture capture;
	FileAccessMemory::set_as_default();
	EXPECT_EQ(capture.single(), "Method/Function Failed.");
	capture.clear();
	EXPECT_EQ(FileAccess::create(), nullptr);
}

TEST(FileAccessMemory, NoFileExists) {
	FileAccessMemory f;
	EXPECT_FALSE(f.file_exists("."));
	EXPECT_FALSE(f.file_exists("/"));
}
