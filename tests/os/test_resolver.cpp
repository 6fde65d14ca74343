// The host-name resolver: its 32 query records, the cache, the lookup thread and the synchronous fallback.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

#include "drivers/sdl/thread_sdl.h"
#include "os/http_peer.h"
#include "os/memory.h"
#include "os/resolver.h"
#include "support/engine_state.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

// The .invalid top-level domain is reserved, so no real host can bear this name and its lookup is
// expected to fail.
const char *const unresolvable = "no-such-host.invalid";

// Thread drivers for the tests: none at all, or one whose threads never run,
// so that queued queries stay waiting until the test serves them itself.
struct ThreadHooks : Thread {
	struct IdleThread : Thread {};

	// Drops the method, so nothing runs it, but still hands back a thread object. That keeps the
	// resolver queueing, where after remove() it answers inside the call.
	static Thread *create_idle(const Method &, const Settings &) { return memnew(IdleThread); }
	static void wait_idle(Thread *) {}

	// The hooks are static and outlast the test, so a test must choose its driver before it
	// constructs a Resolver.
	static void install_idle() {
		create_func = create_idle;
		wait_to_finish_func = wait_idle;
		get_thread_ID_func = nullptr;
	}
	static void remove() {
		create_func = nullptr;
		wait_to_finish_func = nullptr;
		get_thread_ID_func = nullptr;
	}
};

// inet_addr gives the address in network byte order, the form the resolver's answers are compared
// in.
uint32_t ipv4(const char *p_dotted) {
	return inet_addr(p_dotted);
}

// Waits (at most WAIT_MSEC) until the lookup thread has answered the query.
int wait_answer(const Resolver &p_resolver, int p_id) {
	// The deadline turns a stuck lookup into a failed check instead of a hang: the last poll then
	// still gives STATUS_WAITING.
	long long deadline = net_test::now_msec() + net_test::WAIT_MSEC;
	while (p_resolver.poll(p_id) == Resolver::STATUS_WAITING && net_test::now_msec() < deadline) {
		net_test::nap();
	}
	return p_resolver.poll(p_id);
}

class ResolverTest : public ::testing::Test {
protected:
	// Each test builds its own Resolver, and construction claims the singleton, so this has to run
	// first.
	void SetUp() override {
		net_test::retire_shared_resolver();
		net_test::ensure_process_clock(); // kept for threads that outlive a test
	}
};

} // namespace

TEST_F(ResolverTest, TheConstructorMakesTheSingletonAndTheDestructorJoinsTheThread) {
	Thread_SDL::set_as_default();
	Resolver *r = memnew(Resolver);
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(Resolver::get_singleton(), r);
	// Taken before memdelete, so the measured time includes joining the thread.
	long long start = net_test::now_msec();
	net_test::Awake awake; // the thread ends without its half-second sleep
	memdelete(r);
	EXPECT_LT(net_test::now_msec() - start, 5000);
	EXPECT_EQ(Resolver::get_singleton(), nullptr);
}

TEST_F(ResolverTest, LocalhostIsLookedUpOnTheThreadThenAnsweredFromTheCache) {
	Thread_SDL::set_as_default();
	net_test::Awake awake; // the thread answers and ends without its half-second sleep
	// Declared after awake and so destroyed before it: the thread is joined while awake is still
	// in force.
	Resolver r;
	ReportCapture capture;
	int id = r.lookup_hostname("localhost");
	ASSERT_EQ(id, 0);
	ASSERT_EQ(wait_answer(r, id), Resolver::STATUS_DONE);
	EXPECT_EQ(r.retrieve(id), ipv4("127.0.0.1"));
	// A successful retrieve frees the record, which is why the next lookup gets number 0 again.
	EXPECT_EQ(r.poll(id), Resolver::STATUS_NONE);

	int again = r.lookup_hostname("localhost");
	ASSERT_EQ(again, 0);
	EXPECT_EQ(r.poll(again), Resolver::STATUS_DONE) << "a cached name needs no lookup";
	EXPECT_EQ(r.retrieve(again), ipv4("127.0.0.1"));
	EXPECT_TRUE(capture.reports().empty());
}

