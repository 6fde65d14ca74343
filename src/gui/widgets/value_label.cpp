// ValueLabel: the cells reserved for the range's widest value, and the value's text placed by the alignment.
#include "gui/widgets/value_label.h"

#include <climits>

#include "gui/base/layout_math.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"

namespace GUI {

namespace {

// The magnitude of a limit truncated to a 32-bit int, clamped first so any double converts.
long long int_magnitude(double p_value) {
	long long v;
	// NaN is the one value unequal to itself. It would fail both limit tests below and reach the
	// cast, whose result would be undefined.
	if (p_value != p_value) {
		v = 0;
	} else if (p_value >= (double)INT_MAX) {
		v = INT_MAX;
	} else if (p_value <= (double)INT_MIN) {
		v = INT_MIN;
	} else {
		v = (long long)p_value;
	}
	// Negated as a long long, since the magnitude of INT_MIN, 2147483648, does not fit a 32-bit
	// int.
	return v < 0 ? -v : v;
}

int decimal_digits(long long p_magnitude) {
	// Starts at one so that zero still takes a cell; 1234 is divided three times and gives 4.
	int digits = 1;
	while (p_magnitude >= 10) {
		p_magnitude /= 10;
		digits++;
	}
	return digits;
}

} // namespace

ValueLabel::ValueLabel() :
		align(ALIGN_CENTER) {
}

ValueLabel::~ValueLabel() {
}

// The link is set before the size check, because the minimum size is worked out from the linked
// range. With null nothing is connected and the minimum falls to (0, 0).
void ValueLabel::set_range(RangeBase *p_range) {
	range.set(p_range);
	if (p_range) {
		p_range->range_changed_signal.connect(Method(this, &ValueLabel::range_changed));
		p_range->value_changed_signal.connect(Method1<double>(this, &ValueLabel::range_value_changed));
	}
	check_minimum_size();
}

void ValueLabel::range_changed() {
	check_minimum_size();
}

// A new value needs only a redraw: the width was reserved from the limits and the step, and draw
// reads the text from the range itself.
void ValueLabel::range_value_changed(double p_value) {
	(void)p_value;
	update();
}

void ValueLabel::set_align(Align p_align) {
	align = p_align;
	update();
}

ValueLabel::Align ValueLabel::get_align() const {
	return align;
}

void ValueLabel::set_suffix(String p_suffix) {
	suffix = p_suffix;
	update();
	check_minimum_size();
}

Point ValueLabel::get_minimum_size_internal() {
	Painter *p = get_painter();
	RangeBase *r = range.get();
	if (!p || !r) {
		return Point();
	}
	int decimals = RangeBase::decimals_of(r->get_step());
	long long a = int_magnitude(r->get_max());
	long long b = int_magnitude(r->get_min());
	int cells;
	// Equal magnitudes go to the minimum's branch, which keeps the sign: -100 to 100 reserves 4
	// cells, while 0 to 100 reserves 3.
	if (a > b) {
		cells = decimal_digits(a) + (r->get_max() < 0 ? 1 : 0);
	} else {
		// The minimum's digits decide, and a sign is kept for it whatever it is.
		cells = decimal_digits(b) + 1;
	}
	if (decimals > 0) {
		// One more cell for the decimal point: two decimals add 3 cells.
		cells += decimals + 1;
	}
	int f = font(FONT_LABEL);
	// Digits may differ in width, so each cell is as wide as the widest of them. Starting at 0
	// keeps a negative answer from the font out of the sum.
	int widest = 0;
	for (unsigned int c = '0'; c <= '9'; c++) {
		int w = p->get_font_char_width(f, c);
		widest = w > widest ? w : widest;
	}
	long long m = constant(C_LABEL_MARGIN);
	// With 6 cells, digits 8 wide and a margin of 2, this is 6 * 8 + 4 = 52 before the suffix.
	long long width = (long long)cells * widest + 2 * m;
	if (!suffix.empty()) {
		width += p->get_font_string_width(f, suffix);
	}
	return layout_clamp(width, p->get_font_height(f) + 2 * m);
}

void ValueLabel::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	Painter *p = get_painter();
	RangeBase *r = range.get();
	if (!p || !r) {
		return;
	}
	String text = r->get_as_text();
	if (!suffix.empty()) {
		text += suffix;
	}
	int f = font(FONT_LABEL);
	int m = layout_clamp(constant(C_LABEL_MARGIN));
	// The text's baseline: the line is centred between the margins, then lowered by the ascent.
	// Height 30, margin 2, font height 16 and ascent 13 give 2 + 5 + 13 = 20.
	int y = m + (p_size.y - 2 * m - p->get_font_height(f)) / 2 + p->get_font_ascent(f);
	int tw = p->get_font_string_width(f, text);
	int x;
	switch (align) {
		case ALIGN_CENTER:
			x = m + (p_size.x - 2 * m - tw) / 2;
			break;
		case ALIGN_RIGHT:
			x = p_size.x - m - tw;
			break;
		case ALIGN_LEFT:
			x = m;
			break;
		// A number outside the enum draws from the left edge, with no margin.
		default:
			x = 0;
			break;
	}
	p->draw_text(f, Point(x, y), text, color(COLOR_LABEL_FONT), -1);
}

} // namespace GUI
