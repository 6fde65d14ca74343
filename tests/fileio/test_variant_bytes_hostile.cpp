// The Variant byte form against truncated and hostile input: errors and reports, never a crash, a hang or a huge allocation.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fileio/variant_bytes_helpers.h"
#include "fileio/variant_serialize.h"
#include "os/memory.h"
#include "support/null_deserializer.h"
#include "support/test_support.h"

using namespace variant_bytes;
using test_support::ReportCapture;

namespace {

// Feeds broken, oversized and over-nested byte forms to the Variant reader and checks what it
// returns, what it reports and what it leaves behind. A table of bad inputs is run through the
// in-memory reader, each row naming the exact error and reports, while the other tests build their
// input in place: nesting at and past the limit, each shorter prefix of a valid value, and
// pseudo-random bytes. A fake stream that serves a queued header and then zeros checks that memory
// use follows the elements delivered and not the count claimed. In the tests that measure dynamic
// memory, the figure must return to its starting value after each input.
struct Hostile {
	const char *name;
	Bytes bytes;
	Error error;
	std::vector<std::string> reports;
};

// Wraps the int 7 in p_depth one-element arrays. Each layer is a five-byte header, so p_depth 2
// gives 5 + 5 + 5 = 15 bytes. The int is a level of its own, which makes p_depth + 1 levels in
// all.
Bytes nested_arrays(int p_depth) {
	Bytes out;
	for (int i = 0; i < p_depth; i++) {
		out = out + Bytes{ 0x18 } + u32(1);
	}
	return out + Bytes{ 0x02 } + u32(7);
}

// Each row is compared in full: the error and the whole list of reports, in order. A change to the
// wording of a condition in the reader, or one more read after a failure, therefore has to be
// matched here.
std::vector<Hostile> hostile_cases() {
	// A failed read reports its condition together with the value it returns, so the width of the
	// read shows in the text.
	const char *short1 = "Condition ' buffer_len<1 ' failed. returned: 0";
	const char *short4 = "Condition ' buffer_len<4 ' failed. returned: 0";
	// The same missing four bytes as above, but met while reading a string's length, so the
	// returned value is an empty string instead of 0.
	const char *no_name = "Condition ' buffer_len<4 ' failed. returned: \"\"";
	// Rows with two reports show that reading went on after the first failure: the color has two
	// of its four bytes, so the third and the fourth each report. Counts are tested just past the
	// edge as well as far beyond it: the byte array claims 6 with 5 bytes left, and the real array
	// claims 2, which needs 16 bytes, with 8 left.
	return {
		{ "nothing at all", {}, ERR_INVALID_DATA, { "Condition ' p_len<=0 ' failed.", short1 } },
		{ "int cut short", { 0x02, 0x05, 0x00 }, ERR_INVALID_DATA, { short4 } },
		{ "real cut short", { 0x03, 0x00, 0x00 }, ERR_INVALID_DATA, { "Condition ' buffer_len<8 ' failed. returned: 0" } },
		{ "string longer than the data", Bytes{ 0x04 } + u32(10) + Bytes{ 0x61 }, ERR_INVALID_DATA,
				{ "Condition ' buffer_len<len ' failed. returned: \"\"" } },
		{ "vector3 cut short", Bytes{ 0x28 } + u32(0) + u32(0), ERR_INVALID_DATA, { short4 } },
		{ "color cut short", { 0x32, 1, 2 }, ERR_INVALID_DATA, { short1, short1 } },
		{ "unknown type byte", { 0x07, 0x01 }, ERR_INVALID_DATA, { "Invalid Variant Type" } },
		{ "unknown type byte 255", { 0xFF }, ERR_INVALID_DATA, { "Invalid Variant Type" } },
		{ "unknown object mode", { 0x64, 0x07 }, ERR_INVALID_DATA, { "Invalid IObj Mode" } },
		{ "inline mode on an on-demand value", { 0x65, 0x02 }, ERR_INVALID_DATA, { "Invalid IObj Mode" } },
		{ "object mode missing", { 0x64 }, ERR_INVALID_DATA, { short1 } },
		{ "object id cut short", { 0x64, 0x01, 0x09 }, ERR_INVALID_DATA, { short4 } },
		{ "huge int array count", Bytes{ 0x14 } + u32(0x7FFFFFFF) + u32(1), ERR_INVALID_DATA, { "Invalid Array Count" } },
		{ "negative int array count", Bytes{ 0x14 } + u32(0xFFFFFFFF) + u32(1), ERR_INVALID_DATA, { "Invalid Array Count" } },
		{ "real array one short", Bytes{ 0x15 } + u32(2) + Bytes(8, 0), ERR_INVALID_DATA, { "Invalid Array Count" } },
		{ "huge string array count", Bytes{ 0x16 } + u32(0x40000000), ERR_INVALID_DATA, { "Invalid Array Count" } },
		{ "huge byte array count", Bytes{ 0x17 } + u32(6) + Bytes{ 1, 2, 3, 4, 5 }, ERR_INVALID_DATA, { "Invalid Array Count" } },
		{ "huge variant array count", Bytes{ 0x18 } + u32(0x10000000) + Bytes{ 0x00 }, ERR_INVALID_DATA, { "Invalid Array Count" } },
		{ "variant array whose element is cut short", Bytes{ 0x18 } + u32(2) + Bytes{ 0x00, 0x02, 0x01 }, ERR_INVALID_DATA, { short4 } },
		{ "unknown type inside an array", Bytes{ 0x18 } + u32(2) + Bytes{ 0x00, 0x09 }, ERR_INVALID_DATA, { "Invalid Variant Type" } },
		{ "unknown image format", Bytes{ 0x46 } + mstr("bmp") + u32(1) + u32(1) + u32(1) + Bytes{ 0 }, ERR_INVALID_DATA, { "Invalid Format" } },
		{ "image data larger than the data left", Bytes{ 0x46 } + mstr("rgba") + u32(64) + u32(64) + u32(0xFFFFFF00), ERR_INVALID_DATA,
				{ "Invalid Array Count" } },
		{ "image sizes cut short", Bytes{ 0x46 } + mstr("rgb") + u32(1), ERR_INVALID_DATA, { short4, short4 } },
		{ "inline object of an unknown type", Bytes{ 0x64, 0x02 } + mstr("Nope") + mstr("") + mstr("Nope") + mstr(""), ERR_BUG,
				{ "Condition ' !type_info_table.has(p_type) ' failed. returned: IAPIRef()",
						"Condition ' iapi.is_null() ' failed. returned: ERR_BUG" } },
		{ "inline object whose block is cut short", Bytes{ 0x64, 0x02 } + mstr("IAPIData") + mstr("") + mstr("IAPIData") + mstr("a") + Bytes{ 0x02 },
				ERR_INVALID_DATA, { short4 } },
		{ "inline object whose block never ends", Bytes{ 0x64, 0x02 } + mstr("IAPIData") + mstr("") + mstr("IAPIData") + mstr("a") + Bytes{ 0x00 },
				ERR_INVALID_DATA, { no_name } },
		{ "inline object whose creation parameters are cut short", Bytes{ 0x64, 0x02 } + mstr("IAPIData") + mstr("size") + Bytes{ 0x02, 0x01 },
				ERR_INVALID_DATA, { short4, no_name } },
		{ "arrays nested too deep", nested_arrays(VariantSerialize::MAX_NESTING), ERR_INVALID_DATA, { "Variant Nesting Too Deep" } },
	};
}

} // namespace

