// Signals holding many connections: random connects, refusals, disconnects and target deaths held against a model list of the connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/signals/signals.h"
#include "types/signals/signals_test_support.h"

using namespace signals_test;
using test_support::ReportCapture;

namespace {

using SignalManyTest = SignalsFixture;

std::vector<std::string> heard;

struct Hearer : public SignalTarget {
	int number = 0;
	explicit Hearer(int p_number) :
			number(p_number) {}
	void a(int p_value) { heard.push_back(std::to_string(number) + ".a(" + std::to_string(p_value) + ")"); }
	void b(int p_value) { heard.push_back(std::to_string(number) + ".b(" + std::to_string(p_value) + ")"); }
	void bound(int p_value, int p_tag) {
		heard.push_back(std::to_string(number) + ".bound(" + std::to_string(p_value) + ",#" + std::to_string(p_tag) + ")");
	}
};

// What the signal should hold: every connection made, in connection order.
struct ModelConnection {
	int id;
	int hearer; // the hearer's number
	int kind; // 0: a, 1: b, 2: bound
	int tag;
	bool live;
};

struct Model {
	std::vector<ModelConnection> list;

	const ModelConnection *live_plain(int p_hearer, int p_kind) const {
		for (const ModelConnection &c : list) {
			if (c.live && c.kind == p_kind && c.hearer == p_hearer) {
				return &c;
			}
		}
		return nullptr;
	}
	std::vector<std::string> emission(int p_value) const {
		std::vector<std::string> out;
		for (const ModelConnection &c : list) {
			if (!c.live) {
				continue;
			}
			std::string who = std::to_string(c.hearer);
			if (c.kind == 2) {
				out.push_back(who + ".bound(" + std::to_string(p_value) + ",#" + std::to_string(c.tag) + ")");
			} else {
				out.push_back(who + (c.kind == 0 ? ".a(" : ".b(") + std::to_string(p_value) + ")");
			}
		}
		return out;
	}
	int live_count() const {
		int n = 0;
		for (const ModelConnection &c : list) {
			n += c.live;
		}
		return n;
	}
};

Method1<int> plain_method(Hearer *p_hearer, int p_kind) {
	return p_kind == 0 ? Method1<int>(p_hearer, &Hearer::a) : Method1<int>(p_hearer, &Hearer::b);
}

// Seeded runs that grow the signal past a few hundred connections and shrink
// it again, so that every operation meets both small and large lists.
TEST_F(SignalManyTest, RandomOperationsAgreeWithAModelList) {
	for (unsigned seed : { 1u, 2u, 3u, 4u }) {
		std::mt19937 rng(seed);
		const int hearer_slots = 40;
		std::vector<std::unique_ptr<Hearer> > hearers;
		int next_number = 0;
		for (int i = 0; i < hearer_slots; i++) {
			hearers.emplace_back(new Hearer(next_number++));
		}
		Model model;
		Signal<Method1<int> > other;
		int foreign = other.connect(Method1<int>(hearers[0].get(), &Hearer::a));
		{
			Signal<Method1<int> > signal;
			int tag = 0;
			int most_live = 0;
			for (int step = 0; step < 6000; step++) {
				most_live = std::max(most_live, model.live_count());
				// Grow for the first half, then shrink.
				bool growing = (step / 1500) % 2 == 0;
				int op = std::uniform_int_distribution<int>(0, 99)(rng);
				int slot = std::uniform_int_distribution<int>(0, hearer_slots - 1)(rng);
				Hearer *h = hearers[slot].get();
				std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
				if (op < (growing ? 45 : 5)) {
					int kind = std::uniform_int_distribution<int>(0, 1)(rng);
					int expected_id = SignalBase::connection_count;
					int id = signal.connect(plain_method(h, kind));
					if (model.live_plain(h->number, kind)) {
						ASSERT_EQ(id, -1) << where;
						ASSERT_EQ(SignalBase::connection_count, expected_id) << where;
					} else {
						ASSERT_EQ(id, expected_id) << where;
						model.list.push_back({ id, h->number, kind, 0, true });
					}
				} else if (op < (growing ? 75 : 10)) {
					int expected_id = SignalBase::connection_count;
					int id = signal.connect(Method1<int>(Method2<int, int>(h, &Hearer::bound), tag));
					ASSERT_EQ(id, expected_id) << where;
					model.list.push_back({ id, h->number, 2, tag, true });
					tag++;
				} else if (op < 88) {
					// By id: a live one, one already gone, or another signal's.
					int id = foreign;
					ModelConnection *target = nullptr;
					std::vector<ModelConnection *> live;
					for (ModelConnection &c : model.list) {
						if (c.live) {
							live.push_back(&c);
						}
					}
					int pick = std::uniform_int_distribution<int>(0, 9)(rng);
					if (!growing && !live.empty() && pick > 1) {
						target = live[std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng)];
						id = target->id;
					} else if (!model.list.empty() && pick > 0) {
						target = &model.list[std::uniform_int_distribution<size_t>(0, model.list.size() - 1)(rng)];
						id = target->id;
					}
					ReportCapture capture;
					signal.disconnect(id);
					if (target && target->live) {
						ASSERT_TRUE(capture.reports().empty()) << where;
						target->live = false;
					} else {
						ASSERT_EQ(capture.texts(), std::vector<std::string>{ "Invalid connection count." }) << where;
					}
				} else if (op < 95) {
					int kind = std::uniform_int_distribution<int>(0, 1)(rng);
					for (ModelConnection &c : model.list) {
						if (c.live && c.kind == kind && c.hearer == h->number) {
							c.live = false;
							break;
						}
					}
					signal.disconnect(plain_method(h, kind));
				} else if (op < 97) {
					// The signal lets go of every connection to the hearer, which stays.
					for (ModelConnection &c : model.list) {
						if (c.hearer == h->number) {
							c.live = false;
						}
					}
					signal.remove_target(h);
				} else if (op < 98) {
					// The hearer goes; a new one takes its place.
					for (ModelConnection &c : model.list) {
						if (c.hearer == h->number) {
							c.live = false;
						}
					}
					hearers[slot].reset(new Hearer(next_number++));
				} else {
					heard.clear();
					signal.call(step);
					ASSERT_EQ(heard, model.emission(step)) << where;
				}
			}
			heard.clear();
			signal.call(-1);
			EXPECT_EQ(heard, model.emission(-1)) << seed;
			// Both sides of the size at which the signal starts to index.
			EXPECT_GT(most_live, 300) << seed;
			EXPECT_LT(model.live_count(), 100) << seed;
		}
		// The signal is gone: every hearer is free of it, and the other signal still reaches its own.
		heard.clear();
		other.call(7);
		std::vector<std::string> expected;
		if (hearers[0]->number == 0) {
			expected.push_back("0.a(7)");
		}
		EXPECT_EQ(heard, expected) << seed;
	}
}

