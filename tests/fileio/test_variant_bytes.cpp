// The Variant byte form: exact bytes of values written by hand, and every kind written and read back in both stream forms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/variant_bytes_helpers.h"
#include "support/test_support.h"
#include "support/variant_arrays.h"
#include "types/image/image_test_helpers.h"

using namespace variant_bytes;
using test_support::byte_array;
using test_support::int_array;
using test_support::ReportCapture;
using test_support::variant_array;

namespace {

// Eight-byte IEEE doubles, lowest byte first: 1.0 is 0x3FF0000000000000, so its F0 3F comes last.
const Bytes D_ZERO = { 0, 0, 0, 0, 0, 0, 0, 0 };
const Bytes D_ONE = { 0, 0, 0, 0, 0, 0, 0xF0, 0x3F };
// 2.5 is 1.25 times 2, which gives the top bytes 0x4004; the sign bit makes them 0xC004.
const Bytes D_MINUS_2_5 = { 0, 0, 0, 0, 0, 0, 0x04, 0xC0 };
// Four-byte floats, lowest byte first: 1.0 is 0x3F800000. The Vector3 and Rect3 rows use these,
// while Matrix4, Plane and Quat are laid out in doubles, even the plane's normal.
const Bytes F_ZERO = { 0, 0, 0, 0 };
const Bytes F_ONE = { 0x00, 0x00, 0x80, 0x3F };
const Bytes F_TWO = { 0x00, 0x00, 0x00, 0x40 };

// One pixel of three different bytes, so channels stored in another order would show.
Image rgb_pixel() {
	DVector<uint8_t> data;
	data.push_back(1);
	data.push_back(2);
	data.push_back(3);
	return Image(1, 1, Image::FORMAT_RGB, data);
}

// One value and its bytes, used in both directions: the writer must produce them and the reader
// must accept them.
struct Exact {
	const char *name;
	// A function and not a stored value, so each test builds the value anew at the moment it needs
	// it.
	std::function<Variant()> value;
	Bytes memory;
	Bytes file; // empty: the same as the memory form
};

// Each row's bytes are laid out from the byte form's tables, not from the writer.
std::vector<Exact> exact_cases() {
	Bytes identity_bytes;
	for (int i = 0; i < 16; i++) {
		// The indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix; the result is 16
		// doubles, 128 bytes.
		identity_bytes = identity_bytes + (i % 5 == 0 ? D_ONE : D_ZERO);
	}
	// The first byte of each row is the type's tag. Strings are where the two forms part: in
	// memory "ab" has the length 3 and a closing zero, in a file the length 2 and none. An empty
	// file column can mean "the same" because even nil takes one byte.
	return {
		{ "nil", [] { return Variant(); }, { 0x00 }, {} },
		{ "bool true", [] { return Variant(true); }, { 0x01, 0x01 }, {} },
		{ "bool false", [] { return Variant(false); }, { 0x01, 0x00 }, {} },
		{ "int 5", [] { return Variant(5); }, { 0x02, 0x05, 0x00, 0x00, 0x00 }, {} },
		{ "int -2", [] { return Variant(-2); }, { 0x02, 0xFE, 0xFF, 0xFF, 0xFF }, {} },
		{ "real 1.0", [] { return Variant(1.0); }, Bytes{ 0x03 } + D_ONE, {} },
		{ "string ab", [] { return Variant("ab"); }, { 0x04, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00 },
				{ 0x04, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62 } },
		{ "empty string", [] { return Variant(""); }, Bytes{ 0x04 } + mstr(""), Bytes{ 0x04 } + fstr("") },
		{ "int array 1 -1", [] { return int_array({ 1, -1 }); }, Bytes{ 0x14 } + u32(2) + u32(1) + u32(0xFFFFFFFF), {} },
		{ "byte array 7 200", [] { return byte_array({ 7, 200 }); }, Bytes{ 0x17 } + u32(2) + Bytes{ 7, 200 }, {} },
		{ "variant array int nil string", [] { return variant_array({ Variant(1), Variant(), Variant("x") }); },
				Bytes{ 0x18 } + u32(3) + Bytes{ 0x02 } + u32(1) + Bytes{ 0x00, 0x04 } + mstr("x"),
				Bytes{ 0x18 } + u32(3) + Bytes{ 0x02 } + u32(1) + Bytes{ 0x00, 0x04 } + fstr("x") },
		{ "vector3 1 0 2", [] { return Variant(Vector3(1, 0, 2)); }, Bytes{ 0x28 } + F_ONE + F_ZERO + F_TWO, {} },
		{ "identity matrix4", [] { Matrix4 m; m.load_identity(); return Variant(m); }, Bytes{ 0x29 } + identity_bytes, {} },
		{ "plane", [] { Plane p; p.normal = Vector3(0, 1, 0); p.d = -2.5f; return Variant(p); },
				Bytes{ 0x2A } + D_ZERO + D_ONE + D_ZERO + D_MINUS_2_5, {} },
		{ "rect3", [] { Rect3 r; r.pos = Vector3(1, 0, 0); r.size = Vector3(0, 0, 2); return Variant(r); },
				Bytes{ 0x2B } + F_ONE + F_ZERO + F_ZERO + F_ZERO + F_ZERO + F_TWO, {} },
		{ "identity quat", [] { return Variant(Quat()); }, Bytes{ 0x2C } + D_ZERO + D_ZERO + D_ZERO + D_ONE, {} },
		{ "color", [] { Color c; c.r = 1; c.g = 2; c.b = 3; c.a = 4; return Variant(c); }, { 0x32, 1, 2, 3, 4 }, {} },
		{ "empty image", [] { return Variant(Image()); }, Bytes{ 0x46 } + mstr("empty"), Bytes{ 0x46 } + fstr("empty") },
		{ "rgb image 1x1", [] { return Variant(rgb_pixel()); },
				Bytes{ 0x46 } + mstr("rgb") + u32(1) + u32(1) + u32(3) + Bytes{ 1, 2, 3 },
				Bytes{ 0x46 } + fstr("rgb") + u32(1) + u32(1) + u32(3) + Bytes{ 1, 2, 3 } },
		{ "indexed image 2x1 made without data: zero pixels and palette block",
				[] {
					// 770 bytes are the 768 of the palette block and one for each of the two
					// pixels. This must run before the Image is made, so that the expected zeros
					// come from the image's own making and not from memory that happened to be
					// clear.
					image_test::leave_dirty_blocks(768 + 2);
					return Variant(Image(2, 1, Image::FORMAT_INDEXED));
				},
				Bytes{ 0x46 } + mstr("indexed") + u32(2) + u32(1) + u32(770) + Bytes(770, 0),
				Bytes{ 0x46 } + fstr("indexed") + u32(2) + u32(1) + u32(770) + Bytes(770, 0) },
		{ "null object", [] { return Variant(IObjRef()); }, { 0x64, 0x00 }, {} },
		{ "on-demand 9", [] { return Variant(IObjOnDemand(9)); }, Bytes{ 0x65, 0x01 } + u32(9), {} },
		{ "on-demand without id", [] { return Variant(IObjOnDemand()); }, { 0x65, 0x01, 0xFF, 0xFF, 0xFF, 0xFF }, {} },
	};
}

} // namespace

