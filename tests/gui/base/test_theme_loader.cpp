// Theme loader: skin.cfg with every entry kind, value forms, definition order, font files, per-open caches, release of a previous theme, and refused hostile names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "fileio/config_file.h"
#include "fileio/image_loader_png.h"
#include "gui/base/skin.h"
#include "gui/base/theme_loader.h"
#include "gui/base/widget.h"
#include "gui/base/window.h"
#include "gui/containers/box_container.h"
#include "gui/gui_test_support.h"
#include "gui/image_painter.h"
#include "os/memory.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

using GColor = GUI::Color;
using GUI::Point;
using GUI::Rect;
using GUI::StyleBox;
using test_support::TempFolder;

namespace {

// Loads PNG files for real, as the renderer's painter does, and remembers every path asked for.
class ThemePainter : public ImagePainter {
public:
	// Holds one entry per request, repeats included, so a test can tell a cached bitmap from one
	// loaded twice.
	std::vector<std::string> loads;
	ThemePainter() :
			ImagePainter(64, 64) {}
	// The path is noted before the file is opened, so a request for a missing or unreadable file
	// is on record too. Such a request returns -1 and creates no bitmap.
	int load_bitmap(String p_path) override {
		loads.push_back(p_path.utf8().get_data());
		ImageLoader_PNG png;
		Image img;
		FileAccess *f = FileAccess::create();
		Error e = png.load_image(p_path, &img, f);
		memdelete(f);
		if (e != OK) {
			return -1;
		}
		int id = create_bitmap(Point(img.get_width(), img.get_height()));
		// The id test belongs to the loop condition: if create_bitmap gives a negative id, no
		// pixel is written and that id is returned as the failure.
		for (int y = 0; id >= 0 && y < img.get_height(); y++) {
			for (int x = 0; x < img.get_width(); x++) {
				::Color c = img.get_pixel(x, y);
				// Channels are scaled from fractions to bytes and truncated. The last argument is
				// a fixed 255, so the alpha of the PNG is not read.
				set_bitmap_pixel(id, Point(x, y), GColor((uint8_t)(c.r * 255), (uint8_t)(c.g * 255), (uint8_t)(c.b * 255)), 255);
			}
		}
		return id;
	}
};

// A PNG of one colour made by netpbm (pamtopng keeps RGB; pnmtopng would make a palette).
std::string solid_png(int p_width, int p_height) {
	// The image passes through two command line tools: ppmmake writes a PPM, which pamtopng gets
	// as its input and turns into PNG bytes. Both must be installed where the tests run.
	std::string ppm = test_support::run_tool_checked({ "ppmmake", "rgb:ff/80/00", std::to_string(p_width), std::to_string(p_height) });
	return test_support::run_tool_checked({ "pamtopng" }, ppm);
}

// The window keeps company with the painter and skin it is given pointers to, so it is declared
// after them: members are built in this order and destroyed in reverse.
struct ThemeFixture : public ::testing::Test {
	TempFolder folder;
	ThemePainter painter;
	GUI::Skin skin;
	GUI::Window window{ &painter, nullptr, &skin };
	FileAccess *file = nullptr;
	ConfigFile *config = nullptr;
	GUI::ThemeLoader *loader = nullptr;

	// The order matters: FileAccess::create() needs the default set first, the configuration file
	// needs the file object, and the loader needs both the configuration file and the window.
	void SetUp() override {
		FileAccessPosix::set_as_default();
		file = FileAccess::create();
		config = new ConfigFile(file);
		loader = new GUI::ThemeLoader(config, &window);
		loader->set_theme_path(folder.path().c_str());
	}
	// Takes things down in the reverse order of SetUp, each user before what it uses. The loader
	// may already be null here, since one test deletes it early, and deleting a null pointer does
	// nothing.
	void TearDown() override {
		delete loader;
		delete config;
		memdelete(file);
	}
	// Writes a file under the themes folder, making its directories.
	void put(const std::string &p_name, const std::string &p_bytes) {
		// Tests call this repeatedly for one name to replace a file between opens;
		// create_directories accepts a directory that already exists.
		std::string path = folder / p_name;
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		test_support::write_file(path, p_bytes);
	}
	void open(const char *p_name) { loader->open(p_name); }
	// Matches any part of the path and counts every request, so 1 means that the file was asked
	// for once, however many entries name it.
	int loads_of(const std::string &p_part) const {
		int n = 0;
		for (const std::string &l : painter.loads) {
			n += l.find(p_part) != std::string::npos;
		}
		return n;
	}
};

// Compares field by field with EXPECT, so one run lists every difference instead of stopping at
// the first. Bitmaps are compared by id, not by their pixels.
void expect_same_box(const StyleBox &a, const StyleBox &b, const std::string &p_what) {
	EXPECT_EQ(a.mode, b.mode) << p_what;
	EXPECT_EQ(a.flat.border_upleft, b.flat.border_upleft) << p_what;
	EXPECT_EQ(a.flat.border_downright, b.flat.border_downright) << p_what;
	EXPECT_EQ(a.flat.center, b.flat.center) << p_what;
	EXPECT_EQ(a.flat.margin, b.flat.margin) << p_what;
	EXPECT_EQ(a.flat.blend, b.flat.blend) << p_what;
	EXPECT_EQ(a.bitmap, b.bitmap) << p_what;
	EXPECT_EQ(a.draw_center, b.draw_center) << p_what;
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(a.margins[i], b.margins[i]) << p_what << " margin " << i;
		EXPECT_EQ(a.bitmap_margins[i], b.bitmap_margins[i]) << p_what << " bitmap margin " << i;
	}
}