typedef BytesTest HostileBytes;

TEST_F(HostileBytes, BadInputGivesItsErrorAndReportAndLeavesTheValue) {
	for (const Hostile &c : hostile_cases()) {
		ReportCapture capture;
		// Starts as a string with known text, so that a reader that clears or half fills the
		// target before failing is noticed.
		Variant value("kept");
		EXPECT_EQ(read_memory(c.bytes, value), c.error) << c.name;
		// Compares whole lists, so a missing, extra or reordered report fails the row.
		EXPECT_EQ(capture.texts(), c.reports) << c.name;
		EXPECT_EQ(value.get_type(), Variant::STRING) << c.name;
		EXPECT_EQ(str(value.get_string()), "kept") << c.name;
	}
}

// MAX_NESTING - 1 arrays and the int inside them make exactly MAX_NESTING levels, the deepest form
// accepted. The table's last row has one array more and is refused.
TEST_F(HostileBytes, NestingUpToTheLimitIsRead) {
	Variant value;
	ASSERT_EQ(read_memory(nested_arrays(VariantSerialize::MAX_NESTING - 1), value), OK);
	for (int i = 0; i < VariantSerialize::MAX_NESTING - 1; i++) {
		ASSERT_EQ(value.get_type(), Variant::VARIANT_ARRAY) << i;
		// Steps one array inward on each pass, so after the loop the value is the innermost int.
		value = value.array_get(0);
	}
	EXPECT_EQ(value.get_int(), 7);
}

