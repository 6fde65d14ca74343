// The event translator: engine input events reach a root window's frames with the toolkit's positions, buttons, keys and modifier masks, in the engine's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/keyboard.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/gui_test_support.h"
#include "gui/image_painter.h"
#include "gui_bindings/gui_event_translator.h"

using GUI::Point;

namespace {

// Fills the root window and logs what reaches it, modifier masks included.
class Recorder : public GUI::Widget {
public:
	// One line of text per call, in order of arrival, so a single vector comparison checks the
	// values, the number of calls and their order together.
	std::vector<std::string> log;
	// The recorder must accept focus, since the scene gives it the focus and key events are
	// expected to arrive there.
	Recorder() { set_focus_mode(GUI::FOCUS_ALL); }
	// The same 100 by 80 as the scene's painter and root window, so the recorder fills the window
	// and the positions it logs equal the positions in the events.
	GUI::Point get_minimum_size_internal() override { return Point(100, 80); }
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_mod) override {
		log.push_back("button " + std::to_string(p_pos.x) + "," + std::to_string(p_pos.y) + " " + std::to_string(p_button) +
				(p_pressed ? " down " : " up ") + std::to_string(p_mod));
	}
	void mouse_doubleclick(const Point &p_pos, int p_mod) override {
		log.push_back("double " + std::to_string(p_pos.x) + "," + std::to_string(p_pos.y) + " " + std::to_string(p_mod));
	}
	void mouse_motion(const Point &p_pos, const Point &p_rel, int p_mask) override {
		log.push_back("motion " + std::to_string(p_pos.x) + "," + std::to_string(p_pos.y) + " " + std::to_string(p_rel.x) + "," +
				std::to_string(p_rel.y) + " " + std::to_string(p_mask));
	}
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_mod) override {
		log.push_back("key " + std::to_string(p_unicode) + " " + std::to_string(p_scancode) + (p_pressed ? " down" : " up") +
				(p_echo ? " echo " : " ") + std::to_string(p_mod));
		// Answers that the key was used, whatever the key.
		return true;
	}
};

// The members are made from top to bottom, and the order matters: the root window takes the
// addresses of the painter and the skin, and the translator takes the address of the root. They
// are destroyed in the reverse order, so none of the three outlives what it points to.
struct TranslatorScene {
	ImagePainter painter{ 100, 80 };
	GUI::Skin skin;
	GUI::Window root{ &painter, nullptr, &skin };
	ColumnContainer *column = memnew(ColumnContainer);
	Recorder *recorder = memnew(Recorder);
	GUI_EventTranslator translator{ &root };

	TranslatorScene() {
		column->add(recorder);
		root.set_root_frame(column);
		root.set_size(Point(100, 80));
		// Key events carry no position, so the focus decides who gets them; without this call the
		// key test would have no receiver.
		root.set_focus(recorder);
		// Whatever the set-up itself sent to the recorder is dropped, so each test compares only
		// what its own events caused.
		recorder->log.clear();
	}
};

InputModifierStatus mods(bool p_shift, bool p_alt, bool p_control, bool p_meta) {
	InputModifierStatus m;
	m.shift = p_shift;
	m.alt = p_alt;
	m.control = p_control;
	m.meta = p_meta;
	return m;
}

TEST(GuiEventTranslator, ModifierMaskOfEveryCombination) {
	for (int c = 0; c < 16; c++) {
		// The bits of c switch shift, alt, control and meta in that order. Control maps to 0x2000
		// and meta to 0x1000, so the masks do not rise in the order of the bits: c = 5 is shift
		// and control, 0x400 | 0x2000 = 0x2400.
		InputModifierStatus m = mods(c & 1, c & 2, c & 4, c & 8);
		int want = ((c & 1) ? 0x400 : 0) | ((c & 2) ? 0x800 : 0) | ((c & 4) ? 0x2000 : 0) | ((c & 8) ? 0x1000 : 0);
		EXPECT_EQ(GUI_EventTranslator::get_mod(m), want) << "combination " << c;
	}
}

