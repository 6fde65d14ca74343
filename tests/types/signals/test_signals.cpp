// Signals: emission order, arguments, duplicates, ids, changes made during emission, and the life of both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "support/test_support.h"
#include "types/signals/signals.h"
#include "types/signals/signals_test_support.h"

using namespace signals_test;
using test_support::ReportCapture;

namespace {

// Checks signals by emitting them and comparing three things with the expected outcome: the text
// that handlers append to the shared calls log, the blocks still held, and the reports raised.
// Actor runs a closure from inside its handler, which is how a test disconnects, connects,
// destroys or emits again while an emission is walking its connections. Slots of type CountedSlot
// show when a bound connection is really freed, because references_alive falls only once the
// stored copy is gone. The last test applies random operations both to real signals and to a plain
// list per signal, and stops at the first disagreement.
typedef std::vector<std::string> Calls;

using SignalTest = SignalsFixture;

// A target whose handler runs whatever the test gives it, to change signals
// and objects in the middle of an emission.
class Actor : public SignalTarget {
public:
	std::string name;
	// While this is empty the handler only logs. Closures set here mostly capture locals of the
	// test by reference, so they may run only while that test's scope is alive.
	std::function<void()> action;
	explicit Actor(const std::string &p_name) :
			name(p_name) {}
	void act() {
		// Logged before the action runs, since the action may delete this object; no member may be
		// read after run() returns.
		calls.push_back(name);
		if (action) {
			std::function<void()> run = action; // the action may destroy this object
			run();
		}
	}
	void act1(int p_value) {
		calls.push_back(name + "(" + std::to_string(p_value) + ")");
		if (action) {
			// The closure may also set action to nullptr while it runs, as the nested emission
			// test does. The local copy keeps its captures alive until run() returns.
			std::function<void()> run = action;
			run();
		}
	}
};

// Engine objects carry their virtual table in front of the SignalTarget base.
class Node {
public:
	virtual ~Node() {}
	virtual void poke() = 0;
};

// With Node as first base, the SignalTarget part normally sits at a different address from the
// Lamp itself. Tests using it therefore cover the pointer conversion on connecting, on calling and
// on destruction.
class Lamp : public Node, public SignalTarget {
public:
	void poke() override { calls.push_back("Lamp.poke"); }
	void poke_n(int p_times) { calls.push_back("Lamp.poke_n(" + std::to_string(p_times) + ")"); }
};

class ByValue : public SignalTarget {
public:
	void take(std::string p_text) {
		calls.push_back(p_text);
		// Spoils the handler's own parameter. If two connections were handed the same string
		// object, the second would log "spoiled" instead of "hello".
		p_text = "spoiled";
	}
	void add(int &p_total) { p_total += 10; }
};

} // namespace

TEST_F(SignalTest, CallsConnectionsInConnectionOrder) {
	Recorder a("a"), b("b"), c("c");
	Signal<Method> s;
	s.connect(Method(&a, &Recorder::on0));
	s.connect(Method(&b, &Recorder::on0));
	s.connect(Method(&c, &Recorder::on0));
	s.call();
	// The second emission shows that calling uses nothing up: the same three connections run again
	// in the same order.
	s.call();
	EXPECT_EQ(calls, (Calls{ "a.on0()", "b.on0()", "c.on0()", "a.on0()", "b.on0()", "c.on0()" }));
}

TEST_F(SignalTest, DefaultSignalIsTheArgumentlessOne) {
	Recorder a("a");
	Signal<> s;
	// Compiles only if Signal<> is Signal<Method> or publicly derives from it, so the type
	// relation is checked at build time and the call at run time.
	Signal<Method> *same = &s;
	same->connect(Method(&a, &Recorder::on0));
	s.call();
	EXPECT_EQ(calls, Calls{ "a.on0()" });
}

TEST_F(SignalTest, EveryArityPassesItsArguments) {
	Recorder r("r");
	Signal<Method1<int> > s1;
	Signal<Method2<int, const std::string &> > s2;
	Signal<Method3<int, const std::string &, bool> > s3;
	Signal<Method4<int, const std::string &, bool, double> > s4;
	Signal<Method5<unsigned long, unsigned long, bool, bool, int> > s5;
	Signal<Method6<unsigned long, unsigned long, bool, bool, int, std::string> > s6;
	s1.connect(Method1<int>(&r, &Recorder::on1));
	s2.connect(Method2<int, const std::string &>(&r, &Recorder::on2));
	s3.connect(Method3<int, const std::string &, bool>(&r, &Recorder::on3));
	s4.connect(Method4<int, const std::string &, bool, double>(&r, &Recorder::on4));
	s5.connect(Method5<unsigned long, unsigned long, bool, bool, int>(&r, &Recorder::on5));
	s6.connect(Method6<unsigned long, unsigned long, bool, bool, int, std::string>(&r, &Recorder::on6));
	s1.call(1);
	s2.call(2, "two");
	s3.call(3, "three", true);
	s4.call(4, "four", false, 1.5);
	// 5000000000 is above 4294967295, the largest 32-bit value, so an argument narrowed on its way
	// to the handler would show up in the log. This needs an unsigned long of 64 bits.
	s5.call(5000000000ul, 5, true, false, -5);
	s6.call(6, 66, false, true, -6, "six");
	EXPECT_EQ(calls, (Calls{
							 "r.on1(1)",
							 "r.on2(2,two)",
							 "r.on3(3,three,true)",
							 "r.on4(4,four,false,1.500000)",
							 "r.on5(5000000000,5,true,false,-5)",
							 "r.on6(6,66,false,true,-6,six)",
					 }));
}