// Every entry of every table as the default theme has it.
void expect_default_theme(GUI::Skin &p_skin) {
	// A newly built skin is the reference. The loops stop at the built-in counts, so this also
	// works for a skin with extra entries, but says nothing about those extras.
	GUI::Skin fresh;
	for (int i = 0; i < GUI::SB_MAX; i++) {
		expect_same_box(p_skin.get_stylebox(i), fresh.get_stylebox(i), "stylebox " + std::to_string(i));
	}
	for (int i = 0; i < GUI::C_MAX; i++) {
		EXPECT_EQ(p_skin.get_constant(i), fresh.get_constant(i)) << "constant " << i;
	}
	for (int i = 0; i < GUI::BITMAP_MAX; i++) {
		EXPECT_EQ(p_skin.get_bitmap(i), fresh.get_bitmap(i)) << "bitmap " << i;
	}
	for (int i = 0; i < GUI::FONT_MAX; i++) {
		EXPECT_EQ(p_skin.get_font(i), fresh.get_font(i)) << "font " << i;
	}
	for (int i = 0; i < GUI::COLOR_MAX; i++) {
		EXPECT_EQ(p_skin.get_color(i), fresh.get_color(i)) << "color " << i;
	}
}

// One [stylebox] section defines two boxes here, as a second "name" line starts a new definition.
// The lists then refer to boxes by those names, and the entry names leave out their prefix:
// BUTTON_NORMAL fills SB_BUTTON_NORMAL. Comments, blank lines and a stray carriage return are
// mixed in to show that they do no harm.
const char *FULL_SKIN =
		"; a small theme\n"
		"[stylebox]\n"
		"name = raised\n"
		"mode = flat\n"
		"color_upleft = 255,255,255\n"
		"color_downright = 40,40,40\n"
		"color_center = 160\n"
		"flat_margin = 2\n"
		"margins = 4,2,4,2\n"
		"draw_center = true\n"
		"name = framed\n"
		"mode = bitmap\n"
		"bitmaps = 6,7,8,9,frame.png\n"
		"draw_center = TRUE\n"
		"\n"
		"[stylebox_list]\n"
		"BUTTON_NORMAL = raised\n"
		"POPUP_BG = framed\n"
		"\r\n"
		"[constant_list]\n"
		"LABEL_MARGIN = 4 ; a comment\n"
		"\n"
		"[bitmap_list]\n"
		"ARROW_UP = arrow_up.png\n"
		"ARROW_DOWN = arrow_up.png\n"
		"\n"
		"[font_list]\n"
		"LABEL = small_font.cfg\n"
		"BUTTON = small_font.cfg\n"
		"\n"
		"[color_list]\n"
		"LABEL_FONT = 20,20,20\n";

// A character line gives the code, then x, y, width and height in the glyph sheet, with the file
// name last. Character 103 has one more number before the file name and must still load. The last
// three lines must give no glyph.
const char *SMALL_FONT =
		"[info]\n"
		"height = 14\n"
		"ascent = 11\n"
		"\n"
		"[characters]\n"
		"65 = 0,0,8,14,glyphs.png\n"
		"103 = 8,0,7,14,3,glyphs.png\n"
		"66 = 0,0,0,14,glyphs.png\n"
		"67 = 0,0,5,0,glyphs.png\n"
		"68 = 0,0,5\n";

