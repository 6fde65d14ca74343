// The byte streams' stored form: every value's exact bytes in the memory and the file form, and reading them back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/counting_serializer.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/deserializer_file.h"
#include "fileio/serializer_array.h"
#include "fileio/serializer_file.h"
#include "fileio/test_serializer_files.h"
#include "support/bytes.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using test_files::CountingFile;
using test_support::Bytes;
using test_support::bytes_of;
using test_support::operator+;
using test_support::read_file_bytes;
using test_support::ReportCapture;
using test_support::TempFolder;
using test_support::write_file;

namespace {

// IEEE 754 patterns, least significant byte first, written out by hand.
const Bytes F_ONE = { 0x00, 0x00, 0x80, 0x3F }; // 1.0f
// The value is -1.25 × 2, so the sign bit is set, the stored exponent is 127 + 1 = 128 and the
// fraction is .25. That makes 0xC0200000, written here from its low byte up.
const Bytes F_MINUS_2_5 = { 0x00, 0x00, 0x20, 0xC0 }; // -2.5f
const Bytes F_TENTH = { 0xCD, 0xCC, 0xCC, 0x3D }; // 0.1f
const Bytes F_TWO = { 0x00, 0x00, 0x00, 0x40 };
const Bytes F_THREE = { 0x00, 0x00, 0x40, 0x40 };
const Bytes F_FOUR = { 0x00, 0x00, 0x80, 0x40 };
const Bytes F_FIVE = { 0x00, 0x00, 0xA0, 0x40 };
const Bytes F_SIX = { 0x00, 0x00, 0xC0, 0x40 };
const Bytes D_ZERO = { 0, 0, 0, 0, 0, 0, 0, 0 };
const Bytes D_ONE = { 0, 0, 0, 0, 0, 0, 0xF0, 0x3F }; // 1.0
const Bytes D_THREE = { 0, 0, 0, 0, 0, 0, 0x08, 0x40 }; // 3.0
const Bytes D_MINUS_2_5 = { 0, 0, 0, 0, 0, 0, 0x04, 0xC0 }; // -2.5
// A float has 24 significant bits and a double 53, so widening leaves the low bytes zero. Writing
// 0.1 as a double from the start would fill them, as in the pattern of -0.1 below.
const Bytes D_TENTH_F = { 0, 0, 0, 0xA0, 0x99, 0x99, 0xB9, 0x3F }; // 0.1f widened, not 0.1
const Bytes D_MINUS_TENTH = { 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF }; // -0.1

// One value with its writer, its expected bytes and its reader. Four tests share the table: two
// compare what write produces in memory and in a file, and two feed the expected bytes to check,
// so a writer and a reader with the same mistake cannot hide each other.
struct Case {
	const char *name;
	std::function<void(Serializer &)> write;
	Bytes memory_bytes;
	// Because empty is the marker, a case cannot say that its file form has no bytes while its
	// memory form has some.
	Bytes file_bytes; // empty: the same as the memory form
	// Must read exactly what write wrote, because the callers expect no bytes left afterwards.
	std::function<void(Deserializer &)> check;
};

std::vector<Case> cases() {
	// Integers and floating-point values are stored least significant byte first. Strings differ
	// between the forms: in memory the length counts a closing zero byte, which is written too,
	// while the file form has neither. So "ab" has length 3 in memory and 2 in a file. The length
	// counts UTF-8 bytes, not characters: the two-character string takes 2 + 3 = 5, or 6 with the
	// zero. Vector3 and Rect3 store 4-byte floats, but Plane, Quat and Matrix4 store 8-byte
	// doubles.
	return {
		{ "int8 -1", [](Serializer &s) { s.add_int8(-1); }, { 0xFF }, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_int8(), -1); } },
		{ "uint8 200", [](Serializer &s) { s.add_uint8(200); }, { 0xC8 }, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_uint8(), 200); } },
		{ "int16 -2", [](Serializer &s) { s.add_int16(-2); }, { 0xFE, 0xFF }, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_int16(), -2); } },
		{ "uint16 0x1234", [](Serializer &s) { s.add_uint16(0x1234); }, { 0x34, 0x12 }, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_uint16(), 0x1234); } },
		{ "int32 -2", [](Serializer &s) { s.add_int32(-2); }, { 0xFE, 0xFF, 0xFF, 0xFF }, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_int32(), -2); } },
		{ "uint32 1", [](Serializer &s) { s.add_uint32(1); }, { 0x01, 0x00, 0x00, 0x00 }, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_uint32(), 1u); } },
		{ "uint32 0xDEADBEEF", [](Serializer &s) { s.add_uint32(0xDEADBEEF); }, { 0xEF, 0xBE, 0xAD, 0xDE }, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_uint32(), 0xDEADBEEFu); } },
		{ "int64 -2", [](Serializer &s) { s.add_int64(-2); }, { 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_int64(), -2); } },
		{ "uint64 0x0102030405060708", [](Serializer &s) { s.add_uint64(0x0102030405060708ull); },
				{ 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01 }, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_uint64(), 0x0102030405060708ull); } },
		{ "float 1.0", [](Serializer &s) { s.add_float(1.0f); }, F_ONE, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_float(), 1.0f); } },
		{ "float -2.5", [](Serializer &s) { s.add_float(-2.5f); }, F_MINUS_2_5, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_float(), -2.5f); } },
		{ "double 1.0", [](Serializer &s) { s.add_double(1.0); }, D_ONE, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_double(), 1.0); } },
		{ "double -0.1", [](Serializer &s) { s.add_double(-0.1); }, D_MINUS_TENTH, {},
				[](Deserializer &d) { EXPECT_EQ(d.get_double(), -0.1); } },
		{ "empty string", [](Serializer &s) { s.add_string(""); }, { 0x01, 0x00, 0x00, 0x00, 0x00 },
				{ 0x00, 0x00, 0x00, 0x00 }, [](Deserializer &d) { EXPECT_TRUE(d.get_string() == ""); } },
		{ "string ab", [](Serializer &s) { s.add_string("ab"); }, { 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00 },
				{ 0x02, 0x00, 0x00, 0x00, 0x61, 0x62 }, [](Deserializer &d) { EXPECT_TRUE(d.get_string() == "ab"); } },
		{ "string of two- and three-byte UTF-8", [](Serializer &s) { s.add_string(String(L"\u00e9\u20ac")); },
				{ 0x06, 0x00, 0x00, 0x00, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x00 },
				{ 0x05, 0x00, 0x00, 0x00, 0xC3, 0xA9, 0xE2, 0x82, 0xAC },
				[](Deserializer &d) { EXPECT_TRUE(d.get_string() == String(L"\u00e9\u20ac")); } },
		{ "uint8 array", [](Serializer &s) { const uint8_t v[] = { 1, 2, 3 }; s.add_uint8_array(v, 3); },
				{ 0x01, 0x02, 0x03 }, {},
				[](Deserializer &d) {
					// Starts at zero, so an element the reader skips shows up as a difference.
					uint8_t v[3] = {};
					d.get_uint8_array(v, 3);
					EXPECT_EQ(Bytes(v, v + 3), (Bytes{ 1, 2, 3 }));
				} },
		{ "uint16 array", [](Serializer &s) { const uint16_t v[] = { 1, 0x0203 }; s.add_uint16_array(v, 2); },
				{ 0x01, 0x00, 0x03, 0x02 }, {},
				[](Deserializer &d) {
					uint16_t v[2] = {};
					d.get_uint16_array(v, 2);
					EXPECT_EQ(v[0], 1);
					// Stored as 03 02: the bytes are swapped within an element, while the elements
					// keep their order.
					EXPECT_EQ(v[1], 0x0203);
				} },
		{ "uint32 array", [](Serializer &s) { const uint32_t v[] = { 1, 0x01020304 }; s.add_uint32_array(v, 2); },
				{ 0x01, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01 }, {},
				[](Deserializer &d) {
					uint32_t v[2] = {};
					d.get_uint32_array(v, 2);
					EXPECT_EQ(v[0], 1u);
					EXPECT_EQ(v[1], 0x01020304u);
				} },
		{ "uint64 array", [](Serializer &s) { const uint64_t v[] = { 0x0102030405060708ull }; s.add_uint64_array(v, 1); },
				{ 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01 }, {},
				[](Deserializer &d) {
					uint64_t v[1] = {};
					d.get_uint64_array(v, 1);
					EXPECT_EQ(v[0], 0x0102030405060708ull);
				} },
		{ "float array", [](Serializer &s) { const float v[] = { 1.0f, -2.5f }; s.add_float_array(v, 2); },
				F_ONE + F_MINUS_2_5, {},
				[](Deserializer &d) {
					float v[2] = {};
					d.get_float_array(v, 2);
					EXPECT_EQ(v[0], 1.0f);
					EXPECT_EQ(v[1], -2.5f);
				} },
		{ "double array", [](Serializer &s) { const double v[] = { 1.0, -0.1 }; s.add_double_array(v, 2); },
				D_ONE + D_MINUS_TENTH, {},
				[](Deserializer &d) {
					double v[2] = {};
					d.get_double_array(v, 2);
					EXPECT_EQ(v[0], 1.0);
					EXPECT_EQ(v[1], -0.1);
				} },
		{ "arrays of count 0 and -1 write nothing",
				[](Serializer &s) {
					// Neither count may touch the stream, not even with a length prefix. Arrays
					// carry no stored count, so a reader has to know it beforehand.
					const uint8_t b[] = { 9 };
					const double x[] = { 9 };
					s.add_uint8_array(b, 0);
					s.add_uint8_array(b, -1);
					s.add_double_array(x, 0);
					s.add_double_array(x, -1);
					// A marker after the four empty writes: it must be the first and sole byte,
					// and it gives the reader something to find.
					s.add_uint8(7);
				},
				{ 0x07 }, {}, [](Deserializer &d) { EXPECT_EQ(d.get_uint8(), 7); } },
		{ "Vector3", [](Serializer &s) { s.add_vector3(Vector3(1.0f, -2.5f, 0.1f)); },
				F_ONE + F_MINUS_2_5 + F_TENTH, {},
				[](Deserializer &d) {
					Vector3 v = d.get_vector3();
					EXPECT_EQ(v.x, 1.0f);
					EXPECT_EQ(v.y, -2.5f);
					// Exact comparison is right here, since the float's four bytes are copied
					// without rounding.
					EXPECT_EQ(v.z, 0.1f);
				} },
		{ "Rect3", [](Serializer &s) { s.add_rect3(Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6))); },
				F_ONE + F_TWO + F_THREE + F_FOUR + F_FIVE + F_SIX, {},
				[](Deserializer &d) {
					Rect3 r = d.get_rect3();
					EXPECT_TRUE(r == Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6)));
				} },
		{ "Plane", [](Serializer &s) { s.add_plane(Plane(0, 1, 0, -2.5f)); }, D_ZERO + D_ONE + D_ZERO + D_MINUS_2_5, {},
				[](Deserializer &d) {
					Plane p = d.get_plane();
					EXPECT_EQ(p.normal.x, 0.0f);
					EXPECT_EQ(p.normal.y, 1.0f);
					EXPECT_EQ(p.normal.z, 0.0f);
					// Written as a double and narrowed again on reading; -2.5 is exact in both, so
					// nothing is lost.
					EXPECT_EQ(p.d, -2.5f);
				} },
		{ "Quat", [](Serializer &s) { s.add_quat(Quat(0.1f, 0, -2.5f, 1)); },
				D_TENTH_F + D_ZERO + D_MINUS_2_5 + D_ONE, {},
				[](Deserializer &d) {
					Quat q = d.get_quat();
					// 0.1f widens to a double without loss, so narrowing gives back the very same
					// float.
					EXPECT_EQ(q.x, 0.1f);
					EXPECT_EQ(q.y, 0.0f);
					EXPECT_EQ(q.z, -2.5f);
					EXPECT_EQ(q.w, 1.0f);
				} },
		{ "Matrix4",
				[](Serializer &s) {
					// A new matrix is the identity, which accounts for the ones in the expected
					// bytes; the translation fills the start of the last column.
					Matrix4 m;
					m.set_translation(Vector3(3, -2.5f, 0.1f));
					s.add_matrix4(m);
				},
				// Storage order, column by column; the translation is elements 12 to 14.
				D_ONE + D_ZERO + D_ZERO + D_ZERO +
						D_ZERO + D_ONE + D_ZERO + D_ZERO +
						D_ZERO + D_ZERO + D_ONE + D_ZERO +
						D_THREE + D_MINUS_2_5 + D_TENTH_F + D_ONE,
				{},
				[](Deserializer &d) {
					Matrix4 expected;
					expected.set_translation(Vector3(3, -2.5f, 0.1f));
					Matrix4 m = d.get_matrix4();
					// Compares element by element, so a failure names the index, which tells a
					// transposed matrix from a wrong value.
					for (int i = 0; i < 16; i++) {
						EXPECT_EQ(m.elements[i], expected.elements[i]) << "element " << i;
					}
				} },
		{ "Color", [](Serializer &s) { s.add_color(Color(1, 2, 3, 4)); }, { 0x01, 0x02, 0x03, 0x04 }, {},
				[](Deserializer &d) { EXPECT_TRUE(d.get_color() == Color(1, 2, 3, 4)); } },
	};
}

} // namespace