// A method of N arguments built from one of N + 1 arguments and a value keeps that value and
// passes it after the emitted ones. The signal's type knows only the N arguments: s1.call(1)
// reaches slot1 as (1, #7).
TEST_F(SignalTest, BoundConnectionsOfEveryArityGetTheStoredValueLast) {
	Recorder r("r");
	Signal<Method> s0;
	Signal<Method1<int> > s1;
	Signal<Method2<int, const std::string &> > s2;
	Signal<Method3<int, const std::string &, bool> > s3;
	Signal<Method4<int, const std::string &, bool, double> > s4;
	Signal<Method5<unsigned long, unsigned long, bool, bool, int> > s5;
	{
		CountedSlot slot = CountedSlot::make(7);
		s0.connect(Method(Method1<CountedSlot>(&r, &Recorder::slot0), slot));
		s1.connect(Method1<int>(Method2<int, CountedSlot>(&r, &Recorder::slot1), slot));
		s2.connect(Method2<int, const std::string &>(
				Method3<int, const std::string &, CountedSlot>(&r, &Recorder::slot2), slot));
		s3.connect(Method3<int, const std::string &, bool>(
				Method4<int, const std::string &, bool, CountedSlot>(&r, &Recorder::slot3), slot));
		s4.connect(Method4<int, const std::string &, bool, double>(
				Method5<int, const std::string &, bool, double, CountedSlot>(&r, &Recorder::slot4), slot));
		s5.connect(Method5<unsigned long, unsigned long, bool, bool, int>(
				Method6<unsigned long, unsigned long, bool, bool, int, CountedSlot>(&r, &Recorder::slot5), slot));
		// One local reference plus six connections gives 7. The temporary methods built for the
		// connect calls are already destroyed here, so they add nothing.
		EXPECT_EQ(slot.refcount(), 7) << "ours and one stored in each connection";
	}
	s0.call();
	s1.call(1);
	s2.call(2, "two");
	s3.call(3, "three", true);
	s4.call(4, "four", false, 2.0);
	s5.call(5, 6, true, true, 7);
	EXPECT_EQ(calls, (Calls{
							 "r.slot0(#7)",
							 "r.slot1(1,#7)",
							 "r.slot2(2,two,#7)",
							 "r.slot3(3,three,true,#7)",
							 "r.slot4(4,four,false,2.000000,#7)",
							 "r.slot5(5,6,true,true,7,#7)",
					 }));
	// The local slot went at the end of its block, so what is alive is held by the connections.
	// Six stored copies still count as one here, because they all share one slot.
	EXPECT_EQ(CountedSlot::references_alive, 1) << "the connections keep the slot referenced";
}

TEST_F(SignalTest, EachConnectionGetsItsOwnCopyOfAValueArgument) {
	ByValue a, b;
	Signal<Method1<std::string> > s;
	s.connect(Method1<std::string>(&a, &ByValue::take));
	s.connect(Method1<std::string>(&b, &ByValue::take));
	s.call(std::string("hello"));
	EXPECT_EQ(calls, (Calls{ "hello", "hello" }));
}

TEST_F(SignalTest, EachBoundConnectionGetsTheStoredValueUnchanged) {
	Recorder r("r");
	Signal<Method> s;
	CountedSlot slot = CountedSlot::make(2);
	s.connect(Method(Method1<CountedSlot>(&r, &Recorder::slot0), slot));
	s.call();
	s.call();
	EXPECT_EQ(calls, (Calls{ "r.slot0(#2)", "r.slot0(#2)" }));
	// The local slot and the connection's stored copy make 2, the same as before the two
	// emissions.
	EXPECT_EQ(slot.refcount(), 2) << "no copy made for a call outlives it";
}

TEST_F(SignalTest, ReferenceArgumentsReachTheEmitter) {
	ByValue a, b;
	Signal<Method1<int &> > s;
	s.connect(Method1<int &>(&a, &ByValue::add));
	s.connect(Method1<int &>(&b, &ByValue::add));
	int total = 1;
	s.call(total);
	// Both handlers add 10 to the caller's own variable: 1 + 10 + 10 = 21. A copy per connection
	// would leave it at 1.
	EXPECT_EQ(total, 21);
}

TEST_F(SignalTest, VirtualMemberOfAnEngineStyleObjectIsReached) {
	Lamp *lamp = memnew(Lamp);
	Signal<Method> s;
	// Node::poke is pure virtual, so a correct call can only end in Lamp's override, found through
	// the object's virtual table.
	s.connect(Method(lamp, &Node::poke)); // a base's virtual member
	s.call();
	memdelete(lamp);
	// The destroyed lamp has to be out of the signal by now; a connection left behind would call
	// into freed memory.
	s.call();
	EXPECT_EQ(calls, Calls{ "Lamp.poke" });
}

TEST_F(SignalTest, SamePlainMethodTwiceIsRefusedAndCalledOnce) {
	Recorder a("a");
	Signal<Method1<int> > s;
	int first = s.connect(Method1<int>(&a, &Recorder::on1));
	int counter_after_first = SignalBase::connection_count;
	EXPECT_EQ(s.connect(Method1<int>(&a, &Recorder::on1)), -1);
	EXPECT_EQ(SignalBase::connection_count, counter_after_first) << "a refused duplicate uses no id";
	EXPECT_GE(first, 0);
	// Another method of the same object is no duplicate: object and method together decide.
	s.connect(Method1<int>(&a, &Recorder::other1));
	s.call(4);
	EXPECT_EQ(calls, (Calls{ "a.on1(4)", "a.other1(4)" }));
}

