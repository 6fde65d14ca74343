// The POSIX file driver's block reads and writes give what byte-by-byte reads and writes give: bytes, descrambling, the end, errors, reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"

using test_support::ReportCapture;
using test_support::S;
using test_support::TempFolder;

namespace {

// Larger than the C library's stream buffer, so that block reads cross refills.
const int FILE_SIZE = 70001;

// 131 is odd, so each run of 256 bytes holds every byte value once, and adding i >> 8 shifts each
// run by one against the run before. Position 0 gives 0 while position 256 gives 1, so a block
// taken 256 bytes off does not match.
std::string file_data() {
	std::string s;
	for (int i = 0; i < FILE_SIZE; i++) {
		s += (char)((i * 131 + (i >> 8)) & 0xFF);
	}
	return s;
}

// The byte get_8 gives at position p_pos of the data: descrambled with the key
// byte of that position, and 0 (descrambled with the key byte of the end) past it.
uint8_t expected_byte(const std::string &p_data, int64_t p_pos, bool p_scrambled) {
	// Reads past the end leave the position at the end, so the key position is clamped: position
	// 70006 of a 70001-byte file uses key position 70001.
	int64_t at = p_pos < (int64_t)p_data.size() ? p_pos : (int64_t)p_data.size();
	uint8_t raw = p_pos < (int64_t)p_data.size() ? (uint8_t)p_data[p_pos] : 0;
	return p_scrambled ? (uint8_t)FileAccess::unencrypt(raw, (int)at) : raw;
}

struct Outcome {
	std::vector<uint8_t> bytes;
	Error error;
	bool eof;
	uint32_t pos_after;
};

// Each call opens a driver of its own, so that no position, error or end flag carries over from
// the read it is compared with.
Outcome read_block(const std::string &p_path, bool p_scrambled, uint32_t p_start, int32_t p_length, bool p_byte_by_byte) {
	FileAccessPosix f;
	f.set_encrypt(p_scrambled);
	EXPECT_EQ(f.open(S(p_path), FileAccess::READ), OK);
	f.seek(p_start);
	Outcome o;
	// The 0xEE filler exposes bytes the read never wrote, since a plain read past the end must
	// give 0. A negative length makes an empty vector, yet get_buffer still receives the negative
	// number itself.
	o.bytes.assign(p_length > 0 ? (size_t)p_length : 0, 0xEE);
	if (p_byte_by_byte) {
		for (int32_t i = 0; i < p_length; i++) {
			o.bytes[i] = f.get_8();
		}
	} else {
		f.get_buffer(o.bytes.data(), p_length);
	}
	o.error = f.get_error();
	o.eof = f.eof_reached();
	o.pos_after = f.get_pos();
	return o;
}

} // namespace

// Comparing the two ways of reading is not enough, as a mistake common to both would pass. The
// bytes, the end flag and the final position are therefore also checked against values worked out
// from the data alone.
TEST(FileAccessPosixBlocks, BlockReadsEqualByteReadsAndTheModel) {
	TempFolder tmp;
	std::string data = file_data();
	tmp.write("data", data);
	std::string path = tmp / "data";
	struct Case {
		uint32_t start;
		int32_t length;
	} cases[] = {
		{ 0, 1 },
		{ 0, 15 },
		{ 7, 100 },
		{ 14, 4096 },
		{ 3, 65536 },
		{ 0, FILE_SIZE },
		{ FILE_SIZE - 10, 10 },
		{ FILE_SIZE - 10, 25 }, // runs 15 bytes past the end
		{ FILE_SIZE, 3 }, // starts at the end
		{ 5, 0 },
		{ 5, -4 },
	};
	for (bool scrambled : { false, true }) {
		for (const Case &c : cases) {
			std::string name = "start " + std::to_string(c.start) + " length " + std::to_string(c.length) + (scrambled ? " scrambled" : " plain");
			Outcome block = read_block(path, scrambled, c.start, c.length, false);
			Outcome bytes = read_block(path, scrambled, c.start, c.length, true);
			EXPECT_EQ(block.bytes, bytes.bytes) << name;
			EXPECT_EQ(block.error, bytes.error) << name;
			EXPECT_EQ(block.eof, bytes.eof) << name;
			EXPECT_EQ(block.pos_after, bytes.pos_after) << name;
			// Lengths 0 and -4 skip this loop. It stops at the first wrong byte, so that one bad
			// block does not give thousands of failures.
			for (int32_t i = 0; i < c.length; i++) {
				if (block.bytes[i] != expected_byte(data, (int64_t)c.start + i, scrambled)) {
					ADD_FAILURE() << name << ": byte " << i << " is " << (int)block.bytes[i];
					break;
				}
			}
			// Reading up to the last byte does not set the end flag; only asking for more does.
			// Start 69991 with length 10 stops at 70001 and gives false, with length 25 it would
			// reach 70016 and gives true.
			bool past_end = c.length > 0 && (int64_t)c.start + c.length > FILE_SIZE;
			EXPECT_EQ(block.eof, past_end) << name;
			// A length of zero or less leaves the position at the start, so { 5, -4 } stays at 5.
			// A read past the end stops at FILE_SIZE.
			int64_t end = (int64_t)c.start + (c.length > 0 ? c.length : 0);
			EXPECT_EQ(block.pos_after, (uint32_t)(end < FILE_SIZE ? end : FILE_SIZE)) << name;
		}
	}
}

