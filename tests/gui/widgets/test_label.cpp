// Labels: their line cache, minimum size and drawing (alignment, shadow, alpha), checked as pixels of the image painter against boxes the test places by the label's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/window.h"
#include "gui/gui_test_support.h"
#include "gui/label_test_font.h"
#include "gui/widgets/label.h"

using GUI::Point;
using GUI::Rect;
using namespace label_test;

namespace {

// The expected blends in the alpha test start from 0, so they depend on this black. The text and
// shadow colours differ in each channel, so a swapped colour or channel shows in a comparison.
const GUI::Color BACKGROUND(0, 0, 0, 255);
const GUI::Color FG(250, 240, 230, 255);
const GUI::Color SHADOW(20, 40, 60, 255);

// A label that counts its redraw requests.
class CountingLabel : public GUI::Label {
public:
	int updates = 0;
	using GUI::Label::Label;
	// Counts, then passes the request on, so the label behaves as usual. Tests compare against a
	// reading taken after placing the label, because attaching and laying out may ask for redraws
	// of their own.
	void update() override {
		updates++;
		GUI::Label::update();
	}
};

// Puts each child at the rectangle it was given, whatever its minimum size.
class PlaceContainer : public GUI::Container {
public:
	// Matched to the container's element list by position. A rectangle is stored only once its
	// frame has been accepted, otherwise later frames would get their neighbour's rectangle.
	std::vector<Rect> rects; // in the order of addition
	void add(GUI::Frame *p_frame, const Rect &p_rect) {
		if (add_frame_internal(p_frame, true)) {
			rects.push_back(p_rect);
		}
	}
	Point get_minimum_size_internal() override { return Point(); }
	// Ignores the size it is handed and pairs the nth element with the nth rectangle, stopping at
	// the end of the shorter list.
	void resize_internal(const Point &) override {
		size_t i = 0;
		for (Element *e = get_element_list(); e && i < rects.size(); e = e->next, i++) {
			e->rect = rects[i];
			e->frame->resize_tree(rects[i].size);
		}
	}
};

struct Gui {
	ImagePainter painter{ 160, 80, BACKGROUND };
	GUI::Skin skin;
	// Built after the painter and skin whose addresses it takes, and destroyed before them, so the
	// order of these members matters.
	GUI::Window window{ &painter, nullptr, &skin };
	PlaceContainer *root = memnew(PlaceContainer);
	Gui() {
		install(painter, skin);
		window.set_root_frame(root);
	}
	// Adds the label at the position and size and lays the window out.
	void place(GUI::Frame *p_frame, Point p_pos, Point p_size) {
		root->add(p_frame, Rect(p_pos, p_size));
		window.set_size(Point(160, 80));
	}
	// Paints the root tree directly whether or not a redraw was asked for, which the alpha test
	// needs. The stacks are reset first so that no local or clip rectangle from an earlier pass
	// shifts or cuts this one.
	void draw() {
		painter.reset_local_rect_stack();
		painter.reset_clip_rect_stack();
		root->draw_tree(Point(), Point(160, 80), Rect(Point(), Point(160, 80)));
	}
};

// What the image should hold: the background with the text boxes painted over it, in order.
class Expected {
public:
	// Row by row, 160 pixels to a row, so (x, y) is at y * 160 + x.
	std::vector<GUI::Color> pixels = std::vector<GUI::Color>(160 * 80, BACKGROUND);
	// Drawing stays inside the frame's area, as the painter's local rectangle keeps it.
	Rect clip = Rect(Point(), Point(160, 80));
	// A line of text whose baseline starts at (x, y), in window pixels.
	void text(int p_x, int p_y, const std::string &p_text, GUI::Color p_color) {
		int pen = p_x;
		for (char c : p_text) {
			int w = glyph_width((unsigned char)c);
			// A glyph is expected as a solid box whose top lies FONT_ASCENT above the baseline;
			// the pen then moves on by the glyph's width.
			fill(pen, p_y - FONT_ASCENT, w, GLYPH_HEIGHT, p_color);
			pen += w;
		}
	}
	void fill(int p_x, int p_y, int p_w, int p_h, GUI::Color p_color) {
		for (int y = p_y; y < p_y + p_h; y++) {
			for (int x = p_x; x < p_x + p_w; x++) {
				// The clip also keeps the index in bounds: text may start left of the label, but
				// the clip rectangles used here lie inside the 160 by 80 image.
				if (clip.has_point(Point(x, y))) {
					pixels[y * 160 + x] = p_color;
				}
			}
		}
	}
};

// The first pixel that differs, or an empty text.
std::string compare(const ImagePainter &p_painter, const Expected &p_want) {
	for (int y = 0; y < 80; y++) {
		for (int x = 0; x < 160; x++) {
			GUI::Color got = p_painter.pixel(x, y);
			GUI::Color want = p_want.pixels[y * 160 + x];
			// Alpha is not compared, only the three colour channels.
			if (got.r != want.r || got.g != want.g || got.b != want.b) {
				return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): got " + std::to_string(got.r) + "," +
						std::to_string(got.g) + "," + std::to_string(got.b) + " want " + std::to_string(want.r) + "," +
						std::to_string(want.g) + "," + std::to_string(want.b);
			}
		}
	}
	return "";
}