TEST(SerializerArray, WritesTheExactBytesOfEveryValue) {
	for (const Case &c : cases()) {
		// A new serializer for each case keeps one value's bytes out of the next comparison.
		SerializerArray s;
		c.write(s);
		EXPECT_EQ(bytes_of(s.get_array()), c.memory_bytes) << c.name;
	}
}

TEST(DeserializerBuffer, ReadsBackEveryValue) {
	for (const Case &c : cases()) {
		ReportCapture capture;
		// Reads from the case's own vector through a plain pointer. The loop keeps the table
		// alive, so the bytes outlast the reader.
		DeserializerBuffer d(c.memory_bytes.data(), (int)c.memory_bytes.size());
		c.check(d);
		// Zero bytes left shows that the reader took the whole value, including the closing zero
		// of a string in the memory form.
		EXPECT_EQ(d.get_bytes_left(), 0u) << c.name;
		EXPECT_EQ(d.get_error(), OK) << c.name;
		EXPECT_TRUE(capture.reports().empty()) << c.name;
	}
}

TEST(Serializer_File, WritesTheExactBytesOfEveryValue) {
	TempFolder scratch;
	std::string path = scratch / "values.bin";
	// The same path is written again for each case, so bytes remaining from a longer earlier value
	// would fail the comparison.
	for (const Case &c : cases()) {
		CountingFile file;
		ASSERT_EQ(file.open(path.c_str(), FileAccess::WRITE), OK);
		{
			// The inner block ends the serializer's life while the file it points to is still
			// open. The bytes are read back after the close, when buffered writes have reached the
			// file.
			Serializer_File s(&file);
			c.write(s);
		}
		file.close();
		EXPECT_EQ(read_file_bytes(path), c.file_bytes.empty() ? c.memory_bytes : c.file_bytes) << c.name;
	}
}

