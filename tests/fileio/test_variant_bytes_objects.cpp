// The property block: which properties the usage masks select, how a block is read back through set, and what a writer refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/variant_bytes_helpers.h"
#include "fileio/variant_serialize.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using namespace variant_bytes;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

// Checks the property block of an IAPI object: a type name, then names each followed by a value,
// closed by an empty name. Flagged supplies a known property list and logs what is set on it,
// names_in_block walks a written block back into names, and block_of writes one in memory and
// checks the error returned. The first tests use these on written blocks and on hand-built ones,
// whole, cut short or with a bad type; the later ones turn to IAPIData bags and to arrays that
// hold themselves or nest too deep. Bags that form a reference cycle are emptied again before
// their test ends.
typedef IAPI::PropertyInfo PI;

// One property per usage flag of interest, each answering its own name as value.
class Flagged : public IAPI {
	IOBJ_TYPE(Flagged, IAPI);

public:
	std::vector<std::string> sets; // "name=value" in the order set() was called

	void set(String p_path, const Variant &p_value) override { sets.push_back(str(p_path) + "=" + str(p_value.get_string())); }
	Variant get(String p_path) const override { return p_path; }
	void get_property_list(List<PI> *p_list) const override {
		p_list->push_back(PI(Variant::STRING, "general", PI::USAGE_GENERAL));
		p_list->push_back(PI(Variant::STRING, "database", PI::USAGE_DATABASE));
		// A reader would take this empty name for the end of the block, so the writer has to leave
		// the property out.
		p_list->push_back(PI(Variant::STRING, "", PI::USAGE_DEFAULT));
		p_list->push_back(PI(Variant::STRING, "editing", PI::USAGE_EDITING));
		p_list->push_back(PI(Variant::STRING, "network", PI::USAGE_NETWORK));
		p_list->push_back(PI(Variant::STRING, "persistent", PI::USAGE_PERSISTENT));
		p_list->push_back(PI(Variant::STRING, "default", PI::USAGE_DEFAULT));
		p_list->push_back(PI(Variant::STRING, "creation", PI::USAGE_CREATION_PARAM));
	}
	String persist_as() const override { return "Stored"; }
};

// Works only on blocks of Flagged, whose values equal their names: a value that got out of step
// with its name fails the comparison in the loop.
std::vector<std::string> names_in_block(const Bytes &p_bytes) {
	std::vector<std::string> names;
	DeserializerBuffer in(p_bytes.data(), (int)p_bytes.size());
	names.push_back(str(in.get_string())); // the persist_as name
	String name = in.get_string();
	while (!name.empty()) {
		names.push_back(str(name));
		Variant value;
		in.get_variant(value);
		EXPECT_EQ(str(value.get_string()), str(name));
		name = in.get_string();
	}
	// Nothing may follow the end mark, so a property written after it would show here.
	EXPECT_EQ(in.get_bytes_left(), 0u);
	return names;
}

// Hands back the bytes even when an error is expected, so that a test can go on to read what a
// refusing writer still produced.
Bytes block_of(const IAPI &p_obj, unsigned int p_mask, Error p_expected = OK) {
	SerializerArray out;
	EXPECT_EQ(p_obj.serialize(&out, p_mask), p_expected);
	return bytes_of(out.get_array());
}

} // namespace

typedef BytesTest PropertyBlock;

TEST_F(PropertyBlock, TheMaskChoosesThePropertiesAndEmptyNamesAreSkipped) {
	IRef<Flagged> obj(memnew(Flagged));
	struct Case {
		unsigned int mask;
		std::vector<std::string> names;
	};
	// The "default" property matches the serialize, database and editing masks but not the
	// creation one, and "persistent" matches none of the five. Mask 0 selects nothing, yet the
	// type name and the end mark are still written.
	const Case cases[] = {
		{ PI::USAGE_SERIALIZE, { "Stored", "general", "database", "network", "default" } },
		{ PI::USAGE_DATABASE, { "Stored", "database", "default" } },
		{ PI::USAGE_EDITING, { "Stored", "editing", "default" } },
		{ PI::USAGE_CREATION_PARAM, { "Stored", "creation" } },
		{ 0, { "Stored" } },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		EXPECT_EQ(names_in_block(block_of(*obj.ptr(), c.mask)), c.names) << c.mask;
		// The report is expected once for each mask, 0 included, so the empty name is refused
		// before the usage flags are looked at.
		EXPECT_EQ(capture.single(), "Condition ' path==\"\" ' failed. Continuing..:") << c.mask;
	}
}

