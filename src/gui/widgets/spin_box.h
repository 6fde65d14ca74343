// SpinBox: a number edited as text in a line editor beside an up-down spinner, both over one range, the box's own or shared.
#ifndef GUI_SPIN_BOX_H
#define GUI_SPIN_BOX_H

#include "gui/containers/box_container.h"
#include "gui/widgets/range_link.h"

namespace GUI {

class LineEdit;
class UpDown;

class SpinBox : public HBoxContainer {
	RangeLink range; // reads null after set_range(nullptr), or once a shared range was destroyed
	bool own_range;
	bool updating; // the box is writing its field itself
	LineEdit *line_edit;
	UpDown *updown;
	String prefix;
	String suffix;

	void follow(RangeBase *p_range);
	void unfollow(RangeBase *p_range);
	// Sets the range to the text when it is a plain decimal number within the range's limits;
	// otherwise the field goes back to the range's value.
	void commit(const String &p_text);
	void show_value();

public:
	// Hooks for script subclasses, empty here.
	virtual void range_changed();
	// After the field was rewritten.
	virtual void value_changed(double p_value);
	// After set_range, when the box is inside a container.
	virtual void range_ptr_changed();

	LineEdit *get_line_edit() { return line_edit; }
	// Whether committing the text would set the range from it: a plain decimal
	// number, which the range then clamps to its limits. False without a range.
	bool accepts(const String &p_text);
	RangeBase *get_range();
	// With p_own the box destroys the range when it lets go of it, also for a null range.
	// The field shows the new range's value from its next value change.
	void set_range(RangeBase *p_range, bool p_own = false);
	// Stored only: the field shows the range's text alone.
	void set_preffix(String p_text);
	void set_suffix(String p_text);

	void _range_changed();
	void _value_changed(double p_value);
	void line_edit_enter_pressed(String p_text);
	void lost_focus();

	SpinBox();
	~SpinBox() override;
};

} // namespace GUI

#endif