TEST_F(SignalTest, SameMethodThroughABinderTwiceMakesTwoConnections) {
	Recorder a("a");
	Signal<Method> s;
	// Only plain methods are compared for duplicates. One bound method connected twice gives two
	// connections, each with an id of its own, so each can be dropped separately.
	Method bound(Method1<int>(&a, &Recorder::on1), 3);
	int first = s.connect(bound);
	int second = s.connect(bound);
	EXPECT_NE(first, -1);
	EXPECT_NE(second, -1);
	EXPECT_NE(first, second);
	s.call();
	EXPECT_EQ(calls, (Calls{ "a.on1(3)", "a.on1(3)" }));
}

TEST_F(SignalTest, IdsComeFromOneCounterForAllSignals) {
	Recorder a("a"), b("b");
	Signal<Method> s;
	Signal<Method1<int> > t;
	// Ids are checked relative to this start because earlier tests in the process have moved the
	// counter. The three accepted connects get start, start + 1 and start + 2; the refused one in
	// between takes none, which leaves the counter at start + 3.
	int start = SignalBase::connection_count;
	EXPECT_EQ(s.connect(Method(&a, &Recorder::on0)), start);
	EXPECT_EQ(t.connect(Method1<int>(&a, &Recorder::on1)), start + 1);
	EXPECT_EQ(s.connect(Method(&a, &Recorder::on0)), -1);
	EXPECT_EQ(s.connect(Method(&b, &Recorder::on0)), start + 2);
	EXPECT_EQ(SignalBase::connection_count, start + 3);
}

TEST_F(SignalTest, FirstConnectionOfTheProgramGetsIdZero) {
	// The counter is shared by the whole process and is not reset between tests, so this can be
	// observed only when no connection was made before. Zero is a valid id; a refusal is -1.
	if (SignalBase::connection_count != 0) {
		GTEST_SKIP() << "other tests of this process connected first";
	}
	Recorder a("a");
	Signal<Method> s;
	EXPECT_EQ(s.connect(Method(&a, &Recorder::on0)), 0);
}

TEST_F(SignalTest, DisconnectRemovesTheConnectionAndFreesIt) {
	Recorder a("a"), b("b");
	Signal<Method> s;
	int ida = s.connect(Method(&a, &Recorder::on0));
	s.connect(Method(&b, &Recorder::on0));
	s.disconnect(ida);
	s.call();
	EXPECT_EQ(calls, Calls{ "b.on0()" });
	EXPECT_EQ(blocks(), 2) << "b's connection and b's registry entry are left";
	EXPECT_EQ(s.connect(Method(&a, &Recorder::on0)) >= 0, true) << "a may connect again";
}

TEST_F(SignalTest, DisconnectOfAnIdTheSignalDoesNotHaveReportsAndChangesNothing) {
	Recorder a("a");
	Signal<Method> s, other;
	int purged = s.connect(Method(&a, &Recorder::on0));
	s.disconnect(purged);
	int kept = s.connect(Method(&a, &Recorder::on0));
	int foreign = other.connect(Method(&a, &Recorder::on0));
	// Four kinds of id that s does not hold: the value a refused connect returns, one it held
	// earlier, one that belongs to another signal, and one not handed out yet. The same handler
	// was reconnected under a new id, so the old id must not match it.
	for (int id : { -1, purged, foreign, SignalBase::connection_count + 100 }) {
		ReportCapture capture;
		s.disconnect(id);
		ASSERT_EQ(capture.reports().size(), 1u) << id;
		EXPECT_EQ(capture.reports()[0].text, "Invalid connection count.") << id;
		EXPECT_EQ(capture.reports()[0].file, "types/signals/signals") << id;
	}
	s.call();
	other.call();
	EXPECT_EQ(calls, (Calls{ "a.on0()", "a.on0()" }));
	(void)kept;
}

TEST_F(SignalTest, DisconnectingALaterConnectionDuringEmissionSkipsItAndFreesItAfterwards) {
	Actor first("first");
	Recorder later("later");
	Signal<Method> s;
	s.connect(Method(&first, &Actor::act));
	int id;
	{
		// Leaving this block drops the local reference, so from then on references_alive is 1
		// while the connection exists and 0 once it is freed.
		CountedSlot slot = CountedSlot::make(1);
		id = s.connect(Method(Method1<CountedSlot>(&later, &Recorder::slot0), slot));
	}
	int alive_during = -1;
	first.action = [&]() {
		s.disconnect(id);
		alive_during = CountedSlot::references_alive;
	};
	s.call();
	EXPECT_EQ(calls, Calls{ "first" });
	EXPECT_EQ(alive_during, 1) << "the removed connection waits for the end of the emission";
	EXPECT_EQ(CountedSlot::references_alive, 0) << "and is freed when it ends";
	ReportCapture capture;
	s.disconnect(id);
	EXPECT_EQ(capture.single(), "Invalid connection count.");
}