TEST_F(HostileBytes, InlineObjectsCountTowardsTheNestingLimit) {
	// Bags each holding the next in "n": one level per bag, and a nil at the bottom.
	Bytes bytes;
	// The bags alone use up the limit, which puts the nil inside the last one a level too deep.
	int bags = VariantSerialize::MAX_NESTING;
	for (int i = 0; i < bags; i++) {
		bytes = bytes + Bytes{ 0x64, 0x02 } + mstr("IAPIData") + mstr("") + mstr("IAPIData") + mstr("n");
	}
	bytes = bytes + Bytes{ 0x00 };
	// Closes each bag's property block with an empty name. The bytes are then complete, and depth
	// is the one thing left to refuse.
	for (int i = 0; i < bags; i++) {
		bytes = bytes + mstr("");
	}
	ReportCapture capture;
	Variant value;
	EXPECT_EQ(read_memory(bytes, value), ERR_INVALID_DATA);
	EXPECT_TRUE(value.is_nil());
	// Stops the test here if nothing was reported, since the next line indexes the first report.
	// Later reports are not checked.
	ASSERT_FALSE(capture.texts().empty());
	EXPECT_EQ(capture.texts()[0], "Variant Nesting Too Deep");
}

// Mixes arrays, an image, an inline object and fixed-size values, so that the cuts fall inside
// many kinds of field. The Quat stands last, so even a cut of one byte from the memory form leaves
// a value incomplete.
TEST_F(HostileBytes, EveryTruncationOfAValidValueIsAnError) {
	IRef<IAPIData> bag(memnew(IAPIData));
	bag->set("v", Vector3(1, 2, 3));
	bag->set("s", "text");
	DVector<String> strings;
	strings.push_back("one");
	Variant string_array;
	string_array.set_string_array(strings);
	DVector<Variant> elements;
	elements.push_back(Variant(1));
	elements.push_back(string_array);
	elements.push_back(Variant(Image(2, 2, Image::FORMAT_GRAYSCALE)));
	elements.push_back(Variant(bag));
	elements.push_back(Variant(Quat()));
	Variant value;
	value.set_variant_array(elements);

	Bytes whole = memory_bytes(value);
	FileForm files;
	Bytes whole_file = files.write(value);
	// Runs from the empty input up to one byte short of the whole. The full length is left out
	// because it is valid.
	for (size_t len = 0; len < whole.size(); len++) {
		ReportCapture capture;
		Variant back;
		Bytes cut(whole.begin(), whole.begin() + (long)len);
		EXPECT_EQ(read_memory(cut, back), ERR_INVALID_DATA) << len;
		EXPECT_TRUE(back.is_nil()) << len;
		EXPECT_FALSE(capture.reports().empty()) << len;
	}
	for (size_t len = 0; len < whole_file.size(); len++) {
		ReportCapture capture;
		Variant back;
		Bytes cut(whole_file.begin(), whole_file.begin() + (long)len);
		// The file form answers with a different error from the memory form, and this loop does
		// not require a report.
		EXPECT_EQ(files.read(cut, back), ERR_FILE_CORRUPT) << len;
		EXPECT_TRUE(back.is_nil()) << len;
	}
}

