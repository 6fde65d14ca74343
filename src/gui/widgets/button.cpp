// Button: accelerator markers, minimum size and drawing of the push button.
#include "gui/widgets/button.h"

#include "gui/base/keyboard.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"

namespace GUI {

namespace {

// Stands for "&&" while the single markers are removed.
const String::CharType PLACEHOLDER = 1;

const Color WHITE(255, 255, 255, 255);

} // namespace

Button::Button(int p_icon) :
		icon(p_icon),
		accelerator_pos(-1),
		shortcut(0),
		shortcut_flag(false),
		flat(false),
		transparent_bg(false),
		text_over_icon(false) {
}

Button::Button(const String &p_text, int p_icon) :
		Button(p_icon) {
	// parse_text instead of set_text, so construction asks for no size check or redraw.
	parse_text(p_text);
}

Button::~Button() {}

// Works in two passes: the first turns each "&&" into the placeholder so that the second can treat
// every remaining "&" as a marker. "Save && &Exit" becomes "Save & Exit" with the accelerator at
// index 7, the "E".
void Button::parse_text(const String &p_text) {
	String marked;
	int n = p_text.length();
	for (int i = 0; i < n; i++) {
		// Pairs are taken from the left, so "&&&X" is a literal "&" followed by a marker on "X".
		if (p_text[i] == '&' && i + 1 < n && p_text[i + 1] == '&') {
			marked += PLACEHOLDER;
			i++;
		} else {
			marked += p_text[i];
		}
	}
	String shown;
	int pos = -1;
	for (int i = 0; i < marked.length(); i++) {
		String::CharType c = marked[i];
		if (c == '&') {
			// Later markers are dropped without effect: "&A&B" shows "AB" with the accelerator at
			// 0.
			if (pos < 0) {
				pos = shown.length();
			}
			continue;
		}
		shown += c == PLACEHOLDER ? (String::CharType)'&' : c;
	}
	// A marker at the very end has no character to mark: "Exit&" gives position 4 in a text of
	// length 4, so there is no accelerator.
	if (pos >= shown.length()) {
		pos = -1;
	}
	text = shown;
	accelerator_pos = pos;
}

void Button::set_text(const String &p_text) {
	parse_text(p_text);
	// Must follow parse_text, since the minimum size is measured from the stored text.
	check_minimum_size();
	update();
}

String Button::get_text() const {
	return text;
}

void Button::set_icon(int p_icon) {
	icon = p_icon;
	check_minimum_size();
	update();
}

int Button::get_icon() {
	if (icon != -1) {
		return icon;
	}
	int skin_icon = bitmap(BITMAP_BUTTON_DEFAULT_ICON);
	return skin_icon >= 0 ? skin_icon : -1;
}

bool Button::has_icon() const {
	return icon != -1;
}

// A code of 0 removes the shortcut text and the width reserved for it.
void Button::set_shurtcut(unsigned int p_code, bool p_flag) {
	shortcut = p_code;
	shortcut_flag = p_flag;
	check_minimum_size();
	update();
}

int Button::get_accelerator() const {
	if (accelerator_pos < 0 || accelerator_pos >= text.length()) {
		return 0;
	}
	return (int)text[accelerator_pos];
}

void Button::set_flat(bool p_flat) {
	flat = p_flat;
}

void Button::set_transparent_bg(bool p_transparent) {
	transparent_bg = p_transparent;
}

bool Button::has_transparent_bg() const {
	return transparent_bg;
}

void Button::set_text_over_icon(bool p_over) {
	text_over_icon = p_over;
}

bool Button::has_text_over_icon() const {
	return text_over_icon;
}

// Measuring and drawing both go through this check, so an icon the painter does not hold takes no
// room in either.
int Button::drawable_icon(Painter *p_painter) {
	int id = get_icon();
	if (!p_painter || id < 0 || !p_painter->is_bitmap_valid(id)) {
		return -1;
	}
	return id;
}

int Button::get_width() {
	Painter *painter = get_painter();
	int id = drawable_icon(painter);
	// drawable_icon returns -1 for a null painter, so the painter is dereferenced only when there
	// is one.
	return id < 0 ? 0 : painter->get_bitmap_size(id).x;
}

String Button::get_type() {
	return "Button";
}

// Widths add up along the row while the height is that of the tallest part. A 16x16 icon,
// separation 4, text 40 wide and 12 high, side margins of 6, top and bottom margins of 3, extra
// margin 1 and displacement 1 give 75x25. draw lays out the same parts, so a change to one belongs
// in the other too.
Point Button::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter) {
		return Point();
	}
	int f = font(FONT_BUTTON);
	int separation = constant(C_BUTTON_SEPARATION);
	Point m;
	int id = drawable_icon(painter);
	if (id >= 0) {
		Point s = painter->get_bitmap_size(id);
		m.x += s.x;
		m.y = m.y > s.y ? m.y : s.y;
		if (!text.empty()) {
			m.x += separation;
		}
	}
	m.x += painter->get_font_string_width(f, text);
	int fh = painter->get_font_height(f);
	m.y = m.y > fh ? m.y : fh;
	if (constant(C_BUTTON_HAS_CHECKBOX) != 0) {
		int k = constant(C_BUTTON_CHECKBOX_SIZE);
		// The unchecked bitmap is measured whatever the state, so toggling does not change the
		// size.
		Point s = k > 0 ? Point(k, k) : painter->get_bitmap_size(bitmap(BITMAP_BUTTON_UNCHECKED));
		m.x += s.x;
		m.y = m.y > s.y ? m.y : s.y;
		m.x += separation;
	}
	if (shortcut != 0) {
		m.x += separation + painter->get_font_string_width(f, Keyboard::get_code_name(shortcut));
	}
	const StyleBox &sb = stylebox(SB_BUTTON_NORMAL);
	m.x += painter->get_stylebox_margin(sb, MARGIN_LEFT) + painter->get_stylebox_margin(sb, MARGIN_RIGHT);
	m.y += painter->get_stylebox_margin(sb, MARGIN_TOP) + painter->get_stylebox_margin(sb, MARGIN_BOTTOM);
	// The extra margin applies on both sides, the displacement once, because pressed content moves
	// only right and down.
	int grow = 2 * constant(C_BUTTON_EXTRA_MARGIN) + constant(C_BUTTON_DISPLACEMENT);
	m.x += grow;
	m.y += grow;
	return m;
}

