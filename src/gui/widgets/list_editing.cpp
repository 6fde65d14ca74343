// List: editing a line in place in a popup line editor, and the type-ahead search that jumps to the line beginning with what was typed.
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "gui/base/timer.h"
#include "gui/base/window.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "os/memory.h"

namespace GUI {

// ---- the editor popup ----

void List::set_in_window() {
	Window *w = get_window();
	// A popup of a window the list left would sit in the wrong place and die with that window.
	if (editor_window && editor_window->get_parent() != w) {
		destroy_editor();
	}
	if (!w || editor_window) {
		return;
	}
	build_editor();
}

void List::build_editor() {
	editor_window = memnew(Window(get_window(), Window::MODE_POPUP, Window::SIZE_NORMAL));
	VBC *box = memnew(VBC);
	editor_window->set_root_frame(box);
	box->set_stylebox_override(stylebox(SB_LIST_EDITOR_BG));
	line_edit = memnew(LineEdit("", false));
	box->add_frame(line_edit, 1);
	// The window deletes the editor with itself; the list then forgets both.
	line_edit->deleted_signal.connect(Method(this, &List::editor_destroyed));
	line_edit->get_focus();
	line_edit->set_max_length(max_string_length);
}

void List::editor_destroyed() {
	editor_window = nullptr;
	line_edit = nullptr;
}

void List::destroy_editor() {
	if (!editor_window) {
		return;
	}
	Window *w = editor_window;
	if (line_edit) {
		line_edit->deleted_signal.disconnect(Method(this, &List::editor_destroyed));
	}
	editor_window = nullptr;
	line_edit = nullptr;
	memdelete(w);
}

void List::create_editor(int p_line) {
	Painter *p = get_painter();
	if (!editor_window || !line_edit || !p) {
		return;
	}
	const StyleBox &sb = stylebox(SB_LIST_NORMAL);
	int left = p->get_stylebox_margin(sb, MARGIN_LEFT);
	int top = p->get_stylebox_margin(sb, MARGIN_TOP);
	int right = p->get_stylebox_margin(sb, MARGIN_RIGHT);
	int ls = get_line_size();
	long long y = top + ((long long)p_line - offset) * ls;
	Point at(left, (int)(y < -(1 << 30) ? -(1 << 30) : (y > (1 << 30) ? (1 << 30) : y)));
	Point sz(size.x - left - right, ls);
	at = at + get_global_pos();
	editor_window->set_size(sz, false);
	int h = editor_window->get_size().y;
	// Centred on the line when the editor needs more height than one line.
	at.y -= (h - ls) / 2;
	editor_window->set_pos(at);
	Element *e = element_at(p_line);
	line_edit->set_text(e ? e->text : String());
	editor_window->show();
	if (!line_edit) {
		return;
	}
	line_edit->text_enter_signal.connect(Method1<String>(this, &List::editor_string_changed));
	edit_line = p_line;
}

void List::open_editor_selecting_all(int p_line) {
	create_editor(p_line);
	if (line_edit) {
		line_edit->select_all();
	}
}

void List::editor_string_changed(String p_text) {
	if (!editor_window) {
		return;
	}
	if (p_text.length() > max_string_length) {
		p_text = p_text.left(max_string_length);
	}
	set_string(p_text, edit_line);
	editor_window->hide();
	item_edited_signal.call(edit_line, p_text);
}

// ---- type-ahead search ----

void List::remove_isearch_timer() {
	if (isearch_timer != -1 && isearch_timer_service && Timer::exists(isearch_timer_service)) {
		isearch_timer_service->remove_timer(isearch_timer);
	}
	isearch_timer = -1;
	isearch_timer_service = nullptr;
}

bool List::isearch(unsigned long p_unicode) {
	if (p_unicode == 0 || !incremental_search || count == 0) {
		// An empty list has nothing to jump to: the search text stays as it is.
		return false;
	}
	Window *w = get_window();
	Timer *timer = w ? w->get_timer() : nullptr;
	if (!timer) {
		return false;
	}
	isearch_string += (String::CharType)p_unicode;
	int i = 0;
	Element *e = element_at(0);
	for (; e; e = ListLines::next(e), i++) {
		if (e->text.strip_edges().findn(isearch_string, 0) == 0) {
			break;
		}
	}
	if (!e) {
		isearch_string = "";
		return false;
	}
	remove_isearch_timer();
	isearch_timer = timer->create_timer(Method(this, &List::isearch_timeout_slot), ISEARCH_TIMEOUT_MS);
	isearch_timer_service = isearch_timer != -1 ? timer : nullptr;
	if (multi_mode) {
		cursor = i;
	} else {
		AliveGuard guard(this);
		select(i, false);
		if (!guard.alive()) {
			return false;
		}
	}
	ensure_cursor_visible();
	return false;
}

void List::isearch_timeout_slot() {
	if (isearch_timer == -1) {
		return;
	}
	isearch_string = "";
	remove_isearch_timer();
}

} // namespace GUI
