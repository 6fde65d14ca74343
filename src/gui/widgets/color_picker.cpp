// ColorPicker: the channel rows, the swatch and the two-way link between the colour and the sliders.
#include "gui/widgets/color_picker.h"

#include "gui/base/painter.h"
#include "gui/base/range.h"
#include "gui/containers/grid_container.h"
#include "gui/widgets/label.h"
#include "gui/widgets/slider.h"
#include "types/scoped_value.h"

namespace GUI {

namespace {

// A channel byte from a range value: truncated toward zero, kept inside a byte.
uint8_t channel_of(HSlider *p_slider) {
	RangeBase *range = p_slider->get_range();
	double v = range ? range->get() : 0.0;
	if (!(v > 0.0)) {
		return 0;
	}
	return v >= 255.0 ? 255 : (uint8_t)v;
}

void set_channel(HSlider *p_slider, uint8_t p_value) {
	if (RangeBase *range = p_slider->get_range()) {
		range->set(p_value);
	}
}

} // namespace

void ColorPicker::ColorShow::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	(void)p_pos;
	(void)p_exposed;
	if (Painter *painter = get_painter()) {
		painter->draw_fill_rect(Point(0, 0), p_size, color);
	}
}

HSlider *ColorPicker::add_channel(GridContainer *p_grid, const char *p_name) {
	p_grid->add_frame(memnew(Label(p_name, Label::ALIGN_LEFT)), false, false);
	HSlider *slider = memnew(HSlider);
	p_grid->add_frame(slider, true, false);
	if (RangeBase *range = slider->get_range()) {
		range->config(0, 255, 0, 1);
		range->value_changed_signal.connect(Method1<double>(this, &ColorPicker::color_changed_callback));
	}
	return slider;
}

ColorPicker::ColorPicker(bool p_has_alpha) :
		has_alpha(p_has_alpha) {
	updating = true; // nothing is reported while the rows are built
	swatch = memnew(ColorShow);
	add_frame(swatch, 1);
	swatch->set_minimum_size(Point(50, 0));
	GridContainer *grid = memnew(GridContainer(2));
	add_frame(grid, 2);
	r_slider = add_channel(grid, "R");
	r_slider->set_minimum_size(Point(100, 0));
	g_slider = add_channel(grid, "G");
	b_slider = add_channel(grid, "B");
	a_slider = has_alpha ? add_channel(grid, "A") : nullptr;
	set_color(Color(0, 0, 0, 255), 255);
	updating = false;
}

ColorPicker::~ColorPicker() {
}

void ColorPicker::set_color(const Color &p_color, int p_alpha) {
	color = p_color;
	alpha = (uint8_t)(p_alpha & 0xFF);
	swatch->color = p_color;
	swatch->update();
	// The sliders' slots may raise a script error: the flag comes back as it unwinds.
	ScopedValue<bool> moving(updating, true);
	set_channel(r_slider, color.r);
	set_channel(g_slider, color.g);
	set_channel(b_slider, color.b);
	if (a_slider) {
		set_channel(a_slider, alpha);
	}
}

void ColorPicker::color_changed_callback(double p_value) {
	(void)p_value;
	if (updating) {
		return;
	}
	color.r = channel_of(r_slider);
	color.g = channel_of(g_slider);
	color.b = channel_of(b_slider);
	if (has_alpha) {
		set_color(color, channel_of(a_slider));
	} else {
		set_color(color, -1);
	}
	color_changed_signal.call();
}

} // namespace GUI