// The bytes are a complete int 5, so a reader that ignored the earlier error would succeed and
// replace the kept text.
TEST_F(HostileBytes, AStreamThatHasFailedIsNotReadFurther) {
	Bytes bytes = { 0x02, 0x05, 0x00, 0x00, 0x00 };
	DeserializerBuffer in(bytes.data(), (int)bytes.size());
	in.set_error(ERR_FILE_CORRUPT);
	Variant value("kept");
	EXPECT_EQ(value.deserialize(&in), ERR_FILE_CORRUPT);
	EXPECT_EQ(str(value.get_string()), "kept");
	// All five bytes remain: not even the type byte was taken.
	EXPECT_EQ(in.get_bytes_left(), 5u);
}

TEST_F(HostileBytes, GetVariantLeavesTheErrorOnTheStream) {
	Bytes bytes = { 0x09 };
	DeserializerBuffer in(bytes.data(), (int)bytes.size());
	ReportCapture capture;
	Variant value;
	// The outcome is read from the stream afterwards, through get_error().
	in.get_variant(value);
	EXPECT_EQ(in.get_error(), ERR_INVALID_DATA);
	EXPECT_EQ(capture.single(), "Invalid Variant Type");
}

namespace {

// A stream that cannot tell its length and claims an endless supply of
// elements, running dry after a few: what the reader allocates must follow
// what arrives, not the count it was told.
class EndlessClaims : public test_support::NullDeserializer {
public:
	// The three queues hold the header fields the test wants served. Once a queue is empty, reads
	// of that kind count as elements and yield zero or empty text.
	std::deque<uint8_t> type_bytes;
	std::deque<uint32_t> counts;
	std::deque<String> strings;
	// One budget for the whole stream, shared by nested arrays and by all the kinds of read.
	int elements_left = 1000;
	// The most dynamic memory in use at any element, from what was in use when made.
	uint32_t peak_dynamic = Memory::get_dynamic_mem_usage();

	void sample() {
		uint32_t used = Memory::get_dynamic_mem_usage();
		if (used > peak_dynamic) {
			peak_dynamic = used;
		}
	}
	// Measures before it counts, so the peak includes what the reader allocated ahead of this
	// element. With 1000 to start, the 1001st call sets the error; the getters still return their
	// zero value then, and the reader has to notice the error on the stream.
	bool take_element() {
		sample();
		if (elements_left <= 0) {
			set_error(ERR_INVALID_DATA);
			return false;
		}
		elements_left--;
		return true;
	}

	int8_t get_int8() override { return (int8_t)get_uint8(); }
	// Serves both type bytes and the elements of a byte array. After the queue runs out, a 0 read
	// as a type byte means nil, so each further element of a variant array costs one from the
	// budget.
	uint8_t get_uint8() override {
		if (!type_bytes.empty()) {
			uint8_t b = type_bytes.front();
			type_bytes.pop_front();
			return b;
		}
		take_element();
		return 0;
	}
	int32_t get_int32() override { return (int32_t)get_uint32(); }
	uint32_t get_uint32() override {
		if (!counts.empty()) {
			uint32_t c = counts.front();
			counts.pop_front();
			return c;
		}
		take_element();
		return 0;
	}
	double get_double() override {
		take_element();
		return 0;
	}
	String get_string() override {
		if (!strings.empty()) {
			String text = strings.front();
			strings.pop_front();
			return text;
		}
		take_element();
		return "";
	}
	// Goes back into the reader with this same stream, so inner arrays draw on the same queues and
	// budget as the outer one.
	void get_variant(Variant &r_variant) override { r_variant.deserialize(this); }
};

} // namespace

