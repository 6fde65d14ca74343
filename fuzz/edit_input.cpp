// Fuzz target: clipboard text from another program and a stream of key, mouse and size events reaching a line editor, a key-binding field, a slider and a scroll container in a window.
#include <string.h>

#include <string>

#include "fuzz_support.h"
#include "gui_input.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/containers/scroll_container.h"
#include "gui/image_painter.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/line_input.h"
#include "gui/widgets/slider.h"
#include "os/keyboard.h"

namespace {

// Stacks its children top to bottom at their minimum heights.
class Column : public GUI::Container {
public:
	Element *add(GUI::Frame *p_frame) { return add_frame_internal(p_frame, true); }
	// Asks for no space, so the window can be given any size, even zero.
	GUI::Point get_minimum_size_internal() override { return GUI::Point(); }
	void resize_internal(const GUI::Point &p_size) override {
		int y = 0;
		for (Element *e = get_element_list(); e; e = e->next) {
			// Heights ignore the column's own height, so lower children may lie past the bottom
			// edge. Minimum heights of 20 and 16 give rows at 0 and 24, 24 and 20 high.
			int h = e->frame->get_minimum_size().y + 4;
			e->rect = GUI::Rect(GUI::Point(0, y), GUI::Point(p_size.x, h));
			e->frame->resize_tree(e->rect.size);
			y += h;
		}
	}
};

// Key codes worth hitting often: the editing rows and the window's keys.
const unsigned long interesting_keys[] = { KEY_BACKSPACE, KEY_RETURN, KEY_DELETE, KEY_RIGHT, KEY_LEFT, KEY_HOME, KEY_END,
	KEY_UP, KEY_DOWN, KEY_TAB, KEY_ESCAPE, KEY_c, KEY_k, KEY_u, KEY_v, KEY_x, KEY_y, KEY_z };

// The cursor and the window start always lie within the text.
void check_field(GUI::LineEdit *p_edit) {
	int length = p_edit->get_text().length();
	// A cursor equal to the length is valid: it stands after the last character.
	fuzz::check(p_edit->get_cursor_pos() >= 0 && p_edit->get_cursor_pos() <= length);
	fuzz::check(p_edit->get_window_pos() >= 0);
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	// op 0: key press (unicode low, key index or code, modifier bits)
	p_writer.seed("typing", fuzz::gui_program("", { 0, 'a', 255, 0, 0, 'b', 255, 0, 0, 0, 3, 1, 0, 0, 4, 0 }));
	// Every event is four bytes: operation, a, b and c. Here KEY_RIGHT (index 3) is pressed twice
	// with mask 1 << 10, then KEY_v (index 14) with mask 8 << 10.
	p_writer.seed("paste_over_selection", fuzz::gui_program("pasted\n", { 0, 0, 3, 1, 0, 0, 3, 1, 0, 0, 14, 8 }));
	// Presses at x 20, moves to x 80 and releases there, since positions are doubled; KEY_x
	// follows.
	p_writer.seed("drag", fuzz::gui_program("x", { 2, 1, 10, 0, 4, 1, 40, 1, 3, 1, 40, 0, 0, 0, 15, 8 }));
	// Sets the maximum length to 3, then at the end to -1, which is 255 read as a signed byte.
	p_writer.seed("limits", fuzz::gui_program("abcdef", { 5, 3, 0, 0, 6, 0, 0, 0, 0, 0, 14, 8, 5, 255, 0, 0 }));
	p_writer.seed("slider", fuzz::gui_program("", { 9, 0, 4, 0, 9, 1, 200, 0, 9, 2, 7, 0, 8, 0, 3, 0 }));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::Reader in{ p_data, p_size };
	// This flag is static and would carry over from the previous input, making a result depend on
	// more than its own bytes.
	GUI::LineInput::left_button_presses = false;
	fuzz::InputShell shell;
	// Takes the clipboard text from the front of the input; the bytes left over drive the event
	// loop.
	size_t clip_length = fuzz::read_clipboard(in, shell);

	ImagePainter painter(160, 120);
	fuzz::start_painter(painter);
	GUI::Skin skin;
	// Holds pointers to the painter and the skin, so both are declared earlier and outlive it.
	GUI::Window window(&painter, nullptr, &skin);
	Column *root = memnew(Column);
	window.set_root_frame(root);
	GUI::LineEdit *edit = memnew(GUI::LineEdit(shell.text, (clip_length & 1) != 0));
	GUI::LineInput *binding = memnew(GUI::LineInput);
	GUI::HSlider *slider = memnew(GUI::HSlider);
	GUI::ScrollContainer *scroll = memnew(GUI::ScrollContainer);
	GUI::LineEdit *inner = memnew(GUI::LineEdit("inside"));
	scroll->set_frame(inner);
	root->add(edit);
	root->add(binding);
	root->add(slider);
	root->add(scroll);
	window.set_size(GUI::Point(160, 120));
	GUI::Frame *targets[] = { edit, binding, slider, scroll };

	for (int steps = 0; in.more() && steps < 512; steps++) {
		uint8_t op = in.byte(), a = in.byte(), b = in.byte(), c = in.byte();
		// Bits 4 and 5 of c choose the target, so the array must keep four entries. Bits 0 to 3
		// are modifiers, and bits 6 and 7 alter key presses.
		GUI::Frame *target = targets[(c >> 4) & 3];
		// Values below 18 pick from the table; larger ones are used as the key code itself.
		unsigned long key = b < sizeof(interesting_keys) / sizeof(interesting_keys[0]) ? interesting_keys[b] : b;
		int mask = (c & 15) << 10;
		switch (op % 12) {
			case 0:
				target->get_focus();
				// Codes past the last character come from scripts and broken drivers.
				target->key(a + ((c & 128) ? 0x110000ul : 0), key, true, (c & 64) != 0, mask);
				break;
			case 1:
				target->key(a | (b << 8), key, false, false, mask);
				break;
			case 2:
				// The signed, doubled byte gives x from -256 to 254, so clicks also land outside
				// the 160 pixel window.
				target->mouse_button(GUI::Point((int8_t)b * 2, 5), a % 7, true, mask);
				break;
			case 3:
				target->mouse_button(GUI::Point((int8_t)b * 2, 5), a % 7, false, mask);
				break;
			case 4:
				target->mouse_motion(GUI::Point((int8_t)b * 2, 5), GUI::Point(1, 0), a & 7);
				break;
			case 5:
				edit->set_max_length((int8_t)a);
				binding->set_max_length((int8_t)a);
				break;
			case 6:
				edit->set_text(shell.text.substr(0, a));
				break;
			case 7:
				edit->set_editable((a & 1) != 0);
				binding->set_editable((a & 2) != 0);
				break;
			case 8:
				window.set_size(GUI::Point(a, b));
				root->resize_tree(GUI::Point(a, b));
				break;
			case 9:
				if (GUI::RangeBase *r = slider->get_range()) {
					// With b at 200 the first value is -56 and the last 200000.
					double values[] = { (double)(int8_t)b, 1e300, -1e300, 0.5, (double)b * 1000 };
					if (a % 4 == 0) {
						r->set(values[c % 5]);
					} else if (a % 4 == 1) {
						r->set_step((double)(int8_t)b / 4);
					} else if (a % 4 == 2) {
						r->set_page(values[c % 5]);
					} else {
						// From here the slider may act on the scroll container's vertical range,
						// so later steps of this case can reach both widgets.
						slider->set_range(scroll->get_v_range(), false);
					}
				}
				break;
			case 10:
				// The two bytes form a signed 16-bit position, so 255 and 255 mean -1.
				// Out-of-range positions are intended: the checks below must hold anyway.
				edit->set_cursor_pos((int16_t)(a | (b << 8)));
				binding->set_key((int16_t)(a | (b << 8)));
				break;
			case 11:
				window.redraw_all();
				break;
		}
		// Checked after every event, so a failure points to the operation that caused it.
		check_field(edit);
		check_field(inner);
		fuzz::check(binding->get_cursor_pos() >= 0 && binding->get_cursor_pos() <= binding->get_text().length());
	}
	window.redraw_all();
	return 0;
}