TEST_F(ResolverTest, ANameQueuedRightAfterStartIsServed) {
	// The thread may not have run yet when the first name is queued.
	Thread_SDL::set_as_default();
	net_test::Awake awake; // the thread answers and ends without its half-second sleep
	for (int i = 0; i < 3; i++) {
		// Each round starts and joins a new thread, giving the race between start and first query
		// three chances to show.
		Resolver r;
		int id = r.lookup_hostname("127.0.0.1");
		ASSERT_EQ(wait_answer(r, id), Resolver::STATUS_DONE) << "round " << i;
	}
}

TEST_F(ResolverTest, ANameThatFailsStaysAnErrorUntilAborted) {
	Thread_SDL::set_as_default();
	// No Awake here, unlike the tests around it: the second query further down must still be
	// waiting when polled, and the thread's sleep leaves time for that.
	Resolver r;
	ReportCapture capture;
	int id = r.lookup_hostname(unresolvable);
	ASSERT_EQ(wait_answer(r, id), Resolver::STATUS_ERROR);
	EXPECT_EQ(capture.single(), "gethostbyname failed!");

	capture.clear();
	// A refused retrieve does not free the record, so the failed query keeps its number until
	// abort.
	EXPECT_EQ(r.retrieve(id), 0u);
	EXPECT_EQ(capture.single(), "Condition ' !queue[p_id].in_use || queue[p_id].status != STATUS_DONE ' failed. returned: 0");

	// Still taken, and the failure was not cached: the name is queued again.
	int other = r.lookup_hostname(unresolvable);
	EXPECT_EQ(other, id + 1);
	EXPECT_EQ(r.poll(other), Resolver::STATUS_WAITING);
	r.abort(other);

	r.abort(id);
	EXPECT_EQ(r.lookup_hostname("127.0.0.1"), id) << "an aborted failed query frees its record at once";
}

TEST_F(ResolverTest, TheThirtyThirdQueryIsRefused) {
	ThreadHooks::install_idle();
	Resolver r;
	// Nothing is served or retrieved, so the same name takes a new record each time, 0 to 31, and
	// the table is full after the loop.
	for (int i = 0; i < Resolver::MAX_QUERIES; i++) {
		ASSERT_EQ(r.lookup_hostname("localhost"), i);
		EXPECT_EQ(r.poll(i), Resolver::STATUS_WAITING);
	}
	ReportCapture capture;
	EXPECT_EQ(r.lookup_hostname("localhost"), Resolver::RESOLVER_INVALID_ID);
	EXPECT_EQ(capture.single(), "Condition ' id == RESOLVER_INVALID_ID ' failed. returned: id");
}

TEST_F(ResolverTest, NamesOf256CharactersOrMoreAreRefused) {
	ThreadHooks::install_idle();
	Resolver r;
	ReportCapture capture;
	// The limit counts characters without the terminator: 256 is refused, while 255 passes and
	// fills 256 bytes once the terminator is added.
	EXPECT_EQ(r.lookup_hostname(String(std::string(256, 'a').c_str())), Resolver::RESOLVER_INVALID_ID);
	EXPECT_EQ(capture.single(), "Condition ' p_name.size() >= HOSTNAME_SIZE_MAX ' failed. returned: RESOLVER_INVALID_ID");
	capture.clear();
	EXPECT_EQ(r.lookup_hostname(String(std::string(255, 'a').c_str())), 0) << "the refused name left record 0 free";
	EXPECT_EQ(r.poll(0), Resolver::STATUS_WAITING);
	EXPECT_TRUE(capture.reports().empty());
}

TEST_F(ResolverTest, NamesServedThroughOneRecordAreCachedUnderTheirOwnNames) {
	ThreadHooks::install_idle();
	Resolver r;
	ASSERT_EQ(r.lookup_hostname("127.0.0.1"), 0);
	r.process_events();
	ASSERT_EQ(r.poll(0), Resolver::STATUS_DONE);
	EXPECT_EQ(r.retrieve(0), ipv4("127.0.0.1"));
	ASSERT_EQ(r.lookup_hostname("127.0.0.2"), 0);
	r.process_events();
	EXPECT_EQ(r.retrieve(0), ipv4("127.0.0.2"));

	struct Case {
		const char *name;
		const char *address;
	} cases[] = { { "127.0.0.1", "127.0.0.1" }, { "127.0.0.2", "127.0.0.2" } };
	for (const Case &c : cases) {
		// process_events is not called in this loop and the thread is idle, so STATUS_DONE can
		// only come from the cache.
		int id = r.lookup_hostname(c.name);
		EXPECT_EQ(r.poll(id), Resolver::STATUS_DONE) << c.name;
		EXPECT_EQ(r.retrieve(id), ipv4(c.address)) << c.name;
	}
}

