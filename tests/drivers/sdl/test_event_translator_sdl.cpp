// Translation of synthetic SDL events: keys with modifiers and repeats, Super as meta, merged motions, double clicks, joysticks.
#include <gtest/gtest.h>

#include <SDL.h>

#include "drivers/sdl/event_translator_sdl.h"
#include "drivers/sdl/main_sdl_test_helpers.h"

using main_sdl_test::key_event;
using main_sdl_test::plain_event;

namespace {

// Feeds SDL events through EventTranslator_SDL::translate_event and compares the resulting
// InputEvent field by field. Most events are built by hand and passed straight in through
// translate, which also checks the returned bool; merging motions needs real queue contents, so
// that test pushes and polls under a fixture that starts SDL's video. A translator remembers the
// last typed key for itself, so tests make a fresh one where echoes would mix. The previous left
// press and the clock it is timed by are static, which is why the click tests reset them through a
// fixture of their own.
InputEvent translate(EventTranslator_SDL &p_translator, const SDL_Event &p_event, bool p_expect = true) {
	InputEvent out;
	EXPECT_EQ(p_translator.translate_event(p_event, out), p_expect);
	return out;
}

// Events come from SDL's own queue; the dummy video driver gives one without a window.
class EventTranslatorSDLQueue : public ::testing::Test {
protected:
	// Starting the video can queue events of its own. They are drained here because the merge test
	// counts exactly what is left in the queue.
	void SetUp() override {
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		SDL_Event drop;
		while (SDL_PollEvent(&drop)) {
		}
	}
	void TearDown() override { SDL_Quit(); }
};

// The time that fake_ticks reports. It lives outside the fixture because tick_func takes a plain
// function, which has no object to read it from.
uint32_t fake_now = 0;
uint32_t fake_ticks() {
	return fake_now;
}

// Sets state as well as type, as SDL does for a real button, so the two never disagree whichever
// one is read.
SDL_Event button_event(bool p_down, Uint8 p_button, Uint16 p_x = 0, Uint16 p_y = 0) {
	SDL_Event ev = plain_event(p_down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
	ev.button.type = ev.type;
	ev.button.button = p_button;
	ev.button.state = p_down ? SDL_PRESSED : SDL_RELEASED;
	ev.button.x = p_x;
	ev.button.y = p_y;
	return ev;
}

// Replaces the double-click clock and forgets the previous press for one test.
class EventTranslatorSDLClicks : public ::testing::Test {
protected:
	// A press remembered from an earlier test would otherwise pair with this test's first press,
	// since has_last_click is shared by the whole process.
	void SetUp() override {
		EventTranslator_SDL::tick_func = fake_ticks;
		EventTranslator_SDL::has_last_click = false;
		fake_now = 10000;
	}
	// Puts SDL's clock back, because the replaced pointer is static and would stay in force for
	// later tests.
	void TearDown() override {
		EventTranslator_SDL::tick_func = SDL_GetTicks;
	}
	// Moves the clock before translating, since the translator reads the time of a press while it
	// handles it. Returns whether that press counted as the second of a double click.
	bool left_press_at(EventTranslator_SDL &p_translator, uint32_t p_now) {
		fake_now = p_now;
		InputEvent ev = translate(p_translator, button_event(true, SDL_BUTTON_LEFT));
		return ev.mouse_button.doubleclick;
	}
};

} // namespace

// Going from code to symbol and back for each code also proves that no two codes share a symbol:
// key_code_of gives one answer per symbol, so one of the two would fail.
TEST(EventTranslatorSDL, KeyTableMatchesCodesBothWays) {
	for (int code = 1; code < KEY_MAX; code++) {
		EXPECT_EQ(EventTranslator_SDL::key_code_of(EventTranslator_SDL::sdl_key_table[code]), code) << code;
	}
	// A table that was shifted as a whole could still pass the round trip, so a few entries are
	// pinned to their SDL names.
	EXPECT_EQ(EventTranslator_SDL::sdl_key_table[KEY_a], SDLK_a);
	EXPECT_EQ(EventTranslator_SDL::sdl_key_table[KEY_WORLD_95], SDLK_WORLD_95);
	EXPECT_EQ(EventTranslator_SDL::sdl_key_table[KEY_UNDO], SDLK_UNDO);
	EXPECT_EQ(EventTranslator_SDL::key_code_of((SDLKey)37), -1); // '%' has no key
}

TEST(EventTranslatorSDL, KeyPressCarriesCodeCharacterAndModifiers) {
	// The left and right key of a modifier must set the same flag, and the lock and mode bits must
	// set none.
	struct Case {
		SDLMod mod;
		bool shift, alt, control, meta;
	} cases[] = {
		{ KMOD_NONE, false, false, false, false },
		{ KMOD_LSHIFT, true, false, false, false },
		{ KMOD_RSHIFT, true, false, false, false },
		{ KMOD_LALT, false, true, false, false },
		{ KMOD_RALT, false, true, false, false },
		{ KMOD_LCTRL, false, false, true, false },
		{ KMOD_RCTRL, false, false, true, false },
		{ KMOD_LMETA, false, false, false, true },
		{ KMOD_RMETA, false, false, false, true },
		{ (SDLMod)(KMOD_LCTRL | KMOD_RSHIFT), true, false, true, false },
		{ (SDLMod)(KMOD_CAPS | KMOD_NUM | KMOD_MODE), false, false, false, false },
	};
	for (const Case &c : cases) {
		// A new translator for each case: with a shared one, A would be a repeat from the second
		// case on and echo would be true.
		EventTranslator_SDL t;
		InputEvent ev = translate(t, key_event(true, SDLK_a, 'a', c.mod));
		EXPECT_EQ(ev.type, (uint32_t)InputEvent::KEY) << c.mod;
		EXPECT_EQ(ev.key.scancode, KEY_a) << c.mod;
		EXPECT_EQ(ev.key.unicode, 'a') << c.mod;
		EXPECT_TRUE(ev.key.pressed) << c.mod;
		EXPECT_FALSE(ev.key.echo) << c.mod;
		EXPECT_EQ(ev.key.mod.shift, c.shift) << c.mod;
		EXPECT_EQ(ev.key.mod.alt, c.alt) << c.mod;
		EXPECT_EQ(ev.key.mod.control, c.control) << c.mod;
		EXPECT_EQ(ev.key.mod.meta, c.meta) << c.mod;
	}
}

TEST(EventTranslatorSDL, HeldSuperKeyCountsAsMeta) {
	// SDL hands out its own live array here, so writing to an entry makes that key look held
	// without a keyboard.
	Uint8 *keys = SDL_GetKeyState(nullptr);
	ASSERT_NE(keys, nullptr);
	EventTranslator_SDL t;

	// The Super key's own press and release.
	EXPECT_TRUE(translate(t, key_event(true, SDLK_LSUPER)).key.mod.meta);
	EXPECT_FALSE(translate(t, key_event(false, SDLK_LSUPER)).key.mod.meta);

	// Held only around this one translation. It is cleared before the checks because the array
	// outlives the test.
	keys[SDLK_RSUPER] = 1;
	InputEvent ev = translate(t, key_event(true, SDLK_c, 'c'));
	keys[SDLK_RSUPER] = 0;
	EXPECT_TRUE(ev.key.mod.meta);
	EXPECT_FALSE(ev.key.mod.control);
	EXPECT_EQ(ev.key.scancode, KEY_c);

	// With the entry cleared, the same key press has no meta: the flag comes from the key state at
	// that moment, not from memory in the translator.
	EXPECT_FALSE(translate(t, key_event(true, SDLK_c, 'c')).key.mod.meta);
	EXPECT_EQ(EventTranslator_SDL::modifiers_from_sdl(KMOD_NONE), InputModifierStatus());
}

TEST(EventTranslatorSDL, KeyReleaseIsNotPressed) {
	EventTranslator_SDL t;
	InputEvent ev = translate(t, key_event(false, SDLK_RETURN));
	EXPECT_EQ(ev.type, (uint32_t)InputEvent::KEY);
	EXPECT_EQ(ev.key.scancode, KEY_RETURN);
	EXPECT_FALSE(ev.key.pressed);
}

// Zero counts as a symbol with a code, unlike 37 in the next test, which ends as KEY_UNKNOWN.
TEST(EventTranslatorSDL, SymbolZeroGivesKeyFirst) {
	EventTranslator_SDL t;
	EXPECT_EQ(translate(t, key_event(true, (SDLKey)0)).key.scancode, KEY_FIRST);
}

// The translation still returns true with type and modifiers filled in, but pressed and unicode
// stay at false and 0 although the event is a press that types '%'.
TEST(EventTranslatorSDL, SymbolWithoutCodeKeepsTheRestOfTheRecord) {
	EventTranslator_SDL t;
	InputEvent ev = translate(t, key_event(true, (SDLKey)37, '%', KMOD_LSHIFT));
	EXPECT_EQ(ev.type, (uint32_t)InputEvent::KEY);
	EXPECT_TRUE(ev.key.mod.shift);
	EXPECT_EQ(ev.key.scancode, KEY_UNKNOWN);
	EXPECT_FALSE(ev.key.pressed);
	EXPECT_EQ(ev.key.unicode, 0);
}

// A press is an echo when it types a character and its key is the remembered one. Each typing
// press replaces the remembered key, and a release forgets it, whichever key is released.
TEST(EventTranslatorSDL, RepeatedPressesThatTypeAreEchoes) {
	EventTranslator_SDL t;
	EXPECT_FALSE(translate(t, key_event(true, SDLK_a, 'a')).key.echo);
	EXPECT_TRUE(translate(t, key_event(true, SDLK_a, 'a')).key.echo);
	EXPECT_TRUE(translate(t, key_event(true, SDLK_a, 'a')).key.echo);
	// B pressed while A is held.
	EXPECT_FALSE(translate(t, key_event(true, SDLK_b, 'b')).key.echo);
	EXPECT_TRUE(translate(t, key_event(true, SDLK_b, 'b')).key.echo);
	translate(t, key_event(false, SDLK_b));
	EXPECT_FALSE(translate(t, key_event(true, SDLK_b, 'b')).key.echo);
	// Releasing A after B's press still forgets the remembered key.
	translate(t, key_event(false, SDLK_a));
	EXPECT_FALSE(translate(t, key_event(true, SDLK_b, 'b')).key.echo);
}

// A press with character 0 is neither compared nor remembered, so the second Up is no echo, while
// A after it still is.
TEST(EventTranslatorSDL, PressesThatTypeNothingAreNeverEchoes) {
	EventTranslator_SDL t;
	EXPECT_FALSE(translate(t, key_event(true, SDLK_a, 'a')).key.echo);
	EXPECT_FALSE(translate(t, key_event(true, SDLK_UP)).key.echo);
	EXPECT_FALSE(translate(t, key_event(true, SDLK_UP)).key.echo);
	// The arrow left the remembered key alone.
	EXPECT_TRUE(translate(t, key_event(true, SDLK_a, 'a')).key.echo);
}

TEST_F(EventTranslatorSDLQueue, QueuedMotionsMergeIntoOne) {
	// Twenty motions of one step each, at x 101 to 120. Only the last has a vertical step and a
	// held button, which shows whether the merge sums the steps and takes position and buttons
	// from the newest event.
	for (int i = 1; i <= 20; i++) {
		SDL_Event ev = plain_event(SDL_MOUSEMOTION);
		ev.motion.type = SDL_MOUSEMOTION;
		ev.motion.x = (Uint16)(100 + i);
		ev.motion.y = 50;
		ev.motion.xrel = 1;
		ev.motion.yrel = i == 20 ? -2 : 0;
		ev.motion.state = i == 20 ? SDL_BUTTON(SDL_BUTTON_RIGHT) : 0;
		ASSERT_EQ(SDL_PushEvent(&ev), 0);
	}
	// Ends the run of motions with another kind of event, which the merge must leave in the queue.
	SDL_Event other = key_event(true, SDLK_q, 'q');
	ASSERT_EQ(SDL_PushEvent(&other), 0);

	SDL_Event first;
	// Takes the first motion only; the other nineteen are still queued when translate runs. Its
	// own step of 1 plus their 19 gives the relative_x of 20.
	ASSERT_EQ(SDL_PollEvent(&first), 1);
	EventTranslator_SDL t;
	InputEvent ev = translate(t, first);
	EXPECT_EQ(ev.type, (uint32_t)InputEvent::MOUSE_MOTION);
	EXPECT_EQ(ev.mouse_motion.relative_x, 20);
	EXPECT_EQ(ev.mouse_motion.relative_y, -2);
	EXPECT_EQ(ev.mouse_motion.x, 120);
	EXPECT_EQ(ev.mouse_motion.y, 50);
	// The right button is number 3, so its mask is 1 << 2 = 4.
	EXPECT_EQ(ev.mouse_motion.button_mask, 4);
	EXPECT_EQ(ev.mouse_motion.global_x, 0);

	// Only motions were taken; the key press stays queued.
	SDL_Event rest;
	ASSERT_EQ(SDL_PollEvent(&rest), 1);
	EXPECT_EQ(rest.type, SDL_KEYDOWN);
	EXPECT_EQ(SDL_PollEvent(&rest), 0);
}

// SDL reports the wheel as a button, and its number 5 passes through unchanged as the index.
TEST_F(EventTranslatorSDLQueue, MouseButtonCarriesIndexStateAndPosition) {
	EventTranslator_SDL t;
	InputEvent ev = translate(t, button_event(true, SDL_BUTTON_WHEELDOWN, 33, 44));
	EXPECT_EQ(ev.type, (uint32_t)InputEvent::MOUSE_BUTTON);
	EXPECT_EQ(ev.mouse_button.button_index, 5);
	EXPECT_TRUE(ev.mouse_button.pressed);
	EXPECT_EQ(ev.mouse_button.x, 33);
	EXPECT_EQ(ev.mouse_button.y, 44);
	EXPECT_FALSE(translate(t, button_event(false, SDL_BUTTON_WHEELDOWN)).mouse_button.pressed);
}

// The limit is strict: 249 ms counts, 250 ms does not. A double click does not start the count
// afresh, so a third quick press is again a double click.
TEST_F(EventTranslatorSDLClicks, EachLeftPressComparesWithThePreviousOne) {
	EventTranslator_SDL t;
	EXPECT_FALSE(left_press_at(t, 10000));
	EXPECT_TRUE(left_press_at(t, 10100));
	EXPECT_TRUE(left_press_at(t, 10200));
	EXPECT_TRUE(left_press_at(t, 10449)); // 249 ms
	EXPECT_FALSE(left_press_at(t, 10699)); // 250 ms
}

// The last left press comes 200 ms after the first and still pairs with it, in spite of two right
// presses and a left release in between.
TEST_F(EventTranslatorSDLClicks, OtherButtonsNeitherDoubleClickNorChangeTheTiming) {
	EventTranslator_SDL t;
	EXPECT_FALSE(left_press_at(t, 10000));
	fake_now = 10100;
	EXPECT_FALSE(translate(t, button_event(true, SDL_BUTTON_RIGHT)).mouse_button.doubleclick);
	fake_now = 10150;
	EXPECT_FALSE(translate(t, button_event(true, SDL_BUTTON_RIGHT)).mouse_button.doubleclick);
	// Releases do not count either.
	fake_now = 10160;
	EXPECT_FALSE(translate(t, button_event(false, SDL_BUTTON_LEFT)).mouse_button.doubleclick);
	EXPECT_TRUE(left_press_at(t, 10200));
}

// The difference is taken in 32-bit unsigned arithmetic: 0x10 - 0xffffff80 wraps to 0x90, which is
// 144, so a press just after the wrap still pairs.
TEST_F(EventTranslatorSDLClicks, TheTimingIsSharedByEveryTranslatorAndSurvivesTickWrap) {
	EventTranslator_SDL first;
	EventTranslator_SDL second;
	EXPECT_FALSE(left_press_at(first, 0xffffff80u));
	EXPECT_TRUE(left_press_at(second, 0x00000010u)); // 144 ms later, across the wrap
	EXPECT_FALSE(left_press_at(first, 0x00000200u)); // 496 ms later
}

// The expected values follow (|position| - 12288) / 20 cut towards zero, with the sign put back
// and 0 inside the dead zone. So 12328 gives 40 / 20 = 2, 32767 gives 20479 / 20 = 1023, and
// -12307 gives 0 because 19 is less than one step.
TEST(EventTranslatorSDL, JoystickAxisHasDeadZoneAndScale) {
	struct Case {
		int position;
		int32_t value;
	} cases[] = {
		{ -12287, 0 }, { 0, 0 }, { 12287, 0 }, { 12288, 0 }, { 12308, 1 }, { 12328, 2 },
		{ 32767, 1023 }, { -32768, -1024 }, { -12308, -1 }, { -12307, 0 },
	};
	for (const Case &c : cases) {
		EventTranslator_SDL t;
		SDL_Event ev = plain_event(SDL_JOYAXISMOTION);
		ev.jaxis.type = SDL_JOYAXISMOTION;
		ev.jaxis.which = 3;
		ev.jaxis.axis = 2;
		ev.jaxis.value = (Sint16)c.position;
		InputEvent out = translate(t, ev);
		EXPECT_EQ(out.type, (uint32_t)InputEvent::JOYSTICK_MOTION) << c.position;
		EXPECT_EQ(out.joy_motion.axis, 2) << c.position;
		EXPECT_EQ(out.joy_motion.axis_value, c.value) << c.position;
		// The event names joystick 3, yet device_index stays 0.
		EXPECT_EQ(out.device_index, 0) << c.position;
	}
}

TEST(EventTranslatorSDL, JoystickButtons) {
	EventTranslator_SDL t;
	for (bool down : { true, false }) {
		SDL_Event ev = plain_event(down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP);
		ev.jbutton.type = ev.type;
		ev.jbutton.button = 7;
		ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
		InputEvent out = translate(t, ev);
		EXPECT_EQ(out.type, (uint32_t)InputEvent::JOYSTICK_BUTTON);
		EXPECT_EQ(out.joy_button.button_index, 7);
		EXPECT_EQ(out.joy_button.pressed, down);
	}
}

TEST(EventTranslatorSDL, EventsTheEngineDoesNotUseGiveFalse) {
	for (Uint8 type : { (Uint8)SDL_ACTIVEEVENT, (Uint8)SDL_JOYHATMOTION, (Uint8)SDL_JOYBALLMOTION,
				 (Uint8)SDL_QUIT, (Uint8)SDL_VIDEORESIZE, (Uint8)SDL_VIDEOEXPOSE, (Uint8)SDL_SYSWMEVENT }) {
		EventTranslator_SDL t;
		SDL_Event ev = plain_event(type);
		InputEvent out;
		// A value no translation gives, so that finding NONE afterwards proves the translator
		// itself reset the record before returning false.
		out.type = 99;
		EXPECT_FALSE(t.translate_event(ev, out)) << (int)type;
		EXPECT_EQ(out.type, (uint32_t)InputEvent::NONE) << (int)type;
	}
}