// TEST_F takes the fixture's name as the suite's name, so the alias makes these tests appear as
// VariantBytes.
typedef BytesTest VariantBytes;

TEST_F(VariantBytes, ValuesAreWrittenAsTheByteFormLaysThemOut) {
	// One FileForm serves all rows, so each write has to give the bytes of its own value alone,
	// with nothing left from the row before.
	FileForm files;
	for (const Exact &c : exact_cases()) {
		Variant value = c.value();
		EXPECT_EQ(hex(memory_bytes(value)), hex(c.memory)) << c.name;
		EXPECT_EQ(hex(files.write(value)), hex(c.file.empty() ? c.memory : c.file)) << c.name;
	}
}

// Reads the laid-out bytes and not the writer's output, so a mistake that writer and reader share
// cannot cancel itself out. Type and text are compared here; EveryKindReadsBackToTheSameBytes
// compares the bytes.
TEST_F(VariantBytes, HandWrittenBytesReadBackAsTheirValues) {
	FileForm files;
	for (const Exact &c : exact_cases()) {
		Variant expected = c.value();
		Variant from_memory;
		// ASSERT, since after a failed read the checks below would judge a value that was never
		// filled.
		ASSERT_EQ(read_memory(c.memory, from_memory), OK) << c.name;
		EXPECT_EQ(from_memory.get_type(), expected.get_type()) << c.name;
		EXPECT_EQ(str(from_memory.get_string()), str(expected.get_string())) << c.name;
		Variant from_file;
		ASSERT_EQ(files.read(c.file.empty() ? c.memory : c.file, from_file), OK) << c.name;
		EXPECT_EQ(from_file.get_type(), expected.get_type()) << c.name;
		EXPECT_EQ(str(from_file.get_string()), str(expected.get_string())) << c.name;
	}
}