TEST(Deserializer_File, ReadsBackEveryValue) {
	TempFolder scratch;
	std::string path = scratch / "values.bin";
	for (const Case &c : cases()) {
		// The input is the expected bytes from the table, not the output of Serializer_File, so
		// this test does not depend on the writer.
		write_file(path, c.file_bytes.empty() ? c.memory_bytes : c.file_bytes);
		CountingFile file;
		ASSERT_EQ(file.open(path.c_str(), FileAccess::READ), OK);
		ReportCapture capture;
		Deserializer_File d(&file);
		c.check(d);
		EXPECT_EQ(d.get_bytes_left(), 0u) << c.name;
		EXPECT_EQ(d.get_error(), OK) << c.name;
		EXPECT_TRUE(capture.reports().empty()) << c.name;
		// Reading up to the last byte must not try to read beyond it, so the end-of-file flag has
		// to stay clear.
		EXPECT_FALSE(file.eof_reached()) << c.name;
	}
}

TEST(SerializerArray, ValuesFollowOneAnotherAndReadBackInOrder) {
	SerializerArray s;
	s.add_string("game");
	s.add_uint32(7);
	s.add_vector3(Vector3(1, 2, 3));
	s.add_string("");
	s.add_color(Color(9, 8, 7, 6));
	DVector<uint8_t> array = s.get_array();
	// The sizes in order of writing: "game" is 4 length bytes, 4 letters and a zero; then the
	// integer, three floats, the empty string as 4 + 1, and four colour bytes. That is 34 with no
	// padding between values.
	EXPECT_EQ(array.size(), 9 + 4 + 12 + 5 + 4);
	// The reader works on the array's own memory, so the lock is held until the last value has
	// been read.
	array.read_lock();
	DeserializerBuffer d(array.read(), array.size());
	EXPECT_TRUE(d.get_string() == "game");
	EXPECT_EQ(d.get_uint32(), 7u);
	EXPECT_TRUE(d.get_vector3() == Vector3(1, 2, 3));
	EXPECT_TRUE(d.get_string() == "");
	EXPECT_TRUE(d.get_color() == Color(9, 8, 7, 6));
	EXPECT_EQ(d.get_error(), OK);
	array.read_unlock();
}