TEST_F(PropertyBlock, ReadingSetsEveryPropertyInOrderAndIgnoresTheTypeName) {
	// The name "b" comes twice, first as the int 2 and later as the bool true, to show that each
	// pair is one call of set() and duplicates are not merged. The 0xEE after the end mark must
	// stay unread.
	Bytes block = mstr("SomethingElse") + mstr("b") + Bytes{ 0x02 } + u32(2) + mstr("a") + Bytes{ 0x04 } + mstr("x") + mstr("b") +
			Bytes{ 0x01, 0x01 } + mstr("") + Bytes{ 0xEE };
	IRef<Flagged> obj(memnew(Flagged));
	DeserializerBuffer in(block.data(), (int)block.size());
	EXPECT_EQ(obj->deserialize(&in), OK);
	EXPECT_EQ(obj->sets, (std::vector<std::string>{ "b=2", "a=x", "b=true" }));
	EXPECT_EQ(in.get_bytes_left(), 1u); // the block ends at its empty name
}

TEST_F(PropertyBlock, ABlockThatEndsEarlyReturnsTheErrorAndKeepsWhatWasSet) {
	// The parts end at these offsets: type name 13 (a length of 4 bytes, 8 letters and a 0), name
	// "a" 19, its type byte 20, its value 24, name "b" 30, its value 35, and then the end mark.
	Bytes whole = mstr("IAPIData") + mstr("a") + Bytes{ 0x02 } + u32(1) + mstr("b") + Bytes{ 0x02 } + u32(2) + mstr("");
	struct Cut {
		size_t len;
		std::vector<std::string> sets;
	};
	const Cut cuts[] = {
		{ 0, {} },
		{ 13, {} }, // before the first name
		{ 16, {} }, // inside the first name
		{ 20, {} }, // inside the first value
		{ 24, { "a=1" } }, // before the second name
		{ 35, { "a=1", "b=2" } }, // before the end mark
		{ 38, { "a=1", "b=2" } }, // inside the end mark
	};
	for (const Cut &c : cuts) {
		ReportCapture capture;
		IRef<Flagged> obj(memnew(Flagged));
		Bytes cut(whole.begin(), whole.begin() + (long)c.len);
		uint8_t none = 0;
		// An empty vector may give a null data pointer, so the cut of length 0 reads from a real
		// byte with a length of 0.
		DeserializerBuffer in(cut.empty() ? &none : cut.data(), (int)cut.size());
		// The cut at 35 has set both properties and still fails: without its end mark a block does
		// not count as read.
		EXPECT_EQ(obj->deserialize(&in), ERR_INVALID_DATA) << c.len;
		EXPECT_EQ(obj->sets, c.sets) << c.len;
		EXPECT_FALSE(capture.reports().empty()) << c.len;
	}
}

TEST_F(PropertyBlock, ABadValueEndsTheBlockWithItsError) {
	// 0x09 is refused as a type, and as its payload length is unknown the reader cannot step over
	// it. The nil for "c" would read well by itself but must not be set.
	Bytes block = mstr("IAPIData") + mstr("a") + Bytes{ 0x02 } + u32(1) + mstr("b") + Bytes{ 0x09 } + mstr("c") + Bytes{ 0x00 } + mstr("");
	ReportCapture capture;
	IRef<Flagged> obj(memnew(Flagged));
	DeserializerBuffer in(block.data(), (int)block.size());
	EXPECT_EQ(obj->deserialize(&in), ERR_INVALID_DATA);
	EXPECT_EQ(obj->sets, (std::vector<std::string>{ "a=1" }));
	EXPECT_EQ(capture.single(), "Invalid Variant Type");
}

TEST_F(PropertyBlock, AFileFormBlockReadsBackThroughTheFile) {
	IRef<IAPIData> bag(memnew(IAPIData));
	bag->set("name", "crate");
	bag->set("mass", 2.5);
	TempFolder dir;
	String path = String::utf8((dir / "block").c_str());
	{
		FileAccessPosix f;
		ASSERT_EQ(f.open(path, FileAccess::WRITE), OK);
		Serializer_File out(&f);
		EXPECT_EQ(bag->serialize(&out, PI::USAGE_SERIALIZE), OK);
		// Closed before the second handle opens the same path, so that the reader finds the whole
		// block on disk.
		f.close();
	}
	IRef<IAPIData> back(memnew(IAPIData));
	FileAccessPosix f;
	ASSERT_EQ(f.open(path, FileAccess::READ), OK);
	Deserializer_File in(&f);
	EXPECT_EQ(back->deserialize(&in), OK);
	EXPECT_EQ(str(back->get("name").get_string()), "crate");
	EXPECT_DOUBLE_EQ(back->get("mass").get_real(), 2.5);
}