// The files can be written in any order, because nothing is read until open.
TEST_F(ThemeFixture, ASkinWithEveryEntryKindFillsTheSkin) {
	put("small/skin.cfg", FULL_SKIN);
	put("small/frame.png", solid_png(20, 18));
	put("small/arrow_up.png", solid_png(5, 3));
	put("small/glyphs.png", solid_png(16, 14));
	put("small/small_font.cfg", SMALL_FONT);
	open("small");

	// Only the fields named in the file are set on a default StyleBox, so the comparison also
	// checks that the loader leaves the other fields as the constructor made them.
	StyleBox raised;
	raised.mode = StyleBox::MODE_FLAT;
	raised.flat.border_upleft = GColor(255, 255, 255);
	raised.flat.border_downright = GColor(40, 40, 40);
	raised.flat.center = GColor(160, 160, 160);
	raised.flat.margin = 2;
	raised.margins[0] = 4;
	raised.margins[1] = 2;
	raised.margins[2] = 4;
	raised.margins[3] = 2;
	raised.draw_center = true;
	expect_same_box(skin.get_stylebox(GUI::SB_BUTTON_NORMAL), raised, "raised");

	// The value "6,7,8,9,frame.png" is four bitmap margins and then the file. draw_center is false
	// because only lower-case "true" counts as true, and the file says TRUE.
	const StyleBox &framed = skin.get_stylebox(GUI::SB_POPUP_BG);
	EXPECT_EQ(framed.mode, StyleBox::MODE_BITMAP);
	EXPECT_FALSE(framed.draw_center);
	ASSERT_TRUE(painter.is_bitmap_valid(framed.bitmap));
	EXPECT_EQ(painter.get_bitmap_size(framed.bitmap), Point(20, 18));
	EXPECT_EQ(framed.bitmap_margins[0], 6);
	EXPECT_EQ(framed.bitmap_margins[1], 7);
	EXPECT_EQ(framed.bitmap_margins[2], 8);
	EXPECT_EQ(framed.bitmap_margins[3], 9);

	EXPECT_EQ(skin.get_constant(GUI::C_LABEL_MARGIN), 4);

	int arrow = skin.get_bitmap(GUI::BITMAP_ARROW_UP);
	ASSERT_TRUE(painter.is_bitmap_valid(arrow));
	EXPECT_EQ(painter.get_bitmap_size(arrow), Point(5, 3));
	// The bitmap cache loads a file once per open.
	EXPECT_EQ(skin.get_bitmap(GUI::BITMAP_ARROW_DOWN), arrow);
	EXPECT_EQ(loads_of("arrow_up.png"), 1);

	// LABEL and BUTTON name the same font file and must share one font id, just as the two arrows
	// share one bitmap.
	int font = skin.get_font(GUI::FONT_LABEL);
	ASSERT_TRUE(painter.is_font_valid(font));
	EXPECT_EQ(skin.get_font(GUI::FONT_BUTTON), font);
	EXPECT_EQ(painter.get_font_height(font), 14);
	EXPECT_EQ(painter.get_font_ascent(font), 11);
	EXPECT_EQ(painter.get_font_char_width(font, 65), 8);
	EXPECT_EQ(painter.get_font_char_width(font, 103), 7);
	EXPECT_EQ(painter.get_font_char_width(font, 66), 0); // no glyph of no width
	EXPECT_EQ(painter.get_font_char_width(font, 67), 0); // nor of no height
	EXPECT_EQ(painter.get_font_char_width(font, 68), 0); // nor with too few fields
	// Several character lines name this sheet, but it is loaded a single time for the font.
	EXPECT_EQ(loads_of("glyphs.png"), 1);

	EXPECT_EQ(skin.get_color(GUI::COLOR_LABEL_FONT), GColor(20, 20, 20));
	// Everything the file does not name keeps the default theme.
	GUI::Skin fresh;
	EXPECT_EQ(skin.get_color(GUI::COLOR_BUTTON_FONT), fresh.get_color(GUI::COLOR_BUTTON_FONT));
	EXPECT_EQ(skin.get_constant(GUI::C_BUTTON_SEPARATION), fresh.get_constant(GUI::C_BUTTON_SEPARATION));
}

