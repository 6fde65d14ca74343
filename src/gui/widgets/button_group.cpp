// ButtonGroup: the member list, the relay of presses and the exclusive pressed state.
#include "gui/widgets/button_group.h"

#include "gui/base/frame.h"
#include "gui/base/object_watch.h"
#include "os/memory.h"

namespace GUI {

ButtonGroup::ButtonList::ButtonList() :
		next(nullptr),
		button(nullptr) {
}

void ButtonGroup::ButtonList::activated() {
	activated_signal.call(this);
}

void ButtonGroup::ButtonList::button_deleted() {
	button = nullptr;
}

ButtonGroup::ButtonGroup() :
		list(nullptr),
		tail(nullptr) {
}

ButtonGroup::~ButtonGroup() {
	ObjectWatch::object_destroyed(this);
	clear();
}

static void free_record(void *p_record) {
	memdelete(static_cast<ButtonGroup::ButtonList *>(p_record));
}

void ButtonGroup::destroy_record(ButtonList *p_record) {
	p_record->activated_signal.clear();
	if (!HandlerScope::active()) {
		memdelete(p_record); // as a SignalTarget it leaves the button's signals too
		return;
	}
	p_record->clear_connections();
	p_record->button = nullptr;
	HandlerScope::free_when_idle(&free_record, p_record);
}

void ButtonGroup::add_button(BaseButton *p_button) {
	if (!p_button) {
		return;
	}
	ButtonList *record = memnew(ButtonList);
	record->button = p_button;
	bool first = !list;
	if (first) {
		list = record;
	} else {
		tail->next = record;
	}
	tail = record;
	p_button->pressed_signal.connect(Method(record, &ButtonList::activated));
	p_button->deleted_signal.connect(Method(record, &ButtonList::button_deleted));
	record->activated_signal.connect(Method1<ButtonList *>(this, &ButtonGroup::activated));
	p_button->set_toggle_mode(true);
	if (first) {
		p_button->set_pressed(true);
		return;
	}
	if (!p_button->is_pressed()) {
		return;
	}
	// Keep the member already pressed (the same button added twice counts as itself).
	for (ButtonList *r = list; r != record; r = r->next) {
		if (r->button && r->button != p_button && r->button->is_pressed()) {
			p_button->set_pressed(false);
			return;
		}
	}
}

void ButtonGroup::remove(BaseButton *p_button) {
	if (!p_button) {
		return;
	}
	ButtonList **link = &list;
	tail = nullptr;
	while (*link) {
		ButtonList *r = *link;
		if (r->button == p_button) {
			*link = r->next;
			destroy_record(r);
		} else {
			tail = r;
			link = &r->next;
		}
	}
}

void ButtonGroup::clear() {
	tail = nullptr;
	while (list) {
		ButtonList *r = list;
		list = r->next;
		destroy_record(r);
	}
}

bool ButtonGroup::updating() const {
	return ObjectWatch::watched(this);
}

void ButtonGroup::apply(BaseButton *p_target) {
	// A member's update may be a script's override, which may clear or delete
	// the group: the records it takes away stay until the scope ends, with no
	// button, and the walk goes on through the links they keep. A button that
	// a script deletes meanwhile waits for the scope too.
	HandlerScope scope;
	for (ButtonList *r = list; r; r = r->next) {
		if (r->button) {
			r->button->set_pressed(p_target && r->button == p_target);
		}
	}
}

void ButtonGroup::set_current(int p_index) {
	if (updating()) {
		return;
	}
	// Its watch of the group is what updating() finds; it ends also when a
	// Lua error unwinds this call, so no group is left updating.
	ObjectWatch walk(this);
	ButtonList *target = nullptr;
	int i = 0;
	for (ButtonList *r = list; r; r = r->next, i++) {
		if (i == p_index) {
			target = r;
		}
	}
	// Compared by address only afterwards: a slot may destroy it.
	BaseButton *target_button = target ? target->button : nullptr;
	apply(target_button);
	if (walk.gone()) {
		return;
	}
	current_button_changed_signal.call(p_index);
	if (walk.gone()) {
		return;
	}
	// A member clicked from a slot of the signal has flipped itself on while the
	// group ignored it, and members may have gone: the state is set again.
	apply(target_button);
}

int ButtonGroup::get_current() const {
	int i = 0;
	for (ButtonList *r = list; r; r = r->next, i++) {
		if (r->button && r->button->is_pressed()) {
			return i;
		}
	}
	return -1;
}

void ButtonGroup::activated(ButtonList *p_record) {
	if (updating()) {
		return;
	}
	int i = 0;
	for (ButtonList *r = list; r; r = r->next, i++) {
		if (r == p_record) {
			set_current(i);
			return;
		}
	}
	set_current(-1);
}

} // namespace GUI
