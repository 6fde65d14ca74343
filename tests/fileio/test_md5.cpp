// MD5 digests: the RFC 1321 test vectors, real files checked against the md5sum tool, and the digest's text form.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "fileio/md5sum.h"
#include "support/bytes.h"
#include "support/remove_driver.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"

using test_support::ReportCapture;
using test_support::run_tool;
using test_support::TempFolder;
using test_support::to_dvector;

namespace {

using test_support::str;

// The first field of md5sum's answer: the digest as 32 lower-case hex digits.
std::string md5sum_tool(const std::string &p_path) {
	std::string out = run_tool({ "md5sum", p_path });
	// md5sum prints the digest, then spaces and the path. If the tool gave no output, the result
	// is an empty string, which the length check in the file test catches.
	return out.substr(0, out.find(' '));
}

// A linear congruential generator modulo 2^32, so the same count and seed give the same bytes in
// each run. It takes the top byte because the low bits of such a generator repeat after short
// cycles. Seed 7 first gives x = 1025555898, whose top byte is 61.
std::vector<uint8_t> pattern_bytes(size_t p_count, uint32_t p_seed) {
	std::vector<uint8_t> bytes(p_count);
	uint32_t x = p_seed;
	for (size_t i = 0; i < p_count; i++) {
		x = x * 1664525u + 1013904223u;
		bytes[i] = (uint8_t)(x >> 24);
	}
	return bytes;
}

std::string digest_text(const std::string &p_message) {
	// Pointer and length are passed together, so the message needs no terminator. The length is an
	// int, which limits messages to less than 2 GiB.
	return str(MD5Checksum::compute((const uint8_t *)p_message.data(), (int)p_message.size()).as_string());
}

const char *const EMPTY_DIGEST = "d41d8cd98f00b204e9800998ecf8427e";

// Gives each case a folder of its own and installs the file driver, which computing a digest from
// a path depends on.
class MD5Files : public ::testing::Test {
protected:
	TempFolder folder;
	void SetUp() override { FileAccessPosix::set_as_default(); }
};

} // namespace

