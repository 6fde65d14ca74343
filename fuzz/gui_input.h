// What the GUI input fuzz targets share: a clipboard that the input fills, a byte reader, a trap for broken invariants and the seed layout.
#ifndef FUZZ_GUI_INPUT_H
#define FUZZ_GUI_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>
#include <string>

#include "fuzz_support.h"
#include "gui/image_painter.h"
#include "os/shell.h"

namespace fuzz {

// The clipboard holds what the input says another program put there.
class InputShell : public Shell {
public:
	String text;
	void execute(String p_path) override { (void)p_path; }
	void clipput(String p_text) override { text = p_text; }
	String clipget() override { return text; }
};

// Reads the input a byte at a time; past its end every byte is 0.
struct Reader {
	const uint8_t *data;
	size_t size;
	size_t at = 0;
	uint8_t byte() { return at < size ? data[at++] : 0; }
	bool more() const { return at < size; }
};

inline void check(bool p_holds) {
	if (!p_holds) {
		__builtin_trap();
	}
}

// A seed: the clipboard's length and bytes, then the operations.
inline Bytes gui_program(const std::string &p_clipboard, std::initializer_list<uint8_t> p_ops) {
	Bytes out;
	out.push_back((uint8_t)p_clipboard.size());
	out.insert(out.end(), p_clipboard.begin(), p_clipboard.end());
	out.insert(out.end(), p_ops.begin(), p_ops.end());
	return out;
}

// Fills the shell's clipboard from the input's first bytes; answers the length byte.
inline size_t read_clipboard(Reader &r_in, InputShell &r_shell) {
	size_t length = r_in.byte();
	for (size_t i = 0; i < length && r_in.more(); i++) {
		r_shell.text += (String::CharType)r_in.byte();
	}
	return length;
}

// A painter of the size that records nothing (the runs are long), with a font
// of printable characters 1 to 8 pixels wide; answers the font.
inline int start_painter(ImagePainter &r_painter) {
	r_painter.recording = false;
	int font = r_painter.create_font(16, 13);
	int atlas = r_painter.create_bitmap(GUI::Point(8, 8), GUI::MODE_ALPHA_MASK);
	for (unsigned int c = 32; c < 127; c++) {
		r_painter.font_add_char(font, c, atlas, GUI::Rect(GUI::Point(), GUI::Point(1 + c % 8, 8)), 2);
	}
	return font;
}

} // namespace fuzz

#endif
