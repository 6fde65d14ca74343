// Button groups: one pressed member at most, the index reported, and the group kept sound when members go or slots re-enter it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gui/base/keyboard.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/button_group.h"
#include "gui/widgets/check_button.h"

using GUI::BaseButton;
using GUI::ButtonGroup;
using GUI::CheckButton;
using GUI::Point;

namespace {

// Records the group's reports and one member's toggles, in one order.
struct Log : SignalTarget {
	std::vector<std::string> events;
	void current(int p_index) { events.push_back("current " + std::to_string(p_index)); }
	void toggled(bool p_on) { events.push_back(std::string("toggled ") + (p_on ? "on" : "off")); }
};

void click(BaseButton *p_button) {
	p_button->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, true, 0);
	p_button->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, false, 0);
}

int pressed_count(const std::vector<CheckButton *> &p_buttons) {
	int n = 0;
	for (CheckButton *b : p_buttons) {
		n += b->is_pressed();
	}
	return n;
}

struct Three {
	CheckButton a{ "a" }, b{ "b" }, c{ "c" };
	ButtonGroup group;
	Log log;
	Three() {
		group.add_button(&a);
		group.add_button(&b);
		group.add_button(&c);
		group.current_button_changed_signal.connect(Method1<int>(&log, &Log::current));
	}
};

TEST(ButtonGroup, TheFirstMemberStartsPressedAndAClickMovesThePress) {
	Three t;
	EXPECT_TRUE(t.a.is_pressed());
	EXPECT_EQ(t.group.get_current(), 0);
	Log a_log, c_log;
	t.a.toggled_signal.connect(Method1<bool>(&a_log, &Log::toggled));
	t.c.toggled_signal.connect(Method1<bool>(&t.log, &Log::toggled));
	click(&t.c);
	EXPECT_FALSE(t.a.is_pressed());
	EXPECT_TRUE(t.c.is_pressed());
	EXPECT_EQ(t.group.get_current(), 2);
	EXPECT_EQ(t.log.events, (std::vector<std::string>{ "current 2", "toggled on" }));
	EXPECT_TRUE(a_log.events.empty());
	// The pressed member clicked again stays pressed and is reported again.
	click(&t.c);
	EXPECT_TRUE(t.c.is_pressed());
	EXPECT_EQ(t.log.events, (std::vector<std::string>{ "current 2", "toggled on", "current 2", "toggled on" }));
}

TEST(ButtonGroup, SetCurrentOutsideTheListReleasesEveryMember) {
	for (int index : { -1, 3, 1000 }) {
		Three t;
		t.group.set_current(index);
		EXPECT_EQ(t.group.get_current(), -1) << index;
		EXPECT_FALSE(t.a.is_pressed() || t.b.is_pressed() || t.c.is_pressed()) << index;
		EXPECT_EQ(t.log.events, (std::vector<std::string>{ "current " + std::to_string(index) })) << index;
	}
}

TEST(ButtonGroup, RemovingTheMiddleMemberClosesTheIndices) {
	Three t;
	t.group.remove(&t.b);
	t.group.set_current(1);
	EXPECT_TRUE(t.c.is_pressed());
	EXPECT_FALSE(t.a.is_pressed());
	EXPECT_EQ(t.group.get_current(), 1);
	// The removed button keeps its toggle mode and no longer reaches the group.
	click(&t.b);
	EXPECT_TRUE(t.b.is_pressed());
	EXPECT_TRUE(t.c.is_pressed());
	EXPECT_EQ(t.log.events, (std::vector<std::string>{ "current 1" }));
	t.group.remove(&t.b); // not a member: nothing
	t.group.clear();
	EXPECT_EQ(t.group.get_current(), -1);
	click(&t.a);
	EXPECT_EQ(t.log.events.size(), 1u);
}

TEST(ButtonGroup, AMemberAddedPressedIsReleasedWhileAnotherIsPressed) {
	CheckButton a("a"), b("b"), c("c");
	b.set_pressed(true);
	ButtonGroup group;
	group.add_button(&a);
	group.add_button(&b);
	EXPECT_TRUE(a.is_pressed());
	EXPECT_FALSE(b.is_pressed());
	// A pressed newcomer to a group with nothing pressed keeps its press.
	group.set_current(-1);
	c.set_pressed(true);
	group.add_button(&c);
	EXPECT_TRUE(c.is_pressed());
	EXPECT_EQ(group.get_current(), 2);
}

TEST(ButtonGroup, ThePressesOfAnyButtonBecomeToggles) {
	GUI::Button plain("p"), other("q");
	ButtonGroup group;
	group.add_button(&plain);
	group.add_button(&other);
	click(&other);
	EXPECT_TRUE(other.is_pressed());
	EXPECT_FALSE(plain.is_pressed());
}

