// The lock and datagram factories before any driver is installed.
#include <gtest/gtest.h>

#include "os/mutex.h"
#include "os/semaphore.h"
#include "os/udp_connection.h"
#include "support/test_support.h"

using test_support::ReportCapture;

// Calls each factory while its create function is unset and checks the null result together with
// the single error report. Each test sets up its capture before the call, and the datagram test
// first shows that can_create answers false silently, so the report compared afterwards comes from
// create alone.
TEST(SyncFactories, MutexWithoutDriverReportsAndGivesNull) {
	ReportCapture capture;
	EXPECT_EQ(Mutex::create(), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !create_func ' failed. returned: 0");
}

TEST(SyncFactories, SemaphoreWithoutDriverReportsAndGivesNull) {
	ReportCapture capture;
	EXPECT_EQ(Semaphore::create(), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !create_func ' failed. returned: 0");
}

TEST(UDPConnection, NoDriverSoNoConnection) {
	ReportCapture capture;
	EXPECT_FALSE(UDPConnection::can_create());
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(UDPConnection::create(), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !create_func ' failed. returned: 0");
}