TEST_F(SignalTest, DisconnectingItselfOrAnEarlierConnectionDoesNotDisturbTheWalk) {
	Actor a("a"), b("b"), c("c"), d("d");
	Signal<Method> s;
	int ida = s.connect(Method(&a, &Actor::act));
	int idb = s.connect(Method(&b, &Actor::act));
	s.connect(Method(&c, &Actor::act));
	s.connect(Method(&d, &Actor::act));
	// In the first emission b has already disconnected itself when c disconnects it again, so c
	// meets a connection that is removed but still waiting to be freed. The walk must still go on
	// from c to d.
	c.action = [&]() {
		s.disconnect(ida);
		s.disconnect(idb);
	};
	b.action = [&]() { s.disconnect(idb); };
	s.call();
	// c is called by the second emission too. By then both ids have been purged, and disconnecting
	// them again would be reported as invalid.
	c.action = nullptr;
	s.call();
	EXPECT_EQ(calls, (Calls{ "a", "b", "c", "d", "c", "d" }));
}

TEST_F(SignalTest, ConnectionMadeDuringEmissionWaitsForTheNextEmission) {
	Actor a("a");
	Recorder late("late");
	Signal<Method> s;
	s.connect(Method(&a, &Actor::act));
	bool nested = false;
	a.action = [&]() {
		if (!nested) {
			s.connect(Method(&late, &Recorder::on0));
			// Set before the nested call, because that call runs this same closure again. Without
			// the flag it would emit without end. The outer and the inner emission each log one
			// "a", and neither reaches the new connection.
			nested = true;
			s.call(); // the new connection is passed over here too
		}
	};
	s.call();
	EXPECT_EQ(calls, (Calls{ "a", "a" }));
	calls.clear();
	a.action = nullptr;
	s.call();
	EXPECT_EQ(calls, (Calls{ "a", "late.on0()" }));
}

TEST_F(SignalTest, NestedEmissionCallsEveryLiveConnectionAndPurgesAtTheOuterEnd) {
	Actor a("a"), b("b");
	Recorder c("c");
	Signal<Method1<int> > s;
	s.connect(Method1<int>(&a, &Actor::act1));
	s.connect(Method1<int>(&b, &Actor::act1));
	int idc;
	{
		CountedSlot slot = CountedSlot::make(5);
		idc = s.connect(Method1<int>(Method2<int, CountedSlot>(&c, &Recorder::slot1), slot));
	}
	int alive_after_inner = -1;
	b.action = [&]() {
		// Cleared first so that the nested emission's call of b only logs. Otherwise b would
		// disconnect and emit again on every level.
		b.action = nullptr;
		// From here c's connection is marked as removed but stays in the list, so both the inner
		// walk and the rest of the outer one have to pass over it.
		s.disconnect(idc);
		s.call(2);
		alive_after_inner = CountedSlot::references_alive;
	};
	s.call(1);
	EXPECT_EQ(calls, (Calls{ "a(1)", "b(1)", "a(2)", "b(2)" }));
	EXPECT_EQ(alive_after_inner, 1) << "the inner emission's end is not the outermost";
	EXPECT_EQ(CountedSlot::references_alive, 0);
}

TEST_F(SignalTest, RunningConnectionIsCalledAgainByANestedEmission) {
	Actor a("a");
	Signal<Method> s;
	s.connect(Method(&a, &Actor::act));
	int depth = 0;
	a.action = [&]() {
		// depth reaches 1 and 2, each of which emits again, and stops at 3, so the handler runs
		// three times. A connection that is already running is not skipped by an inner emission.
		if (++depth < 3) {
			s.call();
		}
	};
	s.call();
	EXPECT_EQ(calls, (Calls{ "a", "a", "a" }));
}

TEST_F(SignalTest, RemovedConnectionIsNoDuplicate) {
	Actor a("a");
	Recorder r("r");
	Signal<Method> s;
	s.connect(Method(&a, &Actor::act));
	int idr = s.connect(Method(&r, &Recorder::on0));
	// Neither a valid id nor the -1 of a refused connect, so a closure that did not run can be
	// told from a refusal.
	int again = -2;
	a.action = [&]() {
		s.disconnect(idr);
		// The disconnected connection to r is still in the list until the emission ends. The
		// duplicate check has to ignore it, or this connect would return -1.
		again = s.connect(Method(&r, &Recorder::on0));
	};
	s.call();
	EXPECT_GE(again, 0);
	a.action = nullptr;
	calls.clear();
	s.call();
	EXPECT_EQ(calls, (Calls{ "a", "r.on0()" }));
}

TEST_F(SignalTest, DestroyingATargetDisconnectsItEverywhereAndKeepsTheOthersInOrder) {
	Recorder a("a"), c("c");
	Signal<Method> s;
	Signal<Method1<int> > t;
	long before = blocks();
	Recorder *b = memnew(Recorder("b"));
	for (Recorder *r : { &a, b, &c }) {
		s.connect(Method(r, &Recorder::on0));
		t.connect(Method1<int>(r, &Recorder::on1));
	}
	memdelete(b);
	s.call();
	t.call(1);
	EXPECT_EQ(calls, (Calls{ "a.on0()", "c.on0()", "a.on1(1)", "c.on1(1)" }));
	// Three targets on two signals made six connections and six entries; destroying b took two of
	// each.
	EXPECT_EQ(blocks() - before, 4 + 4) << "four connections and four registry entries are left";
}

TEST_F(SignalTest, TargetConnectedTwiceThenPartlyDisconnectedLosesTheRestWhenDestroyed) {
	Signal<Method1<int> > s;
	long before = blocks();
	Recorder *r = memnew(Recorder("r"));
	int on1 = s.connect(Method1<int>(r, &Recorder::on1));
	s.connect(Method1<int>(r, &Recorder::other1));
	// Both connections of this pair of signal and object share one record entry, which has to
	// survive the loss of one of them. If it went now, destroying r would leave the other
	// connection pointing at freed memory.
	s.disconnect(on1);
	memdelete(r);
	EXPECT_EQ(blocks(), before);
	s.call(1);
	EXPECT_TRUE(calls.empty());
}

