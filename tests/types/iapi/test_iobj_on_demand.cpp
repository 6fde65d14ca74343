// On-demand handles: ids, validity, the load on first use and when it is tried again.
#include <gtest/gtest.h>

#include "types/iapi/iapi_test_support.h"
#include "types/iapi/iobj_on_demand.h"

using iapi_test::StoreTest;
using test_support::ReportCapture;

namespace {
const char *const NO_ID = "Condition ' objid==-1 ' failed. returned: IObjRef()";
const char *const NO_DB = "Condition ' !db ' failed. returned: IAPIRef()";
} // namespace

typedef StoreTest OnDemand;

TEST_F(OnDemand, WithoutAnIdNothingIsEverLoaded) {
	IObjOnDemand none;
	IObjOnDemand minus(-1);
	// An unset handle and one given -1 behave alike. The failure is not remembered either: each
	// round reports again and is_loaded stays false.
	for (IObjOnDemand *od : { &none, &minus }) {
		EXPECT_FALSE(od->is_valid());
		EXPECT_EQ(od->get_ID(), -1);
		for (int i = 0; i < 2; i++) {
			ReportCapture capture;
			EXPECT_TRUE(od->get().is_null());
			EXPECT_EQ(capture.single(), NO_ID);
			EXPECT_FALSE(od->is_loaded());
		}
	}
}

TEST_F(OnDemand, AFailedLoadIsNotRetriedUntilTheIdIsSetAgain) {
	IObjOnDemand od(8);
	EXPECT_TRUE(od.is_valid());
	EXPECT_EQ(od.get_ID(), 8);
	EXPECT_FALSE(od.is_loaded());
	ReportCapture capture;
	EXPECT_TRUE(od.get().is_null());
	EXPECT_EQ(capture.single(), NO_DB);
	// Loaded here means that the load was tried: the flag is set although the database was
	// missing, and it makes the second get return null without a report.
	EXPECT_TRUE(od.is_loaded());
	capture.clear();
	EXPECT_TRUE(od.get().is_null());
	EXPECT_TRUE(capture.texts().empty());

	// Setting the same id is enough to reset the flag, so the next get asks the store again.
	od.set_ID(8);
	EXPECT_FALSE(od.is_loaded());
	EXPECT_TRUE(od.get().is_null());
	EXPECT_EQ(capture.single(), NO_DB);
}

TEST_F(OnDemand, CopiesLoadOnTheirOwn) {
	IObjOnDemand od(3);
	IObjOnDemand copy(od);
	ReportCapture capture;
	copy.get();
	EXPECT_TRUE(copy.is_loaded());
	// The copy was made before any load and keeps its own flag, so its attempt leaves od untried.
	EXPECT_FALSE(od.is_loaded());
	EXPECT_EQ(copy.get_ID(), 3);
}

TEST(OnDemandNoStore, WithoutAStoreNothingIsAttempted) {
	ASSERT_EQ(IAPI_Persist::get_singleton(), nullptr);
	IObjOnDemand od(2);
	ReportCapture capture;
	EXPECT_TRUE(od.get().is_null());
	EXPECT_EQ(capture.single(), "Condition ' !store ' failed. returned: IObjRef()");
	EXPECT_FALSE(od.is_loaded());
}
