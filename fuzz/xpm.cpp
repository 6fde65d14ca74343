// Fuzz target: XPM text read into a painter bitmap (Painter::load_xpm), with and without the number of lines known.
#include <dirent.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "gui/image_painter.h"
#include "gui/xpm_text.h"

namespace {

// Refuses bitmaps past 64K pixels, so one input stays quick under the sanitizers.
class SmallPainter : public ImagePainter {
public:
	SmallPainter() :
			ImagePainter(4, 4) { recording = false; }
	int create_bitmap(const GUI::Point &p_size, GUI::BitmapMode p_mode, bool p_with_alpha) override {
		if ((long long)p_size.x * p_size.y > 65536) {
			return -1;
		}
		return ImagePainter::create_bitmap(p_size, p_mode, p_with_alpha);
	}
};

// The input's lines, split at new lines; a zero byte ends a line's text early, as it would in C.
std::vector<std::string> split_lines(const uint8_t *p_data, size_t p_size) {
	std::vector<std::string> lines(1);
	for (size_t i = 0; i < p_size; i++) {
		if (p_data[i] == '\n') {
			lines.emplace_back();
		} else {
			lines.back() += (char)p_data[i];
		}
	}
	return lines;
}

// The lines of an XPM file's body joined by new lines: the form the target reads.
fuzz::Bytes xpm_body(const std::string &p_text) {
	fuzz::Bytes out;
	std::vector<std::string> lines = xpm_strings(p_text);
	for (size_t i = 0; i < lines.size(); i++) {
		if (i > 0) {
			out.push_back('\n');
		}
		out.insert(out.end(), lines[i].begin(), lines[i].end());
	}
	return out;
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("four_by_four", fuzz::text("4 4 2 1\n. c #FF00FF\n# c #102030\n#..#\n.##.\n.##.\n#..#"));
	p_writer.seed("names_and_none", fuzz::text("3 2 3 2\naa c None\nbb s x c #FFFFFF\ncc c black\naabbcc\nccbbaa"));
	p_writer.seed("short_row", fuzz::text("4 2 1 1\n. c #000000\n....\n..."));
	p_writer.seed("header_only", fuzz::text("9 9 9 9"));
	const char *folder = "/usr/share/pixmaps";
	if (DIR *dir = opendir(folder)) {
		while (dirent *e = readdir(dir)) {
			std::string name = e->d_name;
			if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xpm") == 0) {
				fuzz::Bytes file = fuzz::read_file(std::string(folder) + "/" + name);
				p_writer.seed(name, xpm_body(std::string(file.begin(), file.end())));
			}
		}
		closedir(dir);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	std::vector<std::string> lines = split_lines(p_data, p_size);
	std::vector<const char *> ptrs;
	for (const std::string &l : lines) {
		ptrs.push_back(l.c_str());
	}
	SmallPainter painter;
	painter.load_xpm(ptrs.data(), (int)ptrs.size());
	// Without a count the array must hold every line announced: null lines
	// stand in for the missing ones, and are refused as bad data.
	ptrs.resize(1 + 32766 + 32767 + 1, nullptr);
	painter.load_xpm(ptrs.data());
	return 0;
}