TEST_F(PropertyBlock, AnObjectThatHoldsItselfIsWrittenOnceAndTheWriteReportsIt) {
	IRef<IAPIData> bag(memnew(IAPIData));
	bag->set("self", Variant(bag));
	bag->set("again", Variant(bag));
	// The count runs on across tests, so only its growth is compared: two properties hold the bag,
	// which makes two refusals.
	uint32_t refusals = VariantSerialize::get_write_refusals();
	{
		ReportCapture capture;
		Bytes block = block_of(*bag.ptr(), PI::USAGE_SERIALIZE, ERR_INVALID_DATA);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>(2, "Object holds itself: written as a null reference where it recurs.")));

		// Still a whole block: the recurring references read as null ones.
		IRef<IAPIData> back(memnew(IAPIData));
		DeserializerBuffer in(block.data(), (int)block.size());
		EXPECT_EQ(back->deserialize(&in), OK);
		EXPECT_EQ(in.get_bytes_left(), 0u);
		EXPECT_EQ(back->get("self").get_type(), Variant::IOBJ);
		EXPECT_TRUE(back->get("self").get_IOBJ().is_null());
	}
	EXPECT_EQ(VariantSerialize::get_write_refusals(), refusals + 2);
	// The bag holds references to itself, which would keep it alive after the test's own handle is
	// gone.
	bag->set("self", Variant());
	bag->set("again", Variant());
}

TEST_F(PropertyBlock, ObjectsThatHoldEachOtherAreEachWrittenOnce) {
	IRef<IAPIData> a(memnew(IAPIData));
	IRef<IAPIData> b(memnew(IAPIData));
	a->set("other", Variant(b));
	b->set("other", Variant(a));
	ReportCapture capture;
	Bytes bytes = memory_bytes(Variant(a));
	EXPECT_EQ(capture.single(), "Object holds itself: written as a null reference where it recurs.");
	// The object a is written in full, b in full inside it, and b's reference back to a becomes
	// 0x64 0x00. The two empty names at the end close b's block and then a's.
	Bytes expected = Bytes{ 0x64, 0x02 } + mstr("IAPIData") + mstr("") + mstr("IAPIData") + mstr("other") + Bytes{ 0x64, 0x02 } + mstr("IAPIData") +
			mstr("") + mstr("IAPIData") + mstr("other") + Bytes{ 0x64, 0x00 } + mstr("") + mstr("");
	EXPECT_EQ(hex(bytes), hex(expected));
	// Clearing one side is enough to break the cycle between the two bags.
	a->set("other", Variant());
}

TEST_F(PropertyBlock, AnArrayThatHoldsItselfIsWrittenAsNilWhereItRecurs) {
	Variant array(Variant::VARIANT_ARRAY, 2);
	array[0] = Variant(1);
	array[1] = array; // the element shares the array's own block
	ReportCapture capture;
	Bytes bytes = memory_bytes(array);
	EXPECT_EQ(capture.single(), "Variant array holds itself: written as nil where it recurs.");
	// The count stays 2: the recurring element keeps its place as a nil (0x00), so the array still
	// reads in step.
	EXPECT_EQ(hex(bytes), hex(Bytes{ 0x18 } + u32(2) + Bytes{ 0x02 } + u32(1) + Bytes{ 0x00 }));
}

TEST_F(PropertyBlock, ValuesNestedTooDeepAreWrittenAsNil) {
	Variant value(7);
	// Wraps the 7 in one more array per pass, which puts it one level below the deepest one
	// allowed.
	for (int i = 0; i < VariantSerialize::MAX_NESTING; i++) {
		DVector<Variant> one;
		one.push_back(value);
		value.set_variant_array(one);
	}
	ReportCapture capture;
	Bytes bytes = memory_bytes(value);
	EXPECT_EQ(capture.single(), "Variant Nesting Too Deep");
	Bytes expected;
	for (int i = 0; i < VariantSerialize::MAX_NESTING; i++) {
		expected = expected + Bytes{ 0x18 } + u32(1);
	}
	// Every array is still written with its count of 1, and only the innermost 7 gives way to nil.
	EXPECT_EQ(hex(bytes), hex(expected + Bytes{ 0x00 }));

	IRef<IAPIData> bag(memnew(IAPIData));
	bag->set("deep", value);
	capture.clear();
	// The same value inside an object must also turn the result of serialize into an error, not
	// just raise a report.
	block_of(*bag.ptr(), PI::USAGE_SERIALIZE, ERR_INVALID_DATA);
}