struct MinimumCase {
	const char *name;
	const char *text;
	int shadow_size;
	Point shadow_offset;
	// Width of the widest line in pixels, without margins or shadow.
	int widest;
	// Lines the label should count: 0 for an empty text, while a trailing newline adds an empty
	// line, so "Q\n" has 2.
	int lines;
};

const MinimumCase minimum_cases[] = {
	{ "empty", "", 0, Point(), 0, 0 },
	{ "one line", "Hello", 0, Point(), text_width("Hello"), 1 },
	{ "two lines", "a\nbcd", 0, Point(), text_width("bcd"), 2 },
	{ "trailing newline", "Q\n", 0, Point(), text_width("Q"), 2 },
	{ "shadow spread", "Hi", 3, Point(), text_width("Hi"), 1 },
	{ "shadow offset", "Hi", 0, Point(-2, 2), text_width("Hi"), 1 },
	{ "both", "Hi\nthere", 1, Point(4, -1), text_width("there"), 2 },
};

TEST(Label, MinimumSizeIsTheMarginsLinesAndShadow) {
	for (const MinimumCase &c : minimum_cases) {
		Gui g;
		GUI::Label *label = memnew(GUI::Label(c.text));
		label->set_shadow_size(c.shadow_size);
		label->set_shadow_offset(c.shadow_offset);
		g.place(label, Point(), Point());
		Point want(2 * LABEL_MARGIN, 2 * LABEL_MARGIN);
		if (c.lines > 0) {
			// An offset widens the box by its absolute value, and the spread counts on both sides.
			// For "both", with spread 1 and offset (4, -1), that adds 4 + 2 = 6 to the width and 1
			// + 2 = 3 to the height.
			want.x += c.widest + std::abs(c.shadow_offset.x) + 2 * c.shadow_size;
			want.y += FONT_HEIGHT * c.lines + std::abs(c.shadow_offset.y) + 2 * c.shadow_size;
		}
		EXPECT_EQ(label->get_minimum_size(), want) << c.name;
	}
}

TEST(Label, DetachedItMeasuresNothingAndMeasuresItsTextOnceAttached) {
	GUI::Label *label = memnew(GUI::Label("abc"));
	label->set_text("abcd");
	// Not even the margins are counted before the label is in a window. The text set meanwhile
	// must still be the one measured after attaching.
	EXPECT_EQ(label->get_minimum_size(), Point());
	Gui g;
	g.place(label, Point(), Point());
	EXPECT_EQ(label->get_minimum_size(), Point(2 * LABEL_MARGIN + text_width("abcd"), 2 * LABEL_MARGIN + FONT_HEIGHT));
	EXPECT_EQ(std::string(label->get_text().ascii().get_data()), "abcd");
	EXPECT_FALSE(label->can_fill_vertical());
	EXPECT_TRUE(label->can_fill_horizontal());
	EXPECT_EQ(std::string(label->get_type().ascii().get_data()), "Label");
}

struct DrawCase {
	const char *name;
	const char *text;
	GUI::Label::Align align;
	int shadow_size;
	Point shadow_offset;
	Point pos, size;
};

