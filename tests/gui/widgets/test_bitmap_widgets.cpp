// Icons, bitmap buttons and custom labels: the bitmap drawn per state with its fallbacks, centring, minimum sizes and the chosen label font, through the image painter.
#include <gtest/gtest.h>

#include <string>

#include "gui/containers/fixed_container.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/bitmap_button.h"
#include "gui/widgets/custom_label.h"
#include "gui/widgets/icon.h"

using GUI::BaseButton;
using GUI::BitmapButton;
using GUI::CustomLabel;
using GUI::Icon;
using GUI::Point;
using namespace widget_test;

namespace {

// Checks which bitmap an icon or bitmap button puts on screen, and which font a custom label is
// measured with, by reading pixels and recorded calls back from an image painter. The drawing
// tests build a Placed scene, fill each bitmap with one flat colour, place the widget at a known
// rectangle and draw, so the colour found at a pixel names the bitmap that was chosen. Skin
// entries are set before the widget is placed, since placing runs a layout. Where painter calls
// are counted, the record is cleared after placing and just before the draw.
const GUI::Color RED(255, 0, 0);
const GUI::Color GREEN(0, 255, 0);
const GUI::Color BLUE(0, 0, 255);
const GUI::Color GREY(128, 128, 128);
const GUI::Color CYAN(0, 255, 255);
const GUI::Color MAGENTA(255, 0, 255);
const GUI::Color ORANGE(255, 128, 0);
const GUI::Color PURPLE(128, 0, 128);
const GUI::Color WHITE(255, 255, 255);
// A marker, not a colour to draw: the state table uses it for rows where no bitmap should show,
// and the test then swaps in the panel's colour. It is recognised by comparison, so its value must
// differ from the other colours here.
const GUI::Color NOTHING(1, 2, 3);

// A window whose root places each widget at a given rectangle.
struct Placed {
	// Must stay above g: members are initialised in declaration order, and g is given this
	// pointer.
	GUI::FixedContainer *root = memnew(GUI::FixedContainer);
	Gui g{ 120, 80, root };

