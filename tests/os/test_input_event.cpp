// The input event records: zero on construction, independent parts, modifier comparison.
#include <gtest/gtest.h>

#include "os/input_event.h"

// Pins down the event records as plain data that callers may read without first filling them in. A
// default-constructed event must read as zero, the type constants must keep their numbers, and the
// parts for the separate devices must be distinct members, not views of one union. The last test
// ties modifier equality to the four flags.
TEST(InputEvent, NewRecordIsAllZero) {
	InputEvent ev;
	EXPECT_EQ(ev.type, (uint32_t)InputEvent::NONE);
	EXPECT_EQ(ev.device_index, 0);
	EXPECT_EQ(ev.key.scancode, 0);
	EXPECT_EQ(ev.key.unicode, 0);
	EXPECT_FALSE(ev.key.pressed);
	EXPECT_FALSE(ev.key.echo);
	EXPECT_EQ(ev.key.mod, InputModifierStatus());
	EXPECT_EQ(ev.mouse_motion.x, 0);
	EXPECT_EQ(ev.mouse_motion.relative_y, 0);
	EXPECT_EQ(ev.mouse_motion.button_mask, 0);
	EXPECT_EQ(ev.mouse_button.button_index, 0);
	EXPECT_FALSE(ev.mouse_button.doubleclick);
	EXPECT_EQ(ev.mouse_button.pointer_index, 0);
	EXPECT_EQ(ev.joy_motion.axis_value, 0);
	EXPECT_FALSE(ev.joy_button.pressed);
}

TEST(InputEvent, TypeConstantsKeepTheirNumbers) {
	EXPECT_EQ(InputEvent::NONE, 0);
	EXPECT_EQ(InputEvent::KEY, 1);
	EXPECT_EQ(InputEvent::MOUSE_MOTION, 2);
	EXPECT_EQ(InputEvent::MOUSE_BUTTON, 3);
	EXPECT_EQ(InputEvent::JOYSTICK_MOTION, 4);
	EXPECT_EQ(InputEvent::JOYSTICK_BUTTON, 5);
}

// Five parts are written before the first is read back. Were they to share storage, a later write
// such as button_index = 4 could overwrite the scancode 58.
TEST(InputEvent, PartsDoNotShareStorage) {
	InputEvent ev;
	ev.key.scancode = 58;
	ev.mouse_motion.x = -3;
	ev.mouse_button.x = 7;
	ev.joy_motion.axis_value = 1023;
	ev.joy_button.button_index = 4;
	EXPECT_EQ(ev.key.scancode, 58);
	EXPECT_EQ(ev.mouse_motion.x, -3);
	EXPECT_EQ(ev.mouse_button.x, 7);
	EXPECT_EQ(ev.joy_motion.axis_value, 1023);
	EXPECT_EQ(ev.joy_button.button_index, 4);
}

TEST(InputModifierStatus, EqualOnlyWhenAllFourFlagsAre) {
	InputModifierStatus a;
	InputModifierStatus b;
	EXPECT_TRUE(a == b);
	for (int flag = 0; flag < 4; flag++) {
		InputModifierStatus c;
		// Both c and the pointers to it are new in each pass, so exactly one flag differs from a:
		// flag 0 sets shift, flag 3 sets meta.
		bool *fields[] = { &c.shift, &c.alt, &c.control, &c.meta };
		*fields[flag] = true;
		EXPECT_FALSE(a == c) << flag;
		EXPECT_TRUE(a != c) << flag;
	}
}
