// GUI_EventTranslator: hands the engine's input events to a root GUI window in the toolkit's argument forms.
#ifndef GUI_EVENT_TRANSLATOR_H
#define GUI_EVENT_TRANSLATOR_H

#include "os/input_event.h"

namespace GUI {
class Window;
}

class GUI_EventTranslator {
	GUI::Window *window; // not owned

public:
	// The modifier mask of the toolkit: shift 0x400, alt 0x800, control 0x2000, meta 0x1000.
	static int get_mod(const InputModifierStatus &p_mod);

	// Mouse motions, button presses (a double click as the press followed by
	// mouse_doubleclick) and keys reach the window; other events are ignored.
	void push_event(const InputEvent &p_event);

	// The window must outlive the translator.
	explicit GUI_EventTranslator(GUI::Window *p_window);
	~GUI_EventTranslator();
};

#endif