TEST(SerializerArray, ClearStartsAgainAtByteZero) {
	SerializerArray s;
	s.add_uint32(0xFFFFFFFF);
	s.clear();
	EXPECT_EQ(s.get_array().size(), 0);
	// Shorter than the four bytes written before the clear, so an old 0xFF left behind would show.
	s.add_uint16(0x0102);
	EXPECT_EQ(bytes_of(s.get_array()), (Bytes{ 0x02, 0x01 }));
}

TEST(SerializerArray, AnArrayTakenEarlierKeepsItsBytes) {
	SerializerArray s;
	s.add_uint8(1);
	// Taken between two writes: neither the byte added next nor the clear may reach it, whatever
	// storage the two share inside.
	DVector<uint8_t> early = s.get_array();
	s.add_uint8(2);
	s.clear();
	EXPECT_EQ(bytes_of(early), (Bytes{ 1 }));
}

namespace {

// Counts the primitive calls the composite writes and the arrays make.
using fileio_test::CountingSerializer;

// Counts calls of three virtual readers and passes them on to the base class, so the values and
// the read position stay right while the composite getters run on top.
class CountingDeserializer : public DeserializerBuffer {
public:
	using DeserializerBuffer::DeserializerBuffer;
	int floats = 0, doubles = 0, uint8s = 0;
	float get_float() override {
		floats++;
		return DeserializerBuffer::get_float();
	}
	double get_double() override {
		doubles++;
		return DeserializerBuffer::get_double();
	}
	uint8_t get_uint8() override {
		uint8s++;
		return DeserializerBuffer::get_uint8();
	}
};

} // namespace