TEST_F(VariantBytes, AnObjectWithoutIdIsWrittenInline) {
	IRef<IAPIData> bag(memnew(IAPIData));
	bag->set("a", 5);
	// An object's block is its type name, then a name and a value for each field, and an empty
	// name as the end mark.
	Bytes block = mstr("IAPIData") + mstr("a") + Bytes{ 0x02 } + u32(5) + mstr("");
	// The type name comes twice: once ahead of the block, to say what to create, and once as the
	// block's own start.
	Bytes expected = Bytes{ 0x64, 0x02 } + mstr("IAPIData") + mstr("") + block;
	EXPECT_EQ(hex(memory_bytes(Variant(bag))), hex(expected));

	// With an ID the same object shrinks to six bytes, the tag, 0x01 and the ID; the field "a" is
	// no longer written.
	bag->set_ID(7);
	EXPECT_EQ(hex(memory_bytes(Variant(bag))), hex(Bytes{ 0x64, 0x01, 0x07, 0x00, 0x00, 0x00 }));
}

TEST_F(VariantBytes, AnInlineObjectIsCreatedByItsTypeAndFilledFromItsBlock) {
	Bytes bytes = Bytes{ 0x64, 0x02 } + mstr("IAPIData") + mstr("") + mstr("IAPIData") + mstr("a") + Bytes{ 0x02 } + u32(5) +
			mstr("b") + Bytes{ 0x04 } + mstr("text") + mstr("");
	Variant value;
	ASSERT_EQ(read_memory(bytes, value), OK);
	ASSERT_EQ(value.get_type(), Variant::IOBJ);
	IAPIRef obj(value.get_IOBJ());
	// Has to stop the test on a null reference, because the lines below go through the pointer.
	ASSERT_FALSE(obj.is_null());
	EXPECT_EQ(str(obj->get_type()), "IAPIData");
	// The inline form carries no ID, so the new object has the -1 that stands for none.
	EXPECT_EQ(obj->get_ID(), -1);
	EXPECT_EQ(obj->get("a").get_int(), 5);
	EXPECT_EQ(str(obj->get("b").get_string()), "text");
}

TEST_F(VariantBytes, OnDemandReferencesAreReadFromBothObjectKinds) {
	Variant from_iobj;
	// The tag 0x64 alone does not settle the Variant's type: followed by 0x03 it gives an
	// on-demand reference, not an object.
	ASSERT_EQ(read_memory(Bytes{ 0x64, 0x03 } + u32(9), from_iobj), OK);
	EXPECT_EQ(from_iobj.get_type(), Variant::IOBJ_OD);
	EXPECT_EQ(from_iobj.get_IOBJ_OD().get_ID(), 9);
	EXPECT_FALSE(from_iobj.get_IOBJ_OD().is_loaded()); // nothing is loaded yet

	Variant without_id;
	// The short form, without any number, is read as ID -1. The writer uses the longer one, 0x01
	// and FF FF FF FF, so the reader has to accept both.
	ASSERT_EQ(read_memory(Bytes{ 0x65, 0x00 }, without_id), OK);
	EXPECT_EQ(without_id.get_type(), Variant::IOBJ_OD);
	EXPECT_EQ(without_id.get_IOBJ_OD().get_ID(), -1);
}

TEST_F(VariantBytes, AReferenceByIdIsLoadedThroughTheStore) {
	// This store has no database: the load reports and the value is a null reference.
	ReportCapture capture;
	Variant value;
	// A failed load is not a damaged stream: the read returns OK, and the value is an object
	// reference that is null, not nil.
	ASSERT_EQ(read_memory(Bytes{ 0x64, 0x01 } + u32(12), value), OK);
	EXPECT_EQ(value.get_type(), Variant::IOBJ);
	EXPECT_TRUE(value.get_IOBJ().is_null());
	// The report quotes the failed condition as the source spells it, so renaming that variable
	// changes this text.
	EXPECT_EQ(capture.single(), "Condition ' !db ' failed. returned: IAPIRef()");
}

