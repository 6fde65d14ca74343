// ColorPicker: a swatch beside one slider per channel (red, green, blue and, on request, alpha).
#ifndef GUI_COLOR_PICKER_H
#define GUI_COLOR_PICKER_H

#include <cstdint>

#include "gui/base/widget.h"
#include "gui/containers/box_container.h"

namespace GUI {

class HSlider;

class ColorPicker : public HBoxContainer {
public:
	// The swatch: fills its area with its colour, alpha byte included.
	class ColorShow : public Widget {
	public:
		Color color{ 0, 0, 0, 255 };
		void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	};

private:
	HSlider *r_slider;
	HSlider *g_slider;
	HSlider *b_slider;
	HSlider *a_slider; // null without alpha
	ColorShow *swatch;
	Color color{ 0, 0, 0, 255 };
	uint8_t alpha = 255; // edited by the alpha slider; the colour's own a byte changes only through set_color
	bool has_alpha;
	bool updating = false; // while set_color moves the sliders

	HSlider *add_channel(class GridContainer *p_grid, const char *p_name);

public:
	Signal<> color_changed_signal; // a slider was moved by the user

	// Moves the sliders without emitting; the low 8 bits of p_alpha are kept (-1 gives 255).
	void set_color(const Color &p_color, int p_alpha = -1);
	Color get_color() const { return color; }
	uint8_t get_alpha() const { return alpha; }
	void color_changed_callback(double p_value);

	~ColorPicker() override;
	explicit ColorPicker(bool p_has_alpha = false);
};

} // namespace GUI

#endif