TEST_F(ResolverTest, QueryNumbersOutsideTheRecordsAreReported) {
	ThreadHooks::install_idle();
	Resolver r;
	// 32 equals MAX_QUERIES and is the first number past the records.
	for (int id : { -1, 32, 1000 }) {
		ReportCapture capture;
		EXPECT_EQ(r.poll(id), Resolver::STATUS_ERROR) << id;
		EXPECT_EQ(r.retrieve(id), 0u) << id;
		r.abort(id);
		// One report each from poll, retrieve and abort, all with the same text.
		std::vector<std::string> expected(3, "Index p_id out of size (MAX_QUERIES).");
		EXPECT_EQ(capture.texts(), expected) << id;
	}
}

TEST_F(ResolverTest, AWaitingQueryCannotBeRetrieved) {
	ThreadHooks::install_idle();
	Resolver r;
	int id = r.lookup_hostname("localhost");
	ReportCapture capture;
	EXPECT_EQ(r.retrieve(id), 0u);
	EXPECT_EQ(capture.single(), "Condition ' !queue[p_id].in_use || queue[p_id].status != STATUS_DONE ' failed. returned: 0");
	// The refused retrieve must leave the query as it was, still waiting for its answer.
	EXPECT_EQ(r.poll(id), Resolver::STATUS_WAITING);
}

TEST_F(ResolverTest, AnAbortedWaitingQueryIsDoneWithoutALookupAndThenFree) {
	ThreadHooks::install_idle();
	Resolver r;
	int id = r.lookup_hostname(unresolvable);
	// Aborting a waiting query only marks it. The record is not handed out again until the serving
	// side has passed over it, so the next name gets id + 1.
	r.abort(id);
	EXPECT_EQ(r.poll(id), Resolver::STATUS_WAITING);
	EXPECT_EQ(r.lookup_hostname("127.0.0.1"), id + 1) << "the lookup thread still holds the aborted record";

	ReportCapture capture;
	// Serves both records: the aborted one is finished without a lookup, the numeric one is
	// answered. Afterwards the first still polls as STATUS_DONE, yet it is free and the next
	// lookup takes it.
	r.process_events();
	EXPECT_EQ(r.poll(id), Resolver::STATUS_DONE) << "no lookup, so no failure";
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(r.lookup_hostname("localhost"), id);
}

TEST_F(ResolverTest, WithoutAThreadEveryLookupIsAnsweredAtOnce) {
	ThreadHooks::remove();
	Resolver r;
	ReportCapture capture;
	int id = r.lookup_hostname("localhost");
	ASSERT_EQ(id, 0);
	EXPECT_EQ(r.poll(id), Resolver::STATUS_DONE);

	// With no thread the failure is known before the call returns, so it comes back as an invalid
	// id rather than as a query in STATUS_ERROR.
	EXPECT_EQ(r.lookup_hostname(unresolvable), Resolver::RESOLVER_INVALID_ID);
	EXPECT_EQ(capture.single(), "gethostbyname failed!");

	// No thread can be holding the record, so abort frees it without a pass of process_events.
	r.abort(id);
	EXPECT_EQ(r.poll(id), Resolver::STATUS_NONE);
	EXPECT_EQ(r.lookup_hostname("127.0.0.1"), id) << "abort frees the record at once";
}

TEST_F(ResolverTest, TheBlockingLookupGivesTheFirstAddressOrLeavesItAlone) {
	ThreadHooks::install_idle();
	Resolver r;
	uint32_t address = 0;
	// The thread is idle and process_events is not called, so the answer has to be found within
	// the call itself.
	EXPECT_EQ(r.lookup_blocking("127.0.0.1", address), OK);
	EXPECT_EQ(address, ipv4("127.0.0.1"));
	EXPECT_EQ(r.lookup_blocking("localhost", address), OK);
	EXPECT_EQ(address, ipv4("127.0.0.1"));

	ReportCapture capture;
	// An arbitrary marker: finding it unchanged shows that a failed lookup does not write to the
	// output.
	address = 12345;
	EXPECT_EQ(r.lookup_blocking(unresolvable, address), FAILED);
	EXPECT_EQ(address, 12345u);
	EXPECT_EQ(capture.single(), "gethostbyname failed!");
}
