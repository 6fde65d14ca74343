// ButtonGroup: makes a set of buttons a radio group: pressing one makes it the group's only pressed button.
#ifndef GUI_BUTTON_GROUP_H
#define GUI_BUTTON_GROUP_H

#include "gui/widgets/base_button.h"

namespace GUI {

class ButtonGroup : public SignalTarget {
public:
	// One member: relays its button's press to the group.
	class ButtonList : public SignalTarget {
	public:
		ButtonList *next;
		// Not owned; null once the button is destroyed, so the group never reaches a gone button.
		BaseButton *button;
		Signal<Method1<ButtonList *> > activated_signal;

		// Emits activated_signal with this record.
		void activated();
		// The button's deleted_signal: forgets it.
		void button_deleted();

		ButtonList();
	};

private:
	ButtonList *list; // in the order the buttons were added; owned
	ButtonList *tail; // the last record, so that adding does not walk the list

	// A record that goes while a handler scope lives (a member's override or
	// a slot may clear the group under apply) leaves the list and every
	// signal at once, and is freed as the outermost scope ends: the walk
	// standing on it still reaches the records after it.
	void destroy_record(ButtonList *p_record);
	// Presses the members holding that button and releases every other one.
	void apply(BaseButton *p_target);
	// True while set_current runs for this group.
	bool updating() const;

public:
	Signal<Method1<int> > current_button_changed_signal; // the index made current, or -1

	// Appends a member and puts the button in toggle mode. The first member
	// starts pressed; a later one that comes pressed is released while another
	// member is pressed, so the group never holds two pressed buttons.
	void add_button(BaseButton *p_button);
	// Drops every member record of that button; no state changes, no signal.
	void remove(BaseButton *p_button);
	// Drops every member; no state changes, no signal.
	void clear();
	// Presses the member at the index (from 0) and releases the others; any
	// other index releases them all. Emits current_button_changed_signal every
	// time. Does nothing while already running (re-entry from its own signal).
	void set_current(int p_index);
	// The index of the first pressed member, -1 when none is.
	int get_current() const;
	// The members' relay: makes that record current.
	void activated(ButtonList *p_record);

	ButtonGroup();
	~ButtonGroup();
	ButtonGroup(const ButtonGroup &) = delete;
	ButtonGroup &operator=(const ButtonGroup &) = delete;
};

} // namespace GUI

#endif