// Random presses by mouse, keys and set_current against a model of the one current index.
TEST(ButtonGroup, RandomPressSequencesKeepOneMemberPressedAsTheModelSays) {
	std::mt19937 rng(20261216);
	for (int round = 0; round < 40; round++) {
		widget_test::Gui g(200, 200);
		int count = 1 + (int)(rng() % 5);
		std::vector<CheckButton *> buttons;
		for (int i = 0; i < count; i++) {
			CheckButton *b = memnew(CheckButton("x"));
			buttons.push_back(b);
			g.root->add(b);
		}
		g.layout();
		ButtonGroup group;
		Log log;
		group.current_button_changed_signal.connect(Method1<int>(&log, &Log::current));
		for (CheckButton *b : buttons) {
			group.add_button(b);
		}
		int model = 0;
		std::vector<std::string> reports;
		for (int step = 0; step < 60; step++) {
			int which = (int)(rng() % count);
			switch (rng() % 4) {
				case 0:
					click(buttons[which]);
					break;
				case 1:
					buttons[which]->get_focus();
					g.window.key(' ', GUI::KEY_SPACE, true, false, 0);
					g.window.key(' ', GUI::KEY_SPACE, false, false, 0);
					break;
				case 2: {
					// Through the window: the button's own rectangle, as laid out.
					Point at = buttons[which]->get_global_pos() + Point(2, 2);
					g.window.mouse_button(at, GUI::BUTTON_LEFT, true, 0);
					g.window.mouse_button(at, GUI::BUTTON_LEFT, false, 0);
					break;
				}
				case 3:
					which = (int)(rng() % (count + 2)) - 1;
					group.set_current(which);
					break;
			}
			model = which >= 0 && which < count ? which : -1;
			reports.push_back("current " + std::to_string(which));
			ASSERT_EQ(group.get_current(), model) << "round " << round << " step " << step;
			ASSERT_EQ(pressed_count(buttons), model < 0 ? 0 : 1) << "round " << round << " step " << step;
		}
		EXPECT_EQ(log.events, reports) << round;
	}
}

// A slot of the group's signal that clicks another member.
struct Reenter : SignalTarget {
	BaseButton *other = nullptr;
	ButtonGroup *group = nullptr;
	int calls = 0;
	void clicked_from_slot(int) {
		if (calls++ == 0) {
			click(other);
			group->set_current(0); // ignored while the group runs
		}
	}
};

TEST(ButtonGroup, AMemberClickedFromTheGroupsOwnSignalDoesNotStayPressedBesideTheCurrent) {
	Three t;
	Reenter r;
	r.other = &t.b;
	r.group = &t.group;
	t.group.current_button_changed_signal.connect(Method1<int>(&r, &Reenter::clicked_from_slot));
	click(&t.c);
	EXPECT_TRUE(t.c.is_pressed());
	EXPECT_FALSE(t.b.is_pressed());
	EXPECT_FALSE(t.a.is_pressed());
	EXPECT_EQ(t.group.get_current(), 2);
}

TEST(ButtonGroup, AMemberDestroyedWhileInTheGroupIsNeverReachedAgain) {
	Three t;
	CheckButton *gone = memnew(CheckButton("d"));
	t.group.add_button(gone);
	memdelete(gone);
	t.group.set_current(3); // the gone member's place: every live member released
	EXPECT_EQ(t.group.get_current(), -1);
	t.group.set_current(1);
	EXPECT_EQ(t.group.get_current(), 1);
	t.group.remove(gone);
	t.group.clear();
}

// A slot that destroys the group that calls it.
struct GroupDeleter : SignalTarget {
	ButtonGroup *group = nullptr;
	void remove(int) {
		memdelete(group);
		group = nullptr;
	}
};

TEST(ButtonGroup, ASlotMayDestroyTheGroupDuringItsSignal) {
	CheckButton a("a"), b("b");
	GroupDeleter d;
	d.group = memnew(ButtonGroup);
	d.group->add_button(&a);
	d.group->add_button(&b);
	d.group->current_button_changed_signal.connect(Method1<int>(&d, &GroupDeleter::remove));
	click(&b);
	EXPECT_EQ(d.group, nullptr);
	EXPECT_TRUE(b.is_pressed());
	EXPECT_FALSE(a.is_pressed());
	click(&a); // no group any more: a plain toggle
	EXPECT_TRUE(a.is_pressed());
}

TEST(ButtonGroup, RecordsRelayTheirActivation) {
	ButtonGroup::ButtonList record;
	EXPECT_EQ(record.next, nullptr);
	EXPECT_EQ(record.button, nullptr);
	struct Seen : SignalTarget {
		ButtonGroup::ButtonList *got = nullptr;
		void on(ButtonGroup::ButtonList *p_record) { got = p_record; }
	} seen;
	record.activated_signal.connect(Method1<ButtonGroup::ButtonList *>(&seen, &Seen::on));
	record.activated();
	EXPECT_EQ(seen.got, &record);
	// A record the group does not hold makes no member current.
	Three t;
	t.group.activated(&record);
	EXPECT_EQ(t.group.get_current(), -1);
	EXPECT_EQ(t.log.events, (std::vector<std::string>{ "current -1" }));
}

} // namespace
