// The POSIX file driver on real files: reading to the end, lengths, refusals, modes, descrambling, writing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "drivers/libc/file_access_posix.h"
#include "os/memory.h"
#include "support/freed_inode.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"

using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

using test_support::S;

// Contains the zero byte and 0xFF, so data cut at a terminator, or a byte mistaken for the C end
// mark of -1, would be caught.
std::string all_bytes() {
	std::string s;
	for (int i = 0; i < 256; i++) {
		s += (char)i;
	}
	return s;
}

} // namespace

TEST(FileAccessPosix, CreateGivesAClosedPosixStreamOnceInstalled) {
	FileAccessPosix::set_as_default();
	FileAccess *f = FileAccess::create();
	ASSERT_NE(f, nullptr);
	EXPECT_NE(dynamic_cast<FileAccessPosix *>(f), nullptr);
	EXPECT_FALSE(f->is_open());
	EXPECT_EQ(f->get_error(), OK);
	memdelete(f);
}

TEST(FileAccessPosix, ReadsToTheEndAndSeekClearsTheEnd) {
	TempFolder tmp;
	tmp.write("three", "\x01\x02\x03");
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "three"), FileAccess::READ), OK);
	EXPECT_TRUE(f.is_open());
	EXPECT_EQ(f.get_8(), 1);
	EXPECT_EQ(f.get_8(), 2);
	EXPECT_EQ(f.get_8(), 3);
	EXPECT_FALSE(f.eof_reached()) << "reading the last byte is not the end yet";
	// A read past the end also gives 0, so the value alone cannot tell a stored zero from the end;
	// callers need eof_reached().
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());
	EXPECT_EQ(f.get_error(), ERR_FILE_EOF);
	f.seek(0);
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(f.get_8(), 1);
}

TEST(FileAccessPosix, ReadingUntilTheEndTerminates) {
	TempFolder tmp;
	tmp.write("data", all_bytes());
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "data"), FileAccess::READ), OK);
	std::string got;
	while (true) {
		uint8_t b = f.get_8();
		// The end is tested after the read and before the byte is used. For 256 bytes the 257th
		// read raises the flag, and its 0 must not be added.
		if (f.eof_reached()) {
			break;
		}
		got += (char)b;
		// Stops the test with a failure if the end is not signalled, where the loop would
		// otherwise run on.
		ASSERT_LE(got.size(), 256u);
	}
	EXPECT_EQ(got, all_bytes());
}

TEST(FileAccessPosix, AReadErrorCountsAsTheEnd) {
	TempFolder tmp;
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "out"), FileAccess::WRITE), OK);
	f.store_8(7);
	f.get_8(); // a stream opened for writing only cannot be read
	// No byte can come from this stream, so a failed read has to raise the end flag, or a loop
	// that waits for the end would not finish.
	EXPECT_TRUE(f.eof_reached());
}

TEST(FileAccessPosix, LengthLeavesThePositionAndClearsAnEarlierEnd) {
	TempFolder tmp;
	tmp.write("ten", "0123456789");
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "ten"), FileAccess::READ), OK);
	// Each digit equals its own offset, so reading '4' after get_len() confirms the position
	// independently of get_pos().
	f.seek(4);
	EXPECT_EQ(f.get_len(), 10u);
	EXPECT_EQ(f.get_pos(), 4u);
	EXPECT_EQ(f.get_8(), '4');

	f.seek(10);
	// Being at offset 10 is not yet the end; it takes a failed read. get_len() then clears the
	// flag, so code that needs to know about the end has to ask before it asks for the length.
	f.get_8();
	EXPECT_TRUE(f.eof_reached());
	EXPECT_EQ(f.get_len(), 10u);
	EXPECT_FALSE(f.eof_reached());
}

TEST(FileAccessPosix, SeekEndCountsFromTheEnd) {
	TempFolder tmp;
	tmp.write("ten", "0123456789");
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "ten"), FileAccess::READ), OK);
	// The offset is added to the length: 10 - 3 = 7. Called without an argument, it goes to the
	// end itself.
	f.seek_end(-3);
	EXPECT_EQ(f.get_pos(), 7u);
	EXPECT_EQ(f.get_8(), '7');
	f.seek_end();
	EXPECT_EQ(f.get_pos(), 10u);
}