TEST_F(VariantBytes, AnArrayCountOfZeroReadsAsNil) {
	ReportCapture capture;
	// Starts as an int, so that finding nil proves the read replaced it.
	Variant value(3);
	ASSERT_EQ(read_memory(Bytes{ 0x14, 0x00, 0x00, 0x00, 0x00 }, value), OK);
	EXPECT_TRUE(value.is_nil());
	EXPECT_EQ(capture.single(), "Condition ' p_len <= 0 ' failed.");
}

// The writer stores true as 0x01, but the reader takes 0x7F too. The same Variant then holds true
// when the nil is read, which shows that it is cleared.
TEST_F(VariantBytes, AnyNonZeroBoolByteIsTrueAndAStoredNilClearsTheTarget) {
	Variant value;
	ASSERT_EQ(read_memory(Bytes{ 0x01, 0x7F }, value), OK);
	EXPECT_EQ(value.get_type(), Variant::BOOL);
	EXPECT_TRUE(value.get_bool());
	ASSERT_EQ(read_memory(Bytes{ 0x00 }, value), OK);
	EXPECT_TRUE(value.is_nil());
}

namespace {

std::vector<Variant> every_kind() {
	DVector<double> reals;
	// Neither number survives a trip through a float: 0.1 would be rounded, and -1e300 is beyond a
	// float's range.
	reals.push_back(0.1);
	reals.push_back(-1e300);
	DVector<String> strings;
	strings.push_back("");
	// Four characters in five bytes of UTF-8, so a length counted in characters would cut the
	// string short.
	strings.push_back(String::utf8("caf\xC3\xA9"));
	Variant real_array;
	real_array.set_real_array(reals);
	Variant string_array;
	string_array.set_string_array(strings);

	Matrix4 m;
	for (int i = 0; i < 16; i++) {
		// Runs from -3.0 to 4.5 in steps of a half: all different and exact in binary, so a
		// misplaced element changes the bytes.
		m.elements[i] = (float)i * 0.5f - 3.0f;
	}
	Plane p;
	p.normal = Vector3(0.25f, -0.5f, 0.75f);
	p.d = 1e-3f;
	Rect3 r;
	r.pos = Vector3(-1, -2, -3);
	r.size = Vector3(4, 5, 6);
	Quat q;
	// The squares add up to 0.95, not 1, so a reader that normalised the quaternion would show.
	q.x = 0.1f;
	q.y = 0.2f;
	q.z = 0.3f;
	q.w = 0.9f;
	Color c;
	c.r = 255;
	c.g = 0;
	c.b = 128;
	c.a = 7;

	// Width and height differ, and each pixel has its own red and green: the one at (1, 2) has 40
	// and 100. Swapped rows and columns would not pass.
	Image rgba(2, 3, Image::FORMAT_RGBA);
	for (int y = 0; y < 3; y++) {
		for (int x = 0; x < 2; x++) {
			Color px;
			px.r = (uint8_t)(x * 40);
			px.g = (uint8_t)(y * 50);
			px.b = 9;
			px.a = 200;
			rgba.put_pixel(x, y, px);
		}
	}
	Image indexed(4, 4, Image::FORMAT_INDEXED); // carries its palette block

	// Neither object gets an ID, so both are written inline, one within the other. With an ID only
	// a reference would be written, and reading it back would need the store.
	IRef<IAPIData> bag(memnew(IAPIData));
	bag->set("number", 3);
	bag->set("list", variant_array({ Variant("in"), Variant(2.5) }));
	IRef<IAPIData> outer(memnew(IAPIData));
	outer->set("inner", Variant(bag));

	// No array here is empty, because a count of zero reads back as nil and would change the type.
	// -0.0 equals 0.0 when compared as a number; only its bytes tell them apart.
	return {
		Variant(),
		Variant(true),
		Variant(false),
		Variant(0),
		Variant(INT32_MIN),
		Variant(INT32_MAX),
		Variant(3.141592653589793),
		Variant(-0.0),
		Variant(""),
		Variant(String::utf8("\xE2\x82\xAC and text")),
		int_array({ 0, 1, -1, INT32_MAX }),
		real_array,
		string_array,
		byte_array({ 0, 255, 10 }),
		variant_array({ Variant(1), variant_array({ Variant("deep"), Variant() }), Variant(Vector3(1, 2, 3)) }),
		Variant(Vector3(0.1f, -2.5f, 1e20f)),
		Variant(m),
		Variant(p),
		Variant(r),
		Variant(q),
		Variant(c),
		Variant(Image()),
		Variant(rgba),
		Variant(indexed),
		Variant(IObjRef()),
		Variant(outer),
		Variant(IObjOnDemand(42)),
		Variant(IObjOnDemand()),
	};
}

} // namespace

