// Arrays of plain values in the memory form, written and read in one step: the bytes, values, errors and reports of one call per element.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "fileio/counting_serializer.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"
#include "support/bytes.h"
#include "support/test_support.h"
#include "support/variant_arrays.h"
#include "types/variant.h"

using test_support::Bytes;
using test_support::ReportCapture;
using test_support::bytes_of;
using test_support::u32;
using test_support::operator+;

namespace {

// Subclasses take the one-call-per-element path: they may change single values.
using fileio_test::CountingSerializer;

// Compares two routes for arrays of bytes, ints and doubles: the plain stream classes, which move
// the elements in one step, and subclasses, which get a call per element. This reader adds no
// behaviour, so being a subclass is its only difference from DeserializerBuffer. The table from
// cases() pairs each value with bytes built independently of the serializer, and the first three
// tests run over it to check writing, reading and truncated input. The last test calls the number
// array writers directly.
class ElementDeserializer : public DeserializerBuffer {
public:
	ElementDeserializer(const uint8_t *p_bytes, int p_len) :
			DeserializerBuffer(p_bytes, p_len) {}
};

// The low word goes first, so 0x0102030405060708 becomes 08 07 06 05 04 03 02 01.
Bytes u64(uint64_t p_value) {
	return u32((uint32_t)p_value) + u32((uint32_t)(p_value >> 32));
}

Bytes double_bytes(double p_value) {
	uint64_t bits;
	// Copies the bit pattern instead of converting the number, which keeps the sign of -0.0 and
	// the digits of very small values.
	memcpy(&bits, &p_value, 8);
	return u64(bits);
}

struct Case {
	const char *name;
	Variant value;
	Bytes expected; // written by hand: type byte, count, elements little-endian
	int elements;
};

std::vector<Case> cases() {
	std::vector<uint8_t> bytes;
	Bytes byte_payload;
	for (int i = 0; i < 1000; i++) {
		// The cast wraps at 256 (i = 37 gives 259, stored as 3). As 7 is odd, the first 256
		// elements take every byte value once.
		bytes.push_back((uint8_t)(i * 7));
		byte_payload.push_back((uint8_t)(i * 7));
	}
	std::vector<int> ints = { 0, 1, -1, 0x12345678, INT32_MIN, INT32_MAX, 77 };
	Bytes int_payload;
	for (int v : ints) {
		int_payload = int_payload + u32((uint32_t)v);
	}
	// Values that a detour through float or a rounding would spoil: a negative zero, one beyond
	// the range of float, a subnormal, and a third, which has no exact binary form.
	std::vector<double> reals = { 0.0, -0.0, 1.5, -2.25e300, 3.0e-310, 1.0 / 3.0 };
	Bytes real_payload;
	for (double v : reals) {
		real_payload = real_payload + double_bytes(v);
	}
	return {
		{ "bytes", test_support::byte_array(bytes), Bytes { Variant::BYTE_ARRAY } + u32(1000) + byte_payload, 1000 },
		{ "ints", test_support::int_array(ints), Bytes { Variant::INT_ARRAY } + u32(7) + int_payload, 7 },
		{ "reals", test_support::real_array(reals), Bytes { Variant::REAL_ARRAY } + u32(6) + real_payload, 6 },
	};
}

} // namespace

TEST(VariantBytesWholeArrays, WritesTheBytesOfOneWritePerElement) {
	for (const Case &c : cases()) {
		SerializerArray whole;
		whole.add_variant(c.value);
		EXPECT_EQ(bytes_of(whole.get_array()), c.expected) << c.name;
		CountingSerializer each;
		each.add_variant(c.value);
		EXPECT_EQ(bytes_of(each.get_array()), c.expected) << c.name;
		// The ints, for example, make 2 + 7 = 9 calls, so a subclass handed the whole array at
		// once would fail here.
		EXPECT_EQ(each.calls(), 2 + c.elements) << c.name << ": a subclass sees the type byte, the count and each element";
	}
}

TEST(VariantBytesWholeArrays, ReadsBackTheValuesAndLeavesTheRest) {
	for (const Case &c : cases()) {
		// The extra byte shows that the reader stops right after the last element.
		Bytes stored = c.expected + Bytes { 0xAB };
		DeserializerBuffer in(stored.data(), (int)stored.size());
		Variant back;
		ASSERT_EQ(back.deserialize(&in), OK) << c.name;
		EXPECT_EQ(back.get_type(), c.value.get_type()) << c.name;
		EXPECT_EQ(back.size(), c.elements) << c.name;
		for (int i = 0; i < c.elements; i++) {
			ASSERT_EQ(back.array_get(i).get_string(), c.value.array_get(i).get_string()) << c.name << " element " << i;
		}
		EXPECT_EQ(in.get_uint8(), 0xAB) << c.name;
		EXPECT_EQ(in.get_error(), OK) << c.name;
	}
}

TEST(VariantBytesWholeArrays, TruncatedArraysFailAsElementByElementReads) {
	for (const Case &c : cases()) {
		// The cuts leave the type byte and count with no element, one byte of payload, and all but
		// the last byte. For the ints, 33 bytes long, that is 5, 6 and 32.
		for (size_t cut : { (size_t)5, (size_t)6, c.expected.size() - 1 }) {
			Bytes stored(c.expected.begin(), c.expected.begin() + (long)cut);
			// Both targets start with a value, so a failed read that had stored a partial array
			// would be noticed.
			Variant whole = Variant("kept");
			Variant each = Variant("kept");
			Error whole_err, each_err;
			std::vector<std::string> whole_reports, each_reports;
			{
				ReportCapture capture;
				DeserializerBuffer in(stored.data(), (int)stored.size());
				whole_err = whole.deserialize(&in);
				whole_reports = capture.texts();
			}
			{
				ReportCapture capture;
				ElementDeserializer in(stored.data(), (int)stored.size());
				each_err = each.deserialize(&in);
				each_reports = capture.texts();
			}
			std::string name = std::string(c.name) + " cut at " + std::to_string(cut);
			// Needed beside the comparison below, which would also hold if both routes wrongly
			// answered OK.
			EXPECT_NE(whole_err, OK) << name;
			EXPECT_EQ(whole_err, each_err) << name;
			EXPECT_EQ(whole_reports, each_reports) << name;
			EXPECT_EQ(whole.get_string(), "kept") << name;
		}
	}
}

TEST(VariantBytesWholeArrays, NumberArraysOfTheMemoryWriterAreLittleEndian) {
	SerializerArray out;
	const uint16_t shorts[] = { 0x0102, 0xFFFE };
	const uint32_t words[] = { 0x01020304 };
	const uint64_t longs[] = { 0x0102030405060708ull };
	const float floats[] = { 1.0f };
	const double doubles[] = { 1.0 };
	out.add_uint16_array(shorts, 2);
	out.add_uint32_array(words, 1);
	out.add_uint64_array(longs, 1);
	out.add_float_array(floats, 1);
	out.add_double_array(doubles, 1);
	// A count of 0 must add nothing: the expected 28 bytes are just the five arrays before it,
	// with no type byte or count.
	out.add_uint32_array(words, 0);
	Bytes expected = { 0x02, 0x01, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
		0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F };
	EXPECT_EQ(bytes_of(out.get_array()), expected);
}