TEST(SerializerArray, CompositesAndArraysGoThroughTheOverridablePrimitives) {
	CountingSerializer s;
	s.add_matrix4(Matrix4());
	s.add_plane(Plane());
	s.add_quat(Quat());
	// Sixteen elements of the matrix, four values of the plane (normal and distance) and four of
	// the quaternion.
	EXPECT_EQ(s.doubles, 16 + 4 + 4);
	s.add_vector3(Vector3());
	s.add_rect3(Rect3());
	EXPECT_EQ(s.floats, 3 + 6);
	s.add_color(Color());
	EXPECT_EQ(s.uint8s, 4);
	s.add_string("abc");
	// The string's length prefix goes through add_uint32. Nothing here fixes how its text bytes
	// are written.
	EXPECT_EQ(s.uint32s, 1);

	const uint16_t a16[] = { 1, 2 };
	const uint32_t a32[] = { 1, 2, 3 };
	const uint64_t a64[] = { 1 };
	const float af[] = { 1, 2 };
	const double ad[] = { 1, 2, 3 };
	// The counters are not reset, so the sums below start from the earlier calls: the string's one
	// uint32, 9 floats and 24 doubles. An array is expected to make one primitive call per
	// element.
	s.add_uint16_array(a16, 2);
	s.add_uint32_array(a32, 3);
	s.add_uint64_array(a64, 1);
	s.add_float_array(af, 2);
	s.add_double_array(ad, 3);
	EXPECT_EQ(s.uint16s, 2);
	EXPECT_EQ(s.uint32s, 1 + 3);
	EXPECT_EQ(s.uint64s, 1);
	EXPECT_EQ(s.floats, 9 + 2);
	EXPECT_EQ(s.doubles, 24 + 3);
}

TEST(DeserializerBuffer, CompositesReadThroughTheOverridablePrimitives) {
	SerializerArray s;
	s.add_matrix4(Matrix4());
	s.add_rect3(Rect3());
	s.add_color(Color());
	DVector<uint8_t> array = s.get_array();
	array.read_lock();
	CountingDeserializer d(array.read(), array.size());
	// The getters follow the order of writing, since the stream holds no type marks: 128 bytes of
	// matrix, 24 of rectangle and 4 of colour.
	d.get_matrix4();
	d.get_rect3();
	d.get_color();
	array.read_unlock();
	EXPECT_EQ(d.doubles, 16);
	EXPECT_EQ(d.floats, 6);
	EXPECT_EQ(d.uint8s, 4);
}

TEST(DeserializerBuffer, DoublesRoundToTheNearestFloat) {
	// 0.1 in double precision lies between two floats; the nearer is 0.1f.
	Bytes bytes = D_MINUS_TENTH + D_ZERO + D_ZERO + D_ONE;
	DeserializerBuffer d(bytes.data(), (int)bytes.size());
	Quat q = d.get_quat();
	// The nearest float has the bits 0xBDCCCCCD. Cutting off the extra bits of the double would
	// give 0xBDCCCCCC, one step away, and fail this exact comparison. The Quat case in the table
	// cannot show that, because its 0.1f was widened from a float.
	EXPECT_EQ(q.x, -0.1f);
	EXPECT_EQ(q.w, 1.0f);
}