TEST(GuiEventTranslator, KeysReachTheFocusedFrameWithWidenedFields) {
	TranslatorScene s;
	InputEvent ev;
	ev.type = InputEvent::KEY;
	ev.key.pressed = true;
	ev.key.scancode = GUI::KEY_a;
	ev.key.unicode = 0xe9;
	ev.key.echo = true;
	ev.key.mod = mods(true, false, true, false);
	s.translator.push_event(ev);
	ev.key.pressed = false;
	ev.key.echo = false;
	// The largest 16-bit value must arrive as 65535; a widening that kept a sign would turn it
	// into a different, huge unsigned long.
	ev.key.unicode = 0xffff;
	ev.key.mod = InputModifierStatus();
	s.translator.push_event(ev);
	// 0xe9 is 233, and 9216 is 0x2400, shift with control. The second entry shows that a release
	// without modifiers carries 0 and that nothing of the first event lingers.
	EXPECT_EQ(s.recorder->log, (std::vector<std::string>{ "key 233 46 down echo 9216", "key 65535 46 up 0" }));
}

TEST(GuiEventTranslator, ADoubleClickPressIsThePressThenTheDoubleClick) {
	TranslatorScene s;
	InputEvent ev;
	ev.type = InputEvent::MOUSE_BUTTON;
	ev.mouse_button.x = 12;
	ev.mouse_button.y = 34;
	ev.mouse_button.button_index = GUI::BUTTON_LEFT;
	ev.mouse_button.pressed = true;
	ev.mouse_button.doubleclick = true;
	ev.mouse_button.mod = mods(false, true, false, true);
	s.translator.push_event(ev);
	ev.mouse_button.pressed = false;
	ev.mouse_button.doubleclick = false;
	s.translator.push_event(ev);
	// 6144 is 0x1800, alt (0x800) with meta (0x1000). One press event yields two calls that share
	// position and mask, and the plain press comes first; the release yields one call.
	EXPECT_EQ(s.recorder->log, (std::vector<std::string>{ "button 12,34 1 down 6144", "double 12,34 6144", "button 12,34 1 up 6144" }));
}

TEST(GuiEventTranslator, MotionCarriesItsRelativeMoveAndHeldButtons) {
	TranslatorScene s;
	InputEvent ev;
	ev.type = InputEvent::MOUSE_MOTION;
	ev.mouse_motion.x = 50;
	ev.mouse_motion.y = 40;
	ev.mouse_motion.relative_x = -3;
	ev.mouse_motion.relative_y = 7;
	ev.mouse_motion.button_mask = GUI::BUTTON_MASK_LEFT | GUI::BUTTON_MASK_RIGHT;
	s.translator.push_event(ev);
	// Checked first because back() on an empty vector is undefined; the ASSERT leaves the test
	// before that.
	ASSERT_FALSE(s.recorder->log.empty());
	// Only the last entry is compared, so calls logged ahead of the motion do no harm. The mask 5
	// is the left button's 1 with the right button's 4, and the negative relative x must keep its
	// sign.
	EXPECT_EQ(s.recorder->log.back(), "motion 50,40 -3,7 5");
}

TEST(GuiEventTranslator, JoystickAndEmptyEventsMakeNoCall) {
	TranslatorScene s;
	// The last entry is a bare number rather than a named kind, so a type value that is merely
	// different has to be passed over as well.
	const uint32_t types[] = { InputEvent::NONE, InputEvent::JOYSTICK_MOTION, InputEvent::JOYSTICK_BUTTON, 99 };
	for (uint32_t t : types) {
		InputEvent ev;
		ev.type = t;
		// Fields of the other kinds are set, and still ignored.
		ev.key.pressed = true;
		ev.key.scancode = GUI::KEY_a;
		ev.mouse_button.pressed = true;
		ev.mouse_button.button_index = 1;
		s.translator.push_event(ev);
	}
	EXPECT_TRUE(s.recorder->log.empty());
}

TEST(GuiEventTranslator, WithoutAWindowNothingHappens) {
	// There is no expectation here: the test passes when push_event returns without using the null
	// window.
	GUI_EventTranslator t(nullptr);
	InputEvent ev;
	ev.type = InputEvent::KEY;
	t.push_event(ev);
}

} // namespace