// During an emission of a signal with many connections, the first slot
// disconnects the last hundred by id and connects more: the emission skips
// the ones removed and leaves the new ones to the next.
void drop_and_add(Signal<Method1<int> > *p_signal, std::vector<int> *p_ids, Hearer *p_hearer, int p_value) {
	for (int i = 0; i < 100; i++) {
		p_signal->disconnect(p_ids->back());
		p_ids->pop_back();
	}
	for (int i = 0; i < 5; i++) {
		p_ids->push_back(p_signal->connect(Method1<int>(Method2<int, int>(p_hearer, &Hearer::bound), 1000 + i)));
	}
	(void)p_value;
}

struct Dropper : public SignalTarget {
	Signal<Method1<int> > *signal = nullptr;
	std::vector<int> *ids = nullptr;
	Hearer *hearer = nullptr;
	bool done = false;
	void run(int p_value) {
		if (!done) {
			done = true;
			drop_and_add(signal, ids, hearer, p_value);
		}
	}
};

TEST_F(SignalManyTest, RemovalsAndAdditionsDuringAnEmissionOfManyWaitTheirTurn) {
	Signal<Method1<int> > signal;
	Hearer hearer(5);
	Dropper dropper;
	std::vector<int> ids;
	dropper.signal = &signal;
	dropper.ids = &ids;
	dropper.hearer = &hearer;
	signal.connect(Method1<int>(&dropper, &Dropper::run));
	for (int i = 0; i < 400; i++) {
		ids.push_back(signal.connect(Method1<int>(Method2<int, int>(&hearer, &Hearer::bound), i)));
	}
	heard.clear();
	signal.call(1);
	std::vector<std::string> expected;
	for (int i = 0; i < 300; i++) {
		expected.push_back("5.bound(1,#" + std::to_string(i) + ")");
	}
	EXPECT_EQ(heard, expected);
	heard.clear();
	signal.call(2);
	expected.clear();
	for (int i = 0; i < 300; i++) {
		expected.push_back("5.bound(2,#" + std::to_string(i) + ")");
	}
	for (int i = 0; i < 5; i++) {
		expected.push_back("5.bound(2,#" + std::to_string(1000 + i) + ")");
	}
	EXPECT_EQ(heard, expected);
	// Every id given out still disconnects exactly its own connection.
	for (int i = (int)ids.size() - 1; i >= 0; i -= 2) {
		signal.disconnect(ids[i]);
		expected.erase(expected.begin() + i);
	}
	heard.clear();
	signal.call(2);
	EXPECT_EQ(heard, expected);
}

} // namespace