// Reading what was written and writing it again gives the same bytes: every
// field of every kind came back, in both forms.
TEST_F(VariantBytes, EveryKindReadsBackToTheSameBytes) {
	FileForm files;
	for (const Variant &value : every_kind()) {
		std::string name = str(Variant::get_type_string(value.get_type())) + " " + str(value.get_string());

		Bytes memory = memory_bytes(value);
		Variant from_memory;
		ASSERT_EQ(read_memory(memory, from_memory), OK) << name;
		EXPECT_EQ(from_memory.get_type(), value.get_type()) << name;
		// Bytes are compared and not values, which covers the kinds alike, nested objects and
		// images included. Whether the first writing is right is held by the exact rows.
		EXPECT_EQ(hex(memory_bytes(from_memory)), hex(memory)) << name;

		Bytes file = files.write(value);
		Variant from_file;
		ASSERT_EQ(files.read(file, from_file), OK) << name;
		EXPECT_EQ(from_file.get_type(), value.get_type()) << name;
		EXPECT_EQ(hex(files.write(from_file)), hex(file)) << name;
	}
}

TEST_F(VariantBytes, ImagesComeBackWithTheirSizeFormatAndPixels) {
	Image rgba(3, 2, Image::FORMAT_RGBA);
	Color px;
	px.r = 10;
	px.g = 20;
	px.b = 30;
	px.a = 40;
	// (2, 1) is the last of the six pixels, so a wrong row length or data cut short would miss it.
	rgba.put_pixel(2, 1, px);
	Variant back;
	ASSERT_EQ(read_memory(memory_bytes(Variant(rgba)), back), OK);
	Image image = back.get_image();
	EXPECT_EQ(image.get_width(), 3);
	EXPECT_EQ(image.get_height(), 2);
	EXPECT_EQ(image.get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(image.get_pixel(2, 1).to_32(), px.to_32());
}

// No image the engine holds has such a size: the stored one is damaged.
TEST_F(VariantBytes, AnImageOutsideTheSizeLimitsIsDamage) {
	ReportCapture capture;
	// Width 5000, height 1 and 5000 bytes of data agree with each other, so the size itself is the
	// only thing to refuse.
	Bytes bytes = Bytes{ 0x46 } + mstr("grayscale") + u32(5000) + u32(1) + u32(5000) + Bytes(5000, 1);
	Variant value("kept");
	EXPECT_EQ(read_memory(bytes, value), ERR_INVALID_DATA);
	// A refused image must leave the target as it was, so the reader may assign only after its
	// checks.
	EXPECT_EQ(str(value.get_string()), "kept");
	EXPECT_EQ(capture.single(), "Invalid Image Size");
}

TEST_F(VariantBytes, TheStreamsHandValuesToTheByteForm) {
	SerializerArray out;
	out.add_variant(Variant(5));
	// The string behind the value shows that reading the value takes exactly its own bytes: one
	// too many or too few and "after" would not come back.
	out.add_string("after");
	Bytes bytes = bytes_of(out.get_array());
	DeserializerBuffer in(bytes.data(), (int)bytes.size());
	Variant value;
	in.get_variant(value);
	EXPECT_EQ(value.get_int(), 5);
	EXPECT_EQ(str(in.get_string()), "after");
	// Asked after both reads, so an error in either would show; no byte may be left over.
	EXPECT_EQ(in.get_error(), OK);
	EXPECT_EQ(in.get_bytes_left(), 0u);
}
