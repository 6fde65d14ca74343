// The byte form's loads of stored objects: one instance per stored id within one load, the bound on what one load creates, nothing left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/variant_bytes_helpers.h"
#include "types/iapi/iapi_test_support.h"

using iapi_db_test::data_object;
using iapi_db_test::ustr;
using iapi_test::LifeLog;
using iapi_test::Probe;
using test_support::ReportCapture;
using variant_bytes::read_memory;
using namespace test_support;
using test_files::mstr;

namespace {

const char *const TOO_MANY = "One load may create at most 16384 objects: the rest of it is refused.";

// What every "Probe" the store creates logs into.
LifeLog *probe_log = nullptr;

IAPIRef make_probe(const String &, const Table<String, Variant> &) {
	return iref_from_new<IAPI>(memnew(Probe(probe_log)));
}

// A store with the property bag and the logging probe registered, over a
// file database in a scratch folder.
class StoredLoads : public iapi_db_test::DBTest {
protected:
	TempFolder folder;
	IAPI_DB_File *db = nullptr;
	LifeLog log;

	void SetUp() override {
		iapi_db_test::DBTest::SetUp();
		probe_log = &log;
		store->register_type("Probe", make_probe);
		db = memnew(IAPI_DB_File(ustr(folder.path())));
		store->set_db(db);
	}
	void TearDown() override {
		store->set_db(nullptr);
		memdelete(db);
		probe_log = nullptr;
		iapi_db_test::DBTest::TearDown();
	}

	// Saves a new probe under the path and gives its id; nothing holds it afterwards.
	int stored_probe(const char *p_path) {
		IAPIRef probe(memnew(Probe));
		EXPECT_EQ(store->save(probe, p_path), OK);
		return probe->get_ID();
	}
};

Bytes reference_to(int p_id) {
	return Bytes{ 0x64, 0x01 } + u32((uint32_t)p_id);
}

Bytes inline_probe() {
	// Type, no creation parameters, then the property block: its type and no properties.
	return Bytes{ 0x64, 0x02 } + mstr("Probe") + mstr("") + mstr("Probe") + mstr("");
}

Bytes array_of(const Bytes &p_element, int p_count, const Bytes &p_tail = Bytes(), int p_tail_count = 0) {
	Bytes out = Bytes{ 0x18 } + u32((uint32_t)(p_count + p_tail_count));
	out.reserve(out.size() + p_element.size() * p_count + p_tail.size());
	for (int i = 0; i < p_count; i++) {
		out.insert(out.end(), p_element.begin(), p_element.end());
	}
	return out + p_tail;
}

} // namespace

TEST_F(StoredLoads, ReferencesToOneStoredObjectInOneValueShareOneInstance) {
	int id = stored_probe("one");
	ASSERT_GE(id, 0);
	log = LifeLog();
	const int references = IAPI_Persist::MAX_IAPIREFS + 32; // more than there are slots
	{
		ReportCapture capture;
		Variant value;
		ASSERT_EQ(read_memory(array_of(reference_to(id), references), value), OK);
		EXPECT_EQ(capture.texts(), std::vector<std::string>());
		DVector<Variant> elements = value.get_variant_array();
		ASSERT_EQ(elements.size(), references);
		IObjShared *first = elements.get(0).get_IOBJ().get_ishared();
		ASSERT_NE(first, nullptr);
		for (int i = 1; i < references; i++) {
			ASSERT_EQ(elements.get(i).get_IOBJ().get_ishared(), first) << "reference " << i;
		}
		EXPECT_EQ(log.inits, 1);
		EXPECT_EQ(first->refcount, references); // one count per element
	}
	EXPECT_EQ(log.destroyed, 1) << "the one instance goes with the value";
}

TEST_F(StoredLoads, ReferencesInTheBlockOfOneLoadedObjectShareOneInstance) {
	int target = stored_probe("target");
	{
		IAPIRef probe = store->load(target);
		ASSERT_FALSE(probe.is_null());
		ASSERT_EQ(store->save(data_object({ { "x", Variant(IObjRef(probe)) }, { "y", Variant(IObjRef(probe)) } }), "holder"), OK);
	}
	log = LifeLog();
	IAPIRef holder = store->load("holder");
	ASSERT_FALSE(holder.is_null());
	IObjRef x = holder->get("x").get_IOBJ();
	IObjRef y = holder->get("y").get_IOBJ();
	ASSERT_FALSE(x.is_null());
	EXPECT_TRUE(x == y);
	EXPECT_EQ(log.inits, 1);

	// Another load is another load: a new instance, as for any type that is not cached.
	IAPIRef again = store->load(target);
	EXPECT_FALSE(IObjRef(again) == x);
}

TEST_F(StoredLoads, AValueThatWouldCreateTooManyObjectsIsRefusedWholeAndLeavesNothing) {
	int id = stored_probe("by_id");
	log = LifeLog();
	struct Case {
		const char *name;
		Bytes bytes;
	};
	// The bound passed by one more inline object, or by a reference whose load
	// would create one.
	const Case cases[] = {
		{ "inline objects", array_of(inline_probe(), IAPI_Persist::MAX_LOAD_OBJECTS + 1) },
		{ "inline objects, then a reference", array_of(inline_probe(), IAPI_Persist::MAX_LOAD_OBJECTS, reference_to(id), 1) },
	};
	for (const Case &c : cases) {
		log = LifeLog();
		ReportCapture capture;
		Variant value(7);
		EXPECT_EQ(read_memory(c.bytes, value), ERR_INVALID_DATA) << c.name;
		EXPECT_EQ(value.get_type(), Variant::INT) << c.name << ": the value is left as it was";
		std::vector<std::string> reports = capture.texts();
		ASSERT_FALSE(reports.empty()) << c.name;
		EXPECT_EQ(reports[0], TOO_MANY) << c.name;
		EXPECT_EQ(std::count(reports.begin(), reports.end(), std::string(TOO_MANY)), 1) << c.name;
		EXPECT_EQ(log.inits, IAPI_Persist::MAX_LOAD_OBJECTS) << c.name;
		EXPECT_EQ(log.destroyed, log.inits) << c.name << ": every object made goes with the refused value";
	}
	// The next load is a load of its own, with its own bound.
	Variant value;
	EXPECT_EQ(read_memory(array_of(inline_probe(), 3), value), OK);
}