TEST(FileAccessPosix, OpeningADirectoryIsRefusedAndKeepsTheLastError) {
	TempFolder tmp;
	tmp.write("one", "x");
	tmp.make_dir("sub");
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "one"), FileAccess::READ), OK);
	// The file holds one byte, so the second read runs past it and leaves ERR_FILE_EOF as the
	// error to be kept through the refusals below.
	f.get_8();
	f.get_8();
	ASSERT_EQ(f.get_error(), ERR_FILE_EOF);
	f.close();

	ReportCapture capture;
	for (int mode : { FileAccess::READ, FileAccess::WRITE, FileAccess::READ_WRITE }) {
		EXPECT_EQ(f.open(S(tmp / "sub"), mode), ERR_FILE_CANT_OPEN) << mode;
		EXPECT_FALSE(f.is_open()) << mode;
		// A directory is refused without touching the last error, whereas a missing file replaces
		// it with ERR_FILE_CANT_OPEN.
		EXPECT_EQ(f.get_error(), ERR_FILE_EOF) << mode;
	}
	EXPECT_TRUE(capture.reports().empty());
}

TEST(FileAccessPosix, OpeningAPipeIsRefusedWithoutWaiting) {
	TempFolder tmp;
	// A plain open of a pipe for reading waits until a writer appears. There is none here, so a
	// driver that waited would hang the test.
	ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
	FileAccessPosix f;
	EXPECT_EQ(f.open(S(tmp / "fifo"), FileAccess::READ), ERR_FILE_CANT_OPEN);
	EXPECT_FALSE(f.file_exists(S(tmp / "fifo")));
}

TEST(FileAccessPosix, MissingFileCannotBeOpened) {
	TempFolder tmp;
	FileAccessPosix f;
	EXPECT_EQ(f.open(S(tmp / "missing"), FileAccess::READ), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(f.get_error(), ERR_FILE_CANT_OPEN);
	// Opening for writing makes the file but not the folders above it.
	EXPECT_EQ(f.open(S(tmp / "no/such/folder"), FileAccess::WRITE), ERR_FILE_CANT_OPEN);
	EXPECT_FALSE(tmp.exists("no"));
}

TEST(FileAccessPosix, SecondOpenIsRefusedAndTheFirstStaysOpen) {
	TempFolder tmp;
	tmp.write("a", "AB");
	tmp.write("b", "CD");
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "a"), FileAccess::READ), OK);
	EXPECT_EQ(f.get_8(), 'A');
	ReportCapture capture;
	// The refusal must leave the first stream and its position alone: the next byte is 'B', the
	// second of file a, and not one from file b.
	EXPECT_EQ(f.open(S(tmp / "b"), FileAccess::READ), ERR_ALREADY_IN_USE);
	EXPECT_EQ(capture.single(), "Condition ' f ' failed. returned: ERR_ALREADY_IN_USE");
	EXPECT_TRUE(f.is_open());
	EXPECT_EQ(f.get_8(), 'B');
}

TEST(FileAccessPosix, UnknownModesAreInvalidWithoutAReport) {
	TempFolder tmp;
	tmp.write("a", "A");
	ReportCapture capture;
	// None of these is a known mode. The file's contents are checked afterwards, because a bad
	// mode must not empty it on the way to the error.
	for (int mode : { 0, 4, -1 }) {
		FileAccessPosix f;
		EXPECT_EQ(f.open(S(tmp / "a"), mode), ERR_INVALID_PARAMETER) << mode;
		EXPECT_FALSE(f.is_open()) << mode;
	}
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(tmp.read("a"), "A");
}

TEST(FileAccessPosix, ReadWriteEmptiesTheFileAndReadsBackWhatWasWritten) {
	TempFolder tmp;
	tmp.write("rw", "old contents");
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "rw"), FileAccess::READ_WRITE), OK);
	EXPECT_EQ(f.get_len(), 0u);
	// Stored with the low byte first, the value becomes 61 62 63 64, which is the text abcd.
	f.store_32(0x64636261);
	f.seek(1);
	EXPECT_EQ(f.get_8(), 'b');
	// After 'b' is read at offset 1 the position is 2, so X replaces c and the following read
	// gives d at offset 3. C streams require a repositioning or flush between reading and writing,
	// and the callers here do none, so the driver has to handle it.
	f.store_8('X'); // a write right after a read
	EXPECT_EQ(f.get_8(), 'd'); // and a read right after a write
	f.get_8();
	EXPECT_TRUE(f.eof_reached());
	f.close();
	EXPECT_EQ(tmp.read("rw"), "abXd");
}

