// SpinBox: the field and the spinner kept on one range, and typed numbers committed to it.
#include "gui/widgets/spin_box.h"

#include "gui/base/skin_indices.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/range_owner.h"
#include "gui/widgets/up_down.h"
#include "os/memory.h"
#include "types/scoped_value.h"

namespace GUI {

namespace {

// A plain decimal number: an optional sign, digits with at most one ".", and
// spaces around it. Anything else is not taken as a value.
bool is_plain_number(const String &p_text) {
	int n = p_text.length();
	int i = 0;
	while (i < n && p_text[i] == ' ') {
		i++;
	}
	if (i < n && (p_text[i] == '-' || p_text[i] == '+')) {
		i++;
	}
	int digits = 0;
	bool point = false;
	for (; i < n; i++) {
		String::CharType c = p_text[i];
		if (c >= '0' && c <= '9') {
			digits++;
		} else if (c == '.' && !point) {
			point = true;
		} else {
			break;
		}
	}
	while (i < n && p_text[i] == ' ') {
		i++;
	}
	return digits > 0 && i == n;
}

} // namespace

SpinBox::SpinBox() :
		own_range(false),
		updating(false) {
	line_edit = memnew(LineEdit(""));
	add_frame(line_edit, 1);
	line_edit->add_constant_override(C_LINE_EDIT_MIN_WIDTH, C_SPINBOX_LINE_EDIT_MIN_WIDTH);
	updown = memnew(UpDown);
	add_frame(updown, 0);
	line_edit->text_enter_signal.connect(Method1<String>(this, &SpinBox::line_edit_enter_pressed));
	line_edit->lost_focus_signal.connect(Method(this, &SpinBox::lost_focus));
	set_range(memnew(Range), true);
	show_value();
}

SpinBox::~SpinBox() {
	set_range(nullptr, false);
}

void SpinBox::range_changed() {
}

void SpinBox::value_changed(double p_value) {
	(void)p_value;
}

void SpinBox::range_ptr_changed() {
}

RangeBase *SpinBox::get_range() {
	RangeBase *r = range.get();
	if (!r) {
		own_range = false;
	}
	return r;
}

void SpinBox::follow(RangeBase *p_range) {
	p_range->range_changed_signal.connect(Method(this, &SpinBox::_range_changed));
	p_range->value_changed_signal.connect(Method1<double>(this, &SpinBox::_value_changed));
}

void SpinBox::unfollow(RangeBase *p_range) {
	p_range->range_changed_signal.disconnect(Method(this, &SpinBox::_range_changed));
	p_range->value_changed_signal.disconnect(Method1<double>(this, &SpinBox::_value_changed));
}

void SpinBox::set_range(RangeBase *p_range, bool p_own) {
	RangeBase *old = get_range();
	if (p_range && p_range == old) {
		own_range = p_own; // the range held already: only the ownership changes
		return;
	}
	if (old) {
		unfollow(old);
	}
	if (p_range) {
		updown->set_range(p_range, false);
	}
	// An owned range is destroyed when it is let go, also for no range, so it never
	// outlives the box unowned; the spinner notices through its own watch.
	if (old && own_range) {
		range.set(nullptr);
		if (RangeOwner::range_destroy_hook) {
			RangeOwner::range_destroy_hook(old);
		}
		memdelete(old);
	}
	own_range = p_range ? p_own : false;
	range.set(p_range);
	if (p_range) {
		follow(p_range);
	}
	if (get_parent()) {
		update();
		range_ptr_changed();
	}
}

void SpinBox::set_preffix(String p_text) {
	prefix = p_text;
}

void SpinBox::set_suffix(String p_text) {
	suffix = p_text;
}

void SpinBox::show_value() {
	RangeBase *r = get_range();
	if (!r) {
		return;
	}
	// Cleared however the write ends, also by a script error unwinding it.
	ScopedValue<bool> writing(updating, true);
	line_edit->set_text(r->get_as_text());
}

void SpinBox::_value_changed(double p_value) {
	if (updating) {
		return;
	}
	show_value();
	// The hooks may delete the box.
	Watch watch(this);
	value_changed(p_value);
	if (!watch.gone()) {
		update();
	}
}

void SpinBox::_range_changed() {
	Watch watch(this);
	range_changed();
	if (!watch.gone()) {
		update();
	}
}

bool SpinBox::accepts(const String &p_text) {
	RangeBase *r = get_range();
	// A number outside the limits is taken: the range clamps it.
	return r && is_plain_number(p_text);
}

void SpinBox::commit(const String &p_text) {
	if (updating) {
		return;
	}
	RangeBase *r = get_range();
	if (!r) {
		return;
	}
	if (!accepts(p_text)) {
		show_value();
		return;
	}
	double before = r->get();
	// The range's slots may delete the box, and with it the range it owns.
	Watch watch(this);
	r->set(p_text.to_double());
	if (watch.gone()) {
		return;
	}
	if (r->get() == before) {
		// The range kept its value and emitted nothing: show it over the typed text.
		show_value();
	}
}

void SpinBox::line_edit_enter_pressed(String p_text) {
	commit(p_text);
}

void SpinBox::lost_focus() {
	commit(line_edit->get_text());
}

} // namespace GUI