TEST_F(SignalTest, TargetDestroyedByAnEarlierConnectionDuringEmissionIsNotCalled) {
	Actor killer("killer");
	Recorder after("after");
	Signal<Method> s;
	long before = blocks();
	Recorder *victim = memnew(Recorder("victim"));
	s.connect(Method(&killer, &Actor::act));
	s.connect(Method(victim, &Recorder::on0));
	s.connect(Method(victim, &Recorder::on0)); // refused duplicate
	{
		CountedSlot slot = CountedSlot::make(1);
		s.connect(Method(Method1<CountedSlot>(victim, &Recorder::slot0), slot));
	}
	s.connect(Method(&after, &Recorder::on0));
	// Both of the victim's connections, the plain and the bound one, lie ahead of the running walk
	// when it is destroyed. The walk must skip them and still reach after.
	killer.action = [&]() {
		memdelete(victim);
		victim = nullptr;
	};
	s.call();
	EXPECT_EQ(calls, (Calls{ "killer", "after.on0()" }));
	EXPECT_EQ(CountedSlot::references_alive, 0);
	EXPECT_EQ(blocks() - before, 2 + 2) << "killer's and after's connections and entries";
	// The victim is gone, so the closure must not run again in the second emission.
	killer.action = nullptr;
	calls.clear();
	s.call();
	EXPECT_EQ(calls, (Calls{ "killer", "after.on0()" }));
}

TEST_F(SignalTest, TargetDisconnectedThenDestroyedDuringEmissionIsNeverTouchedAgain) {
	Actor killer("killer");
	Signal<Method> s;
	long before = blocks();
	Recorder *victim = memnew(Recorder("victim"));
	int id = s.connect(Method(victim, &Recorder::on0));
	s.connect(Method(victim, &Recorder::on0)); // refused: keeps one connection
	s.connect(Method(&killer, &Actor::act));
	killer.action = [&]() {
		// The second emission calls killer again; by then the id has been purged and the victim
		// freed, so this closure may run only once.
		killer.action = nullptr;
		s.disconnect(id); // removed, waiting for the purge
		memdelete(victim); // the purge must not reach the freed object
	};
	s.call();
	s.call();
	EXPECT_EQ(calls, (Calls{ "victim.on0()", "killer", "killer" }));
	EXPECT_EQ(blocks() - before, 2) << "killer's connection and entry";
}

TEST_F(SignalTest, TargetDestroyingItselfInItsHandlerIsSafe) {
	Actor *self = memnew(Actor("self"));
	Recorder after("after");
	Signal<Method> s, other;
	s.connect(Method(self, &Actor::act));
	other.connect(Method(self, &Actor::act));
	s.connect(Method(&after, &Recorder::on0));
	// Captures the pointer by value. Deleting the object destroys its action member as well, so
	// the closure survives only as the copy that act() is running.
	self->action = [self]() { memdelete(self); };
	s.call();
	other.call();
	s.call();
	// The first emission logs self and after, other's emission logs nothing because the destroyed
	// object left that signal too, and the last one logs after alone.
	EXPECT_EQ(calls, (Calls{ "self", "after.on0()", "after.on0()" }));
}

TEST_F(SignalTest, DestroyingASignalFirstLeavesTheTargetsUnconnected) {
	Recorder a("a"), b("b");
	long before = blocks();
	Signal<Method> *s = memnew(Signal<Method>);
	Signal<Method1<int> > t;
	s->connect(Method(&a, &Recorder::on0));
	s->connect(Method(&b, &Recorder::on0));
	t.connect(Method1<int>(&a, &Recorder::on1));
	// A dying signal must also take its entries out of the records of a and b. Otherwise clearing
	// or destroying those objects later would follow an entry to a freed signal.
	memdelete(s);
	EXPECT_EQ(blocks() - before, 2) << "only t's connection and a's entry for t remain";
	a.clear_connections();
	EXPECT_EQ(blocks(), before);
	t.call(1);
	EXPECT_TRUE(calls.empty());
}

TEST_F(SignalTest, TargetsMayBeDestroyedAfterTheirSignal) {
	Recorder *a = memnew(Recorder("a"));
	long before = blocks();
	{
		Signal<Method> s;
		// Locals die in reverse order, so t leaves a's record before s does. The record must be
		// empty afterwards, since a is destroyed when neither signal exists any more.
		Signal<Method> t;
		s.connect(Method(a, &Recorder::on0));
		t.connect(Method(a, &Recorder::on0));
	}
	EXPECT_EQ(blocks(), before);
	memdelete(a);
}

TEST_F(SignalTest, EmissionWithoutLiveConnectionsCallsNothing) {
	Signal<Method1<int> > empty;
	empty.call(1);

	Actor a("a");
	Recorder r("r");
	Signal<Method> s;
	int ida = s.connect(Method(&a, &Actor::act));
	int idr = s.connect(Method(&r, &Recorder::on0));
	a.action = [&]() {
		a.action = nullptr;
		s.disconnect(ida);
		s.disconnect(idr);
		// Both connections are still in the list at this point, merely marked as removed, so this
		// walk passes over entries rather than over an empty list.
		s.call(); // only removed connections now
	};
	s.call();
	EXPECT_EQ(calls, Calls{ "a" });
	calls.clear();
	s.call();
	EXPECT_TRUE(calls.empty());
}