// Every case rewrites the same skin.cfg and opens it again. Each open starts from the default
// theme, so a value from one case cannot leak into the next.
TEST_F(ThemeFixture, ValueFormsOfColoursModesAndConstants) {
	// A constant of -1 or a colour with alpha 0 in this table means that the default is expected.
	// Colour fields wrap to a byte, so 300 becomes 300 - 256 = 44, and a field count other than
	// one or three gives black. Constants drop their fraction towards zero: 2.9 gives 2 and -2.9
	// gives -2. Entry names match in either case, while unknown names, unknown sections and lines
	// before the first section are ignored.
	const struct {
		const char *entry;
		int constant; // C_LABEL_MARGIN afterwards
		GColor color; // COLOR_LABEL_FONT afterwards
	} cases[] = {
		{ "[color_list]\nLABEL_FONT = 300,0,0\n", -1, GColor(44, 0, 0) },
		{ "[color_list]\nLABEL_FONT = 10,20\n", -1, GColor(0, 0, 0) },
		{ "[color_list]\nLABEL_FONT = 128\n", -1, GColor(128, 128, 128) },
		{ "[color_list]\nLABEL_FONT =\n", -1, GColor(0, 0, 0) },
		{ "[color_list]\nLABEL_FONT = 1,2,3,4\n", -1, GColor(0, 0, 0) },
		{ "[color_list]\nlabel_font = 1,2,3\n", -1, GColor(1, 2, 3) },
		{ "[constant_list]\nLABEL_MARGIN = 2.9\n", 2, GColor(255, 255, 255, 0) },
		{ "[constant_list]\nLABEL_MARGIN = -2.9\n", -2, GColor(255, 255, 255, 0) },
		{ "[constant_list]\nlabel_margin = 7\n", 7, GColor(255, 255, 255, 0) },
		// Held to the range layouts compute in.
		{ "[constant_list]\nLABEL_MARGIN = 99999999999999999999\n", 1 << 28, GColor(255, 255, 255, 0) },
		{ "[constant_list]\nLABEL_MARGIN = -99999999999999999999\n", -(1 << 28), GColor(255, 255, 255, 0) },
		{ "[constant_list]\nNO_SUCH_CONSTANT = 5\n", -1, GColor(255, 255, 255, 0) },
		{ "LABEL_MARGIN = 5\n[other]\nLABEL_MARGIN = 5\n", -1, GColor(255, 255, 255, 0) },
	};
	GUI::Skin fresh;
	for (const auto &c : cases) {
		put("values/skin.cfg", c.entry);
		open("values");
		// Turns the -1 marker into the real default, which is read from a fresh skin so that a
		// change of the default theme does not break the test.
		int want_constant = c.constant == -1 ? fresh.get_constant(GUI::C_LABEL_MARGIN) : c.constant;
		EXPECT_EQ(skin.get_constant(GUI::C_LABEL_MARGIN), want_constant) << c.entry;
		GColor want_color = c.color.a == 0 ? fresh.get_color(GUI::COLOR_LABEL_FONT) : c.color;
		EXPECT_EQ(skin.get_color(GUI::COLOR_LABEL_FONT), want_color) << c.entry;
	}
}

// Unlike entry names, the values are case-sensitive: "Flat" leaves the mode at none, and "TRUE"
// turns draw_center off although it is on by default.
TEST_F(ThemeFixture, StyleBoxKeysAndTheirRefusals) {
	const struct {
		const char *keys;
		int mode;
		bool draw_center;
		int margin_left;
	} cases[] = {
		{ "mode = flat\n", StyleBox::MODE_FLAT, true, -1 },
		{ "mode = Flat\n", StyleBox::MODE_NONE, true, -1 },
		{ "mode = flat_bitmap\n", StyleBox::MODE_FLAT_BITMAP, true, -1 },
		{ "mode = bitmap\n", StyleBox::MODE_BITMAP, true, -1 },
		{ "draw_center = TRUE\n", StyleBox::MODE_NONE, false, -1 },
		{ "draw_center = true\n", StyleBox::MODE_NONE, true, -1 },
		{ "margins = 1,2,3\n", StyleBox::MODE_NONE, true, -1 },
		{ "margins = 5,6,7,8\n", StyleBox::MODE_NONE, true, 5 },
		{ "margins = 5,6,7,8,9\n", StyleBox::MODE_NONE, true, -1 },
		{ "bitmaps = 1,1,1,1,missing.png\n", StyleBox::MODE_NONE, true, -1 },
		{ "unknown = 3\n", StyleBox::MODE_NONE, true, -1 },
	};
	for (const auto &c : cases) {
		// The definition must stand before the list that uses it, since the list looks the name up
		// at the moment it is read.
		put("sb/skin.cfg", std::string("[stylebox]\nname = box\n") + c.keys + "[stylebox_list]\nEMPTY = box\n");
		open("sb");
		const StyleBox &b = skin.get_stylebox(GUI::SB_EMPTY);
		EXPECT_EQ(b.mode, c.mode) << c.keys;
		EXPECT_EQ(b.draw_center, c.draw_center) << c.keys;
		// Here -1 is the margin of an untouched box. Three or five fields are refused as a whole:
		// "1,2,3" does not even set the left margin to 1.
		EXPECT_EQ(b.margins[GUI::MARGIN_LEFT], c.margin_left) << c.keys;
		// Holds in each case: "mode = bitmap" alone brings no bitmap, and a file that cannot be
		// loaded leaves the id at -1.
		EXPECT_EQ(b.bitmap, -1) << c.keys;
	}
}