TEST(FileAccessPosix, WriteCreatesOrEmptiesAndStoresLittleEndianByDefault) {
	TempFolder tmp;
	tmp.write("w", "previous");
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "w"), FileAccess::WRITE), OK);
	f.store_16(0x1234);
	f.store_32(0x11223344);
	// The switch affects only what is stored from here on: the same number gives 44 33 22 11
	// before it and 11 22 33 44 after it.
	f.set_endian_swap(true);
	f.store_32(0x11223344);
	f.close();
	EXPECT_EQ(tmp.read("w"), std::string("\x34\x12\x44\x33\x22\x11\x11\x22\x33\x44", 10));
}

TEST(FileAccessPosix, EndianSwitchAppliesToReads) {
	TempFolder tmp;
	tmp.write("v", std::string("\x34\x12\x01\x02\x03\x04\x05\x06\x07\x08", 10));
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "v"), FileAccess::READ), OK);
	// Bytes 34 12 read low byte first give 0x1234. With the switch on, the same two give 0x3412.
	EXPECT_EQ(f.get_16(), 0x1234);
	EXPECT_EQ(f.get_64(), 0x0807060504030201ull);
	f.seek(0);
	f.set_endian_swap(true);
	EXPECT_EQ(f.get_16(), 0x3412);
	EXPECT_EQ(f.get_64(), 0x0102030405060708ull);
}

TEST(FileAccessPosix, ScrambledReadPairsEachByteWithItsPosition) {
	TempFolder tmp;
	std::string data;
	for (int i = 0; i < 40; i++) {
		data += (char)(i * 7 + 3);
	}
	tmp.write("scrambled", data);
	FileAccessPosix f;
	f.set_encrypt(true); // before open: the flag survives opening
	ASSERT_EQ(f.open(S(tmp / "scrambled"), FileAccess::READ), OK);
	for (int i = 0; i < 40; i++) {
		// The second argument is the byte's position in the file, so a reader has to know where it
		// stands and cannot decode a byte by its value alone.
		EXPECT_EQ(f.get_8(), FileAccess::unencrypt((uint8_t)data[i], i)) << "position " << i;
	}
	f.seek(20);
	uint8_t at20 = f.get_8();
	// XOR with 0 leaves the key byte by itself, so this takes the key byte for position 5 and
	// applies it at position 20. Position 35 uses the same one, so the key repeats at a distance
	// of 15. After a seek the key must follow the file position, not the number of bytes read.
	EXPECT_EQ(at20, (uint8_t)((uint8_t)data[20] ^ FileAccess::unencrypt(0, 5)));
	f.seek(35);
	EXPECT_EQ(f.get_8(), FileAccess::unencrypt((uint8_t)data[35], 5));
}

TEST(FileAccessPosix, ScrambledReadOfWhatWasScrambledGivesThePlainText) {
	TempFolder tmp;
	std::string plain = "print(\"hello from a scrambled script\")\n";
	std::string scrambled;
	for (size_t i = 0; i < plain.size(); i++) {
		// XOR undoes itself, so the function that descrambles serves here to scramble as well.
		scrambled += (char)FileAccess::unencrypt((uint8_t)plain[i], (int)i);
	}
	tmp.write("script", scrambled);
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "script"), FileAccess::READ), OK);
	f.set_encrypt(true); // after open works as well
	std::string got(plain.size(), 0);
	// Asks for exactly the file's length, so the text is complete and the end flag is still down.
	f.get_buffer((uint8_t *)&got[0], (int32_t)got.size());
	EXPECT_EQ(got, plain);
	EXPECT_FALSE(f.eof_reached());
}

TEST(FileAccessPosix, WritesIgnoreTheScramblingFlag) {
	TempFolder tmp;
	FileAccessPosix f;
	f.set_encrypt(true);
	ASSERT_EQ(f.open(S(tmp / "plain"), FileAccess::WRITE), OK);
	const uint8_t bytes[] = { 'a', 'b', 'c' };
	f.store_buffer(bytes, 3);
	f.close();
	EXPECT_EQ(tmp.read("plain"), "abc");
	// The flag is kept through open, write and close even though writing did not use it.
	EXPECT_TRUE(f.get_encrypt());
}

