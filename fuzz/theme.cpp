// Fuzz target: a theme directory read by GUI::ThemeLoader: its skin.cfg and one font file, with bitmaps standing for the files that exist.
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "drivers/libc/file_access_posix.h"
#include "fileio/config_file.h"
#include "fuzz_support.h"
#include "gui/base/skin.h"
#include "gui/base/theme_loader.h"
#include "gui/base/window.h"
#include "gui/image_painter.h"

namespace {

// Any file that exists inside the theme loads as a small bitmap; nothing is recorded.
class ThemePainter : public ImagePainter {
public:
	ThemePainter() :
			ImagePainter(4, 4) { recording = false; }
	int load_bitmap(String p_path) override {
		struct stat st;
		if (stat(p_path.utf8().get_data(), &st) != 0 || !S_ISREG(st.st_mode)) {
			return -1;
		}
		return create_bitmap(GUI::Point(4, 4));
	}
};

// The input is skin.cfg, then (after a line "%%") the font file "f.cfg".
const char SEPARATOR[] = "\n%%\n";

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("every_entry", fuzz::text("[stylebox]\nname = raised\nmode = flat\ncolor_upleft = 255,255,255\n"
									  "color_downright = 40,40,40\ncolor_center = 160\nflat_margin = 2\nmargins = 4,2,4,2\n"
									  "draw_center = true\nname = framed\nmode = bitmap\nbitmaps = 6,6,6,6,g.png\n"
									  "[stylebox_list]\nBUTTON_NORMAL = raised\nPOPUP_BG = framed\n"
									  "[constant_list]\nLABEL_MARGIN = 4\n[bitmap_list]\nARROW_UP = g.png\n"
									  "[font_list]\nLABEL = f.cfg\nBUTTON = f.cfg\n[color_list]\nLABEL_FONT = 20,20,20\n"
									  "\n%%\n"
									  "[info]\nheight = 14\nascent = 11\n[characters]\n65 = 0,0,8,14,g.png\n"
									  "103 = 8,0,7,14,3,g.png\n"));
	p_writer.seed("hostile_names", fuzz::text("[bitmap_list]\nARROW_UP = ../g.png\nARROW_DOWN = /etc/passwd\n"
										"[font_list]\nLABEL = ../t/f.cfg\n\n%%\n[info]\nheight=1\nascent=1\n[x]\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	std::string input((const char *)p_data, p_size);
	std::string skin_cfg = input;
	std::string font_cfg;
	size_t cut = input.find(SEPARATOR);
	if (cut != std::string::npos) {
		skin_cfg = input.substr(0, cut);
		font_cfg = input.substr(cut + strlen(SEPARATOR));
	}
	const std::string themes = fuzz::scratch_dir() + "/themes";
	const std::string dir = themes + "/t";
	mkdir(themes.c_str(), 0700);
	mkdir(dir.c_str(), 0700);
	fuzz::write_file(dir + "/skin.cfg", fuzz::Bytes(skin_cfg.begin(), skin_cfg.end()));
	fuzz::write_file(dir + "/f.cfg", fuzz::Bytes(font_cfg.begin(), font_cfg.end()));
	fuzz::write_file(dir + "/g.png", fuzz::text("x"));

	ThemePainter painter;
	GUI::Skin skin(GUI::SB_MAX + 2, GUI::C_MAX, GUI::BITMAP_MAX + 2, GUI::FONT_MAX + 2, GUI::COLOR_MAX);
	skin.set_bitmap_name(GUI::BITMAP_MAX, "BITMAP_EXTRA");
	skin.set_font_name(GUI::FONT_MAX, "FONT_EXTRA");
	skin.set_stylebox_name(GUI::SB_MAX, "SB_EXTRA");
	GUI::Window window(&painter, nullptr, &skin);
	FileAccess *file = FileAccess::create();
	ConfigFile config(file);
	{
		GUI::ThemeLoader loader(&config, &window);
		loader.set_theme_path(themes.c_str());
		// Twice, so that the second open releases what the first one made.
		loader.open("t");
		loader.open("t");
	}
	memdelete(file);
	return 0;
}
