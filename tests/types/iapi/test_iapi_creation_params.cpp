// Creation parameters: which properties are written, in what order, and how a block is read back into a table.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fileio/deserializer.h"
#include "fileio/serializer.h"
#include "support/null_deserializer.h"
#include "types/iapi/iapi_test_support.h"

using iapi_test::StoreTest;
using iapi_test::str;

namespace {

// Checks the block of creation parameters in both directions without a real file. For writing, a
// serializer that logs its calls shows that the flagged properties go out as a name followed by
// its value, closed by an empty name. For reading, a queue of prepared variants is handed out one
// by one, and the resulting table shows where reading stopped. The writing tests create objects
// and so need the store fixture; the reading tests call a static function and do without it.
typedef IAPI::PropertyInfo PI;

// Writes nothing; records the strings and values it is given, in order.
class RecordingSerializer : public Serializer {
public:
	std::vector<std::string> log;

	void add_int8(int8_t) override {}
	void add_uint8(uint8_t) override {}
	void add_uint8_array(const uint8_t *, int) override {}
	void add_int16(int16_t) override {}
	void add_uint16(uint16_t) override {}
	void add_uint16_array(const uint16_t *, int) override {}
	void add_int32(int32_t) override {}
	void add_uint32(uint32_t) override {}
	void add_uint32_array(const uint32_t *, int) override {}
	void add_int64(int64_t) override {}
	void add_uint64(uint64_t) override {}
	void add_uint64_array(const uint64_t *, int) override {}
	void add_float(float) override {}
	void add_float_array(const float *, int) override {}
	void add_double(double) override {}
	void add_double_array(const double *, int) override {}
	void add_string(String p_string) override { log.push_back("name " + str(p_string)); }
	// Values are logged as text, so the integer 3 shows up as "value 3".
	void add_variant(const Variant &p_variant) override { log.push_back("value " + str(p_variant.get_string())); }
};

// Hands out a scripted sequence of names and values; "" once it runs out.
class ScriptedDeserializer : public test_support::NullDeserializer {
public:
	std::deque<Variant> items;

	// Shares one queue with get_variant(), so a script must alternate names and values. An
	// exhausted queue gives the same empty string as the end mark.
	String get_string() override {
		if (items.empty()) {
			return String();
		}
		String s = items.front().get_string();
		items.pop_front();
		return s;
	}
	// Leaves r_variant untouched once the queue is empty, so the reader keeps whatever the
	// variable held before.
	void get_variant(Variant &r_variant) override {
		if (!items.empty()) {
			r_variant = items.front();
			items.pop_front();
		}
	}
};

// Two creation parameters between ordinary properties.
class Textured : public IAPI {
	IOBJ_TYPE(Textured, IAPI);

public:
	void set(String, const Variant &) override {}
	Variant get(String p_path) const override {
		if (p_path == "file") {
			return "a.png";
		}
		if (p_path == "flags") {
			return 3;
		}
		// Other paths answer 1, so a "width" or "height" written by mistake would show in the log
		// as "value 1".
		return 1;
	}
	void get_property_list(List<PI> *p_list) const override {
		p_list->push_back(PI(Variant::INT, "width"));
		p_list->push_back(PI(Variant::STRING, "file", PI::USAGE_CREATION_PARAM | PI::USAGE_EDITING));
		// Flagged for serializing but not as a creation parameter, so it must be left out of the
		// block.
		p_list->push_back(PI(Variant::INT, "height", PI::USAGE_SERIALIZE));
		p_list->push_back(PI(Variant::INT, "flags", PI::USAGE_CREATION_PARAM));
	}
};

} // namespace

typedef StoreTest CreationParams;

TEST_F(CreationParams, OnlyCreationParametersAreWrittenThenTheEndMark) {
	IRef<Textured> obj(memnew(Textured));
	RecordingSerializer out;
	EXPECT_EQ(obj->serialize_creation_params(&out), OK);
	// The last entry is the empty name that closes the block; it has no value after it.
	EXPECT_EQ(out.log, (std::vector<std::string>{ "name file", "value a.png", "name flags", "value 3", "name " }));
}

TEST_F(CreationParams, AnObjectWithoutThemWritesOnlyTheEndMark) {
	IRef<iapi_test::Probe> obj(memnew(iapi_test::Probe));
	RecordingSerializer out;
	EXPECT_EQ(obj->serialize_creation_params(&out), OK);
	EXPECT_EQ(out.log, (std::vector<std::string>{ "name " }));
}

TEST(CreationParamsReading, RepeatedNamesKeepTheLastValue) {
	ScriptedDeserializer in;
	// Read in pairs: a is 1, b is 2, then a becomes 3. The empty seventh item ends the block,
	// leaving "after" and 4 in the queue.
	in.items = { Variant("a"), Variant(1), Variant("b"), Variant(2), Variant("a"), Variant(3), Variant(""),
		Variant("after"), Variant(4) };
	Table<String, Variant> params;
	EXPECT_EQ(IAPI::deserialize_creation_params(&in, params), OK);
	EXPECT_EQ(params.size(), 2);
	EXPECT_EQ(params.get("a").get_int(), 3);
	EXPECT_EQ(params.get("b").get_int(), 2);
	EXPECT_EQ(in.items.size(), 2u); // the end mark stops the reading
}

TEST(CreationParamsReading, AnEndedStreamEndsTheBlock) {
	ScriptedDeserializer in;
	in.items = { Variant("a") }; // the value and everything after it are missing
	Table<String, Variant> params;
	EXPECT_EQ(IAPI::deserialize_creation_params(&in, params), OK);
	EXPECT_EQ(params.size(), 1);
	// The name was read, so it is entered with a nil value; the next name comes back empty and
	// ends the loop without an error.
	EXPECT_TRUE(params.get("a").is_nil());
}