TEST(MD5Checksum, GivesTheRfc1321TestSuiteDigests) {
	struct Case {
		const char *message;
		const char *digest;
	};
	// The last two messages have 62 and 80 bytes. With 62 the padding no longer fits in the first
	// 64-byte block, and 80 bytes fill one block and part of another.
	const Case cases[] = {
		{ "", "d41d8cd98f00b204e9800998ecf8427e" },
		{ "a", "0cc175b9c0f1b6a831c399e269772661" },
		{ "abc", "900150983cd24fb0d6963f7d28e17f72" },
		{ "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
		{ "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
		{ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
		{ "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
				"57edf4a22be3c955ac49da2e2107b67a" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(digest_text(c.message), c.digest) << "message \"" << c.message << "\"";
	}
}

TEST(MD5Checksum, FeedingInChunksGivesTheDigestOfTheWhole) {
	std::vector<uint8_t> bytes = pattern_bytes(1000, 7);
	MD5Checksum::Digest whole = MD5Checksum::compute(bytes.data(), (int)bytes.size());
	// Sizes below, at and above the 64-byte block make the context carry partial blocks between
	// calls in different ways. 999 leaves a last call of a single byte.
	const uint32_t chunk_sizes[] = { 1, 3, 55, 56, 63, 64, 65, 127, 999 };
	for (uint32_t chunk : chunk_sizes) {
		MD5Checksum::MD5_CTX ctx;
		MD5Checksum::MD5Init(&ctx);
		for (size_t at = 0; at < bytes.size(); at += chunk) {
			// The last piece may be shorter: chunks of 64 cover 960 of the 1000 bytes in 15 calls,
			// and the sixteenth takes 40.
			uint32_t take = (uint32_t)std::min<size_t>(chunk, bytes.size() - at);
			MD5Checksum::MD5Update(&ctx, bytes.data() + at, take);
		}
		MD5Checksum::MD5Final(&ctx);
		MD5Checksum::Digest d;
		// The context holds the finished digest only after MD5Final, which adds the padding and
		// the message length.
		memcpy(d.digest, ctx.digest, 16);
		EXPECT_TRUE(d == whole) << "chunks of " << chunk << " bytes";
	}
}

TEST(MD5Checksum, EmptyInputsAllGiveTheEmptyMessageDigest) {
	uint8_t byte = 0x41;
	EXPECT_EQ(str(MD5Checksum::compute(DVector<uint8_t>()).as_string()), EMPTY_DIGEST);
	EXPECT_EQ(str(MD5Checksum::compute(&byte, 0).as_string()), EMPTY_DIGEST);
	// A negative length counts as empty, and so does a null pointer with a positive length below.
	// Neither may lead to reading memory.
	EXPECT_EQ(str(MD5Checksum::compute(&byte, -5).as_string()), EMPTY_DIGEST);
	EXPECT_EQ(str(MD5Checksum::compute(nullptr, 10).as_string()), EMPTY_DIGEST);
}

TEST_F(MD5Files, RealFilesMatchTheMd5sumTool) {
	// Sizes around the 64-byte block and the 56-byte padding limit, the
	// 256-byte read chunk, and a file of several megabytes.
	const size_t sizes[] = { 0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 255, 256, 257, 4096, 100003, 3 * 1024 * 1024 + 17 };
	for (size_t size : sizes) {
		// The size doubles as the seed, so the files differ in content and not just in length.
		std::vector<uint8_t> bytes = pattern_bytes(size, (uint32_t)size);
		std::string file = folder.write("f" + std::to_string(size), bytes);
		std::string expected = md5sum_tool(file);
		ASSERT_EQ(expected.size(), 32u) << "md5sum answered for " << size << " bytes";
		// The same bytes go through the path, array and pointer forms of compute, and all three
		// must agree with the tool.
		EXPECT_EQ(str(MD5Checksum::compute(String(file.c_str())).as_string()), expected) << size << " bytes (file)";
		EXPECT_EQ(str(MD5Checksum::compute(to_dvector(bytes)).as_string()), expected) << size << " bytes (array)";
		EXPECT_EQ(str(MD5Checksum::compute(bytes.data(), (int)bytes.size()).as_string()), expected)
				<< size << " bytes (block)";
	}
}

TEST_F(MD5Files, AnEmptyFileGivesTheEmptyMessageDigest) {
	std::string file = folder.write("empty", "");
	ReportCapture reports;
	EXPECT_EQ(str(MD5Checksum::compute(String(file.c_str())).as_string()), EMPTY_DIGEST);
	// An empty file is a normal input: it gives the empty message's digest without a report,
	// unlike a file that cannot be opened, which gives zero.
	EXPECT_TRUE(reports.texts().empty());
}

TEST_F(MD5Files, AMissingFileOrADirectoryGivesZeroAfterAReport) {
	std::string dir = folder / "dir";
	ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
	const std::string paths[] = { folder / "missing", dir };
	for (const std::string &p : paths) {
		ReportCapture reports;
		MD5Checksum::Digest d = MD5Checksum::compute(String(p.c_str()));
		// A caller can tell failure by the zero digest, since an empty but readable file gives
		// EMPTY_DIGEST instead.
		EXPECT_TRUE(d.is_zero()) << p;
		EXPECT_EQ(reports.single(), "Condition ' err != OK ' failed. returned: ret") << p;
		EXPECT_EQ(reports.reports()[0].file, "fileio/md5sum");
	}
	struct stat st;
	// Asks the file system itself, to make sure the failed open did not leave a new file behind.
	EXPECT_NE(stat((folder / "missing").c_str(), &st), 0) << "nothing is created";
}

TEST_F(MD5Files, WithoutAFileDriverTheDigestIsZero) {
	// Takes away the driver that SetUp has just installed. The factory then reports the missing
	// create function, and compute reports the null access it received.
	test_support::remove_driver<FileAccess>();
	ReportCapture reports;
	MD5Checksum::Digest d = MD5Checksum::compute(String((folder / "x").c_str()));
	EXPECT_TRUE(d.is_zero());
	std::vector<std::string> expected = { "Condition ' !create_func ' failed. returned: 0",
		"Condition ' !f ' failed. returned: ret" };
	EXPECT_EQ(reports.texts(), expected);
}

TEST(MD5Digest, TextIsLowerCaseHexHighDigitFirst) {
	MD5Checksum::Digest d;
	for (int i = 0; i < 16; i++) {
		// Byte values below 16 need a leading zero: 10 must become "0a", or the text would be
		// shorter than 32 digits.
		d.digest[i] = (uint8_t)i;
	}
	EXPECT_EQ(str(d.as_string()), "000102030405060708090a0b0c0d0e0f");
	for (int i = 0; i < 16; i++) {
		// Runs from 0xFF at i = 0 down to 0xF0 at i = 15. A byte such as 0xFE shows the digit
		// order, as "fe" would turn into "ef" if the low digit came first.
		d.digest[i] = (uint8_t)(0xF0 | (15 - i));
	}
	EXPECT_EQ(str(d.as_string()), "fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0");
}

TEST(MD5Digest, FromStringReadsEitherCase) {
	const char *const texts[] = { "900150983cd24fb0d6963f7d28e17f72", "900150983CD24FB0D6963F7D28E17F72",
		"900150983Cd24fB0D6963f7D28e17F72" };
	for (const char *t : texts) {
		ReportCapture reports;
		// The braces matter: with round brackets, d(String(t)) would declare a function taking a
		// String named t instead of making a digest.
		MD5Checksum::Digest d{ String(t) };
		EXPECT_EQ(str(d.as_string()), "900150983cd24fb0d6963f7d28e17f72") << t;
		EXPECT_TRUE(reports.texts().empty()) << t;
	}
}

TEST(MD5Digest, AWrongLengthReportsAndLeavesZero) {
	// 31 digits, 33 digits and none, so lengths on both sides of 32 are refused.
	const char *const texts[] = { "900150983cd24fb0d6963f7d28e17f7", "900150983cd24fb0d6963f7d28e17f722", "" };
	for (const char *t : texts) {
		MD5Checksum::Digest d;
		// A nonzero byte set beforehand shows that from_string clears the old value when it
		// refuses the text, instead of leaving it in place.
		d.digest[3] = 9;
		ReportCapture reports;
		d.from_string(String(t));
		EXPECT_TRUE(d.is_zero()) << t;
		EXPECT_TRUE(d == MD5Checksum::Digest::ZERO) << t;
		EXPECT_EQ(reports.single(), "Condition ' p_str.size() != 32 ' failed.") << t;
	}
}

TEST(MD5Digest, EachInvalidCharacterIsReportedAndTheOtherPairsAreRead) {
	ReportCapture reports;
	// Pair 0 has one bad character, pair 15 two.
	MD5Checksum::Digest d{ String("9g0150983cd24fb0d6963f7d28e17fzz") };
	std::vector<std::string> expected = { "Invalid character", "Invalid character", "Invalid character" };
	EXPECT_EQ(reports.texts(), expected);
	EXPECT_EQ(d.digest[1], 0x01);
	EXPECT_EQ(d.digest[14], 0x7f);
}

TEST(MD5Digest, ValueBehaviour) {
	MD5Checksum::Digest fresh;
	EXPECT_TRUE(fresh.is_zero());
	MD5Checksum::Digest abc = MD5Checksum::compute((const uint8_t *)"abc", 3);
	EXPECT_FALSE(abc.is_zero());
	MD5Checksum::Digest copy(abc);
	EXPECT_TRUE(copy == abc);
	MD5Checksum::Digest assigned;
	assigned = abc;
	EXPECT_TRUE(assigned == abc);
	EXPECT_TRUE(assigned != fresh);
	copy.clear();
	EXPECT_TRUE(copy.is_zero());
	// abc is still intact after its copy was cleared, so a copied digest has its own bytes.
	// Writing it as text and reading that back gives the same value.
	EXPECT_TRUE(abc == MD5Checksum::Digest(abc.as_string())) << "text round trip";
}