TEST_F(SignalTest, ClearConnectionsOfAnUnconnectedTargetDoesNothing) {
	Recorder r("r");
	long before = blocks();
	r.clear_connections();
	EXPECT_EQ(blocks(), before);
}

TEST_F(SignalTest, ClearConnectionsDetachesButTheTargetMayConnectAgain) {
	Recorder r("r");
	Signal<Method> s;
	Signal<Method1<int> > t;
	long before = blocks();
	s.connect(Method(&r, &Recorder::on0));
	t.connect(Method1<int>(&r, &Recorder::on1));
	r.clear_connections();
	EXPECT_EQ(blocks(), before);
	s.call();
	t.call(1);
	EXPECT_TRUE(calls.empty());
	// An id here shows that clearing left no stale connection behind that would make the same
	// method count as a duplicate.
	EXPECT_GE(s.connect(Method(&r, &Recorder::on0)), 0);
	s.call();
	EXPECT_EQ(calls, Calls{ "r.on0()" });
}

TEST_F(SignalTest, RemoveTargetDropsEveryConnectionOfThatObjectOnly) {
	Recorder a("a"), b("b");
	Signal<Method1<int> > s;
	long before = blocks();
	s.connect(Method1<int>(&a, &Recorder::on1));
	s.connect(Method1<int>(&b, &Recorder::on1));
	// A bound connection to the same object, so one remove_target has to drop a plain and a bound
	// connection and keep b's, which stands between them.
	s.connect(Method1<int>(Method2<int, const std::string &>(&a, &Recorder::on2), std::string("x")));
	s.remove_target(&a);
	EXPECT_EQ(blocks() - before, 2) << "b's connection and entry; a's entry is gone";
	s.call(1);
	EXPECT_EQ(calls, Calls{ "b.on1(1)" });
}

TEST_F(SignalTest, ClearRemovesEveryConnectionSilently) {
	Recorder a("a"), b("b");
	Signal<Method> s;
	long before = blocks();
	s.connect(Method(&a, &Recorder::on0));
	s.connect(Method(Method1<int>(&b, &Recorder::on1), 1));
	ReportCapture capture;
	s.clear();
	// Outside an emission a clear is ordinary use. The same call made by a running handler is
	// reported, as the next test shows.
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(blocks(), before);
	s.call();
	EXPECT_TRUE(calls.empty());
}

TEST_F(SignalTest, ClearDuringEmissionReportsAndFreesWhenTheEmissionEnds) {
	Actor a("a");
	Recorder b("b");
	Signal<Method> s;
	long before = blocks();
	s.connect(Method(&a, &Actor::act));
	{
		CountedSlot slot = CountedSlot::make(1);
		s.connect(Method(Method1<CountedSlot>(&b, &Recorder::slot0), slot));
	}
	int alive_during = -1;
	ReportCapture capture;
	a.action = [&]() {
		// Marks both connections as removed but frees neither while the walk is on them. b's
		// stored slot therefore still counts as 1 right after the clear, and b is not called.
		s.clear();
		alive_during = CountedSlot::references_alive;
	};
	s.call();
	// Fatal on failure, because the following lines index the first report.
	ASSERT_EQ(capture.reports().size(), 1u);
	EXPECT_EQ(capture.reports()[0].text, " DO NOT CLEAR A SIGNAL IN THE MIDDLE OF A CALL() ");
	EXPECT_EQ(capture.reports()[0].file, "types/signals/signals");
	EXPECT_EQ(calls, Calls{ "a" });
	EXPECT_EQ(alive_during, 1);
	EXPECT_EQ(CountedSlot::references_alive, 0);
	EXPECT_EQ(blocks(), before);
	s.call();
	EXPECT_EQ(calls, Calls{ "a" });
}

TEST_F(SignalTest, DeletingASignalDuringItsEmissionReportsAndStopsTheEmission) {
	Actor a("a");
	Recorder b("b");
	long before = blocks();
	Signal<Method> *s = memnew(Signal<Method>);
	s->connect(Method(&a, &Actor::act));
	s->connect(Method(&b, &Recorder::on0));
	int depth = 0;
	a.action = [&]() {
		// The outer emission's call of a, at depth 0, emits again; the inner call of a, at depth
		// 1, destroys the signal. Both frames must then return without reading the signal or
		// calling b, which leaves two "a" in the log.
		if (depth++ == 0) {
			s->call(); // nested: both emissions must stop
		} else {
			memdelete(s);
			s = nullptr;
		}
	};
	ReportCapture capture;
	// Keeps the pointer under a second name, since the closure sets s to nullptr while this
	// emission is still running.
	Signal<Method> *emitting = s;
	emitting->call();
	// Destruction reports itself first and then the clear it performs. Each text appears once
	// although two emissions are running.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   " DO NOT DELETE A SIGNAL IN THE MIDDLE OF A CALL() ",
									   " DO NOT CLEAR A SIGNAL IN THE MIDDLE OF A CALL() ",
							   }));
	EXPECT_EQ(calls, (Calls{ "a", "a" }));
	EXPECT_EQ(blocks(), before) << "every connection and entry is released";
}