TEST(FileAccessPosix, OperationsWithoutAStreamReport) {
	FileAccessPosix f;
	ReportCapture capture;
	struct Case {
		const char *name;
		// The calls capture f by reference and run later, in the loop. Those that return a number
		// also check that it is 0 without a stream.
		std::function<void()> call;
		const char *report;
	} cases[] = {
		{ "seek", [&] { f.seek(3); }, "Condition ' !f ' failed." },
		{ "seek_end", [&] { f.seek_end(0); }, "Condition ' !f ' failed." },
		{ "get_pos", [&] { EXPECT_EQ(f.get_pos(), 0u); }, "Condition ' !f ' failed." },
		{ "store_8", [&] { f.store_8(1); }, "Condition ' !f ' failed." },
		{ "check_errors", [&] { f.check_errors(); }, "Condition ' !f ' failed." },
		{ "get_len", [&] { EXPECT_EQ(f.get_len(), 0u); }, "Condition ' !f ' failed. returned: 0" },
	};
	for (const Case &c : cases) {
		// Cleared before each call so that single() sees the report of this operation alone.
		capture.clear();
		c.call();
		EXPECT_EQ(capture.single(), c.report) << c.name;
	}
	capture.clear();
	// Closing is the exception: without a stream it does nothing and reports nothing, so it can be
	// called more than once.
	f.close();
	EXPECT_TRUE(capture.reports().empty());
}

TEST(FileAccessPosix, ReadingWithoutAStreamEndsAReadLoop) {
	FileAccessPosix f;
	ReportCapture capture;
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());
	// One report for both calls above: the read complains, while asking for the end does not.
	EXPECT_EQ(capture.single(), "Condition ' !f ' failed.");
}

TEST(FileAccessPosix, FileExistsForRegularFilesOnly) {
	TempFolder tmp;
	tmp.write("file", "");
	tmp.make_dir("dir");
	FileAccessPosix f;
	EXPECT_TRUE(f.file_exists(S(tmp / "file")));
	EXPECT_FALSE(f.file_exists(S(tmp / "dir")));
	EXPECT_FALSE(f.file_exists(S(tmp / "missing")));
	// Looking for a file through a stream object must not leave that object open on it.
	EXPECT_FALSE(f.is_open());
}

TEST(FileAccessPosix, CloseIsIdempotentAndTheStreamReopens) {
	TempFolder tmp;
	tmp.write("a", "A");
	tmp.write("b", "B");
	FileAccessPosix f;
	// Set before the first open and checked after the second, so neither opening nor closing may
	// reset the byte order.
	f.set_endian_swap(true);
	ASSERT_EQ(f.open(S(tmp / "a"), FileAccess::READ), OK);
	f.close();
	f.close();
	EXPECT_FALSE(f.is_open());
	ASSERT_EQ(f.open(S(tmp / "b"), FileAccess::READ), OK);
	EXPECT_EQ(f.get_8(), 'B');
	EXPECT_TRUE(f.get_endian_swap());
}

TEST(FileAccessPosix, PathsAreUTF8) {
	TempFolder tmp;
	String name = String((tmp.path() + "/").c_str());
	// One character in the String, but two bytes in the file name on disk: C3 A9.
	name += (wchar_t)0xE9; // é
	name += ".txt";
	FileAccessPosix f;
	ASSERT_EQ(f.open(name, FileAccess::WRITE), OK);
	f.store_8('x');
	f.close();
	EXPECT_EQ(tmp.read("\xc3\xa9.txt"), "x");
}

