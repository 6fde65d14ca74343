// LineInput: captures a key or a mouse button into its own field state and reports it by name and code.
#include "gui/widgets/line_input.h"

#include "gui/base/keyboard.h"

namespace GUI {

bool LineInput::left_button_presses = false;

LineInput::LineInput(String p_text, bool p_masked) :
		LineEdit("", false) {
	own.text = p_text;
	own.masked = p_masked;
	set_focus_mode(FOCUS_ALL);
	own.editable = true;
	set_fill_vertical(false);
}

LineInput::~LineInput() {
}

void LineInput::empty_field() {
	own.cursor_pos = 0;
	own.window_pos = 0;
	own.text = "";
	update();
}

void LineInput::capture(const String &p_name, int p_code) {
	// A name longer than a positive maximum is not shown; the capture is still reported.
	field_append(own, p_name);
	Watch watch(this);
	text_enter_signal.call(own.text, p_code);
	if (!watch.gone()) {
		left_button_presses = false;
	}
}

void LineInput::set_key(int p_code) {
	empty_field();
	if (p_code >= MOUSE_CODE_BASE + BUTTON_LEFT && p_code < MOUSE_CODE_BASE + MOUSEBUTTON_MAX) {
		field_append(own, Keyboard::get_mouse_code_name(p_code - MOUSE_CODE_BASE));
	} else if (p_code > 0) {
		// Codes with modifier bits lie above the mouse codes; they name the key
		// with its modifiers, as the capture showed them.
		field_append(own, Keyboard::get_code_name((unsigned int)p_code));
	}
	update();
}

bool LineInput::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_echo, int p_modifier_mask) {
	(void)p_unicode;
	(void)p_echo;
	if (!p_pressed || !has_focus()) {
		return false;
	}
	unsigned long code = p_scancode | ((unsigned long)p_modifier_mask & ~(unsigned long)KEY_MASK_SHIFT);
	if (own.editable) {
		empty_field();
		// The capture's slots may delete the field.
		Watch watch(this);
		capture(Keyboard::get_code_name((unsigned int)code), (int)code);
		if (watch.gone()) {
			return true;
		}
	}
	update();
	return true;
}

void LineInput::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	(void)p_pos;
	(void)p_modifier_mask;
	if (!p_pressed || !has_focus() || !own.editable) {
		return;
	}
	empty_field();
	if (p_button != BUTTON_LEFT) {
		capture(Keyboard::get_mouse_code_name((unsigned int)p_button), MOUSE_CODE_BASE + p_button);
	} else if (left_button_presses) {
		capture(Keyboard::get_mouse_code_name(BUTTON_LEFT), MOUSE_CODE_BASE + BUTTON_LEFT);
	} else {
		// The first left press only arms the field: it is also the click that focused it.
		left_button_presses = true;
		text_enter_signal.call(own.text, 0);
	}
}

void LineInput::mouse_motion(const Point &p_pos, const Point &p_rel, int p_button_mask) {
	(void)p_pos;
	(void)p_rel;
	(void)p_button_mask;
	if (!has_focus()) {
		left_button_presses = false;
	}
}

void LineInput::focus_leave() {
	lost_focus_signal.call();
}

void LineInput::window_hid() {
	lost_focus_signal.call();
}

void LineInput::resize(const Point &p_size) {
	own.widget_size = p_size;
	field_set_cursor_pos(own, own.cursor_pos);
}

void LineInput::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	field_draw(own, nullptr, p_size, p_exposed);
}

Point LineInput::get_minimum_size_internal() {
	return field_minimum_size();
}

void LineInput::set_text(String p_text) {
	field_clear(own);
	field_append(own, p_text);
	update();
	own.cursor_pos = 0;
	own.window_pos = 0;
}

String LineInput::get_text() const {
	return own.text;
}

void LineInput::clear() {
	field_clear(own);
}

void LineInput::set_cursor_pos(int p_pos) {
	field_set_cursor_pos(own, p_pos);
}

int LineInput::get_cursor_pos() const {
	return own.cursor_pos;
}

void LineInput::append_at_cursor(String p_text) {
	field_append(own, p_text);
}

void LineInput::set_max_length(int p_length) {
	field_set_max_length(own, p_length);
}

void LineInput::set_editable(bool p_editable) {
	own.editable = p_editable;
}

} // namespace GUI