TEST_F(SignalTest, ScriptSlotIsReleasedWhenItsConnectionGoes) {
	Signal<Method> s;
	Recorder *r = memnew(Recorder("r"));
	Signal<Method> *doomed = memnew(Signal<Method>);
	int id;
	{
		// Three separate slots, two held by s and one by doomed. Each of the steps after this
		// block must release exactly one, so the count goes 3, 2, 1, 0.
		CountedSlot one = CountedSlot::make(1), two = CountedSlot::make(2), three = CountedSlot::make(3);
		id = s.connect(Method(Method1<CountedSlot>(r, &Recorder::slot0), one));
		s.connect(Method(Method1<CountedSlot>(r, &Recorder::slot0), two));
		doomed->connect(Method(Method1<CountedSlot>(r, &Recorder::slot0), three));
	}
	EXPECT_EQ(CountedSlot::references_alive, 3);
	s.disconnect(id);
	EXPECT_EQ(CountedSlot::references_alive, 2) << "disconnect";
	memdelete(doomed);
	EXPECT_EQ(CountedSlot::references_alive, 1) << "signal destroyed";
	memdelete(r);
	EXPECT_EQ(CountedSlot::references_alive, 0) << "target destroyed";
}

TEST_F(SignalTest, TargetBehindAVirtualTableIsDetachedOnDestruction) {
	Signal<Method> s;
	long before = blocks();
	Lamp *lamp = memnew(Lamp);
	s.connect(Method(lamp, &Lamp::poke));
	s.connect(Method(Method1<int>(lamp, &Lamp::poke_n), 2));
	memdelete(lamp);
	EXPECT_EQ(blocks(), before);
	s.call();
	EXPECT_TRUE(calls.empty());
}

TEST_F(SignalTest, EmptyMethodConnectsAndCallsNothing) {
	Signal<Method> s;
	long before = blocks();
	// An empty method has no object, so nothing is entered in a target's record, yet the
	// connection gets an id like any other.
	EXPECT_GE(s.connect(Method()), 0);
	EXPECT_EQ(s.connect(Method()), -1) << "two empty plain methods are the same method";
	s.call();
	s.clear();
	EXPECT_EQ(blocks(), before);
}

TEST_F(SignalTest, CopiedSignalStartsWithoutConnections) {
	Recorder r("r");
	Signal<Method> s;
	s.connect(Method(&r, &Recorder::on0));
	long before = blocks();
	{
		// Were connections copied, this copy would log a call of r, and its destruction could free
		// or detach what s still holds. Equal block counts around the block rule out both.
		Signal<Method> copy(s);
		copy.call();
		Signal<Method> assigned;
		assigned = s;
		assigned.call();
	}
	EXPECT_EQ(blocks(), before);
	s.call();
	EXPECT_EQ(calls, Calls{ "r.on0()" });
}

TEST_F(SignalTest, CopiedTargetIsNotConnected) {
	Recorder *original = memnew(Recorder("r"));
	Signal<Method> s;
	s.connect(Method(original, &Recorder::on0));
	long before = blocks();
	{
		// The copy carries the same name, so a connection copied along would add a further
		// "r.on0()" to the log. Its destruction must not detach the original, which the emission
		// after the block still has to reach.
		Recorder copy(*original);
		Recorder assigned("x");
		assigned = *original;
	}
	EXPECT_EQ(blocks(), before) << "destroying the copies touched nothing";
	s.call();
	memdelete(original);
	s.call();
	EXPECT_EQ(calls, Calls{ "r.on0()" });
}

TEST_F(SignalTest, ConnectFailsCleanlyWhenAnyOfItsBlocksCannotBeAllocated) {
	const struct {
		const char *block;
		// With 0 the connect's first allocation fails; with 1 the connection is already allocated
		// when the entry fails, so it has to be given back.
		int fail_in; // the allocation refused, counted from the connect's first
		const char *report;
	} cases[] = {
		{ "the connection", 0, "Condition ' !connection ' failed. returned: -1" },
		{ "the target's registry entry", 1, "Condition ' !entry ' failed. returned: false" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.block);
		calls.clear();
		Recorder *r = memnew(Recorder("r"));
		Signal<Method> s;
		long before = blocks();
		ReportCapture capture;
		pool->fail_in = c.fail_in;
		EXPECT_EQ(s.connect(Method(r, &Recorder::on0)), -1);
		// Turns the refusal off again before anything else takes a block from the pool.
		pool->fail_in = -1;
		EXPECT_EQ(capture.single(), c.report);
		EXPECT_EQ(blocks(), before) << "nothing of the connection is kept";
		s.call();
		memdelete(r); // the target knows of no connection to undo
		s.call();
		EXPECT_TRUE(calls.empty());
	}
}

namespace {

// Two handlers per object, so that one object can hold several connections
// of one signal.
class Listener : public SignalTarget {
public:
	int index = 0;
	// The handlers use this without a check, so a listener must get its log before it is
	// connected; the test's make function does that.
	std::vector<std::string> *log = nullptr;
	// Writes signal, listener and handler in one text: listener 31 hearing signal 2 gives "2:31a"
	// here, "2:31b" from second, and "2:31=7" from bound with the value 7.
	void first(int p_signal) { log->push_back(std::to_string(p_signal) + ":" + std::to_string(index) + "a"); }
	void second(int p_signal) { log->push_back(std::to_string(p_signal) + ":" + std::to_string(index) + "b"); }
	void bound(int p_signal, int p_value) {
		log->push_back(std::to_string(p_signal) + ":" + std::to_string(index) + "=" + std::to_string(p_value));
	}
};

// What a signal should hold: its live connections in order, each with the
// text its call writes, its object and, for plain ones, which handler.
struct ModelConnection {
	int id;
	int listener;
	int handler; // 0 first, 1 second, -1 bound
	// Meaningful only for bound connections; plain ones store 0.
	int value;
};

} // namespace

