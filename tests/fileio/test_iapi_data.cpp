// Property bags: set, get and the property list, and bags created by type name through the store, referenced and released.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fileio/iapi_data.h"
#include "types/iapi/iapi_test_support.h"

using iapi_test::StoreTest;
using iapi_test::str;
using test_support::ReportCapture;

namespace {
// The full text of the report a get on an absent key gives, source condition included, so
// rewording that condition in get means changing this string too.
const char *const NOT_STORED = "Condition ' !data.has(p_path) ' failed. returned: Variant()";
} // namespace

typedef StoreTest PropertyBag;

TEST_F(PropertyBag, NewBagListsNothingAndGetReports) {
	IRef<IAPIData> bag(memnew(IAPIData));
	List<IAPI::PropertyInfo> list;
	bag->get_property_list(&list);
	EXPECT_EQ(list.size(), 0);
	ReportCapture capture;
	// Nil alone does not tell an absent key from a stored nil. The report checked next is what
	// marks the key as absent.
	EXPECT_TRUE(bag->get("anything").is_nil());
	EXPECT_EQ(capture.single(), NOT_STORED);
	capture.clear();
	list.clear();
	bag->get_property_list(&list);
	EXPECT_EQ(list.size(), 0); // a failed get stores nothing
}

TEST_F(PropertyBag, SetReplacesAndTheListFollowsTheValueType) {
	IRef<IAPIData> bag(memnew(IAPIData));
	bag->set("a", 5);
	// The second set changes both value and type, from an integer to a string. The list must
	// therefore show one entry, typed by the value held now and not by the first one.
	bag->set("a", "x");
	EXPECT_EQ(str(bag->get("a").get_string()), "x");
	List<IAPI::PropertyInfo> list;
	bag->get_property_list(&list);
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(str(list[0].path), "a");
	EXPECT_EQ(list[0].type, Variant::STRING);
	EXPECT_EQ(list[0].usage_flags, (unsigned)IAPI::PropertyInfo::USAGE_DEFAULT);
}

// A key set to nil still exists: get answers nil without a report, and the list keeps the key with
// type NIL. Setting nil is not a way to remove a property.
TEST_F(PropertyBag, NilValuesStayListed) {
	IRef<IAPIData> bag(memnew(IAPIData));
	bag->set("b", Variant());
	ReportCapture capture;
	EXPECT_TRUE(bag->get("b").is_nil());
	EXPECT_TRUE(capture.texts().empty());
	List<IAPI::PropertyInfo> list;
	bag->get_property_list(&list);
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(list[0].type, Variant::NIL);
}

TEST_F(PropertyBag, ListAppendsAfterExistingEntries) {
	IRef<IAPIData> bag(memnew(IAPIData));
	bag->set("one", 1);
	bag->set("two", 2.0);
	List<IAPI::PropertyInfo> list;
	list.push_back(IAPI::PropertyInfo(Variant::BOOL, "first"));
	bag->get_property_list(&list);
	ASSERT_EQ(list.size(), 3);
	EXPECT_EQ(str(list[0].path), "first");
	std::vector<std::string> keys = { str(list[1].path), str(list[2].path) };
	// Sorted because the test does not rely on the order in which the bag lists its keys.
	std::sort(keys.begin(), keys.end());
	EXPECT_EQ(keys, (std::vector<std::string>{ "one", "two" }));
	// Starts at 1 to pass over "first", which the test put in the list and the bag does not hold.
	for (int i = 1; i < 3; i++) {
		EXPECT_EQ(list[i].type, bag->get(list[i].path).get_type());
	}
}

TEST_F(PropertyBag, DefaultsOfIAPI) {
	IRef<IAPIData> bag(memnew(IAPIData));
	IAPI::PropertyHint hint = bag->get_property_hint("a");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_NONE);
	EXPECT_EQ(str(hint.hint), "");
	EXPECT_EQ(str(hint.description), "");
	EXPECT_TRUE(bag->call("f", List<Variant>()).is_nil());
	EXPECT_EQ(str(bag->get_type()), "IAPIData");
	EXPECT_EQ(str(bag->persist_as()), "IAPIData");
	EXPECT_TRUE(bag->is_type("IAPIData"));
	EXPECT_TRUE(bag->is_type("IAPI"));
	EXPECT_TRUE(bag->is_type("IObj"));
	EXPECT_EQ(bag->get_ID(), -1);
}

TEST_F(PropertyBag, CreatedByTypeNameReferencedAndReleased) {
	store->register_type("IAPIData", IAPIData::instance_func, false);
	IAPIRef made = store->instance_type("IAPIData");
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(str(made->get_type()), "IAPIData");
	// The slot is read again after the object has gone. A changed serial then shows that the
	// object was released, so the number is kept while the object lives.
	IObjShared *slot = made.get_ishared();
	int32_t serial = slot->serial;

	// Bags hold values of every kind, other bags among them.
	IAPIRef child = store->instance_type("IAPIData");
	// The id is set by hand because nothing is saved here; it is the number the dependency list
	// must give back.
	child->set("name", "child");
	child->set_ID(4);
	made->set("child", child);
	made->set("numbers", Variant(Variant::INT_ARRAY, 3));
	made->set("colour", Color(1, 2, 3));
	made->set("where", Vector3(1, 2, 3));
	made->set("image", Image(2, 2, Image::FORMAT_GRAYSCALE));
	made->set("later", IObjOnDemand(9));

	WeakRef<IAPI> weak_child;
	weak_child = child;
	// With the local reference cleared, the value stored in the bag is what keeps the child alive.
	child.clear();
	EXPECT_FALSE(weak_child.is_null()); // still held by the bag
	List<int> deps;
	{
		ReportCapture capture;
		made->get_dependency_list(&deps);
		// The on-demand value cannot be loaded without a database.
		EXPECT_EQ(capture.single(), "Condition ' !db ' failed. returned: IAPIRef()");
	}
	// Only the child with id 4 is listed. The on-demand value for 9 fails to load, gives its one
	// report and adds no entry.
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(deps[0], 4);

	// The variant takes its own reference, so clearing made leaves the object alive and the serial
	// unchanged. Overwriting the variant drops the last reference, which frees the bag and, with
	// it, the child.
	Variant held(made);
	made.clear();
	EXPECT_EQ(slot->serial, serial);
	held = Variant();
	EXPECT_NE(slot->serial, serial);
	EXPECT_TRUE(weak_child.is_null());
}

TEST_F(PropertyBag, RegisteredTwiceKeepsTheFirst) {
	store->register_type("IAPIData", IAPIData::instance_func, false);
	ReportCapture capture;
	// The second registration is refused with a report and changes nothing: the type still has one
	// supplier, not two.
	store->register_type("IAPIData", IAPIData::instance_func, false);
	EXPECT_EQ(capture.single(), "Condition ' type_info_table.has(p_type) ' failed.");
	IAPI::MethodInfo hints = store->get_creation_param_hints("IAPIData");
	EXPECT_EQ(hints.parameters.size(), 0);
	List<String> suppliers;
	store->get_suppliers("IAPIData", &suppliers);
	EXPECT_EQ(suppliers.size(), 1);
}