const DrawCase draw_cases[] = {
	{ "left", "Hello", GUI::Label::ALIGN_LEFT, 0, Point(), Point(10, 5), Point(80, 20) },
	{ "centre", "Hello", GUI::Label::ALIGN_CENTER, 0, Point(), Point(10, 5), Point(81, 20) },
	{ "right", "Hello", GUI::Label::ALIGN_RIGHT, 0, Point(), Point(10, 5), Point(80, 20) },
	{ "two lines centred", "ab\nWXYZ", GUI::Label::ALIGN_CENTER, 0, Point(), Point(0, 0), Point(60, 40) },
	{ "left, shadow spread 3", "Hi", GUI::Label::ALIGN_LEFT, 3, Point(), Point(20, 20), Point(60, 30) },
	{ "right, shadow spread 3", "Hi", GUI::Label::ALIGN_RIGHT, 3, Point(), Point(20, 20), Point(60, 30) },
	{ "shadow offset 2,2", "Hi", GUI::Label::ALIGN_LEFT, 0, Point(2, 2), Point(20, 20), Point(60, 30) },
	{ "centre, spread and offset", "Yo\nyo", GUI::Label::ALIGN_CENTER, 1, Point(-3, 2), Point(30, 10), Point(70, 50) },
	{ "centred wider than the label", "WWWWWWWWWWWW", GUI::Label::ALIGN_CENTER, 0, Point(), Point(40, 10), Point(20, 20) },
};

// The label's drawing rules, worked out on the test's side: each line's
// baseline and start, the four (or one) shadow copies, then the text.
void expect_label(Expected &r_want, const DrawCase &p_case) {
	// Starts with one empty line, so a text without a newline gives one line and each newline
	// opens another.
	std::vector<std::string> lines(1);
	for (const char *c = p_case.text; *c; c++) {
		if (*c == '\n') {
			lines.push_back("");
		} else {
			lines.back() += *c;
		}
	}
	r_want.clip = Rect(p_case.pos, p_case.size);
	int s = p_case.shadow_size;
	Point o = p_case.shadow_offset;
	// Room for the shadow copies that reach left of or above the text. With spread 1 and offset
	// (-3, 2), the leftmost copy is 4 pixels left of the text, so sx = 4; the topmost is 1 pixel
	// below the text's own top, so sy = 0.
	int sx = std::max(0, s - o.x);
	int sy = std::max(0, s - o.y);
	for (size_t i = 0; i < lines.size(); i++) {
		int w = text_width(lines[i]);
		int y = LABEL_MARGIN + (int)i * FONT_HEIGHT + FONT_ASCENT + sy;
		int x = 0;
		switch (p_case.align) {
			case GUI::Label::ALIGN_LEFT:
				x = LABEL_MARGIN + sx;
				break;
			case GUI::Label::ALIGN_CENTER:
				// Goes negative when the line is wider than the label; the line then starts left
				// of the label and the clip cuts both ends.
				x = (p_case.size.x - w) / 2 + sx;
				break;
			case GUI::Label::ALIGN_RIGHT:
				// Pulls the text left by as much as the shadow reaches past its right edge: spread
				// 3 without offset gives -3. A shadow that stays left of that edge moves nothing.
				x = p_case.size.x - LABEL_MARGIN - w + std::min(0, -(o.x + s));
				break;
		}
		// Up to here the position is relative to the label; the expected image is in window
		// pixels.
		x += p_case.pos.x;
		y += p_case.pos.y;
		if (s > 0 || o != Point()) {
			// With no spread the four copies would fall on one spot, so a single copy stands for
			// them.
			if (s != 0) {
				r_want.text(x + o.x + s, y + o.y, lines[i], SHADOW);
				r_want.text(x + o.x - s, y + o.y, lines[i], SHADOW);
				r_want.text(x + o.x, y + o.y + s, lines[i], SHADOW);
				r_want.text(x + o.x, y + o.y - s, lines[i], SHADOW);
			} else {
				r_want.text(x + o.x, y + o.y, lines[i], SHADOW);
			}
		}
		// Painted after its own line's shadow so that it covers it, but before the shadow of the
		// next line.
		r_want.text(x, y, lines[i], FG);
	}
}

TEST(Label, DrawsEachLineByItsAlignmentWithItsShadow) {
	for (const DrawCase &c : draw_cases) {
		Gui g;
		GUI::Label *label = memnew(GUI::Label(c.text, c.align));
		label->set_shadow_size(c.shadow_size);
		label->set_shadow_offset(c.shadow_offset);
		g.place(label, c.pos, c.size);
		g.draw();
		Expected want;
		expect_label(want, c);
		EXPECT_EQ(compare(g.painter, want), "") << c.name;
	}
}