// The limit is 1 << 28 = 268435456. Up to seven values of that size can be added before a 32-bit
// int overflows, which leaves layouts room to sum margins and separations.
TEST_F(ThemeFixture, HugeMarginsAndConstantsAreHeldToTheLayoutRange) {
	const int LIMIT = 1 << 28;
	put("huge/skin.cfg",
			"[stylebox]\nname = huge\nmode = flat\ncolor_upleft = 255,0,0\ncolor_center = 0,0,255\n"
			"flat_margin = 2147483647\nmargins = 2147483647,99999999999,-2147483648,-1\n"
			"draw_center = true\n"
			"[stylebox_list]\nROOT_CONTAINER = huge\nCONTAINER = huge\n"
			"[constant_list]\nBOX_CONTAINER_DEFAULT_SEPARATION = 2147483647\n");
	open("huge");
	const StyleBox &b = skin.get_stylebox(GUI::SB_CONTAINER);
	EXPECT_EQ(b.flat.margin, LIMIT);
	// Given text that wraps to a 32-bit value first, then held.
	EXPECT_EQ(b.margins[GUI::MARGIN_LEFT], LIMIT);
	// The third margin field is the right one: -2147483648 is held to -268435456. The fourth, -1,
	// is within the range and stays as it is.
	EXPECT_EQ(b.margins[GUI::MARGIN_RIGHT], -LIMIT);
	EXPECT_EQ(b.margins[GUI::MARGIN_BOTTOM], -1);
	EXPECT_EQ(skin.get_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION), LIMIT);

	// A window of boxes in that theme lays out and draws in the range: each
	// ring on the 64 x 64 display is drawn, no ring beyond it.
	GUI::VBoxContainer *root = memnew(GUI::VBoxContainer);
	GUI::HBoxContainer *row = memnew(GUI::HBoxContainer);
	root->add_frame(row, 1);
	row->add_frame(memnew(GUI::Widget), 1);
	row->add_frame(memnew(GUI::Widget), 1);
	window.set_root_frame(root);
	window.set_size(Point(64, 64));
	window.check_for_updates();
	// Forgets what earlier updates drew, so the counts below cover redraw_all alone.
	painter.clear_calls();
	window.redraw_all();
	// The row holds two widgets and a separation at the limit, so a plain sum could pass the
	// limit; the minimum size must stay between 0 and the limit all the same.
	for (GUI::Frame *f : { (GUI::Frame *)root, (GUI::Frame *)row }) {
		Point m = f->get_minimum_size();
		EXPECT_TRUE(m.x >= 0 && m.x <= LIMIT && m.y >= 0 && m.y <= LIMIT) << m.x << "," << m.y;
	}
	EXPECT_GT(painter.count_calls("draw_fill_rect"), 0);
	// The bound is 3 * 4 * 2 * 64 = 1536 calls. A loop over the whole flat margin of 268435456
	// would go far past it, so this fails if drawing stops being cut to the display.
	EXPECT_LE(painter.count_calls("draw_fill_rect"), 3 * 4 * 2 * 64) << "rings drawn outside the display";
	// The root's outer ring is the border colour where the display shows it.
	EXPECT_EQ(painter.pixel(0, 0), GColor(255, 0, 0));
}

// List entries are resolved as the file is read, from top to bottom, so the position of each entry
// relative to the two "twin" definitions decides what it gets.
TEST_F(ThemeFixture, DefinitionsAreFoundNewestFirstAndOnlyWithinTheirSection) {
	put("order/skin.cfg",
			"[stylebox_list]\nBUTTON_PRESSED = twin\n"
			"[stylebox]\nmode = flat\nname = twin\nflat_margin = 1\n"
			"[stylebox_list]\nBUTTON_HOVER = twin\n"
			"[stylebox]\nname = twin\nflat_margin = 2\n"
			"[stylebox]\nflat_margin = 9\nmode = flat\n"
			"[stylebox_list]\nBUTTON_FOCUS = twin\nBUTTON_CHECKED = nobody\nNOT_A_BOX = twin\n");
	open("order");
	GUI::Skin fresh;
	// This entry comes before any "twin" exists, so it keeps the default box; a later definition
	// does not reach back to it.
	expect_same_box(skin.get_stylebox(GUI::SB_BUTTON_PRESSED), fresh.get_stylebox(GUI::SB_BUTTON_PRESSED), "before both");
	// At this entry only the first "twin" is known, so the margin is 1, and the second definition
	// further down does not change it.
	EXPECT_EQ(skin.get_stylebox(GUI::SB_BUTTON_HOVER).flat.margin, 1);
	// A "mode" before the name was ignored, and the later section did not continue the definition.
	EXPECT_EQ(skin.get_stylebox(GUI::SB_BUTTON_HOVER).mode, StyleBox::MODE_NONE);
	// Both definitions exist by now and the newer one wins with margin 2. The section after it has
	// no name line, so its margin of 9 and its flat mode go nowhere.
	EXPECT_EQ(skin.get_stylebox(GUI::SB_BUTTON_FOCUS).flat.margin, 2);
	EXPECT_EQ(skin.get_stylebox(GUI::SB_BUTTON_FOCUS).mode, StyleBox::MODE_NONE);
	expect_same_box(skin.get_stylebox(GUI::SB_BUTTON_CHECKED), fresh.get_stylebox(GUI::SB_BUTTON_CHECKED), "unknown name");
}

