// The memory writer's whole values: long arrays, pieces on either side of the direct writes, inline objects among plain values, and text that ends early, byte for byte as one write per field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/counting_serializer.h"
#include "fileio/variant_bytes_helpers.h"
#include "support/test_support.h"
#include "support/variant_arrays.h"

using namespace variant_bytes;
using fileio_test::CountingSerializer;
using test_support::variant_array;

namespace {

// The bytes of one write per field: a subclass of the memory writer is
// handed every field on its own.
Bytes field_by_field(const Variant &p_value) {
	CountingSerializer out;
	out.add_variant(p_value);
	return bytes_of(out.get_array());
}

// A memory-form string of UTF-8 text given as bytes.
Bytes mtext(const Bytes &p_utf8) {
	return u32((uint32_t)p_utf8.size() + 1) + p_utf8 + Bytes{ 0 };
}

Bytes repeat(const Bytes &p_piece, int p_times) {
	Bytes out;
	for (int i = 0; i < p_times; i++) {
		out = out + p_piece;
	}
	return out;
}

String repeat_text(const char *p_utf8, int p_times) {
	String out;
	String piece = String::utf8(p_utf8);
	for (int i = 0; i < p_times; i++) {
		out += piece;
	}
	return out;
}

struct Case {
	std::string name;
	Variant value;
	Bytes expected; // laid out from the byte form's tables
};

// Counts around the sizes at which the writer stops gathering a piece and
// writes it straight to the array, and values larger than what it gathers at once.
std::vector<Case> cases() {
	std::vector<Case> out;
	for (int n : { 1, 1023, 1024, 1025, 9000 }) {
		std::vector<uint8_t> bytes;
		for (int i = 0; i < n; i++) {
			bytes.push_back((uint8_t)(i * 13 + 1));
		}
		out.push_back({ "byte array of " + std::to_string(n), test_support::byte_array(bytes),
				Bytes{ 0x17 } + u32((uint32_t)n) + Bytes(bytes.begin(), bytes.end()) });
	}
	for (int n : { 255, 256, 257, 3000 }) {
		std::vector<int> ints;
		Bytes payload;
		for (int i = 0; i < n; i++) {
			ints.push_back(i * 0x01010101 - 7);
			payload = payload + u32((uint32_t)(i * 0x01010101 - 7));
		}
		out.push_back({ "int array of " + std::to_string(n), test_support::int_array(ints), Bytes{ 0x14 } + u32((uint32_t)n) + payload });
	}
	for (int n : { 127, 128, 129, 1500 }) {
		std::vector<double> reals(n, 1.0);
		out.push_back({ "real array of " + std::to_string(n), test_support::real_array(reals),
				Bytes{ 0x15 } + u32((uint32_t)n) + repeat({ 0, 0, 0, 0, 0, 0, 0xF0, 0x3F }, n) });
	}
	for (int n : { 169, 170, 171, 4000 }) {
		out.push_back({ "string of " + std::to_string(n) + " letters", Variant(repeat_text("q", n)),
				Bytes{ 0x04 } + mstr(std::string(n, 'q')) });
	}
	out.push_back({ "string of 1500 two-byte letters", Variant(repeat_text("\xC3\xA9", 1500)),
			Bytes{ 0x04 } + mtext(repeat({ 0xC3, 0xA9 }, 1500)) });
	out.push_back({ "string of three- and four-byte letters", Variant(repeat_text("\xE2\x82\xAC\xF0\x9F\x98\x80", 30)),
			Bytes{ 0x04 } + mtext(repeat({ 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80 }, 30)) });

	std::vector<Variant> mixed;
	Bytes mixed_bytes;
	for (int i = 0; i < 4096; i++) {
		if (i % 2) {
			mixed.push_back(Variant(i));
			mixed_bytes = mixed_bytes + Bytes{ 0x02 } + u32((uint32_t)i);
		} else {
			mixed.push_back(Variant("element"));
			mixed_bytes = mixed_bytes + Bytes{ 0x04 } + mstr("element");
		}
	}
	out.push_back({ "4096 mixed variants", variant_array(mixed), Bytes{ 0x18 } + u32(4096) + mixed_bytes });

	Variant big_bytes = out[4].value; // the byte array of 9000
	out.push_back({ "variant array of a long byte array between numbers", variant_array({ Variant(1), big_bytes, Variant(2.0) }),
			Bytes{ 0x18 } + u32(3) + Bytes{ 0x02 } + u32(1) + out[4].expected + Bytes{ 0x03, 0, 0, 0, 0, 0, 0, 0, 0x40 } });
	return out;
}

} // namespace