// The stream's buffer is sized from the file when it is opened; files of
// every size around it read whole, byte by byte or in one block, and end there.
TEST(FileAccessPosixBlocks, FilesOfEverySizeReadWholeAndEndThere) {
	TempFolder tmp;
	std::string data = file_data();
	for (int size : { 0, 1, 15, 4095, 4096, 65535, 65536, 65537, FILE_SIZE }) {
		std::string name = "size " + std::to_string(size);
		tmp.write("data", data.substr(0, (size_t)size));
		for (bool byte_by_byte : { false, true }) {
			Outcome o = read_block(tmp / "data", false, 0, size, byte_by_byte);
			EXPECT_EQ(std::string(o.bytes.begin(), o.bytes.end()), data.substr(0, (size_t)size)) << name;
			EXPECT_FALSE(o.eof) << name;
			EXPECT_EQ(o.pos_after, (uint32_t)size) << name;
		}
		// The reads above ended exactly at the last byte without the end flag. One more byte from
		// that position must give 0 and set it, which also holds for the empty file, where the
		// position is 0.
		FileAccessPosix f;
		ASSERT_EQ(f.open(S(tmp / "data"), FileAccess::READ), OK) << name;
		f.seek((uint32_t)size);
		EXPECT_EQ(f.get_8(), 0) << name;
		EXPECT_TRUE(f.eof_reached()) << name;
	}
}

// The file holds 10 bytes at the open and 70001 when it is read, so the driver must not take the
// size it saw at the open as the end.
TEST(FileAccessPosixBlocks, AFileThatGrowsWhileOpenReadsOnToItsNewEnd) {
	TempFolder tmp;
	std::string data = file_data();
	tmp.write("data", data.substr(0, 10));
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "data"), FileAccess::READ), OK);
	tmp.write("data", data); // the same file, rewritten longer
	std::vector<uint8_t> got((size_t)FILE_SIZE);
	f.get_buffer(got.data(), FILE_SIZE);
	EXPECT_EQ(std::string(got.begin(), got.end()), data);
	EXPECT_FALSE(f.eof_reached());
}

// A single byte is read after every block, so both ways of reading must advance the same position
// or later bytes are descrambled with the wrong key byte. The blocks start at 0, 2, 17, 34, 291,
// 299 and 4397, and the last single byte leaves the position at 4427.
TEST(FileAccessPosixBlocks, BlockReadsFollowOneAnotherAcrossTheKeyPeriod) {
	TempFolder tmp;
	std::string data = file_data();
	tmp.write("data", data);
	FileAccessPosix f;
	f.set_encrypt(true);
	ASSERT_EQ(f.open(S(tmp / "data"), FileAccess::READ), OK);
	std::vector<uint8_t> got;
	const int32_t pieces[] = { 1, 14, 16, 256, 7, 4097, 29 };
	for (int32_t n : pieces) {
		std::vector<uint8_t> piece((size_t)n);
		f.get_buffer(piece.data(), n);
		got.insert(got.end(), piece.begin(), piece.end());
		got.push_back(f.get_8());
	}
	for (size_t i = 0; i < got.size(); i++) {
		ASSERT_EQ(got[i], expected_byte(data, (int64_t)i, true)) << "position " << i;
	}
	EXPECT_EQ(f.get_pos(), (uint32_t)got.size());
	EXPECT_FALSE(f.eof_reached());
}

// set_encrypt affects what is read, not what is written: the stored file must equal the plain data
// although the flag is on.
TEST(FileAccessPosixBlocks, BlockWriteStoresTheBytesUnscrambled) {
	TempFolder tmp;
	std::string data = file_data();
	FileAccessPosix f;
	f.set_encrypt(true);
	ASSERT_EQ(f.open(S(tmp / "out"), FileAccess::WRITE), OK);
	f.store_8((uint8_t)data[0]);
	// Byte 0 has gone through store_8, so the block starts at byte 1 and must continue where the
	// single write stopped.
	f.store_buffer((const uint8_t *)data.data() + 1, (int32_t)data.size() - 1);
	// Lengths of zero and below must write nothing and record no error; otherwise the file would
	// differ from the data, or get_error from OK.
	f.store_buffer((const uint8_t *)data.data(), 0);
	f.store_buffer((const uint8_t *)data.data(), -3);
	EXPECT_EQ(f.get_error(), OK);
	// Closing writes out what is still buffered; the file is compared only after that.
	f.close();
	EXPECT_EQ(tmp.read("out"), data);
}

