// ComboBox: a one-line field beside a drop-down arrow, whose list of strings opens in a popup window below the box.
#ifndef GUI_COMBO_BOX_H
#define GUI_COMBO_BOX_H

#include "gui/containers/box_container.h"

namespace GUI {

class ArrowButton;
class LineEdit;
class List;
class Window;

class ComboBox : public HBoxContainer {
public:
	// What Return in the field does; fixed at construction.
	enum Mode {
		MODE_SELECT, // the field is read-only and opens the list when clicked
		MODE_EDIT, // renames the selected string
		MODE_ADD, // appends the typed string and empties the field
		MODE_HINTER, // nothing: a free field with a list of hints
	};

	// The popup's root frame: it takes its background from the combo popup box.
	class HBCCombo : public HBoxContainer {
		ComboBox *combo;

	public:
		const StyleBox &stylebox(int p_which) override;
		// Hands the list back to its combo box before the children go, so the
		// list outlives every popup it was shown in.
		~HBCCombo() override;
		explicit HBCCombo(ComboBox *p_combo);
	};

private:
	HBCCombo *popup_container; // null while there is no popup
	Mode mode;
	LineEdit *line_edit;
	ArrowButton *arrow_button;
	Point size; // as last given to resize
	Window *popup; // a child of the box's window; null outside a window
	List *list; // the popup's while it has one, otherwise the box's own
	bool list_connected;
	void build_popup();
	void destroy_popup();
	void popup_container_destroyed();
	// The field shows the list's selected string (empty when none is selected).
	void show_selected();

public:
	// The index of a string picked in the list or selected by select().
	Signal<Method1<int> > selected_signal;

	// Builds the popup in the window the box was placed in; a box taken out of
	// its window loses its popup (the list stays) and gets a new one in the next.
	void set_in_window() override;
	void resize(const Point &p_size) override;
	void skin_changed() override;

	LineEdit *get_line_edit() { return line_edit; }
	int get_size() const;
	// -1 when nothing is selected.
	int get_selected() const;
	// The field's text.
	String get_string() const;
	// Empty for an index outside the list.
	String get_string(int p_index) const;
	// Renaming the selected string also rewrites the field.
	void set_string(String p_text, int p_index);
	int find_string_index(String p_text) const;
	// The first string of an empty list is shown in the field and selected.
	void add_string(String p_text, int p_pos = -1);
	void add_sorted_string(String p_text);
	// The field keeps its text.
	void erase(int p_index);
	// An index outside the list changes nothing.
	void select(int p_index);
	// Empties the list and the field.
	void clear();

	// Opens the popup below the box, when the list has strings.
	void button_clicked();
	void line_edit_enter_pressed(String p_text);
	void list_selection_changed_slot(int p_index);

	// Read-only views for the box's owner.
	Mode get_mode() const { return mode; }
	ArrowButton *get_arrow_button() const { return arrow_button; }
	Window *get_popup() const { return popup; }
	List *get_list() const { return list; }

	explicit ComboBox(Mode p_mode = MODE_SELECT);
	~ComboBox() override;
};

} // namespace GUI

#endif
