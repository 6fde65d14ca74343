// Signal targets' records of their signals: dropping a connection from any place of an object's record, during emissions too, and a random run checked against a model of connections, record entries and blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/signals/signals.h"
#include "types/signals/signals_test_support.h"

using namespace signals_test;

namespace {

typedef std::vector<std::string> Calls;
typedef Signal<Method1<int> > IntSignal;

using SignalRegistry = SignalsFixture;

// Logs "<name>:<signal>" (plain) or "<name>:<signal>=<value>" (bound), and
// runs what the test gives it.
class Hearer : public SignalTarget {
public:
	std::string name;
	std::function<void()> action;
	explicit Hearer(const std::string &p_name) :
			name(p_name) {}
	void hear(int p_signal) {
		calls.push_back(name + ":" + std::to_string(p_signal));
		run_action();
	}
	void other(int p_signal) { calls.push_back(name + ":" + std::to_string(p_signal) + "o"); }
	void bound(int p_signal, int p_value) {
		calls.push_back(name + ":" + std::to_string(p_signal) + "=" + std::to_string(p_value));
		run_action();
	}

private:
	void run_action() {
		if (action) {
			std::function<void()> run = action; // the action may destroy this object
			run();
		}
	}
};

// Emits every signal that is still there, each with its own index.
void emit_all(std::vector<IntSignal *> &p_signals) {
	for (size_t i = 0; i < p_signals.size(); i++) {
		if (p_signals[i]) {
			p_signals[i]->call((int)i);
		}
	}
}

// Where in a record of SIGNALS entries the one that goes stands. Entries are
// recorded newest first, so the last signal connected heads the record.
struct Place {
	const char *name;
	int signal;
};
const int SIGNALS = 5;

// What one hearer connected to each of SIGNALS signals hears when emit_all
// runs after it lost the connection of signal p_lost.
Calls heard_from_all_but(int p_lost) {
	Calls heard;
	for (int i = 0; i < SIGNALS; i++) {
		if (i != p_lost) {
			heard.push_back("h:" + std::to_string(i));
		}
	}
	return heard;
}

const Place places[] = {
	{ "head of the record (newest)", SIGNALS - 1 },
	{ "middle of the record", SIGNALS / 2 },
	{ "tail of the record (oldest)", 0 },
};

// How the connection that goes is dropped.
struct Removal {
	const char *name;
	std::function<void(IntSignal *&, int, Hearer *)> drop;
};

const std::vector<Removal> &removals() {
	static const std::vector<Removal> list = {
		{ "disconnect by id", [](IntSignal *&s, int id, Hearer *) { s->disconnect(id); } },
		{ "disconnect by method", [](IntSignal *&s, int, Hearer *h) { s->disconnect(Method1<int>(h, &Hearer::hear)); } },
		{ "remove_target", [](IntSignal *&s, int, Hearer *h) { s->remove_target(h); } },
		{ "clear", [](IntSignal *&s, int, Hearer *) { s->clear(); } },
		{ "signal destroyed", [](IntSignal *&s, int, Hearer *) {
			 delete s;
			 s = nullptr;
		 } },
	};
	return list;
}

} // namespace

// One object heard by several signals loses one of them, whatever its place
// in the object's record: the others still reach it in order, and destroying
// the object still drops every one of them and leaves no block behind.
TEST_F(SignalRegistry, ADroppedConnectionLeavesTheRestOfTheRecordWhole) {
	for (const Place &place : places) {
		for (const Removal &removal : removals()) {
			SCOPED_TRACE(std::string(place.name) + ", " + removal.name);
			calls.clear();
			long before = blocks();
			Hearer *h = new Hearer("h");
			std::vector<IntSignal *> signals;
			std::vector<int> ids;
			for (int i = 0; i < SIGNALS; i++) {
				signals.push_back(new IntSignal);
				ids.push_back(signals[i]->connect(Method1<int>(h, &Hearer::hear)));
			}
			EXPECT_EQ(blocks() - before, 2 * SIGNALS) << "a connection and a record entry per signal";
			removal.drop(signals[place.signal], ids[place.signal], h);
			EXPECT_EQ(blocks() - before, 2 * (SIGNALS - 1)) << "the connection and its entry are freed";
			emit_all(signals);
			EXPECT_EQ(calls, heard_from_all_but(place.signal));

			// The signal that lost it connects the object again: a new entry at the head.
			if (!signals[place.signal]) {
				signals[place.signal] = new IntSignal;
			}
			signals[place.signal]->connect(Method1<int>(h, &Hearer::hear));
			EXPECT_EQ(blocks() - before, 2 * SIGNALS);
			delete h;
			EXPECT_EQ(blocks() - before, 0) << "destroying the object dropped every connection";
			calls.clear();
			emit_all(signals);
			EXPECT_TRUE(calls.empty());
			for (IntSignal *s : signals) {
				delete s;
			}
		}
	}
}

