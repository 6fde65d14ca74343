// PopupBoxMenu: what the menu box and the option box share: their entries, kept until the box is in a window, and the popup menu that opens below the box.
#ifndef GUI_POPUP_BOX_MENU_H
#define GUI_POPUP_BOX_MENU_H

#include <unordered_map>

#include "gui/base/frame.h"
#include "gui/base/gui_types.h"
#include "gui/base/object_watch.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

namespace GUI {

class PopUpMenu;
class Window;

// One entry added to a box, in adding order.
struct PopupBoxDeferredAdd {
	PopupBoxDeferredAdd *next = nullptr;
	String text; // empty for a separator
	int id = -1; // -1: the popup numbers it
	int icon = -1;
	bool separator = false;
	unsigned int shortcut = 0;
	bool shortcut_flag = true;
};

class PopupBoxMenu : public SignalTarget {
	PopUpMenu *popup; // null until the box is in a window, and after that window deleted it
	Window *popup_parent; // the window the popup was made for
	// Every entry since the last clear. Until there is a popup they are only
	// here; they are replayed into a popup made for another window, so that a
	// box moved between windows keeps its entries.
	PopupBoxDeferredAdd *deferred_list;
	PopupBoxDeferredAdd *deferred_tail; // the last record, so that appending does not walk the list
	// The records by the id they were given (the first such record) and by the
	// id the popup numbers them with (the newest such record), kept as they
	// are appended so that neither lookup walks the list.
	std::unordered_map<int, const PopupBoxDeferredAdd *> first_by_given_id;
	std::unordered_map<int, const PopupBoxDeferredAdd *> newest_by_number;
	int numbering_next; // the number the popup gives the next record without an id
	Method1<int> chosen; // the box's slot for a chosen id

	void add_to_defered_list(PopupBoxDeferredAdd *p_record);
	void clear_deferred_list();
	void add_to_popup(const PopupBoxDeferredAdd &p_record);
	void popup_deleted();
	void drop_popup();

public:
	// Watches a box (through its menu) while handlers run that may delete it.
	class LifeWatch {
		ObjectWatch watch;

	public:
		explicit LifeWatch(PopupBoxMenu *p_menu) :
				watch(p_menu) {}
		bool gone() const { return watch.gone(); }
	};

	// With p_icon < 0 the entry has no icon; p_id -1 lets the popup number it.
	void add_item(int p_icon, const String &p_text, int p_id, unsigned int p_shortcut, bool p_shortcut_flag);
	void add_separator();
	// Empties the popup and the entry list; ids start again at 0.
	void clear();
	// Makes the popup for the box's new window, whose choices reach p_chosen, and
	// fills it with the entries. Keeps the popup when the window is the same one;
	// does nothing without a window.
	void attach(Window *p_window, const Method1<int> &p_chosen);
	// A press of the box: runs p_pre_show, then sizes the popup (as wide as the
	// box's p_size, p_height tall, and at least as large as its entries) and opens
	// it below the box. Nothing more when a handler deleted the box.
	void press(Signal<> &p_pre_show, Frame *p_box, const Point &p_size, int p_height);
	// A choice: tells the box's handlers, then closes the popup again unless they deleted the box.
	void report(Signal<Method1<int> > &p_chosen_signal, int p_id);

	PopUpMenu *get_popup() const { return popup; }
	// The first entry (not a separator) in adding order whose given id is p_id
	// (-1 finds the first entry added without one), or null.
	const PopupBoxDeferredAdd *find_entry(int p_id) const;
	// The text of the entry that will have the id once the popup numbers the
	// entries (the newest one when ids repeat); the empty text when none will.
	String numbered_text(int p_id) const;

	PopupBoxMenu();
	~PopupBoxMenu();
	PopupBoxMenu(const PopupBoxMenu &) = delete;
	PopupBoxMenu &operator=(const PopupBoxMenu &) = delete;
};

} // namespace GUI

#endif