typedef BytesTest VariantBytesGathered;

TEST_F(VariantBytesGathered, LongValuesAreWrittenAsTheByteFormLaysThemOut) {
	for (const Case &c : cases()) {
		EXPECT_EQ(memory_bytes(c.value), c.expected) << c.name;
		EXPECT_EQ(field_by_field(c.value), c.expected) << c.name;
	}
}

TEST_F(VariantBytesGathered, EarlierAndLaterWritesKeepTheirPlaces) {
	for (const Case &c : cases()) {
		SerializerArray out;
		out.add_uint32(0xA1B2C3D4);
		out.add_variant(c.value);
		out.add_string("after");
		out.add_variant(c.value);
		EXPECT_EQ(bytes_of(out.get_array()), u32(0xA1B2C3D4) + c.expected + mstr("after") + c.expected) << c.name;
	}
}

// An inline object writes its own blocks to the stream; what the array
// around it gathered must come before them and what follows after.
TEST_F(VariantBytesGathered, AnInlineObjectAmongPlainValuesKeepsTheOrder) {
	IRef<IAPIData> inner(memnew(IAPIData));
	inner->set("a", 5);
	IRef<IAPIData> outer(memnew(IAPIData));
	outer->set("list", variant_array({ Variant("in"), Variant(Variant(inner)), Variant(7) }));
	Variant value = variant_array({ Variant(1), Variant(inner), Variant("x"), Variant(outer), Variant(IObjRef()) });

	Bytes inner_bytes = Bytes{ 0x64, 0x02 } + mstr("IAPIData") + mstr("") + mstr("IAPIData") + mstr("a") + Bytes{ 0x02 } + u32(5) + mstr("");
	Bytes outer_bytes = Bytes{ 0x64, 0x02 } + mstr("IAPIData") + mstr("") + mstr("IAPIData") + mstr("list") + Bytes{ 0x18 } + u32(3) +
			Bytes{ 0x04 } + mstr("in") + inner_bytes + Bytes{ 0x02 } + u32(7) + mstr("");
	Bytes expected = Bytes{ 0x18 } + u32(5) + Bytes{ 0x02 } + u32(1) + inner_bytes + Bytes{ 0x04 } + mstr("x") + outer_bytes + Bytes{ 0x64, 0x00 };
	EXPECT_EQ(hex(memory_bytes(value)), hex(expected));
	EXPECT_EQ(hex(field_by_field(value)), hex(expected));
}

// The stored text is the UTF-8 form up to its first 0 byte: a character 0,
// or a negative one whose low byte is 0, ends it; the count says so.
TEST_F(VariantBytesGathered, TextEndsWhereItsFirstZeroByteWouldBe) {
	struct Text {
		const char *name;
		int position;
		String::CharType character;
		Bytes expected_text;
	};
	const Text texts[] = {
		{ "character 0 in the middle", 2, 0, { 'a', 'b' } },
		{ "character -256 in the middle", 1, -256, { 'a' } },
		{ "character -128 kept as its low byte", 1, -128, { 'a', 0x80, 'c', 'd' } },
		{ "character 0 first", 0, 0, {} },
	};
	for (const Text &t : texts) {
		String text = "abcd";
		text[t.position] = t.character;
		Bytes expected = Bytes{ 0x04 } + mtext(t.expected_text);
		EXPECT_EQ(hex(memory_bytes(Variant(text))), hex(expected)) << t.name;
		EXPECT_EQ(hex(field_by_field(Variant(text))), hex(expected)) << t.name;
		Bytes in_array = Bytes{ 0x16 } + u32(2) + mtext(t.expected_text) + mstr("z");
		Variant strings = test_support::string_array({ text, String("z") });
		EXPECT_EQ(hex(memory_bytes(strings)), hex(in_array)) << t.name;
	}
}

TEST_F(VariantBytesGathered, LongValuesReadBackToTheSameBytes) {
	for (const Case &c : cases()) {
		Variant back;
		ASSERT_EQ(read_memory(c.expected, back), OK) << c.name;
		EXPECT_EQ(memory_bytes(back), c.expected) << c.name;
	}
}
