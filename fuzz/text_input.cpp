// Fuzz target: clipboard text from another program and a stream of key, mouse, wheel, size, range and text events reaching a multi-line editor in a window, drawn through the tests' image painter.
#include <string.h>

#include "fuzz_support.h"
#include "gui_input.h"
#include "gui/base/container.h"
#include "gui/base/range.h"
#include "gui/base/skin.h"
#include "gui/base/skin_indices.h"
#include "gui/base/window.h"
#include "gui/image_painter.h"
#include "gui/widgets/text_edit.h"
#include "os/keyboard.h"

namespace {

// Gives its one child the whole window.
class Whole : public GUI::Container {
public:
	Element *add(GUI::Frame *p_frame) { return add_frame_internal(p_frame, true); }
	GUI::Point get_minimum_size_internal() override { return GUI::Point(); }
	void resize_internal(const GUI::Point &p_size) override {
		for (Element *e = get_element_list(); e; e = e->next) {
			e->rect = GUI::Rect(GUI::Point(), p_size);
			e->frame->resize_tree(e->rect.size);
		}
	}
};

// Key codes worth hitting often: every row of the editor's key map and the window's keys.
const unsigned long interesting_keys[] = { KEY_BACKSPACE, KEY_RETURN, KEY_DELETE, KEY_RIGHT, KEY_LEFT, KEY_HOME, KEY_END,
	KEY_UP, KEY_DOWN, KEY_PAGEUP, KEY_PAGEDOWN, KEY_TAB, KEY_ESCAPE, KEY_c, KEY_k, KEY_u, KEY_v, KEY_x, KEY_y, KEY_z };

// The cursor and the first row always lie within the text. The selection's
// ends may lie past it (a text set or undone under a kept selection) but never
// before its start, and an active one runs forward.
void check_editor(GUI::TextEdit *p_edit) {
	int last = p_edit->get_row_count() - 1;
	fuzz::check(last >= 0);
	fuzz::check(p_edit->get_row() >= 0 && p_edit->get_row() <= last);
	fuzz::check(p_edit->get_col() >= 0 && p_edit->get_col() <= p_edit->get_line(p_edit->get_row()).length());
	fuzz::check(p_edit->get_first_row() >= 0 && p_edit->get_first_row() <= last);
	const GUI::TextEdit::Selection &s = p_edit->get_selection();
	fuzz::check(s.from_row >= 0 && s.from_col >= 0 && s.to_row >= 0 && s.to_col >= 0);
	fuzz::check(!s.active || s.from_row < s.to_row || (s.from_row == s.to_row && s.from_col < s.to_col));
	int count = last;
	for (int i = 0; i <= last; i++) {
		count += p_edit->get_line(i).length();
	}
	fuzz::check(count == p_edit->get_char_count());
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	// op 0: key press (unicode low, key index or code, modifier bits)
	p_writer.seed("typing_and_lines", fuzz::gui_program("", { 0, 'a', 255, 0, 0, 0, 1, 0, 0, 'b', 255, 0, 0, 0, 0, 0, 0, 0, 7, 0 }));
	p_writer.seed("paste_lines_over_selection",
			fuzz::gui_program("one\r\ntwo\nthree", { 0, 0, 8, 1, 0, 0, 3, 1, 0, 0, 16, 8, 0, 0, 19, 8, 0, 0, 19, 8 }));
	p_writer.seed("drag_and_wheel", fuzz::gui_program("x\ny\nz", { 6, 0, 0, 0, 2, 1, 10, 5, 4, 1, 40, 30, 3, 1, 40, 30, 2, 5, 0, 0 }));
	p_writer.seed("limit_and_wrap", fuzz::gui_program("a long line of words", { 5, 12, 0, 0, 7, 1, 0, 0, 6, 0, 0, 0, 0, 'q', 255, 0 }));
	p_writer.seed("shared_range", fuzz::gui_program("1\n2\n3\n4\n5\n6", { 6, 0, 0, 0, 9, 0, 200, 0, 9, 1, 7, 0, 0, 0, 10, 0 }));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::Reader in{ p_data, p_size };
	fuzz::InputShell shell;
	fuzz::read_clipboard(in, shell);

	ImagePainter painter(160, 120);
	int font = fuzz::start_painter(painter);
	GUI::Skin skin;
	skin.set_font(GUI::FONT_TEXT_EDIT, font);
	skin.set_stylebox(GUI::SB_TEXT_EDIT, GUI::StyleBox(3, GUI::Color(), GUI::Color()));
	skin.set_constant(GUI::C_TEXT_EDIT_LINE_SPACING, 1);
	GUI::Window window(&painter, nullptr, &skin);
	Whole *root = memnew(Whole);
	window.set_root_frame(root);
	GUI::TextEdit *edit = memnew(GUI::TextEdit);
	root->add(edit);
	window.set_size(GUI::Point(160, 120));
	edit->get_focus();
	GUI::Range shared;

	for (int steps = 0; in.more() && steps < 512; steps++) {
		uint8_t op = in.byte(), a = in.byte(), b = in.byte(), c = in.byte();
		unsigned long key = b < sizeof(interesting_keys) / sizeof(interesting_keys[0]) ? interesting_keys[b] : b;
		int mask = (c & 15) << 10;
		GUI::Point at((int8_t)a * 2, (int8_t)b * 2);
		switch (op % 12) {
			case 0:
				// Codes past the last character come from scripts and broken drivers.
				edit->key(a + ((c & 128) ? 0x110000ul : 0), key, true, (c & 64) != 0, mask);
				break;
			case 1:
				edit->key(a | (b << 8), key, false, false, mask);
				break;
			case 2:
				edit->mouse_button(at, c % 7, true, mask);
				break;
			case 3:
				edit->mouse_button(at, c % 7, false, mask);
				break;
			case 4:
				edit->mouse_motion(at, GUI::Point(1, 0), c & 7);
				break;
			case 5:
				edit->set_max_chars((int8_t)a);
				break;
			case 6:
				edit->set_text(shell.text.substr(a, b));
				break;
			case 7:
				edit->set_wrap((a & 1) != 0);
				edit->set_readonly((a & 2) != 0);
				break;
			case 8:
				window.set_size(GUI::Point(a, b));
				root->resize_tree(GUI::Point(a, b));
				break;
			case 9: {
				double values[] = { (double)(int8_t)b, 1e300, -1e300, 0.5, (double)b * 1000 };
				if (GUI::RangeBase *r = edit->get_range()) {
					if (a % 4 == 0) {
						r->set(values[c % 5]);
					} else if (a % 4 == 1) {
						r->set_max(values[c % 5]);
					} else if (a % 4 == 2) {
						r->set_page(values[c % 5]);
					} else {
						r->set_step((double)(int8_t)b / 4);
					}
				}
				if (a & 64) {
					edit->set_range(&shared, false);
				}
			} break;
			case 10:
				edit->set_row((int16_t)(a | (b << 8)));
				edit->set_col((int16_t)(c | (a << 8)));
				break;
			case 11:
				if (a & 1) {
					edit->append_at_cursor(shell.text.substr(b, c), (a & 2) != 0);
				} else {
					window.redraw_all();
				}
				break;
		}
		check_editor(edit);
	}
	window.redraw_all();
	// The shared range dies before the editor: the editor must let go of it first.
	edit->set_range(nullptr, false);
	return 0;
}
