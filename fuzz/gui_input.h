// What the GUI input fuzz targets share: a clipboard that the input fills, a byte reader, a trap for broken invariants and the seed layout.
#ifndef FUZZ_GUI_INPUT_H
#define FUZZ_GUI_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>
#include <string>

#include "fuzz_support.h"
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

} // namespace fuzz

#endif