// A theme that cannot be read still resets the skin: the old theme is dropped first, and the
// failed load is reported.
TEST_F(ThemeFixture, AThemeWithoutSkinCfgResetsToTheDefaultTheme) {
	// These values are changed by hand so that the reset shows; on an untouched skin the
	// comparison would pass even if open did nothing.
	skin.set_constant(GUI::C_LABEL_MARGIN, 77);
	skin.set_color(GUI::COLOR_TOOLTIP_FONT, GColor(1, 2, 3));
	skin.set_stylebox(GUI::SB_LIST_NORMAL, StyleBox(3, GColor(9, 9, 9), GColor(9, 9, 9), GColor(9, 9, 9)));
	test_support::ReportCapture reports;
	open("nothing_here");
	expect_default_theme(skin);
	// The report is matched by its text, so changing the condition that fails in the loader means
	// changing this string too.
	EXPECT_TRUE(has_report(reports, "Condition ' err ' failed. returned: err"));
}

TEST_F(ThemeFixture, FontFilesThatCreateNoFontLeaveTheEntry) {
	put("fonts/glyphs.png", solid_png(16, 14));
	// A font needs a height above zero and an ascent that is not negative, and [info] must come
	// before [characters]: the second file has valid numbers, but they arrive too late.
	const char *fonts[] = {
		"[characters]\n65 = 0,0,8,14,glyphs.png\n", // no info
		"[characters]\n65 = 0,0,8,14,glyphs.png\n[info]\nheight = 14\nascent = 11\n", // info last
		"[info]\nheight = 0\nascent = 11\n[characters]\n", // no height
		"[info]\nheight = 14\nascent = -1\n[characters]\n", // no ascent
		"\x01\x02\xff garbage without lines",
	};
	GUI::Skin fresh;
	for (const char *f : fonts) {
		put("fonts/f.cfg", f);
		// LABEL names a file that exists but makes no font, TOOLTIP one that does not exist. Both
		// entries must end up with the default font.
		put("fonts/skin.cfg", "[font_list]\nLABEL = f.cfg\nTOOLTIP = missing.cfg\n");
		open("fonts");
		EXPECT_EQ(skin.get_font(GUI::FONT_LABEL), fresh.get_font(GUI::FONT_LABEL)) << f;
		EXPECT_EQ(skin.get_font(GUI::FONT_TOOLTIP), fresh.get_font(GUI::FONT_TOOLTIP)) << f;
	}
}