// A file and a folder are known by the device and inode that stat gives, and
// the birth that statx gives, through every name of them (a link, a hard
// link, another spelling), and a copy by its own; a name with nothing behind
// it gives nothing.
TEST(FileAccessPosix, AFileIsKnownByItsDeviceInodeAndBirthThroughEveryName) {
	TempFolder tmp;
	tmp.write("file", "x");
	tmp.write("copy", "x");
	tmp.make_dir("folder");
	// The target is relative, so it is resolved from the folder that holds the link, whatever the
	// process's directory is.
	ASSERT_EQ(symlink("file", (tmp / "link").c_str()), 0);
	ASSERT_EQ(link((tmp / "file").c_str(), (tmp / "hard").c_str()), 0);
	ASSERT_EQ(symlink("folder", (tmp / "folder_link").c_str()), 0);
	ASSERT_EQ(symlink("nowhere", (tmp / "dangling").c_str()), 0);
	struct Case {
		const char *name;
		const char *target; // what stat names it by; null for nothing
	};
	const Case cases[] = {
		{ "file", "file" },
		{ "./file", "file" },
		{ "folder/../file", "file" },
		{ "link", "file" },
		{ "hard", "file" },
		{ "copy", "copy" },
		{ "folder", "folder" },
		{ "folder_link/", "folder" },
		{ "missing", nullptr },
		{ "dangling", nullptr },
	};
	FileAccessPosix f;
	for (const Case &c : cases) {
		// The outputs start with marks of their own, so a failed call that wrote into them would
		// be seen.
		uint64_t device = 7, inode = 7;
		String birth = "unset";
		bool known = f.get_file_identity(S(tmp / c.name), device, inode, birth);
		ASSERT_EQ(known, c.target != nullptr) << c.name;
		if (!c.target) {
			EXPECT_EQ(device, 7u) << c.name << ": nothing set";
			EXPECT_EQ(inode, 7u) << c.name << ": nothing set";
			EXPECT_EQ(std::string(birth.utf8().get_data()), "unset") << c.name << ": nothing set";
			continue;
		}
		struct stat st;
		// stat follows links, so its answer for the target is what each link to it must give as
		// well.
		ASSERT_EQ(stat((tmp / c.target).c_str(), &st), 0) << c.name;
		EXPECT_EQ(device, (uint64_t)st.st_dev) << c.name;
		EXPECT_EQ(inode, (uint64_t)st.st_ino) << c.name;
		EXPECT_EQ(std::string(birth.utf8().get_data()), test_support::birth_mark(tmp / c.target)) << c.name;
	}
	uint64_t file_inode = 0, copy_inode = 0, device = 0;
	String birth;
	ASSERT_TRUE(f.get_file_identity(S(tmp / "file"), device, file_inode, birth));
	ASSERT_TRUE(f.get_file_identity(S(tmp / "copy"), device, copy_inode, birth));
	// The two files have equal contents and lie in one folder, so the inode is what has to tell
	// them apart.
	EXPECT_NE(file_inode, copy_inode) << "a copy is another file";
}

// A file deleted and another made at its name until one takes its inode, as
// the file system gives a freed inode to the next file made: the new file has
// a birth of its own, within the same tick of the clock too, and so has a
// folder made anew in a deleted one's place.
TEST(FileAccessPosix, AFileMadeAtADeletedFilesInodeHasABirthOfItsOwn) {
	TempFolder tmp;
	FileAccessPosix f;
	for (bool is_folder : { false, true }) {
		const char *what = is_folder ? "a folder" : "a file";
		std::string at = tmp / "store";
		// Returns nothing because ASSERT_EQ needs a void function; a failure there leaves only the
		// lambda.
		auto make = [&](const std::string &p_path) {
			if (is_folder) {
				ASSERT_EQ(mkdir(p_path.c_str(), 0700), 0) << what;
			} else {
				// write() takes a path relative to the folder, so the folder's path and the slash
				// after it are cut off.
				tmp.write(p_path.substr(tmp.path().size() + 1), "x");
			}
		};
		make(at);
		uint64_t device = 0, inode = 0;
		String birth;
		ASSERT_TRUE(f.get_file_identity(S(at), device, inode, birth)) << what;
		// Without a recorded birth there is nothing to compare, so the whole test is skipped, the
		// folder pass included.
		if (birth.empty()) {
			GTEST_SKIP() << "this file system records no birth";
		}
		ASSERT_EQ(is_folder ? rmdir(at.c_str()) : unlink(at.c_str()), 0) << what;
		// Tells whether the freed inode really came back. The file system does not promise that,
		// so the check below accepts either outcome as long as the answer matches the inode found.
		bool reused = test_support::make_at_freed_inode(at, inode, [&](const std::string &p_path) { make(p_path); });
		uint64_t new_device = 0, new_inode = 0;
		String new_birth;
		ASSERT_TRUE(f.get_file_identity(S(at), new_device, new_inode, new_birth)) << what;
		EXPECT_EQ(new_inode == inode, reused) << what;
		// With the inode reused, device and inode are the same for the old and the new file, and
		// the birth alone tells them apart.
		EXPECT_NE(std::string(new_birth.utf8().get_data()), std::string(birth.utf8().get_data())) << what;
		EXPECT_EQ(std::string(new_birth.utf8().get_data()), test_support::birth_mark(at)) << what;
		// Frees the name for the next pass, which makes a folder at the same path and would fail
		// if the file were still there.
		if (is_folder) {
			rmdir(at.c_str());
		} else {
			unlink(at.c_str());
		}
	}
}