// Many connections between one signal and one object (one record entry
// counting them all), dropped first, in the middle and last: the rest keep
// their order, and the entry goes with the last of them.
TEST_F(SignalRegistry, ManyConnectionsOfOnePairShareOneEntryUntilTheLastGoes) {
	const int COUNT = 7;
	const struct {
		const char *name;
		std::vector<int> dropped; // in this order, by index of connection
	} cases[] = {
		{ "first", { 0 } },
		{ "middle", { 3 } },
		{ "last", { COUNT - 1 } },
		{ "first, last, then middle", { 0, COUNT - 1, 3 } },
		{ "all but one", { 0, 1, 2, 4, 5, 6 } },
		{ "all, last to first", { 6, 5, 4, 3, 2, 1, 0 } },
		{ "all, first to last", { 0, 1, 2, 3, 4, 5, 6 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		calls.clear();
		long before = blocks();
		Hearer *h = new Hearer("h");
		IntSignal s;
		std::vector<int> ids;
		for (int i = 0; i < COUNT; i++) {
			ids.push_back(s.connect(Method1<int>(Method2<int, int>(h, &Hearer::bound), i)));
		}
		EXPECT_EQ(blocks() - before, 2 * COUNT + 1) << "a connection and a binder each, and one entry";
		for (int d : c.dropped) {
			s.disconnect(ids[d]);
		}
		int left = COUNT - (int)c.dropped.size();
		EXPECT_EQ(blocks() - before, 2 * left + (left > 0 ? 1 : 0));
		s.call(9);
		Calls expected;
		for (int i = 0; i < COUNT; i++) {
			if (std::find(c.dropped.begin(), c.dropped.end(), i) == c.dropped.end()) {
				expected.push_back("h:9=" + std::to_string(i));
			}
		}
		EXPECT_EQ(calls, expected);
		delete h;
		EXPECT_EQ(blocks() - before, 0);
		calls.clear();
		s.call(9);
		EXPECT_TRUE(calls.empty());
	}
}

// During an emission, a slot drops connections of the emitting object's
// record (other signals destroyed, the emitting signal's later connection
// disconnected), then destroys the object that the emission is calling. The
// emission calls nothing of it afterwards, and its end frees what waited
// without touching the object.
TEST_F(SignalRegistry, RecordChangedThenObjectDestroyedInTheMiddleOfAnEmission) {
	long before = blocks();
	Hearer *h = new Hearer("h");
	Hearer *other = new Hearer("other");
	std::vector<IntSignal *> signals;
	for (int i = 0; i < SIGNALS; i++) {
		signals.push_back(new IntSignal);
		signals[i]->connect(Method1<int>(h, &Hearer::hear));
	}
	IntSignal &emitting = *signals[SIGNALS / 2];
	emitting.connect(Method1<int>(other, &Hearer::hear));
	int later = emitting.connect(Method1<int>(Method2<int, int>(h, &Hearer::bound), 5));
	emitting.connect(Method1<int>(Method2<int, int>(h, &Hearer::bound), 6));
	h->action = [&]() {
		h->action = nullptr;
		delete signals[0];
		signals[0] = nullptr;
		delete signals[SIGNALS - 1];
		signals[SIGNALS - 1] = nullptr;
		emitting.disconnect(later);
		delete h;
		h = nullptr;
	};
	emitting.call(SIGNALS / 2);
	EXPECT_EQ(calls, (Calls{ "h:" + std::to_string(SIGNALS / 2), "other:" + std::to_string(SIGNALS / 2) }));
	calls.clear();
	emit_all(signals);
	EXPECT_EQ(calls, Calls{ "other:" + std::to_string(SIGNALS / 2) });
	delete other;
	for (IntSignal *s : signals) {
		delete s;
	}
	EXPECT_EQ(blocks() - before, 0);
}

// A signal heard by one object is destroyed by a slot of that object during
// the emission of another signal the object hears: the object's record loses
// the entry in its middle, and the running emission goes on to its end.
TEST_F(SignalRegistry, AnotherSignalOfTheObjectDestroyedDuringAnEmission) {
	for (const Place &place : places) {
		SCOPED_TRACE(place.name);
		calls.clear();
		long before = blocks();
		Hearer h("h");
		Hearer after("after");
		std::vector<IntSignal *> signals;
		for (int i = 0; i < SIGNALS; i++) {
			signals.push_back(new IntSignal);
			signals[i]->connect(Method1<int>(&h, &Hearer::hear));
		}
		IntSignal emitting;
		emitting.connect(Method1<int>(&h, &Hearer::hear));
		emitting.connect(Method1<int>(&after, &Hearer::hear));
		h.action = [&]() {
			h.action = nullptr;
			delete signals[place.signal];
			signals[place.signal] = nullptr;
		};
		emitting.call(-1);
		EXPECT_EQ(calls, (Calls{ "h:-1", "after:-1" }));
		calls.clear();
		emit_all(signals);
		EXPECT_EQ(calls, heard_from_all_but(place.signal));
		h.clear_connections();
		after.clear_connections();
		EXPECT_EQ(blocks() - before, 0);
		for (IntSignal *s : signals) {
			delete s;
		}
	}
}

namespace {

// A connection the model expects, in its signal's order.
struct Expected {
	int id;
	int hearer;
	int handler; // 0 hear, 1 other, -1 bound
	int value;
};

} // namespace

// Random changes over many signals that share a few objects (as a container's
// items all connect to it) and a few signals that many objects hear: each
// emission calls what a plain list per signal says, and the blocks held are
// exactly a connection per connection, a binder per bound one and a record
// entry per pair of signal and object that has one.
TEST_F(SignalRegistry, RandomChangesAgreeWithAModelOfConnectionsAndEntries) {
	const int COUNT_SIGNALS = 60;
	const int HEARERS = 12;
	long before = blocks();
	std::vector<IntSignal *> signals(COUNT_SIGNALS, nullptr);
	std::vector<Hearer *> hearers(HEARERS, nullptr);
	std::vector<std::vector<Expected> > model(COUNT_SIGNALS);
	for (int i = 0; i < COUNT_SIGNALS; i++) {
		signals[i] = new IntSignal;
	}
	for (int i = 0; i < HEARERS; i++) {
		hearers[i] = new Hearer("h" + std::to_string(i));
	}
	auto forget_hearer = [&](int p_hearer) {
		for (std::vector<Expected> &m : model) {
			m.erase(std::remove_if(m.begin(), m.end(), [p_hearer](const Expected &e) { return e.hearer == p_hearer; }), m.end());
		}
	};
	auto expected_blocks = [&]() {
		long n = 0;
		for (const std::vector<Expected> &m : model) {
			std::vector<int> pairs;
			for (const Expected &e : m) {
				n += e.handler < 0 ? 2 : 1;
				if (std::find(pairs.begin(), pairs.end(), e.hearer) == pairs.end()) {
					pairs.push_back(e.hearer);
				}
			}
			n += (long)pairs.size();
		}
		return n;
	};

	std::mt19937 rng(4711);
	for (int step = 0; step < 30000; step++) {
		int s = (int)(rng() % COUNT_SIGNALS);
		// Hearers 0 and 1 hear most signals; the first four signals are heard by everyone.
		int h = (s < 4 || rng() % 4 == 0) ? (int)(rng() % HEARERS) : (int)(rng() % 2);
		std::vector<Expected> &held = model[s];
		switch (rng() % 10) {
			case 0:
			case 1: {
				int handler = (int)(rng() % 2);
				Method1<int> m = handler == 0 ? Method1<int>(hearers[h], &Hearer::hear) : Method1<int>(hearers[h], &Hearer::other);
				int id = signals[s]->connect(m);
				bool duplicate = std::any_of(held.begin(), held.end(), [&](const Expected &e) { return e.hearer == h && e.handler == handler; });
				ASSERT_EQ(id == -1, duplicate) << step;
				if (!duplicate) {
					held.push_back({ id, h, handler, 0 });
				}
			} break;
			case 2:
			case 3: {
				int value = (int)(rng() % 100);
				int id = signals[s]->connect(Method1<int>(Method2<int, int>(hearers[h], &Hearer::bound), value));
				ASSERT_NE(id, -1) << step;
				held.push_back({ id, h, -1, value });
			} break;
			case 4: {
				if (held.empty()) {
					break;
				}
				size_t pick = rng() % held.size();
				signals[s]->disconnect(held[pick].id);
				held.erase(held.begin() + (long)pick);
			} break;
			case 5: {
				signals[s]->disconnect(Method1<int>(hearers[h], &Hearer::hear));
				auto found = std::find_if(held.begin(), held.end(), [&](const Expected &e) { return e.hearer == h && e.handler == 0; });
				if (found != held.end()) {
					held.erase(found);
				}
			} break;
			case 6: {
				signals[s]->remove_target(hearers[h]);
				held.erase(std::remove_if(held.begin(), held.end(), [h](const Expected &e) { return e.hearer == h; }), held.end());
			} break;
			case 7: {
				// A signal goes and another takes its place.
				delete signals[s];
				signals[s] = new IntSignal;
				held.clear();
			} break;
			case 8: {
				if (rng() % 2) {
					delete hearers[h];
					hearers[h] = new Hearer("h" + std::to_string(h));
				} else {
					hearers[h]->clear_connections();
				}
				forget_hearer(h);
			} break;
			case 9: {
				calls.clear();
				signals[s]->call(s);
				Calls expected;
				for (const Expected &e : held) {
					std::string who = "h" + std::to_string(e.hearer) + ":" + std::to_string(s);
					expected.push_back(e.handler < 0 ? who + "=" + std::to_string(e.value) : who + (e.handler == 0 ? "" : "o"));
				}
				ASSERT_EQ(calls, expected) << step;
			} break;
		}
		ASSERT_EQ(blocks() - before, expected_blocks()) << step;
	}
	// Half the objects go before the signals, the other half after.
	for (int i = 0; i < HEARERS / 2; i++) {
		delete hearers[i];
		forget_hearer(i);
	}
	ASSERT_EQ(blocks() - before, expected_blocks());
	for (IntSignal *s : signals) {
		delete s;
	}
	for (int i = HEARERS / 2; i < HEARERS; i++) {
		delete hearers[i];
	}
	EXPECT_EQ(blocks() - before, 0);
}