TEST_F(HostileBytes, ACountTheStreamCannotCheckCostsOnlyWhatArrives) {
	struct Claim {
		const char *name;
		std::vector<uint8_t> types;
		std::vector<uint32_t> counts;
		std::vector<String> strings;
	};
	const Claim claims[] = {
		{ "int array", { 0x14 }, { 0x7FFFFFFF }, {} },
		{ "real array", { 0x15 }, { 0x7FFFFFFF }, {} },
		{ "string array", { 0x16 }, { 0x7FFFFFFF }, {} },
		{ "byte array", { 0x17 }, { 0x7FFFFFFF }, {} },
		{ "variant array", { 0x18 }, { 0x7FFFFFFF }, {} },
		{ "arrays in arrays", { 0x18, 0x18, 0x18, 0x15 }, { 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF }, {} },
		{ "image data", { 0x46 }, { 1, 1, 0x7FFFFFFF }, { "rgb" } },
	};
	for (const Claim &c : claims) {
		ReportCapture capture;
		EndlessClaims in;
		in.type_bytes.assign(c.types.begin(), c.types.end());
		in.counts.assign(c.counts.begin(), c.counts.end());
		in.strings.assign(c.strings.begin(), c.strings.end());
		// Taken after the queues are filled, so that whatever they use is part of the baseline.
		uint32_t before = Memory::get_dynamic_mem_usage();
		Variant value;
		EXPECT_EQ(value.deserialize(&in), ERR_INVALID_DATA) << c.name;
		EXPECT_TRUE(value.is_nil()) << c.name;
		// A thousand elements of at most a Variant's size each, in blocks that at most double.
		EXPECT_LT(in.peak_dynamic - before, 1000u * 2 * sizeof(Variant) + 4096u * c.types.size()) << c.name;
		// The value is still in scope here, so a refused read must already have released its
		// partial arrays.
		EXPECT_EQ(Memory::get_dynamic_mem_usage(), before) << c.name;
	}
}

TEST_F(HostileBytes, RandomBytesNeverCrashTheReader) {
	// A fixed generator: the same inputs on every run.
	uint32_t seed = 12345;
	auto next = [&seed]() {
		seed = seed * 1103515245u + 12345u;
		// Takes bits 16 to 23, because the lowest bits of such a generator repeat after very short
		// cycles.
		return (uint8_t)(seed >> 16);
	};
	const uint8_t kinds[] = { 0, 1, 2, 3, 4, 20, 21, 22, 23, 24, 40, 41, 42, 43, 44, 50, 70, 100, 101 };
	ReportCapture capture;
	int ok = 0;
	for (int round = 0; round < 3000; round++) {
		// Gives 1 to 48 bytes and never none, so the first byte can be replaced below.
		Bytes bytes(1 + next() % 48);
		for (uint8_t &b : bytes) {
			b = next();
		}
		// Mostly known kinds and small counts, so that the reader gets past the first byte.
		bytes[0] = kinds[bytes[0] % sizeof(kinds)];
		// Clears the upper three bytes of a count that follows the type byte, which leaves it
		// between 0 and 255. The size check keeps index 4 in range.
		if (bytes.size() > 4 && (next() & 1)) {
			bytes[2] = bytes[3] = bytes[4] = 0;
		}
		// The inner block ends the value's life before the second measurement, so values that were
		// read successfully must free everything too.
		uint32_t before = Memory::get_dynamic_mem_usage();
		{
			Variant value;
			if (read_memory(bytes, value) == OK) {
				ok++;
			} else {
				EXPECT_TRUE(value.is_nil()) << "round " << round << ": a refused value is left empty";
			}
		}
		EXPECT_EQ(Memory::get_dynamic_mem_usage(), before) << "round " << round << ": nothing is kept";
		capture.clear();
	}
	// Guards the test itself: if every input were refused, the rounds would say nothing about
	// reading a value through to its end.
	EXPECT_GT(ok, 0);
}