void Button::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	Painter *painter = get_painter();
	if (!painter) {
		return;
	}
	int mode = get_draw_mode();
	bool displaced = false;
	// A transparent background also skips the pressed shift and the hover fallback, as both are
	// decided along with the box.
	if (!transparent_bg) {
		switch (mode) {
			case DRAW_NORMAL:
				painter->draw_stylebox(stylebox(SB_BUTTON_NORMAL), Point(), p_size, p_exposed);
				break;
			case DRAW_PRESSED:
				painter->draw_stylebox(stylebox(SB_BUTTON_PRESSED), Point(), p_size, p_exposed);
				displaced = true;
				break;
			case DRAW_HOVER:
				if (stylebox(SB_BUTTON_HOVER).mode != StyleBox::MODE_NONE) {
					painter->draw_stylebox(stylebox(SB_BUTTON_HOVER), Point(), p_size, p_exposed);
				} else {
					painter->draw_stylebox(stylebox(SB_BUTTON_NORMAL), Point(), p_size, p_exposed);
					// Without a hover box the text takes the normal font colour too, since the
					// colour is chosen from mode further down.
					mode = DRAW_NORMAL;
				}
				break;
			default:
				break; // a disabled button has no box
		}
	}

	// Content rectangle, always from the normal box's margins.
	const StyleBox &normal = stylebox(SB_BUTTON_NORMAL);
	int left = painter->get_stylebox_margin(normal, MARGIN_LEFT);
	int top = painter->get_stylebox_margin(normal, MARGIN_TOP);
	Rect c(Point(left, top), Point(p_size.x - left - painter->get_stylebox_margin(normal, MARGIN_RIGHT),
									 p_size.y - top - painter->get_stylebox_margin(normal, MARGIN_BOTTOM)));
	int e = constant(C_BUTTON_EXTRA_MARGIN);
	c.pos = c.pos + Point(e, e);
	c.size = c.size - Point(2 * e, 2 * e);
	int d = constant(C_BUTTON_DISPLACEMENT);
	// Taken off in every state, so the content keeps its size when pressed and its shifted right
	// and bottom edges stay within the margins.
	c.size = c.size - Point(d, d);
	if (displaced) {
		c.pos = c.pos + Point(d, d);
	}
	int separation = constant(C_BUTTON_SEPARATION);

	if (constant(C_BUTTON_HAS_CHECKBOX) != 0) {
		int k = constant(C_BUTTON_CHECKBOX_SIZE);
		Point s = k > 0 ? Point(k, k) : painter->get_bitmap_size(bitmap(BITMAP_BUTTON_UNCHECKED));
		Point at(c.pos.x, c.pos.y + (c.size.y - s.y) / 2);
		if (k > 0) {
			painter->draw_stylebox(stylebox(is_pressed() ? SB_BUTTON_CHECKED : SB_BUTTON_UNCHECKED), at, s);
		} else {
			int check = bitmap(is_pressed() ? BITMAP_BUTTON_CHECKED : BITMAP_BUTTON_UNCHECKED);
			// Without a bitmap for this state nothing is drawn, but the box's room is still taken
			// below.
			if (check != -1) {
				painter->draw_bitmap(check, at, WHITE);
			}
		}
		// From here on the content rectangle shrinks as parts are placed: check box and icon take
		// from the left, the shortcut from the right, and the text gets the rest.
		c.pos.x += s.x + separation;
		c.size.x -= s.x + separation;
	}

	int id = drawable_icon(painter);
	if (id >= 0) {
		Point s = painter->get_bitmap_size(id);
		painter->draw_bitmap(id, Point(c.pos.x, c.pos.y + (c.size.y - s.y) / 2), WHITE);
		c.pos.x += s.x;
		c.size.x -= s.x;
		if (!text.empty()) {
			c.pos.x += separation;
			c.size.x -= separation;
		}
	}

	int f = font(FONT_BUTTON);
	// Centres the font's line height, then goes down by the ascent: top 3, height 20, font height
	// 12 and ascent 9 give a baseline of 16.
	int baseline = c.pos.y + (c.size.y - painter->get_font_height(f)) / 2 + painter->get_font_ascent(f);
	if (shortcut != 0) {
		String name = Keyboard::get_code_name(shortcut);
		int w = painter->get_font_string_width(f, name);
		painter->draw_text(f, Point(c.pos.x + c.size.x - w, baseline), name, color(COLOR_BUTTON_SHORTCUT_FONT), -1);
		// Removed before the text is placed, so a centred label is centred in what the shortcut
		// leaves.
		c.size.x -= w;
	}

	int text_width = painter->get_font_string_width(f, text);
	int x = c.pos.x;
	if (text_over_icon) {
		// The content start is already past the icon and separation, so the text is put back over
		// the icon. An icon 32 wide at 6 with separation 4 leaves the start at 42; text 20 wide
		// then runs from 17 to 37, just inside the icon's right edge at 38. Centring is ignored in
		// this mode.
		x = c.pos.x - text_width - 5;
	} else if (constant(C_BUTTON_LABEL_ALIGN_CENTER) != 0) {
		x = c.pos.x + (c.size.x - text_width) / 2;
	}
	painter->draw_text(f, Point(x, baseline), text, color(mode == DRAW_HOVER ? COLOR_BUTTON_FONT_HOVER : COLOR_BUTTON_FONT), -1);

	if (accelerator_pos >= 0 && accelerator_pos < text.length()) {
		// The underscore goes under the marked character by adding the widths of the characters
		// before it to the text's start.
		int ux = x;
		for (int i = 0; i < accelerator_pos; i++) {
			ux += painter->get_font_char_width(f, (unsigned int)text[i]);
		}
		painter->draw_text(f, Point(ux, baseline), "_", color(COLOR_BUTTON_FONT), -1);
	}

	// Drawn last so that the focus box lies over the content.
	if (has_focus()) {
		painter->draw_stylebox(stylebox(SB_BUTTON_FOCUS), Point(), p_size, p_exposed);
	}
}

} // namespace GUI