TEST(FileAccessPosixBlocks, BlocksTurnBetweenWritingAndReading) {
	TempFolder tmp;
	FileAccessPosix f;
	ASSERT_EQ(f.open(S(tmp / "rw"), FileAccess::READ_WRITE), OK);
	const uint8_t first[] = { 1, 2, 3, 4, 5, 6 };
	f.store_buffer(first, 6);
	f.seek(2);
	uint8_t two[2];
	f.get_buffer(two, 2);
	EXPECT_EQ(two[0], 3);
	EXPECT_EQ(two[1], 4);
	const uint8_t over[] = { 9, 9 };
	// The read left the position at 4, so indexes 4 and 5 are overwritten. C streams need a
	// positioning call between a read and a following write; no seek is made here, so the driver
	// has to deal with the turn itself.
	f.store_buffer(over, 2); // over bytes 5 and 6
	f.seek(0);
	uint8_t all[6];
	f.get_buffer(all, 6);
	EXPECT_EQ(std::vector<uint8_t>(all, all + 6), (std::vector<uint8_t> { 1, 2, 3, 4, 9, 9 }));
	EXPECT_FALSE(f.eof_reached());
}

TEST(FileAccessPosixBlocks, AFailedWriteIsRecordedForAByteAndABlock) {
	// The lambdas in the table capture nothing, which lets them convert to this plain function
	// pointer.
	struct Write {
		const char *name;
		void (*write)(FileAccessPosix &p_file);
	};
	const Write writes[] = {
		{ "a byte", [](FileAccessPosix &p_file) { p_file.store_8('z'); } },
		{ "a block", [](FileAccessPosix &p_file) {
			 const uint8_t bytes[] = { 'x', 'y', 'z' };
			 p_file.store_buffer(bytes, 3);
		 } },
	};
	for (const Write &w : writes) {
		TempFolder tmp;
		tmp.write("ro", "abc");
		FileAccessPosix f;
		ASSERT_EQ(f.open(S(tmp / "ro"), FileAccess::READ), OK) << w.name;
		w.write(f); // a stream opened for reading cannot be written
		EXPECT_EQ(f.get_error(), ERR_FILE_CANT_WRITE) << w.name;
		// A refused write is an error but not an end of file, so the two states must stay apart.
		EXPECT_FALSE(f.eof_reached()) << w.name;
		f.close();
		EXPECT_EQ(tmp.read("ro"), "abc") << w.name;
	}
}

// No file is opened, so every byte of a block fails separately: three bytes give three reports.
// The read still overwrites the buffer, turning 7 into 0, and sets the end flag.
TEST(FileAccessPosixBlocks, BlocksWithoutAStreamReportOncePerByte) {
	FileAccessPosix f;
	ReportCapture capture;
	uint8_t bytes[3] = { 7, 7, 7 };
	f.get_buffer(bytes, 3);
	EXPECT_EQ(capture.reports().size(), 3u);
	EXPECT_TRUE(f.eof_reached());
	EXPECT_EQ(bytes[0], 0);
	capture.clear();
	f.store_buffer(bytes, 3);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>(3, "Condition ' !f ' failed.")));
}

namespace {

// A driver that changes single bytes: blocks must pass through its get_8 and store_8.
class PlusOneFile : public FileAccessPosix {
public:
	uint8_t get_8() override { return (uint8_t)(FileAccessPosix::get_8() + 1); }
	void store_8(uint8_t p_byte) override { FileAccessPosix::store_8((uint8_t)(p_byte + 1)); }
};

} // namespace

// With both overrides in use, 10 is stored as 11 and read back as 12. A block read or write that
// went round one of them would give 11, and round both would give 10. The file itself holds the
// stored values 11, 21 and 31.
TEST(FileAccessPosixBlocks, ADerivedDriverSeesEveryByteOfABlock) {
	TempFolder tmp;
	PlusOneFile f;
	ASSERT_EQ(f.open(S(tmp / "derived"), FileAccess::READ_WRITE), OK);
	const uint8_t bytes[] = { 10, 20, 30 };
	f.store_buffer(bytes, 3);
	f.seek(0);
	uint8_t got[3] = { 0, 0, 0 };
	f.get_buffer(got, 3);
	EXPECT_EQ(std::vector<uint8_t>(got, got + 3), (std::vector<uint8_t> { 12, 22, 32 }));
	f.close();
	EXPECT_EQ(tmp.read("derived"), std::string("\x0b\x15\x1f"));
}