// The skin in this test has one spare stylebox, bitmap and font slot past the built-in ones, to
// check that a release also clears entries outside the default theme.
TEST_F(ThemeFixture, EachOpenReleasesWhatThePreviousThemeMade) {
	put("big/skin.cfg",
			"[font_list]\nLABEL = font.cfg\n"
			"[bitmap_list]\nARROW_UP = a.png\n"
			"[stylebox]\nname = f\nmode = bitmap\nbitmaps = 1,1,1,1,a.png\n"
			"[stylebox_list]\nPOPUP_BG = f\n");
	put("big/font.cfg", "[info]\nheight = 14\nascent = 11\n[characters]\n65 = 0,0,8,14,a.png\n");
	put("big/a.png", solid_png(16, 14));
	// An entry beyond the built-in ones that names a theme bitmap and font.
	GUI::Skin roomy(GUI::SB_MAX + 1, GUI::C_MAX, GUI::BITMAP_MAX + 1, GUI::FONT_MAX + 1, GUI::COLOR_MAX);
	GUI::Window roomy_window(&painter, nullptr, &roomy);
	GUI::ThemeLoader roomy_loader(config, &roomy_window);
	// From here only the local loader uses the configuration file. The pointer is set to null so
	// that TearDown does not delete the loader again; the local loader itself is destroyed before
	// TearDown deletes the configuration file.
	delete loader;
	loader = nullptr;
	roomy_loader.set_theme_path(folder.path().c_str());
	// The extra slots need names before the file can reach them: BITMAP_EXTRA is written as EXTRA
	// under [bitmap_list], and FONT_EXTRA as EXTRA under [font_list].
	roomy.set_bitmap_name(GUI::BITMAP_MAX, "BITMAP_EXTRA");
	roomy.set_font_name(GUI::FONT_MAX, "FONT_EXTRA");
	// Appends to the file written above, which also shows that a section may appear twice in one
	// file.
	put("big/skin.cfg", test_support::read_file(folder / "big/skin.cfg") + "[bitmap_list]\nEXTRA = a.png\n[font_list]\nEXTRA = font.cfg\n");

	roomy_loader.open("big");
	int first_font = roomy.get_font(GUI::FONT_LABEL);
	int first_bitmap = roomy.get_bitmap(GUI::BITMAP_ARROW_UP);
	ASSERT_TRUE(painter.is_font_valid(first_font));
	ASSERT_TRUE(painter.is_bitmap_valid(first_bitmap));
	EXPECT_EQ(roomy.get_bitmap(GUI::BITMAP_MAX), first_bitmap);
	EXPECT_EQ(roomy.get_font(GUI::FONT_MAX), first_font);
	// The baseline for one loaded theme: later opens must return to exactly this count, or bitmaps
	// are piling up.
	int bitmaps_after_one = painter.bitmap_count();

	// Far more opens than the painter has font slots: the table never fills.
	for (int i = 0; i < 3 * GUI::Painter::MAX_FONTS; i++) {
		// Each open makes a new font. If the previous one were kept, the painter would run out of
		// slots within MAX_FONTS opens and the check below would fail.
		roomy_loader.open("big");
		ASSERT_TRUE(painter.is_font_valid(roomy.get_font(GUI::FONT_LABEL))) << "open " << i;
	}
	EXPECT_EQ(painter.bitmap_count(), bitmaps_after_one);

	// An empty skin.cfg makes nothing of its own, so whatever is left after this open would be a
	// leftover of the previous theme.
	put("big/skin.cfg", "");
	roomy_loader.open("big");
	EXPECT_EQ(painter.bitmap_count(), 0);
	EXPECT_FALSE(painter.is_font_valid(first_font));
	// The extra slots are checked by hand, because expect_default_theme stops at the built-in
	// counts. They fall back to no bitmap (-1) and font 0, rather than keep ids that were
	// released.
	EXPECT_EQ(roomy.get_bitmap(GUI::BITMAP_MAX), -1);
	EXPECT_EQ(roomy.get_font(GUI::FONT_MAX), 0);
	expect_default_theme(roomy);
}

TEST_F(ThemeFixture, FileNamesLeavingTheThemeDirectoryAreRefused) {
	// The outside files are valid, so an entry that stays at its default was refused by its name
	// and did not merely fail to load.
	put("outside.png", solid_png(4, 4));
	put("outside.cfg", "[info]\nheight = 14\nascent = 11\n[characters]\n65 = 0,0,4,4,ok.png\n");
	put("evil/ok.png", solid_png(4, 4));
	// This font lies inside the theme but points outside for character 65. Only that glyph is
	// refused; character 66 and the font itself still load.
	put("evil/font.cfg", "[info]\nheight = 14\nascent = 11\n[characters]\n65 = 0,0,4,4,../outside.png\n66 = 0,0,4,4,ok.png\n");
	const std::string abs = folder / "outside.png";
	put("evil/skin.cfg",
			"[bitmap_list]\n"
			"ARROW_UP = ../outside.png\n"
			"ARROW_DOWN = " + abs + "\n"
			"ARROW_LEFT = sub/../../outside.png\n"
			"ARROW_RIGHT = res://outside.png\n"
			"BUTTON_ICON = ok.png\n"
			"[stylebox]\nname = b\nmode = bitmap\nbitmaps = 1,1,1,1,../outside.png\n"
			"[stylebox_list]\nPOPUP_BG = b\n"
			"[font_list]\nLABEL = ../outside.cfg\nTOOLTIP = " + folder / "outside.cfg" + "\nBUTTON = font.cfg\n");
	open("evil");
	GUI::Skin fresh;
	for (int b : { GUI::BITMAP_ARROW_UP, GUI::BITMAP_ARROW_DOWN, GUI::BITMAP_ARROW_LEFT, GUI::BITMAP_ARROW_RIGHT }) {
		EXPECT_EQ(skin.get_bitmap(b), fresh.get_bitmap(b)) << "bitmap " << b;
	}
	EXPECT_TRUE(painter.is_bitmap_valid(skin.get_bitmap(GUI::BITMAP_BUTTON_ICON)));
	EXPECT_EQ(skin.get_stylebox(GUI::SB_POPUP_BG).bitmap, -1);
	EXPECT_EQ(skin.get_font(GUI::FONT_LABEL), fresh.get_font(GUI::FONT_LABEL));
	EXPECT_EQ(skin.get_font(GUI::FONT_TOOLTIP), fresh.get_font(GUI::FONT_TOOLTIP));
	int font = skin.get_font(GUI::FONT_BUTTON);
	ASSERT_TRUE(painter.is_font_valid(font));
	// Width 0 means no glyph for the refused sheet, while 66 has the width 4 from its own line.
	EXPECT_EQ(painter.get_font_char_width(font, 65), 0);
	EXPECT_EQ(painter.get_font_char_width(font, 66), 4);
	// Nothing outside the theme directory was even asked for.
	for (const std::string &l : painter.loads) {
		EXPECT_EQ(l.find(".."), std::string::npos) << l;
		// rfind with position 0 only matches at the start, so this asks whether the path begins
		// with the theme's own directory.
		EXPECT_EQ(l.rfind(folder / "evil/", 0), 0u) << l;
	}
}

