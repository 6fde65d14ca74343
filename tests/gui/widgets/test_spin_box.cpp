// Spin boxes: typed numbers committed by Return or by leaving the field, numbers outside the range clamped and text that is no number refused, the spinner rewriting the field, and owned or shared ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widgets/edit_script.h"
#include "gui/widgets/spin_box.h"
#include "gui/widgets/up_down.h"

using GUI::Point;
using GUI::SpinBox;
using namespace widget_test;

namespace {

struct SpinGui {
	Gui gui{ 200, 60 };
	SpinBox *box;
	SpinGui() {
		gui.skin.set_constant(GUI::C_UPDOWN_ARROW_SIZE, 8);
		gui.skin.set_constant(GUI::C_SPINBOX_LINE_EDIT_MIN_WIDTH, 40);
		box = memnew(SpinBox);
		gui.root->add(box);
		gui.layout();
	}
	std::string field() { return str(box->get_line_edit()->get_text()); }
	GUI::UpDown *spinner() {
		for (GUI::ChildIterator it = box->first_child(); !it.end(); it = box->next_child(it)) {
			if (GUI::UpDown *u = dynamic_cast<GUI::UpDown *>(it.get())) {
				return u;
			}
		}
		return nullptr;
	}
	// Replaces the field's text by typing, as a user would.
	void type(const std::string &p_text) {
		box->get_line_edit()->get_focus();
		play(*box->get_line_edit(), "^ S$ D" + (p_text.empty() ? std::string() : " \"" + p_text));
	}
};

TEST(SpinBox, ANewBoxShowsTheDefaultRangesValue) {
	SpinGui g;
	EXPECT_EQ(g.field(), "0");
	EXPECT_EQ(g.box->get_range()->get_max(), 100);
	EXPECT_EQ(g.box->get_line_edit()->constant(GUI::C_LINE_EDIT_MIN_WIDTH), 40) << "the field's width follows the spin box entry";
}

TEST(SpinBox, TypedNumbersAreCommittedClampedToTheRangeAndOtherTextIsRefused) {
	// From value 20 on 0..100 with step 0.5; the field shows one decimal.
	const struct {
		const char *typed;
		double value;
		const char *shown;
	} cases[] = {
		{ "42", 42, "42.0" },
		{ "42.5", 42.5, "42.5" },
		{ "42.7", 42.5, "42.5" }, // snapped to the step
		{ "0", 0, "0.0" },
		{ "100", 100, "100.0" },
		{ "-0", 0, "0.0" },
		{ "150", 100, "100.0" }, // above the maximum: clamped
		{ "-5", 0, "0.0" }, // below the minimum: clamped
		{ "abc", 20, "20.0" },
		{ "12abc", 20, "20.0" },
		{ "1e3", 20, "20.0" },
		{ "4.5.6", 20, "20.0" },
		{ "", 20, "20.0" },
		{ "-", 20, "20.0" },
		{ ".", 20, "20.0" },
		{ "99999999999999999999999", 100, "100.0" },
		{ "-100000", 0, "0.0" },
		{ "20", 20, "20.0" },
	};
	for (int commit_by_leaving = 0; commit_by_leaving < 2; commit_by_leaving++) {
		for (const auto &c : cases) {
			SCOPED_TRACE(std::string(c.typed) + (commit_by_leaving ? " left" : " entered"));
			SpinGui g;
			g.box->get_range()->set_step(0.5);
			g.box->get_range()->set(20);
			ASSERT_EQ(g.field(), "20.0"); // one decimal, as the step needs
			g.type(c.typed);
			if (commit_by_leaving) {
				g.gui.window.set_focus(nullptr);
			} else {
				play(*g.box->get_line_edit(), "R");
			}
			EXPECT_EQ(g.box->get_range()->get(), c.value);
			EXPECT_EQ(g.field(), c.shown);
		}
	}
}

TEST(SpinBox, PressingTheSpinnerRewritesTheField) {
	SpinGui g;
	GUI::UpDown *u = g.spinner();
	ASSERT_TRUE(u);
	g.box->get_range()->set(7);
	Point at = u->get_global_pos() + Point(1, 1);
	g.gui.window.mouse_button(at, GUI::BUTTON_LEFT, true, 0);
	g.gui.window.mouse_button(at, GUI::BUTTON_LEFT, false, 0);
	EXPECT_EQ(g.box->get_range()->get(), 8);
	EXPECT_EQ(g.field(), "8");
}

TEST(SpinBox, PrefixAndSuffixLeaveTheFieldAlone) {
	SpinGui g;
	g.box->set_preffix("$");
	g.box->set_suffix(" kg");
	g.box->get_range()->set(3);
	EXPECT_EQ(g.field(), "3");
}

// A listener of the range heard before the box, that moves the value on once.
class Nudge : public SignalTarget {
public:
	GUI::RangeBase *range = nullptr;
	void changed(double p_value) {
		if (p_value == 4) {
			range->set(9);
		}
	}
};

TEST(SpinBox, TheFieldShowsTheValueTheRangeKeptAfterNestedChanges) {
	SpinGui g;
	GUI::Range shared;
	Nudge nudge;
	nudge.range = &shared;
	shared.value_changed_signal.connect(Method1<double>(&nudge, &Nudge::changed));
	g.box->set_range(&shared, false);
	shared.set(4);
	EXPECT_EQ(shared.get(), 9);
	EXPECT_EQ(g.field(), "9");
	g.box->set_range(nullptr);
}

class Dying : public GUI::Range {
public:
	bool *gone;
	explicit Dying(bool *p_gone) :
			gone(p_gone) {}
	~Dying() override { *gone = true; }
};

TEST(SpinBox, OwnedRangesGoWithTheBoxAndSharedOnesStay) {
	bool shared_gone = false;
	bool owned_gone = false;
	bool replaced_gone = false;
	bool dropped_gone = false;
	Dying shared(&shared_gone);
	{
		SpinGui g;
		g.box->set_range(&shared, false);
		shared.set(12);
		EXPECT_EQ(g.field(), "12");
		EXPECT_EQ(g.spinner()->get_range(), &shared);
	}
	EXPECT_FALSE(shared_gone);
	shared.set(13); // no box hears it any more
	{
		SpinGui g;
		g.box->set_range(memnew(Dying(&owned_gone)), true);
	}
	EXPECT_TRUE(owned_gone);
	{
		SpinGui g;
		g.box->set_range(memnew(Dying(&replaced_gone)), true);
		g.box->set_range(&shared, false);
		EXPECT_TRUE(replaced_gone);
		// An owned range let go for none is destroyed too; the spinner forgets it.
		g.box->set_range(memnew(Dying(&dropped_gone)), true);
		g.box->set_range(nullptr);
		EXPECT_TRUE(dropped_gone);
		EXPECT_EQ(g.box->get_range(), nullptr);
		EXPECT_EQ(g.spinner()->get_range(), nullptr);
		play(*g.box->get_line_edit(), "\"5 R"); // nothing to commit to
	}
}

TEST(SpinBox, ASharedRangeDestroyedFirstIsLetGo) {
	SpinGui g;
	{
		GUI::Range shared;
		g.box->set_range(&shared, false);
	}
	EXPECT_EQ(g.box->get_range(), nullptr);
	g.type("5");
	play(*g.box->get_line_edit(), "R");
	g.box->set_range(memnew(GUI::Range), true);
	g.box->get_range()->set(6);
	EXPECT_EQ(g.field(), "6");
}

} // namespace