TEST(Label, ShadowCopiesComeInTheirOrderBeforeTheText) {
	Gui g;
	GUI::Label *label = memnew(GUI::Label("H"));
	label->set_shadow_size(2);
	label->set_shadow_offset(Point(1, 0));
	g.place(label, Point(), Point(40, 20));
	g.painter.clear_calls();
	g.draw();
	// sx = 2 - 1 = 1, sy = 2: the text at (3 + 1, 3 + 8 + 2); the copies around (x + 1, y).
	int x = LABEL_MARGIN + 1;
	// The ascent cancels out because bitmaps are placed by their top edge, not by the baseline.
	int top = LABEL_MARGIN + FONT_ASCENT + 2 - FONT_ASCENT;
	std::vector<Point> want = { Point(x + 1 + 2, top), Point(x + 1 - 2, top), Point(x + 1, top + 2), Point(x + 1, top - 2),
		Point(x, top) };
	std::vector<Point> got;
	for (const std::string &call : g.painter.calls) {
		int b, px, py;
		// Other painter calls fail the match and are skipped. The rest keep their call order, so
		// the comparison below checks order as well as position.
		if (sscanf(call.c_str(), "draw_bitmap_src %d %d %d", &b, &px, &py) == 3) {
			got.push_back(Point(px, py));
		}
	}
	EXPECT_EQ(got, want);
}

TEST(Label, AlphaReplacesBothColoursAtTheNextDraw) {
	Gui g;
	CountingLabel *label = memnew(CountingLabel("W"));
	label->set_shadow_offset(Point(1, 1));
	g.place(label, Point(), Point(40, 20));
	int before = label->updates;
	label->set_alpha(128);
	EXPECT_EQ(label->updates, before);
	g.draw();
	// The shadow at (4, 4) blended over black, then the text at (3, 3) over both.
	auto mix = [](int s, int d) { return (s * 128 + d * 127 + 127) / 255; };
	// One column past the text's right edge, reached only by the shadow, which is shifted by 1.
	// The label's top left pixel inside the margins is the reverse case, text without shadow.
	GUI::Color only_shadow = g.painter.pixel(LABEL_MARGIN + glyph_width('W'), LABEL_MARGIN + 2);
	EXPECT_EQ(only_shadow.r, mix(SHADOW.r, 0));
	EXPECT_EQ(only_shadow.b, mix(SHADOW.b, 0));
	GUI::Color only_text = g.painter.pixel(LABEL_MARGIN, LABEL_MARGIN);
	EXPECT_EQ(only_text.g, mix(FG.g, 0));
	GUI::Color both = g.painter.pixel(LABEL_MARGIN + 2, LABEL_MARGIN + 2);
	EXPECT_EQ(both.r, mix(FG.r, mix(SHADOW.r, 0)));
}

TEST(Label, SettingTheSameTextAsksForNothing) {
	Gui g;
	CountingLabel *label = memnew(CountingLabel("same"));
	g.place(label, Point(), Point(60, 20));
	int before = label->updates;
	label->set_text("same");
	EXPECT_EQ(label->updates, before);
	label->set_text("other");
	// Exactly one request for a real change; the alignment change below adds one more.
	EXPECT_EQ(label->updates, before + 1);
	label->set_align(GUI::Label::ALIGN_RIGHT);
	EXPECT_EQ(label->updates, before + 2);
}

TEST(Label, EmptyTextDrawsNothing) {
	Gui g;
	GUI::Label *label = memnew(GUI::Label("x"));
	g.place(label, Point(), Point(40, 20));
	// Replaces a text that was already laid out, so lines left over from "x" would show up as
	// drawn bitmaps or a larger minimum size.
	label->set_text("");
	g.painter.clear_calls();
	g.draw();
	EXPECT_EQ(g.painter.count_calls("draw_bitmap"), 0);
	EXPECT_EQ(label->get_minimum_size(), Point(2 * LABEL_MARGIN, 2 * LABEL_MARGIN));
}

TEST(Label, AnAlignmentOutsideTheListDrawsLeftAligned) {
	Gui g;
	GUI::Label *label = memnew(GUI::Label("Hi", (GUI::Label::Align)3));
	g.place(label, Point(), Point(60, 20));
	g.draw();
	Expected want;
	// Written out by hand because expect_label has no case for this value and would leave x at 0,
	// without the left margin.
	want.text(LABEL_MARGIN, LABEL_MARGIN + FONT_ASCENT, "Hi", FG);
	EXPECT_EQ(compare(g.painter, want), "");
}

} // namespace
