// Centre, fixed and stack containers: slots worked out from their rules, what each measures, the stack's indices, shown child and signal (also against models over random runs, one with deletes during a raise), and refused children.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/containers/center_container.h"
#include "gui/containers/fixed_container.h"
#include "gui/containers/stack_container.h"
#include "gui/containers/layout_test_support.h"

using GUI::Point;
using GUI::Rect;

using namespace layout_test;

namespace {

struct CenterCase {
	const char *name;
	// The room given to the container, then the child's minimum.
	Point size, min;
	bool expand_h, expand_v, fill_h, fill_v;
};

const CenterCase center_cases[] = {
	{ "centred", Point(100, 50), Point(20, 10), false, false, true, true },
	{ "odd remainder truncates", Point(101, 51), Point(20, 10), false, false, true, true },
	{ "expands across", Point(100, 50), Point(20, 10), true, false, true, true },
	{ "expands both", Point(100, 50), Point(20, 10), true, true, true, true },
	{ "expands but cannot fill", Point(100, 50), Point(20, 10), true, true, false, false },
	{ "larger than the room", Point(10, 6), Point(21, 13), false, false, true, true },
};

// Separates two results: the slot, whose size the child is told, and the rectangle, which shrinks
// to the minimum inside the slot on an axis the child cannot fill.
TEST(CenterContainer, TheChildSitsInTheSlotOfTheRules) {
	for (const CenterCase &c : center_cases) {
		GUI::CenterContainer *center = memnew(GUI::CenterContainer);
		Gui g(center);
		SizedWidget *w = memnew(SizedWidget(c.min));
		w->set_fill_horizontal(c.fill_h);
		w->set_fill_vertical(c.fill_v);
		center->set_frame(w);
		center->set_expand_h(c.expand_h);
		center->set_expand_v(c.expand_v);
		EXPECT_EQ(center->has_expand_h(), c.expand_h);
		EXPECT_EQ(center->has_expand_v(), c.expand_v);
		g.window.set_size(c.size);
		// Without expansion the slot is the minimum, centred with truncation: (101 - 20) / 2 is
		// 40. When the room is too small the position turns negative, (10 - 21) / 2 = -5.
		Rect slot(Point((c.size.x - c.min.x) / 2, (c.size.y - c.min.y) / 2), c.min);
		if (c.expand_h) {
			slot.pos.x = 0;
			slot.size.x = c.size.x;
		}
		if (c.expand_v) {
			slot.pos.y = 0;
			slot.size.y = c.size.y;
		}
		// The slot is kept apart because the child is told the slot's size, not that of the
		// narrowed rectangle.
		Rect want = slot;
		// Matters only together with expansion; otherwise the slot already has the minimum size
		// and nothing moves. Expanded to 100 wide, a child of 20 sits at 40.
		if (!c.fill_h) {
			want.pos.x = slot.pos.x + (slot.size.x - c.min.x) / 2;
			want.size.x = c.min.x;
		}
		if (!c.fill_v) {
			want.pos.y = slot.pos.y + (slot.size.y - c.min.y) / 2;
			want.size.y = c.min.y;
		}
		EXPECT_EQ(element_rect(center, w), want) << c.name;
		EXPECT_EQ(w->told, slot.size) << c.name;
		// Expansion must not change what the container measures.
		EXPECT_EQ(center->get_minimum_size(), c.min) << c.name;
	}
}

TEST(CenterContainer, ASecondChildIsRefusedAndTheFirstStays) {
	GUI::CenterContainer *center = memnew(GUI::CenterContainer);
	Gui g(center);
	EXPECT_EQ(center->get_minimum_size(), Point());
	BlockWidget *first = memnew(BlockWidget(Point(5, 5)));
	BlockWidget *second = memnew(BlockWidget(Point(9, 9)));
	center->set_frame(first);
	test_support::ReportCapture capture;
	center->set_frame(second);
	EXPECT_TRUE(has_report(capture, "Only ONE child allowed into CenterContainers..."));
	EXPECT_TRUE(center->is_child(first));
	EXPECT_FALSE(center->is_child(second));
	// The refused child never became part of the container, so the test has to free it itself.
	memdelete(second);
}

TEST(FixedContainer, ChildrenSitAtTheirRequestsRaisedToTheirMinimums) {
	GUI::FixedContainer *fixed = memnew(GUI::FixedContainer);
	Gui g(fixed);
	SizedWidget *a = memnew(SizedWidget(Point(10, 10)));
	SizedWidget *b = memnew(SizedWidget(Point(30, 5)));
	SizedWidget *hidden = memnew(SizedWidget(Point(4, 4)));
	// Asks for less height than the minimum of 10. Each axis is raised on its own, so 20x3 is laid
	// out as 20x10.
	fixed->add_frame(a, Point(5, 6), Point(20, 3));
	// No size is requested here, so the child ends up at its minimum of 30x5.
	fixed->add_frame(b, Point(50, 40));
	fixed->add_frame(hidden, Point(150, 100), Point(8, 9));
	hidden->hide();
	// Minimum: widest right edge 150 + 8, lowest bottom 100 + 9, the hidden child included.
	EXPECT_EQ(fixed->get_minimum_size(), Point(158, 109));
	g.window.set_size(Point(70, 50)); // the container's own size plays no part
	EXPECT_EQ(element_rect(fixed, a), Rect(Point(5, 6), Point(20, 10)));
	EXPECT_EQ(a->told, Point(20, 10));
	EXPECT_EQ(element_rect(fixed, b), Rect(Point(50, 40), Point(30, 5)));
	EXPECT_EQ(fixed->get_child_pos(a), Point(5, 6));
	// The getter returns the request as stored, not the raised size that the layout used.
	EXPECT_EQ(fixed->get_child_size(a), Point(20, 3));
	fixed->set_child_pos(hidden, Point(1, 2));
	fixed->set_child_size(hidden, Point(3, 3));
	EXPECT_EQ(fixed->get_child_pos(hidden), Point(1, 2));
	// Needs no new layout. The hidden child now reaches only 1 + 4 and 2 + 4, so b decides both
	// axes: 50 + 30 and 40 + 5.
	EXPECT_EQ(fixed->get_minimum_size(), Point(80, 45));
	BlockWidget stranger;
	// Setting the position of a frame that is not a child has no effect, and asking for one yields
	// a zero point.
	fixed->set_child_pos(&stranger, Point(9, 9));
	EXPECT_EQ(fixed->get_child_pos(&stranger), Point());
	EXPECT_EQ(fixed->get_child_size(nullptr), Point());
}

TEST(FixedContainer, ARefusedAddStoresNothing) {
	GUI::FixedContainer *fixed = memnew(GUI::FixedContainer);
	Gui g(fixed);
	BlockWidget *a = memnew(BlockWidget(Point(1, 1)));
	fixed->add_frame(a, Point(3, 4));
	test_support::ReportCapture capture;
	fixed->add_frame(a, Point(70, 70), Point(9, 9));
	EXPECT_EQ(fixed->get_child_pos(a), Point(3, 4));
	EXPECT_EQ(fixed->get_child_size(a), Point());
	// Position 3,4 plus the minimum 1,1. Had the refused add been stored, the result would be
	// 79,79.
	EXPECT_EQ(fixed->get_minimum_size(), Point(4, 5));
}

// Records child_raised_signal.
struct RaiseLog : public SignalTarget {
	// Indices in the order they were emitted, so a missing or repeated signal shows as well as a
	// wrong value.
	std::vector<int> raised;
	void on_raised(int p_index) { raised.push_back(p_index); }
};

// Which of the frames are shown, as a string of 0 and 1 in the given order.
std::string shown(const std::vector<GUI::Frame *> &p_frames) {
	std::string s;
	for (GUI::Frame *f : p_frames) {
		s += f->is_visible() ? '1' : '0';
	}
	return s;
}

TEST(StackContainer, IndicesFollowTheOrderOfAdditionAndOneIsShown) {
	GUI::StackContainer *stack = memnew(GUI::StackContainer);
	Gui g(stack);
	RaiseLog log;
	// Connected before the first add, so the log would also catch a signal sent by adding; the
	// expected logs below contain none.
	stack->child_raised_signal.connect(Method1<int>(&log, &RaiseLog::on_raised));
	BlockWidget *a = memnew(BlockWidget(Point(10, 20)));
	BlockWidget *b = memnew(BlockWidget(Point(30, 5)));
	BlockWidget *c = memnew(BlockWidget(Point(1, 1)));
	stack->add_frame(a);
	stack->add_frame(b);
	stack->add_frame(c);
	std::vector<GUI::Frame *> abc = { a, b, c };
	// The first child of an empty stack is shown, and those added after it without raise start
	// hidden.
	EXPECT_EQ(shown(abc), "100");
	// Only the shown child is measured; the width of 30 of the hidden b does not count.
	EXPECT_EQ(stack->get_minimum_size(), Point(10, 20));
	stack->raise(2);
	EXPECT_EQ(shown(abc), "001");
	// Raising the child that is already shown still emits its index again.
	stack->raise(2);
	EXPECT_EQ(log.raised, (std::vector<int>{ 2, 2 }));
	// An index out of range hides every child and emits nothing.
	stack->raise(7);
	EXPECT_EQ(shown(abc), "000");
	stack->raise(-1);
	EXPECT_EQ(log.raised, (std::vector<int>{ 2, 2 }));
	stack->raise_frame(b);
	EXPECT_EQ(shown(abc), "010");
	BlockWidget stranger;
	// Unlike an index out of range, an unknown frame does emit, with -1, after hiding all
	// children.
	stack->raise_frame(&stranger);
	EXPECT_EQ(shown(abc), "000");
	EXPECT_EQ(log.raised, (std::vector<int>{ 2, 2, 1, -1 }));

	// D added with raise: the others hidden, D shown at index 0, the rest move up one.
	stack->raise(0);
	BlockWidget *d = memnew(BlockWidget(Point(2, 2)));
	stack->add_frame(d, true);
	std::vector<GUI::Frame *> dabc = { d, a, b, c };
	EXPECT_EQ(shown(dabc), "1000");
	// Drops the 0 logged by raise(0) above, leaving only the two raises that follow.
	log.raised.clear();
	stack->raise(3);
	EXPECT_EQ(shown(dabc), "0001");
	stack->raise(1);
	EXPECT_EQ(shown(dabc), "0100");
	EXPECT_EQ(log.raised, (std::vector<int>{ 3, 1 }));
}

TEST(StackContainer, ShownChildrenFillTheContentArea) {
	GUI::StackContainer *stack = memnew(GUI::StackContainer);
	Gui g(stack);
	SizedWidget *a = memnew(SizedWidget(Point(10, 20)));
	SizedWidget *b = memnew(SizedWidget(Point(30, 5)));
	a->set_fill_horizontal(false);
	stack->add_frame(a);
	stack->add_frame(b);
	g.window.set_size(Point(90, 60));
	// The stack gives a shown child the whole area even though it cannot fill horizontally; there
	// is no centring here.
	EXPECT_EQ(element_rect(stack, a), Rect(Point(), Point(90, 60)));
	EXPECT_EQ(a->told, Point(90, 60));
	// The hidden child was told no size, so it was not laid out.
	EXPECT_EQ(b->told, Point());
}

TEST(StackContainer, AnEmptyStackRaisesNothingAndRaisingAStrangerEmitsMinusOne) {
	GUI::StackContainer *stack = memnew(GUI::StackContainer);
	Gui g(stack);
	RaiseLog log;
	stack->child_raised_signal.connect(Method1<int>(&log, &RaiseLog::on_raised));
	stack->raise(0);
	stack->raise_frame(nullptr);
	// The single entry comes from raise_frame(nullptr); raise(0) on an empty stack adds none.
	EXPECT_EQ(log.raised, (std::vector<int>{ -1 }));
	EXPECT_EQ(stack->get_minimum_size(), Point());
}

TEST(StackContainer, ARefusedAddLeavesTheFramesAsTheyWere) {
	GUI::StackContainer *stack = memnew(GUI::StackContainer);
	Gui g(stack);
	BlockWidget *a = memnew(BlockWidget(Point(1, 1)));
	stack->add_frame(a);
	test_support::ReportCapture capture;
	// A successful add with raise hides the other children. A refused one must not get that far,
	// or a would vanish.
	stack->add_frame(a, true);
	EXPECT_TRUE(a->is_visible());
	// Without raise, a newcomer to a stack that has children gets hidden. The refusal must come
	// first, or the stack would hide itself.
	stack->add_frame(stack, false);
	EXPECT_TRUE(stack->is_visible());
}

// Adds with and without raise, raises, shows and hides of single children
// from outside, and deletes, at random: which children are shown and what the
// signal reports match a model of the list walked from index 0.
TEST(StackContainer, ShownChildrenAndReportsFollowAWalkingModelOverRandomRuns) {
	GUI::StackContainer *stack = memnew(GUI::StackContainer);
	Gui g(stack);
	RaiseLog log;
	stack->child_raised_signal.connect(Method1<int>(&log, &RaiseLog::on_raised));
	struct Child {
		GUI::Frame *frame;
		bool visible;
	};
	std::vector<Child> model; // index 0 first
	std::vector<int> expected_raised;
	// Shows the first match and hides the rest, returning its index or -1. A frame, when given,
	// takes precedence over the index; -1 with null matches nothing and hides everything.
	auto model_show_only = [&model](int p_index, GUI::Frame *p_frame) {
		int found = -1;
		for (size_t i = 0; i < model.size(); i++) {
			bool match = p_frame ? model[i].frame == p_frame : (int)i == p_index;
			model[i].visible = match && found < 0;
			if (model[i].visible) {
				found = (int)i;
			}
		}
		return found;
	};
	// A fixed seed repeats the same run each time, so a failing step number can be reproduced.
	unsigned seed = 99;
	auto next = [&seed](int p_bound) {
		// Unsigned arithmetic wraps without undefined behaviour. The shift drops the low bits,
		// which repeat quickly in such a generator. The bound must be positive.
		seed = seed * 1103515245u + 12345u;
		return (int)((seed >> 8) % (unsigned)p_bound);
	};
	for (int step = 0; step < 4000; step++) {
		int op = next(8);
		int n = (int)model.size();
		// An empty model forces an add, so the branches below can call next(n) without a bound of
		// zero.
		if (op <= 1 || n == 0) {
			BlockWidget *f = memnew(BlockWidget(Point(1, 1)));
			bool raise = next(2) == 1;
			stack->add_frame(f, raise);
			if (raise) {
				// An add with raise hides all the others and then goes in front, moving every
				// existing index up by one. No signal is expected for it.
				model_show_only(-1, nullptr);
				model.insert(model.begin(), Child{ f, true });
			} else {
				// n was taken before the add, so only the first child of an empty stack starts
				// shown.
				model.push_back(Child{ f, n == 0 });
			}
		} else if (op == 2) {
			// Yields -1 up to n, which covers one invalid index on either side of the valid ones.
			int i = next(n + 2) - 1;
			stack->raise(i);
			int found = model_show_only(i, nullptr);
			if (found >= 0) {
				expected_raised.push_back(found);
			}
		} else if (op == 3) {
			int i = next(n + 1);
			// The draw i == n stands for a null frame, for which the expected signal is -1.
			GUI::Frame *f = i < n ? model[i].frame : nullptr;
			stack->raise_frame(f);
			expected_raised.push_back(f ? model_show_only(-1, f) : model_show_only(-1, nullptr));
		} else if (op == 4 || op == 5) {
			int i = next(n);
			bool visible = op == 4;
			if (visible) {
				// Done behind the stack's back, so several children or none may be shown when the
				// next raise comes.
				model[i].frame->show();
			} else {
				model[i].frame->hide();
			}
			model[i].visible = visible;
		} else {
			int i = next(n);
			memdelete(model[i].frame);
			// Deleting the shown child brings no other one forward; the visibility of the rest
			// stays as it is.
			model.erase(model.begin() + i);
		}
		std::string want, got;
		for (const Child &c : model) {
			want += c.visible ? '1' : '0';
			got += c.frame->is_visible() ? '1' : '0';
		}
		// Stops at the first difference, since every later step would build on a state that is
		// already wrong.
		ASSERT_EQ(got, want) << "step " << step;
		// Compares the complete log at each step, so an extra signal is caught at the step that
		// sent it.
		ASSERT_EQ(log.raised, expected_raised) << "step " << step;
		int walked = 0;
		for (GUI::Container::Element *e = stack->get_element_list(); e; e = e->next) {
			walked += e->frame && e->frame->is_visible() ? 1 : 0;
		}
		ASSERT_EQ(stack->visible_child_count(), walked) << "step " << step;
	}
}

// A child that, once hidden while armed, deletes its victim: a delete in the
// middle of a raise's walk, whose slot still takes an index until it ends.
class DeletingWhenHidden : public BlockWidget {
public:
	using BlockWidget::BlockWidget;
	GUI::Frame *victim = nullptr;
	bool fired = false;
	// The hook works because hiding a child reaches this method with is_visible() already false.
	void check_minimum_size() override {
		if (victim && !is_visible()) {
			GUI::Frame *v = victim;
			// Cleared before the delete so that being called again while the victim is removed
			// cannot delete it twice.
			victim = nullptr;
			fired = true;
			memdelete(v);
		}
		BlockWidget::check_minimum_size();
	}
};

// Raises by index (in and out of range) and by frame over a stack of many
// children with adds at both ends, deletes, and children shown and hidden from
// outside (so that several may be shown), some raises deleting a child from
// within: which are shown and what the signal reports match a model walked
// from index 0, in which a child deleted during the walk keeps its slot.
TEST(StackContainer, RaisesFollowAWalkingModelWithDeletesDuringTheWalk) {
	GUI::StackContainer *stack = memnew(GUI::StackContainer);
	Gui g(stack);
	RaiseLog log;
	stack->child_raised_signal.connect(Method1<int>(&log, &RaiseLog::on_raised));
	struct Slot {
		GUI::Frame *frame; // null: deleted during the walk
		bool visible;
	};
	std::vector<Slot> model; // index 0 first
	std::vector<int> expected_raised;
	// Both variables live outside the lambda because the model must reproduce the same delete and
	// tell the loop whether it took place.
	DeletingWhenHidden *armed = nullptr;
	GUI::Frame *armed_victim = nullptr;
	auto model_show_only = [&](int p_index, GUI::Frame *p_frame) {
		int found = -1;
		for (size_t i = 0; i < model.size(); i++) {
			Slot &c = model[i];
			// A deleted slot still uses up its index but can no longer match or be shown.
			if (!c.frame) {
				continue;
			}
			bool match = p_frame ? c.frame == p_frame : (int)i == p_index;
			if (match && found < 0) {
				found = (int)i;
				c.visible = true;
			} else if (c.visible) {
				c.visible = false;
				if (c.frame == armed && armed_victim) {
					for (Slot &v : model) {
						if (v.frame == armed_victim) {
							// Emptied, not erased, so later slots keep their index. If child 0
							// deletes child 1 during raise(3), the child in slot 3 is still raised
							// and 3 is reported, although it ends up at index 2.
							v.frame = nullptr;
						}
					}
					armed_victim = nullptr;
				}
			}
		}
		// The empty slots are closed up only after the walk, so the next operation sees dense
		// indices again.
		std::vector<Slot> kept;
		for (const Slot &c : model) {
			if (c.frame) {
				kept.push_back(c);
			}
		}
		model.swap(kept);
		return found;
	};
	unsigned seed = 7;
	auto next = [&seed](int p_bound) {
		seed = seed * 1103515245u + 12345u;
		return (int)((seed >> 8) % (unsigned)p_bound);
	};
	for (int step = 0; step < 6000; step++) {
		int op = next(10);
		int n = (int)model.size();
		// Keeps at least two children for the other branches, which need an armed child and a
		// different victim.
		if (op <= 2 || n < 2) {
			DeletingWhenHidden *f = memnew(DeletingWhenHidden(Point(1, 1)));
			bool raise = next(3) == 0;
			stack->add_frame(f, raise);
			if (raise) {
				model_show_only(-1, nullptr);
				model.insert(model.begin(), Slot{ f, true });
			} else {
				model.push_back(Slot{ f, n == 0 });
			}
		} else if (op <= 5) {
			// Now and then a shown child deletes another as the raise hides it.
			armed = nullptr;
			armed_victim = nullptr;
			if (next(4) == 0) {
				int a = next(n);
				// Draws from one fewer and steps over a, so the two always differ. With n = 4 and
				// a = 1, the draws 0, 1, 2 become 0, 2, 3.
				int v = next(n - 1);
				v += v >= a ? 1 : 0;
				// The cast holds because every child in this test is created as a
				// DeletingWhenHidden.
				armed = static_cast<DeletingWhenHidden *>(model[a].frame);
				armed_victim = model[v].frame;
				armed->victim = armed_victim;
			}
			int found;
			if (op <= 4) {
				int i = next(n + 2) - 1;
				stack->raise(i);
				// Runs after the real raise, when the victim may be gone already. The model
				// therefore only compares frame addresses and must not dereference them.
				found = model_show_only(i, nullptr);
				if (found >= 0) {
					expected_raised.push_back(found);
				}
			} else {
				int i = next(n + 1);
				GUI::Frame *f = i < n ? model[i].frame : nullptr;
				stack->raise_frame(f);
				found = model_show_only(-1, f);
				// A target deleted before the walk reached it is not found, so -1 is expected for
				// it just as for null.
				expected_raised.push_back(f ? found : -1);
			}
			if (armed) {
				// Disarmed after each raise; otherwise a later hide from outside would delete a
				// child the model still holds.
				armed->victim = nullptr;
				bool fired = armed->fired;
				armed->fired = false;
				// The model clears armed_victim exactly when it carried out the delete, so the
				// real child must have fired in the same cases.
				ASSERT_EQ(fired, armed_victim == nullptr) << "step " << step;
				if (!fired) {
					armed_victim = nullptr;
				}
			}
			armed = nullptr;
		} else if (op <= 7) {
			int i = next(n);
			bool visible = op == 6;
			if (visible) {
				model[i].frame->show();
			} else {
				model[i].frame->hide();
			}
			model[i].visible = visible;
		} else {
			int i = next(n);
			memdelete(model[i].frame);
			model.erase(model.begin() + i);
		}
		std::string want, got;
		for (const Slot &c : model) {
			want += c.visible ? '1' : '0';
			got += c.frame->is_visible() ? '1' : '0';
		}
		ASSERT_EQ(got, want) << "step " << step;
		ASSERT_EQ(log.raised, expected_raised) << "step " << step;
		ASSERT_EQ(stack->visible_child_count(), (int)std::count(want.begin(), want.end(), '1')) << "step " << step;
	}
}

} // namespace