TEST_F(ThemeFixture, BrokenSkinFilesChangeNothingTheyDoNotName) {
	// Covers an empty file, headers without a closing bracket, lines with an empty key, bytes that
	// are not text, an entry without "=", and lists made of empty fields.
	const char *files[] = {
		"",
		"[",
		"[stylebox\nname = x\nmode = flat\n",
		"=\n==\n[=]\n[stylebox]\n=flat\n",
		"\xff\xfe\x00\x01 binary [color_list] \x7f",
		"[color_list]\nLABEL_FONT",
		"[stylebox]\nbitmaps = ,,,,\nmargins = ,,,\nname\n",
	};
	for (const char *f : files) {
		put("broken/skin.cfg", f);
		open("broken");
		// Compares the complete skin after each file, since a misread line could land in any of
		// the tables.
		expect_default_theme(skin);
	}
}

// Two loaders share one configuration file, and both hear of it when it loads; only the one whose
// open is running may act on the entries.
TEST_F(ThemeFixture, OnlyTheLoaderThatOpensReadsTheSharedConfigurationFile) {
	put("mine/skin.cfg", "[constant_list]\nLABEL_MARGIN = 9\n");
	GUI::Skin other_skin;
	GUI::Window other_window(&painter, nullptr, &other_skin);
	GUI::ThemeLoader other(config, &other_window);
	other.set_theme_path(folder.path().c_str());
	open("mine");
	EXPECT_EQ(skin.get_constant(GUI::C_LABEL_MARGIN), 9);
	// The second loader has the same theme path and its own window, so only its not being opened
	// keeps its skin at the default.
	EXPECT_EQ(other_skin.get_constant(GUI::C_LABEL_MARGIN), GUI::Skin().get_constant(GUI::C_LABEL_MARGIN));
	// A load of the file outside open changes no skin either.
	skin.set_constant(GUI::C_LABEL_MARGIN, 1);
	// The file still says 9 and the skin now says 1, so a loader that reacted to this load would
	// put the 9 back.
	config->load();
	EXPECT_EQ(skin.get_constant(GUI::C_LABEL_MARGIN), 1);
}

TEST(ThemeLoaderColors, ParseColorFieldCounts) {
	EXPECT_EQ(GUI::ThemeLoader::parse_color("300,0,0"), GColor(44, 0, 0, 255));
	EXPECT_EQ(GUI::ThemeLoader::parse_color("10,20"), GColor(0, 0, 0, 255));
	EXPECT_EQ(GUI::ThemeLoader::parse_color("128"), GColor(128, 128, 128, 255));
	// Each field wraps on its own: -1 becomes 255, 256 becomes 0 and 257 becomes 1.
	EXPECT_EQ(GUI::ThemeLoader::parse_color("-1,256,257"), GColor(255, 0, 1, 255));
	EXPECT_EQ(GUI::ThemeLoader::parse_color(""), GColor(0, 0, 0, 255));
}

// A loader can be built without a configuration file or window; open must then stop at its check,
// before it uses either.
TEST(ThemeLoaderWithoutWindow, OpenReportsAndDoesNothing) {
	GUI::ThemeLoader loader(nullptr, nullptr);
	test_support::ReportCapture reports;
	loader.open("x");
	// Exactly one report: a second would mean that open went on after the first failed check.
	EXPECT_EQ(reports.reports().size(), 1u);
}

} // namespace