	// Creates a bitmap and writes every pixel with the same colour. The id returned belongs to
	// this scene's painter, so it must not be carried over to another Placed.
	int bitmap(const Point &p_size, const GUI::Color &p_color) {
		int id = g.painter.create_bitmap(p_size);
		for (int y = 0; y < p_size.y; y++) {
			for (int x = 0; x < p_size.x; x++) {
				g.painter.set_bitmap_pixel(id, Point(x, y), p_color);
			}
		}
		return id;
	}
	// Adds the frame at the given rectangle and lays the window out at once, so the widget has its
	// area before a test draws or sends input. Returning the pointer with its own type lets a test
	// create and place a widget in one expression.
	template <class T>
	T *place(T *p_frame, const Point &p_pos, const Point &p_size) {
		root->add_frame(p_frame, p_pos, p_size);
		g.layout();
		return p_frame;
	}
	GUI::Color at(int p_x, int p_y) const { return g.painter.pixel(p_x, p_y); }
	// The root's panel, where nothing is placed.
	GUI::Color background() const { return at(119, 79); }
};

// The 4 by 6 bitmap must cover x 13 to 16 and y 12 to 17 of the window. Two opposite corners are
// checked inside and one pixel beyond each side outside, so both scaling and a shift by one pixel
// fail.
TEST(Icon, DrawsItsBitmapCentredAndUnscaled) {
	Placed p;
	int b = p.bitmap(Point(4, 6), RED);
	Icon *icon = p.place(memnew(Icon(b)), Point(10, 10), Point(11, 10));
	p.g.draw();
	// (11 - 4) / 2 = 3 across, (10 - 6) / 2 = 2 down.
	EXPECT_EQ(colour_text(p.at(13, 12)), colour_text(RED));
	EXPECT_EQ(colour_text(p.at(16, 17)), colour_text(RED));
	EXPECT_EQ(colour_text(p.at(12, 12)), colour_text(p.background()));
	EXPECT_EQ(colour_text(p.at(17, 12)), colour_text(p.background()));
	EXPECT_EQ(colour_text(p.at(13, 11)), colour_text(p.background()));
	EXPECT_EQ(colour_text(p.at(13, 18)), colour_text(p.background()));
	// The minimum is the bitmap's size, not the larger area the icon was given.
	EXPECT_EQ(icon->get_minimum_size(), Point(4, 6));
	EXPECT_EQ(std::string(icon->get_type().utf8().get_data()), "Icon");
}

// The fallback applies to drawing and measuring only: get_bitmap() still reports -1, the icon's
// own value. The 2 by 2 bitmap starts at (6 - 2) / 2 = 2, so it covers pixels 2 and 3 each way and
// pixel 1 stays background.
TEST(Icon, WithoutABitmapItShowsTheSkinDefault) {
	Placed p;
	int fallback = p.bitmap(Point(2, 2), GREEN);
	p.g.skin.set_bitmap(GUI::BITMAP_ICON_DEFAULT, fallback);
	Icon *icon = p.place(memnew(Icon()), Point(0, 0), Point(6, 6));
	p.g.draw();
	EXPECT_EQ(icon->get_bitmap(), -1);
	EXPECT_EQ(colour_text(p.at(2, 2)), colour_text(GREEN));
	EXPECT_EQ(colour_text(p.at(3, 3)), colour_text(GREEN));
	EXPECT_EQ(colour_text(p.at(1, 1)), colour_text(p.background()));
	EXPECT_EQ(icon->get_minimum_size(), Point(2, 2));
}

TEST(Icon, WithNoBitmapAtAllItDrawsNothingAndNeedsNoRoom) {
	Placed p;
	// Cleared explicitly, so that neither the icon nor the skin has a bitmap to offer.
	p.g.skin.set_bitmap(GUI::BITMAP_ICON_DEFAULT, -1);
	Icon *icon = p.place(memnew(Icon()), Point(0, 0), Point(6, 6));
	p.g.painter.clear_calls();
	p.g.draw();
	EXPECT_EQ(p.g.painter.count_calls("draw_bitmap"), 0);
	EXPECT_EQ(icon->get_minimum_size(), Point());
}

// The height is the telling case: 4 - 9 = -5, and -5 / 2 is -2 in C++, where rounding down would
// give -3. The width, -6 / 2 = -3, comes out the same either way.
TEST(Icon, ALargerBitmapOverlapsTheAreaWithNegativeOffsets) {
	Placed p;
	int b = p.bitmap(Point(10, 9), RED);
	Icon *icon = p.place(memnew(Icon(b)), Point(20, 20), Point(4, 4));
	p.g.painter.clear_calls();
	// Layouts never make it smaller than its bitmap: drawn into a smaller area directly.
	icon->draw(Point(), Point(4, 4), GUI::Rect(Point(), Point(4, 4)));
	// (4 - 10) / 2 = -3 and (4 - 9) / 2 = -2, truncated toward zero.
	EXPECT_EQ(p.g.painter.count_calls("draw_bitmap " + std::to_string(b) + " -3 -2 255 255 255 255"), 1);
}

// The pixel checked tells the two bitmaps apart. The large one starts at (0, 1) in the 8 by 8 area
// and covers (0, 2); the small one would start at (3, 3) and leave it as background.
TEST(Icon, SettingTheBitmapResizesAndRedraws) {
	Placed p;
	int small = p.bitmap(Point(2, 2), RED);
	int large = p.bitmap(Point(8, 5), BLUE);
	Icon *icon = p.place(memnew(Icon(small)), Point(0, 0), Point(8, 8));
	icon->set_bitmap(large);
	EXPECT_EQ(icon->get_bitmap(), large);
	EXPECT_EQ(icon->get_minimum_size(), Point(8, 5));
	p.g.draw();
	EXPECT_EQ(colour_text(p.at(0, 2)), colour_text(BLUE));
}

// Bit flags for the bitmaps that a table row sets up. The OWN values must stay the first four bits
// in the order normal, pressed, hover, disabled, because the test reads them as 1 << i next to
// arrays in that order. SKIN_STATES stands for three skin entries at once.
enum Own {
	OWN_NORMAL = 1,
	OWN_PRESSED = 2,
	OWN_HOVER = 4,
	OWN_DISABLED = 8,
	SKIN_NORMAL = 16,
	SKIN_STATES = 32,
};

// The order the rows pin down is: own bitmap for the state, own normal bitmap, skin bitmap for the
// state, skin normal bitmap. So an own normal bitmap beats the skin's pressed one, and with only
// an own hover bitmap the normal state falls through to the skin.
TEST(BitmapButton, EachDrawStateShowsTheFirstBitmapOfItsFallbackRow) {
	const struct {
		int bitmaps;
		int mode;
		GUI::Color shown; // NOTHING: the background shows
	} cases[] = {
		{ OWN_NORMAL | OWN_PRESSED | OWN_HOVER | OWN_DISABLED | SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_NORMAL, RED },
		{ OWN_NORMAL | OWN_PRESSED | OWN_HOVER | OWN_DISABLED | SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_PRESSED, GREEN },
		{ OWN_NORMAL | OWN_PRESSED | OWN_HOVER | OWN_DISABLED | SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_HOVER, BLUE },
		{ OWN_NORMAL | OWN_PRESSED | OWN_HOVER | OWN_DISABLED | SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_DISABLED, GREY },
		// Only a normal bitmap: every state, disabled included.
		{ OWN_NORMAL | SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_NORMAL, RED },
		{ OWN_NORMAL | SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_PRESSED, RED },
		{ OWN_NORMAL | SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_HOVER, RED },
		{ OWN_NORMAL | SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_DISABLED, RED },
		// No own bitmaps: the skin's state bitmap, then the skin's normal one.
		{ SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_NORMAL, CYAN },
		{ SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_PRESSED, MAGENTA },
		{ SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_HOVER, ORANGE },
		{ SKIN_NORMAL | SKIN_STATES, BaseButton::DRAW_DISABLED, PURPLE },
		{ SKIN_NORMAL, BaseButton::DRAW_PRESSED, CYAN },
		{ SKIN_NORMAL, BaseButton::DRAW_DISABLED, CYAN },
		// An own state bitmap wins over the skin even without an own normal one.
		{ OWN_HOVER | SKIN_NORMAL, BaseButton::DRAW_HOVER, BLUE },
		{ OWN_HOVER | SKIN_NORMAL, BaseButton::DRAW_NORMAL, CYAN },
		{ 0, BaseButton::DRAW_NORMAL, NOTHING },
		{ 0, BaseButton::DRAW_PRESSED, NOTHING },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE("bitmaps " + std::to_string(c.bitmaps) + " mode " + std::to_string(c.mode));
		// A fresh scene for each row keeps the skin entries, pointer position and held press of
		// one row out of the next.
		Placed p;
		Point s(10, 10);
		int own[4] = { -1, -1, -1, -1 };
		const GUI::Color own_colours[4] = { RED, GREEN, BLUE, GREY };
		for (int i = 0; i < 4; i++) {
			// Bit i selects entry i, and a clear bit leaves -1 for no bitmap. OWN_HOVER |
			// SKIN_NORMAL is 4 + 16 = 20, so only i = 2 gets a bitmap, the blue one.
			own[i] = c.bitmaps & (1 << i) ? p.bitmap(s, own_colours[i]) : -1;
		}
		// Clears the skin's button bitmaps first, so that one already in the skin cannot show
		// where the row expects nothing. The loop relies on the four entries being numbered
		// consecutively from the normal one.
		for (int i = 0; i < 4; i++) {
			p.g.skin.set_bitmap(GUI::BITMAP_BUTTON_NORMAL + i, -1);
		}
		if (c.bitmaps & SKIN_NORMAL) {
			p.g.skin.set_bitmap(GUI::BITMAP_BUTTON_NORMAL, p.bitmap(s, CYAN));
		}
		if (c.bitmaps & SKIN_STATES) {
			p.g.skin.set_bitmap(GUI::BITMAP_BUTTON_PRESSED, p.bitmap(s, MAGENTA));
			p.g.skin.set_bitmap(GUI::BITMAP_BUTTON_HOVER, p.bitmap(s, ORANGE));
			p.g.skin.set_bitmap(GUI::BITMAP_BUTTON_DISABLED, p.bitmap(s, PURPLE));
		}
		// The fourth argument is the icon, left out here, so the disabled bitmap goes fifth.
		BitmapButton *b = p.place(memnew(BitmapButton(own[0], own[1], own[2], -1, own[3])), Point(30, 30), Point(10, 10));
		// Reach the state through the window's input, as a user would.
		switch (c.mode) {
			case BaseButton::DRAW_PRESSED:
				// No release follows, because this button looks pressed only while the press is
				// held.
				p.g.window.mouse_button(Point(35, 35), GUI::BUTTON_LEFT, true, 0);
				break;
			case BaseButton::DRAW_HOVER:
				p.g.window.mouse_motion(Point(35, 35), Point(1, 1), 0);
				break;
			case BaseButton::DRAW_DISABLED:
				b->set_disabled(true);
				break;
		}
		// Ends the test if the state was not reached. Without this a wrong state could pass
		// unnoticed, as in the rows where all four states show red.
		ASSERT_EQ(b->get_draw_mode(), c.mode);
		p.g.draw();
		GUI::Color want = colour_text(c.shown) == colour_text(NOTHING) ? p.background() : c.shown;
		// Opposite corners of the widget, so the bitmap has to fill its whole 10 by 10 area.
		EXPECT_EQ(colour_text(p.at(30, 30)), colour_text(want));
		EXPECT_EQ(colour_text(p.at(39, 39)), colour_text(want));
	}
}

// The icon starts at (10 - 4) / 2 = 3 across and (8 - 2) / 2 = 3 down, so it covers x 3 to 6 and y
// 3 to 4. The red pixels lie just beyond each side and show that the state bitmap is still there
// underneath.
TEST(BitmapButton, TheIconIsCentredOverTheStateBitmap) {
	Placed p;
	int normal = p.bitmap(Point(10, 8), RED);
	int icon = p.bitmap(Point(4, 2), WHITE);
	p.place(memnew(BitmapButton(normal, -1, -1, icon)), Point(0, 0), Point(10, 8));
	p.g.draw();
	EXPECT_EQ(colour_text(p.at(3, 3)), colour_text(WHITE));
	EXPECT_EQ(colour_text(p.at(6, 4)), colour_text(WHITE));
	EXPECT_EQ(colour_text(p.at(2, 3)), colour_text(RED));
	EXPECT_EQ(colour_text(p.at(7, 3)), colour_text(RED));
	EXPECT_EQ(colour_text(p.at(3, 2)), colour_text(RED));
	EXPECT_EQ(colour_text(p.at(3, 5)), colour_text(RED));
}

TEST(BitmapButton, WithoutBitmapsOnlyTheIconIsDrawnAndItNeedsNoRoom) {
	Placed p;
	for (int i = 0; i < 4; i++) {
		p.g.skin.set_bitmap(GUI::BITMAP_BUTTON_NORMAL + i, -1);
	}
	int icon = p.bitmap(Point(2, 2), WHITE);
	BitmapButton *b = p.place(memnew(BitmapButton(-1, -1, -1, icon)), Point(0, 0), Point(6, 6));
	p.g.painter.clear_calls();
	p.g.draw();
	// One draw in total, and that one with the icon's id, leaves no room for a state bitmap.
	EXPECT_EQ(p.g.painter.count_calls("draw_bitmap"), 1);
	EXPECT_EQ(p.g.painter.count_calls("draw_bitmap " + std::to_string(icon) + " 2 2 255 255 255 255"), 1);
	// The icon is 2 by 2 but takes no part in the minimum size.
	EXPECT_EQ(b->get_minimum_size_internal(), Point());
}

TEST(BitmapButton, MinimumSizeFollowsTheNormalBitmapWhenAsked) {
	Placed p;
	p.g.skin.set_bitmap(GUI::BITMAP_BUTTON_NORMAL, p.bitmap(Point(7, 3), CYAN));
	int normal = p.bitmap(Point(12, 5), RED);
	int pressed = p.bitmap(Point(30, 30), GREEN);
	// The 30 by 30 bitmap fills every slot except the normal one, icon included, so the result
	// would be far larger than 7 by 3 if any of them counted.
	BitmapButton *b = p.place(memnew(BitmapButton(-1, pressed, pressed, pressed, pressed)), Point(0, 0), Point(40, 40));
	EXPECT_EQ(b->get_minimum_size_internal(), Point(7, 3));
	b->set_normal_bitmap(normal);
	EXPECT_EQ(b->get_minimum_size_internal(), Point(12, 5));
	EXPECT_EQ(std::string(b->get_type().utf8().get_data()), "Base Button");
	// Outside a window the button reports zero even though it has a normal bitmap of its own.
	BitmapButton detached(normal);
	EXPECT_EQ(detached.get_minimum_size_internal(), Point());
}

// A second font whose glyphs are 10 wide on a line 20 tall.
int wide_font(ImagePainter &p_painter) {
	int font = p_painter.create_font(20, 15);
	int atlas = p_painter.create_bitmap(Point(10, 10), GUI::MODE_ALPHA_MASK);
	for (int y = 0; y < 10; y++) {
		for (int x = 0; x < 10; x++) {
			p_painter.set_bitmap_pixel(atlas, Point(x, y), WHITE, 255);
		}
	}
	// Characters 32 to 126 share one solid glyph, so a text's width is its length times 10.
	for (unsigned int c = 32; c < 127; c++) {
		p_painter.font_add_char(font, c, atlas, GUI::Rect(Point(), Point(10, 10)), 0);
	}
	return font;
}

// A font id set on the label comes first, then its skin font index, then the ordinary label font.
// In the wide font "abc" measures 3 * 10 = 30 by 20; a result of 18 by 16 means the plain font was
// used.
TEST(CustomLabel, TheLabelFontComesFromTheLabelsOwnChoice) {
	const struct {
		const char *name;
		int font_id; // 1: the wide font
		int skin_font;
		bool tooltip_is_wide;
		Point size;
	} cases[] = {
		{ "neither: a plain label", -1, -1, true, Point(18, 16) },
		{ "font id", 1, -1, false, Point(30, 20) },
		{ "font id wins over the skin font", 1, GUI::FONT_TOOLTIP, false, Point(30, 20) },
		{ "skin tooltip font", -1, GUI::FONT_TOOLTIP, true, Point(30, 20) },
		{ "skin font index of the plain font", -1, GUI::FONT_TEXT_VIEW, true, Point(18, 16) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Placed p;
		// With no margin the minimum size is that of the text alone.
		p.g.skin.set_constant(GUI::C_LABEL_MARGIN, 0);
		int wide = wide_font(p.g.painter);
		// In the font id rows the tooltip font is left as it was, so a wide result can only come
		// from set_font().
		if (c.tooltip_is_wide) {
			p.g.skin.set_font(GUI::FONT_TOOLTIP, wide);
		}
		CustomLabel *l = memnew(CustomLabel(c.skin_font, "abc"));
		if (c.font_id == 1) {
			l->set_font(wide);
		}
		p.place(l, Point(0, 0), Point(60, 30));
		// Going through another string makes the last call a real change of text, which the label
		// cannot take for the text it already has.
		l->set_text("abc "); // measured again with the label's font
		l->set_text("abc");
		EXPECT_EQ(l->get_minimum_size(), c.size);
		EXPECT_EQ(l->font(GUI::FONT_TOOLTIP), p.g.skin.get_font(GUI::FONT_TOOLTIP)) << "other indices pass through";
	}
}

TEST(CustomLabel, ConstructionAndSetters) {
	CustomLabel plain("text");
	EXPECT_EQ(plain.get_font(), -1);
	EXPECT_EQ(plain.get_skin_font(), -1);
	EXPECT_EQ(std::string(plain.get_type().utf8().get_data()), "Label");
	CustomLabel skinned(GUI::FONT_TOOLTIP, "text");
	EXPECT_EQ(skinned.get_skin_font(), (int)GUI::FONT_TOOLTIP);
	EXPECT_EQ(std::string(skinned.get_text().utf8().get_data()), "text");
	skinned.set_font(5);
	skinned.set_skin_font(3);
	EXPECT_EQ(skinned.get_font(), 5);
	EXPECT_EQ(skinned.get_skin_font(), 3);
	// With both set, the font id wins, and it is returned although the label is in no window.
	EXPECT_EQ(skinned.font(GUI::FONT_LABEL), 5);
	// Detached with only a skin font: the frame's own lookup, which has no skin.
	skinned.set_font(-1);
	EXPECT_EQ(skinned.font(GUI::FONT_LABEL), -1);
}

} // namespace