// Random connections, disconnections by method, by id and by object,
// destroyed objects and emissions over signals of very different sizes and
// objects connected to few or many signals, against a list per signal.
TEST_F(SignalTest, RandomChangesAgreeWithAPlainListPerSignal) {
	const int SIGNALS = 6;
	const int LISTENERS = 40;
	std::vector<std::string> log;
	std::vector<Signal<Method1<int> > *> signals;
	std::vector<std::vector<ModelConnection> > model(SIGNALS);
	std::vector<Listener *> listeners(LISTENERS, nullptr);
	// Puts a new listener in the slot without freeing the old one, so a caller replacing a
	// listener deletes it first.
	auto make = [&](int p_index) {
		listeners[p_index] = new Listener;
		listeners[p_index]->index = p_index;
		listeners[p_index]->log = &log;
	};
	for (int i = 0; i < LISTENERS; i++) {
		make(i);
	}
	for (int s = 0; s < SIGNALS; s++) {
		signals.push_back(new Signal<Method1<int> >);
	}
	// Looks the listener up at each call, so a method built after a replacement refers to the new
	// object.
	auto method = [&](int p_listener, int p_handler) {
		Listener *l = listeners[p_listener];
		return p_handler == 0 ? Method1<int>(l, &Listener::first) : Method1<int>(l, &Listener::second);
	};

	// A fixed seed repeats the same sequence in each run, so the step number printed by a failure
	// leads back to the same operation. Adding or removing a draw changes everything after it.
	std::mt19937 rng(2024);
	for (int step = 0; step < 20000; step++) {
		// Signal 0 is listened to by everyone, the last by a few; listeners
		// from 30 on reach every signal.
		int s = (int)(rng() % SIGNALS);
		int l = s == SIGNALS - 1 ? (int)(rng() % 4) : (int)(rng() % LISTENERS);
		if (rng() % 3 == 0) {
			// The last signal thus draws from listeners 0 to 3 and 30 to 39, 14 in all, while the
			// other signals draw from all 40.
			l = 30 + (int)(rng() % 10);
		}
		int handler = (int)(rng() % 2);
		std::vector<ModelConnection> &held = model[s];
		switch (rng() % 9) {
			case 0:
			case 1:
			case 2: {
				int id = signals[s]->connect(method(l, handler));
				bool duplicate = false;
				for (const ModelConnection &c : held) {
					// Bound entries carry -1 and so never equal a handler of 0 or 1; just as in
					// the signal, they do not count as duplicates.
					duplicate = duplicate || (c.listener == l && c.handler == handler);
				}
				ASSERT_EQ(id == -1, duplicate) << step;
				if (!duplicate) {
					held.push_back({ id, l, handler, 0 });
				}
			} break;
			case 3: {
				int value = (int)(rng() % 100);
				int id = signals[s]->connect(Method1<int>(Method2<int, int>(listeners[l], &Listener::bound), value));
				ASSERT_NE(id, -1);
				held.push_back({ id, l, -1, value });
			} break;
			case 4: {
				// The method may not be connected at all, in which case neither side changes.
				// Since duplicates are refused, the model has at most one match, and bound
				// connections of the same listener stay.
				signals[s]->disconnect(method(l, handler));
				for (size_t i = 0; i < held.size(); i++) {
					if (held[i].listener == l && held[i].handler == handler) {
						held.erase(held.begin() + i);
						break;
					}
				}
			} break;
			case 5: {
				if (held.empty()) {
					// Leaves the switch, not the loop. An empty list has nothing to pick, and the
					// remainder by its size would divide by zero.
					break;
				}
				size_t pick = rng() % held.size();
				signals[s]->disconnect(held[pick].id);
				held.erase(held.begin() + pick);
			} break;
			case 6: {
				signals[s]->remove_target(listeners[l]);
				// Drops plain and bound entries alike, but from this signal's list only;
				// destroying the listener, in the next case, drops them from every list.
				held.erase(std::remove_if(held.begin(), held.end(), [l](const ModelConnection &c) { return c.listener == l; }), held.end());
			} break;
			case 7: {
				delete listeners[l];
				// The replacement has the same index and may even get the same address. A stale
				// connection could then call it unnoticed, were it not for the model, which
				// expects no such line.
				make(l);
				for (std::vector<ModelConnection> &m : model) {
					m.erase(std::remove_if(m.begin(), m.end(), [l](const ModelConnection &c) { return c.listener == l; }), m.end());
				}
			} break;
			case 8: {
				log.clear();
				// Passes the signal's own index, so each logged line also tells which signal made
				// the call.
				signals[s]->call(s);
				std::vector<std::string> expected;
				for (const ModelConnection &c : held) {
					std::string who = std::to_string(s) + ":" + std::to_string(c.listener);
					expected.push_back(c.handler < 0 ? who + "=" + std::to_string(c.value) : who + (c.handler == 0 ? "a" : "b"));
				}
				ASSERT_EQ(log, expected) << step;
			} break;
		}
	}
	// Listeners go first, while the signals still exist, so each destructor has to detach its
	// object from live signals. The signals are then destroyed with no targets left.
	for (Listener *l : listeners) {
		delete l;
	}
	for (Signal<Method1<int> > *s : signals) {
		delete s;
	}
}
