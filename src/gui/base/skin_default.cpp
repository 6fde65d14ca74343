// Skin::set_default: the built-in theme, flat style boxes in greys with red focus outlines and blue selections.
#include "gui/base/skin.h"

namespace GUI {

namespace {

// Fills a skin with the built-in theme from constant tables: entry names, style box looks,
// constants and colours. set_default walks the name and value tables by index and writes through
// the skin's setters; for the style boxes it calls set_default_styleboxes, which builds one box
// for each row of looks and copies it into the entries that row lists. The name and value tables
// are matched to the enums by position alone, so an entry added to an enum needs a line at the
// same place here. A name left out shifts the later ones and leaves a null pointer at the end.
const char *const default_stylebox_names[SB_MAX] = {
	"SB_EMPTY",
	"SB_ROOT_CONTAINER",
	"SB_CONTAINER",
	"SB_POPUP_BG",
	"SB_POPUP_MENU_BG",
	"SB_TOOLTIP_BG",
	"SB_SEPARATOR",
	"SB_WINDOWTOP",
	"SB_BUTTON_NORMAL",
	"SB_BUTTON_PRESSED",
	"SB_BUTTON_HOVER",
	"SB_BUTTON_FOCUS",
	"SB_BUTTON_CHECKED",
	"SB_BUTTON_UNCHECKED",
	"SB_BUTTON_DISABLED",
	"SB_CHECKBUTTON_NORMAL",
	"SB_CHECKBUTTON_PRESSED",
	"SB_CHECKBUTTON_HOVER",
	"SB_CHECKBUTTON_FOCUS",
	"SB_CHECKBUTTON_CHECKED",
	"SB_CHECKBUTTON_UNCHECKED",
	"SB_MENUBUTTON_NORMAL",
	"SB_MENUBUTTON_PRESSED",
	"SB_MENUBUTTON_HOVER",
	"SB_MENUBUTTON_FOCUS",
	"SB_MENUBUTTON_CHECKED",
	"SB_MENUBUTTON_UNCHECKED",
	"SB_OPTIONBUTTON_NORMAL",
	"SB_OPTIONBUTTON_PRESSED",
	"SB_OPTIONBUTTON_HOVER",
	"SB_OPTIONBUTTON_FOCUS",
	"SB_OPTIONBOX_NORMAL",
	"SB_OPTIONBOX_PRESSED",
	"SB_OPTIONBOX_HOVER",
	"SB_OPTIONBOX_FOCUS",
	"SB_MENUBOX_NORMAL",
	"SB_MENUBOX_PRESSED",
	"SB_MENUBOX_HOVER",
	"SB_MENUBOX_FOCUS",
	"SB_ARROWBUTTON_NORMAL",
	"SB_ARROWBUTTON_PRESSED",
	"SB_ARROWBUTTON_HOVER",
	"SB_ARROWBUTTON_FOCUS",
	"SB_WINDOWBUTTON_NORMAL",
	"SB_WINDOWBUTTON_PRESSED",
	"SB_WINDOWBUTTON_HOVER",
	"SB_WINDOWBUTTON_FOCUS",
	"SB_LIST_NORMAL",
	"SB_LIST_FOCUS",
	"SB_LIST_SELECTED",
	"SB_LIST_CURSOR",
	"SB_LIST_EDITOR_BG",
	"SB_TREE_NORMAL",
	"SB_TREE_FOCUS",
	"SB_TREE_SELECTED",
	"SB_TREE_CURSOR",
	"SB_TREE_EDITOR_BG",
	"SB_SLIDER_NORMAL_H",
	"SB_SLIDER_NORMAL_V",
	"SB_SLIDER_FOCUS",
	"SB_SLIDER_GRABBER_H",
	"SB_SLIDER_GRABBER_V",
	"SB_SCROLLBAR_NORMAL_H",
	"SB_SCROLLBAR_NORMAL_V",
	"SB_SCROLLBAR_FOCUS",
	"SB_SCROLLBAR_GRABBER_H",
	"SB_SCROLLBAR_GRABBER_V",
	"SB_LINE_EDIT_NORMAL",
	"SB_LINE_EDIT_FOCUS",
	"SB_TEXT_EDIT",
	"SB_TEXT_EDIT_FOCUS",
	"SB_PROGRESSBAR_FRAME",
	"SB_PROGRESSBAR_PROGRESS",
	"SB_TABBAR_LEFT",
	"SB_TABBAR_RIGHT",
	"SB_TABBAR_TAB",
	"SB_TABBAR_RAISED",
	"SB_TABBAR_FOCUS",
	"SB_COMBO_POPUP",
	"SB_TABBOX",
};
// Read with the same index as default_constants in set_default, so both must keep one order. The
// thirty-fourth name, C_TREE_GUIDE_WIDTH, takes the thirty-fourth value, 10. A theme finds these
// entries by name, with the C_ prefix put before the key it gives.
const char *const default_constant_names[C_MAX] = {
	"C_TOOLTIP_DISPLACEMENT",
	"C_SEPARATOR_EXTRA_MARGIN",
	"C_BOX_CONTAINER_DEFAULT_SEPARATION",
	"C_BUTTON_SEPARATION",
	"C_BUTTON_EXTRA_MARGIN",
	"C_BUTTON_DISPLACEMENT",
	"C_BUTTON_HAS_CHECKBOX",
	"C_BUTTON_LABEL_ALIGN_CENTER",
	"C_BUTTON_CHECKBOX_SIZE",
	"C_CHECKBUTTON_SEPARATION",
	"C_CHECKBUTTON_EXTRA_MARGIN",
	"C_CHECKBUTTON_DISPLACEMENT",
	"C_CHECKBUTTON_CHECKBOX_SIZE",
	"C_MENUBUTTON_SEPARATION",
	"C_MENUBUTTON_EXTRA_MARGIN",
	"C_MENUBUTTON_DISPLACEMENT",
	"C_MENUBUTTON_CHECKBOX_SIZE",
	"C_OPTIONBUTTON_SEPARATION",
	"C_OPTIONBUTTON_EXTRA_MARGIN",
	"C_OPTIONBUTTON_DISPLACEMENT",
	"C_OPTIONBOX_SEPARATION",
	"C_OPTIONBOX_EXTRA_MARGIN",
	"C_OPTIONBOX_DISPLACEMENT",
	"C_MENUBOX_SEPARATION",
	"C_MENUBOX_EXTRA_MARGIN",
	"C_MENUBOX_DISPLACEMENT",
	"C_ARROWBUTTON_ARROW_SIZE",
	"C_ARROWBUTTON_DISPLACEMENT",
	"C_LABEL_MARGIN",
	"C_LIST_SPACING",
	"C_LIST_HMARGIN",
	"C_TREE_HSPACING",
	"C_TREE_VSPACING",
	"C_TREE_GUIDE_WIDTH",
	"C_TREE_CHECK_SIZE",
	"C_TREE_GUIDE_BOX_SIZE",
	"C_LINE_EDIT_MARGIN",
	"C_LINE_EDIT_MIN_WIDTH",
	"C_TEXT_EDIT_LINE_SPACING",
	"C_SLIDER_GRABBER_SIZE",
	"C_SCROLLBAR_GRABBER_SIZE",
	"C_UPDOWN_ARROW_SIZE",
	"C_UPDOWN_MARGIN",
	"C_PROGRESSBAR_MARGIN",
	"C_COMBOBOX_POPUP_MAX_HEIGHT",
	"C_MARGIN_GROUP_SPACER_SIZE",
	"C_TABBAR_CENTERED",
	"C_TABBAR_TAB_SEPARATOR",
	"C_TABBOX_SEPARATION",
	"C_WINDOWBUTTON_DISPLACEMENT",
	"C_WINDOWBOX_SPACER",
	"C_KNOB_SIZE",
	"C_KNOB_HANDLE_AT_RADIUS",
	"C_KNOB_HANDLE_SIZE",
	"C_KNOB_ANGLE_BEGIN",
	"C_SPINBOX_LINE_EDIT_MIN_WIDTH",
};
// These names are what a theme's bitmap_list keys are matched against once BITMAP_ is put before
// them. Renaming one here makes themes that use the old key miss the entry.
const char *const default_bitmap_names[BITMAP_MAX] = {
	"BITMAP_BUTTON_DEFAULT_ICON",
	"BITMAP_BUTTON_CHECKED",
	"BITMAP_BUTTON_UNCHECKED",
	"BITMAP_CHECKBUTTON_CHECKED",
	"BITMAP_CHECKBUTTON_UNCHECKED",
	"BITMAP_MENUBUTTON_CHECKED",
	"BITMAP_MENUBUTTON_UNCHECKED",
	"BITMAP_SLIDER_GRABBER_H",
	"BITMAP_SLIDER_GRABBER_V",
	"BITMAP_UPDOWN",
	"BITMAP_WINDOWBUTTON_CLOSE",
	"BITMAP_WINDOWBUTTON_MAXIMIZE",
	"BITMAP_WINDOWBUTTON_MINIMIZE",
	"BITMAP_SCROLLBAR_GRIP_V",
	"BITMAP_SCROLLBAR_GRIP_H",
	"BITMAP_ARROW_UP",
	"BITMAP_ARROW_DOWN",
	"BITMAP_ARROW_LEFT",
	"BITMAP_ARROW_RIGHT",
	"BITMAP_BUTTON_NORMAL",
	"BITMAP_BUTTON_PRESSED",
	"BITMAP_BUTTON_HOVER",
	"BITMAP_BUTTON_DISABLED",
	"BITMAP_BUTTON_ICON",
	"BITMAP_ICON_DEFAULT",
	"BITMAP_KNOB_ANIMATION",
};
// One name for each font entry; they all start on font 0, so a theme only needs to name the
// entries it wants to look different.
const char *const default_font_names[FONT_MAX] = {
	"FONT_TOOLTIP",
	"FONT_LABEL",
	"FONT_BUTTON",
	"FONT_CHECKBUTTON",
	"FONT_MENUBUTTON",
	"FONT_OPTIONBUTTON",
	"FONT_OPTIONBOX",
	"FONT_MENUBOX",
	"FONT_LIST",
	"FONT_TREE",
	"FONT_LINE_EDIT",
	"FONT_TEXT_EDIT",
	"FONT_PROGRESSBAR",
	"FONT_TABBAR",
	"FONT_WINDOWTOP",
	"FONT_WINDOWBUTTON",
	"FONT_TEXT_VIEW",
};
// Read with the same index as default_colors in set_default: the fifth name,
// COLOR_LABEL_FONT_SHADOW, takes the fifth row, 170, 170, 170. Inserting a name without its row
// shifts the colours of the entries after it.
const char *const default_color_names[COLOR_MAX] = {
	"COLOR_TOOLTIP_FONT",
	"COLOR_WINDOWTOP_FONT",
	"COLOR_WINDOWBUTTON_FONT",
	"COLOR_LABEL_FONT",
	"COLOR_LABEL_FONT_SHADOW",
	"COLOR_BUTTON_FONT",
	"COLOR_BUTTON_FONT_HOVER",
	"COLOR_BUTTON_SHORTCUT_FONT",
	"COLOR_CHECKBUTTON_FONT",
	"COLOR_CHECKBUTTON_SHORTCUT_FONT",
	"COLOR_CHECKBUTTON_FONT_HOVER",
	"COLOR_MENUBUTTON_FONT",
	"COLOR_MENUBUTTON_SHORTCUT_FONT",
	"COLOR_MENUBUTTON_FONT_HOVER",
	"COLOR_OPTIONBUTTON_FONT",
	"COLOR_OPTIONBUTTON_SHORTCUT_FONT",
	"COLOR_OPTIONBOX_FONT",
	"COLOR_OPTIONBOX_SHORTCUT_FONT",
	"COLOR_OPTIONBOX_FONT_HOVER",
	"COLOR_MENUBOX_FONT",
	"COLOR_LINE_EDIT_FONT",
	"COLOR_LINE_EDIT_FONT_SELECTED",
	"COLOR_TEXT_EDIT_FONT",
	"COLOR_TEXT_EDIT_FONT_SELECTED",
	"COLOR_LIST_FONT",
	"COLOR_LIST_FONT_SELECTED",
	"COLOR_TREE_FONT",
	"COLOR_TREE_FONT_SELECTED",
	"COLOR_TREE_GUIDES",
	"COLOR_TREE_GRID",
	"COLOR_PROGRESSBAR_FONT",
	"COLOR_PROGRESSBAR_FONT_PROGRESS",
	"COLOR_TABBAR_FONT",
	"COLOR_TABBAR_FONT_RAISED",
	"COLOR_ARROWBUTTON_ARROW_COLOR",
	"COLOR_LINE_EDIT_SELECTION",
	"COLOR_LINE_EDIT_CURSOR",
	"COLOR_TEXT_EDIT_SELECTION",
	"COLOR_TEXT_EDIT_CURSOR",
	"COLOR_UPDOWN",
	"COLOR_TEXT_VIEW_FONT",
	"COLOR_KNOB_BG",
	"COLOR_KNOB_HANDLE",
};

// A flat box: filled boxes come from the five-value constructor, outlines
// from the three-value one, as themes expect of them.
StyleBox flat_box(int p_margin, const Color &p_upleft, const Color &p_downright, const Color &p_center, bool p_blend,
		bool p_draw_center) {
	// The filled constructor takes the centre before the two border colours, so the arguments
	// change order here. Blending alone also selects it, because the outline constructor forces
	// blend off and the centre black: the looks_17 row blends without a drawn centre and would
	// lose its blend there. The looks_15 row has neither flag and becomes a plain outline, its
	// centre argument unused.
	StyleBox box = p_draw_center || p_blend ? StyleBox(p_margin, p_center, p_upleft, p_downright, p_blend)
											: StyleBox(p_margin, p_upleft, p_downright);
	// The filled constructor turns draw_center on, so a blended outline needs it set back to false
	// here. In the other cases this repeats what the constructor chose.
	box.draw_center = p_draw_center;
	return box;
}

// Which built-in style boxes share one look.
const int looks_0[] = {
	SB_EMPTY, SB_CONTAINER, SB_BUTTON_CHECKED, SB_BUTTON_UNCHECKED, SB_CHECKBUTTON_NORMAL,
	SB_CHECKBUTTON_PRESSED, SB_MENUBUTTON_NORMAL, SB_MENUBOX_NORMAL, SB_TABBAR_RIGHT
};
// Apart from looks_0 only because its first content margin is 5 instead of -1.
const int looks_1[] = { SB_TABBAR_LEFT };
// The popup greys with border width 0 and content margins 0, so content may start right at the
// edge.
const int looks_2[] = { SB_ROOT_CONTAINER };
// Border width 2 but content margins 10, so content stays 8 pixels inside the border.
const int looks_3[] = { SB_POPUP_BG, SB_POPUP_MENU_BG };
// The popup look with content margins of 4 in place of 10.
const int looks_4[] = { SB_TABBOX };
const int looks_5[] = { SB_TOOLTIP_BG };
// The upper-left border is darker than the lower-right one, 130 against 200, which makes the line
// look sunk into its background.
const int looks_6[] = { SB_SEPARATOR };
// With border width 0 there is no ring for the black border colours to show in; only the first
// content margin, 4, is not zero.
const int looks_7[] = { SB_WINDOWTOP };
// The raised look of controls at rest: light upper-left border, dark lower-right border. Slider
// and scrollbar grabbers and the combo popup share the row, so a change made for buttons reaches
// them too.
const int looks_8[] = {
	SB_BUTTON_NORMAL, SB_OPTIONBUTTON_NORMAL, SB_OPTIONBOX_NORMAL, SB_ARROWBUTTON_NORMAL,
	SB_WINDOWBUTTON_NORMAL, SB_SLIDER_GRABBER_H, SB_SLIDER_GRABBER_V, SB_SCROLLBAR_GRABBER_H,
	SB_SCROLLBAR_GRABBER_V, SB_COMBO_POPUP
};
// Button colours with a border of 1 and content margins of 3, while the raised tab in looks_13 has
// 2 and 4.
const int looks_9[] = { SB_TABBAR_TAB };
// The resting button's centre grey with no border and no content margins, so an in-place editor
// gets the whole rectangle.
const int looks_10[] = { SB_LIST_EDITOR_BG, SB_TREE_EDITOR_BG };
// The shading of looks_8 turned round, dark above and light below, so the control looks pushed in.
// Border and content margins stay at 2, so the box gives its content the same room in both states.
// A disabled button shares this look.
const int looks_11[] = {
	SB_BUTTON_PRESSED, SB_BUTTON_DISABLED, SB_MENUBUTTON_PRESSED, SB_OPTIONBUTTON_PRESSED, SB_OPTIONBOX_PRESSED,
	SB_MENUBOX_PRESSED, SB_ARROWBUTTON_PRESSED, SB_WINDOWBUTTON_PRESSED
};
// Same as looks_8 except for the centre, which goes from 150 to 190.
const int looks_12[] = {
	SB_BUTTON_HOVER, SB_OPTIONBUTTON_HOVER, SB_OPTIONBOX_HOVER, SB_ARROWBUTTON_HOVER, SB_WINDOWBUTTON_HOVER
};
// The lighter centre, 190 against 150 in looks_9, sets the raised tab apart from the others.
const int looks_13[] = { SB_TABBAR_RAISED };
// These controls rest on a box of looks_0, which has no background, so hovering adds a borderless
// grey fill.
const int looks_14[] = { SB_CHECKBUTTON_HOVER, SB_MENUBUTTON_HOVER, SB_MENUBOX_HOVER };
// A red outline whose centre is not drawn, so whatever lies beneath it stays visible.
const int looks_15[] = {
	SB_BUTTON_FOCUS, SB_CHECKBUTTON_FOCUS, SB_MENUBUTTON_FOCUS, SB_OPTIONBUTTON_FOCUS, SB_OPTIONBOX_FOCUS,
	SB_MENUBOX_FOCUS, SB_ARROWBUTTON_FOCUS, SB_WINDOWBUTTON_FOCUS, SB_TABBAR_FOCUS
};
// Differs from looks_15 only in a paler red, with 80 instead of 50 in green and blue.
const int looks_16[] = {
	SB_LIST_FOCUS, SB_SLIDER_FOCUS, SB_SCROLLBAR_FOCUS, SB_LINE_EDIT_FOCUS, SB_TEXT_EDIT_FOCUS
};
// The colours of looks_16 with blend on, which sends this row through the filled constructor in
// flat_box.
const int looks_17[] = { SB_TREE_FOCUS };
// A light border of 240 around a black centre; looks_19 has the two the other way round, so the
// two states tell themselves apart without a bitmap.
const int looks_18[] = { SB_CHECKBUTTON_CHECKED, SB_MENUBUTTON_CHECKED };
const int looks_19[] = { SB_CHECKBUTTON_UNCHECKED, SB_MENUBUTTON_UNCHECKED };
// Fields for lists and text: the dark upper-left border makes them look sunken, around a nearly
// white centre of 240.
const int looks_20[] = { SB_LIST_NORMAL, SB_TREE_NORMAL, SB_LINE_EDIT_NORMAL, SB_TEXT_EDIT };
// Borders as in looks_20 around a darker centre of 200.
const int looks_21[] = { SB_PROGRESSBAR_FRAME };
// Tracks are sunken and darker, 120, than the grabbers of looks_8 at 150, so a grabber stands out
// on its track.
const int looks_22[] = {
	SB_SLIDER_NORMAL_H, SB_SLIDER_NORMAL_V, SB_SCROLLBAR_NORMAL_H, SB_SCROLLBAR_NORMAL_V
};
// The same 70, 100, 255 as the line edit and text edit selection colours in default_colors; change
// them together to keep selections alike.
const int looks_23[] = { SB_LIST_SELECTED, SB_TREE_SELECTED, SB_PROGRESSBAR_PROGRESS };
// Only the black outline is drawn, so the row under the cursor stays readable.
const int looks_24[] = { SB_LIST_CURSOR };
const int looks_25[] = { SB_TREE_CURSOR };

// One look of the theme and the style boxes that have it.
struct Look {
	bool none; // a StyleBox() with only its content margins set
	// Border width, not the content margins; those come from margins below and may differ from it.
	int margin;
	Color upleft;
	Color downright;
	Color center;
	bool blend;
	bool draw_center;
	// Replaces the content margins the constructor set; -1 leaves that side to the box's mode.
	int margins[4];
	// Points at one of the static lists above. A pointer does not carry the length of its array,
	// so entry_count has to come with it.
	const int *entries;
	int entry_count;
};

// Expands to two initialisers, the list and its length, so that they cannot disagree: looks_3
// gives the pointer and 2. It needs the array itself, since sizeof on a pointer would give a wrong
// count.
#define ENTRIES(m_list) m_list, (int)(sizeof(m_list) / sizeof(m_list[0]))

// Columns follow the field order of Look. Each built-in style box is in exactly one list, so the
// order of the rows does not matter; in two lists, the later row would win. A box missing from all
// lists would keep its previous contents through set_default.
const Look looks[] = {
	{ true, 0, Color(), Color(), Color(), false, true, { -1, -1, -1, -1 }, ENTRIES(looks_0) },
	{ true, 0, Color(), Color(), Color(), false, true, { 5, -1, -1, -1 }, ENTRIES(looks_1) },
	{ false, 0, Color(250, 250, 250), Color(90, 90, 90), Color(200, 200, 200), true, true, { 0, 0, 0, 0 }, ENTRIES(looks_2) },
	{ false, 2, Color(250, 250, 250), Color(90, 90, 90), Color(200, 200, 200), true, true, { 10, 10, 10, 10 }, ENTRIES(looks_3) },
	{ false, 2, Color(250, 250, 250), Color(90, 90, 90), Color(200, 200, 200), true, true, { 4, 4, 4, 4 }, ENTRIES(looks_4) },
	{ false, 1, Color(80, 80, 0), Color(80, 80, 0), Color(230, 230, 200), true, true, { 1, 1, 1, 1 }, ENTRIES(looks_5) },
	{ false, 2, Color(130, 130, 130), Color(200, 200, 200), Color(160, 160, 160), true, true, { 2, 2, 2, 2 }, ENTRIES(looks_6) },
	{ false, 0, Color(0, 0, 0), Color(0, 0, 0), Color(20, 50, 255), true, true, { 4, 0, 0, 0 }, ENTRIES(looks_7) },
	{ false, 2, Color(250, 250, 250), Color(50, 50, 50), Color(150, 150, 150), true, true, { 2, 2, 2, 2 }, ENTRIES(looks_8) },
	{ false, 1, Color(250, 250, 250), Color(50, 50, 50), Color(150, 150, 150), true, true, { 3, 3, 3, 3 }, ENTRIES(looks_9) },
	{ false, 0, Color(250, 250, 250), Color(50, 50, 50), Color(150, 150, 150), true, true, { 0, 0, 0, 0 }, ENTRIES(looks_10) },
	{ false, 2, Color(50, 50, 50), Color(200, 200, 200), Color(110, 110, 110), true, true, { 2, 2, 2, 2 }, ENTRIES(looks_11) },
	{ false, 2, Color(250, 250, 250), Color(50, 50, 50), Color(190, 190, 190), true, true, { 2, 2, 2, 2 }, ENTRIES(looks_12) },
	{ false, 2, Color(250, 250, 250), Color(50, 50, 50), Color(190, 190, 190), true, true, { 4, 4, 4, 4 }, ENTRIES(looks_13) },
	{ false, 0, Color(250, 250, 250), Color(50, 50, 50), Color(190, 190, 190), true, true, { 0, 0, 0, 0 }, ENTRIES(looks_14) },
	{ false, 1, Color(255, 50, 50), Color(255, 50, 50), Color(0, 0, 0), false, false, { 1, 1, 1, 1 }, ENTRIES(looks_15) },
	{ false, 1, Color(255, 80, 80), Color(255, 80, 80), Color(0, 0, 0), false, false, { 1, 1, 1, 1 }, ENTRIES(looks_16) },
	{ false, 1, Color(255, 80, 80), Color(255, 80, 80), Color(0, 0, 0), true, false, { 1, 1, 1, 1 }, ENTRIES(looks_17) },
	{ false, 2, Color(240, 240, 240), Color(240, 240, 240), Color(0, 0, 0), true, true, { 2, 2, 2, 2 }, ENTRIES(looks_18) },
	{ false, 1, Color(0, 0, 0), Color(0, 0, 0), Color(240, 240, 240), true, true, { 1, 1, 1, 1 }, ENTRIES(looks_19) },
	{ false, 2, Color(60, 60, 60), Color(150, 150, 150), Color(240, 240, 240), true, true, { 2, 2, 2, 2 }, ENTRIES(looks_20) },
	{ false, 2, Color(60, 60, 60), Color(150, 150, 150), Color(200, 200, 200), true, true, { 2, 2, 2, 2 }, ENTRIES(looks_21) },
	{ false, 2, Color(60, 60, 60), Color(180, 180, 180), Color(120, 120, 120), true, true, { 2, 2, 2, 2 }, ENTRIES(looks_22) },
	{ false, 0, Color(70, 100, 255), Color(70, 100, 255), Color(70, 100, 255), true, true, { 0, 0, 0, 0 }, ENTRIES(looks_23) },
	{ false, 1, Color(0, 0, 0), Color(0, 0, 0), Color(0, 0, 0), false, false, { 1, 1, 1, 1 }, ENTRIES(looks_24) },
	{ false, 1, Color(0, 0, 0), Color(0, 0, 0), Color(0, 0, 0), true, true, { 1, 1, 1, 1 }, ENTRIES(looks_25) },
};

#undef ENTRIES

} // namespace

// Replaces whole boxes, not single fields, so the bitmap and mode that an earlier theme gave a
// built-in entry do not survive into the next one.
void Skin::set_default_styleboxes() {
	for (const Look &look : looks) {
		// A row marked none takes the default box and ignores its own border width, colours and
		// flags.
		StyleBox box = look.none ? StyleBox()
								 : flat_box(look.margin, look.upleft, look.downright, look.center, look.blend, look.draw_center);
		// Must follow construction, because the flat constructors set all four content margins to
		// the border width: the looks_3 box starts with 2 and gets 10 here.
		for (int m = 0; m < 4; m++) {
			box.margins[m] = look.margins[m];
		}
		for (int e = 0; e < look.entry_count; e++) {
			set_stylebox(look.entries[e], box);
		}
	}
}

// Touches built-in entries only: each loop stops at the enum's maximum, and entries a skin has
// beyond it keep their names and values. ThemeLoader::open relies on this being a full reset of
// the built-in ones before it releases the last theme's bitmaps and fonts.
void Skin::set_default() {
	for (int i = 0; i < SB_MAX; i++) {
		set_stylebox_name(i, default_stylebox_names[i]);
	}
	set_default_styleboxes();

	// The array size is fixed at C_MAX, so a value too many does not compile, while one too few
	// quietly leaves 0 in the last entry.
	static const int default_constants[C_MAX] = {
		10, // C_TOOLTIP_DISPLACEMENT
		3, // C_SEPARATOR_EXTRA_MARGIN
		2, // C_BOX_CONTAINER_DEFAULT_SEPARATION
		2, // C_BUTTON_SEPARATION
		2, // C_BUTTON_EXTRA_MARGIN
		1, // C_BUTTON_DISPLACEMENT
		0, // C_BUTTON_HAS_CHECKBOX
		1, // C_BUTTON_LABEL_ALIGN_CENTER
		0, // C_BUTTON_CHECKBOX_SIZE
		8, // C_CHECKBUTTON_SEPARATION
		4, // C_CHECKBUTTON_EXTRA_MARGIN
		0, // C_CHECKBUTTON_DISPLACEMENT
		8, // C_CHECKBUTTON_CHECKBOX_SIZE
		8, // C_MENUBUTTON_SEPARATION
		4, // C_MENUBUTTON_EXTRA_MARGIN
		0, // C_MENUBUTTON_DISPLACEMENT
		8, // C_MENUBUTTON_CHECKBOX_SIZE
		2, // C_OPTIONBUTTON_SEPARATION
		2, // C_OPTIONBUTTON_EXTRA_MARGIN
		1, // C_OPTIONBUTTON_DISPLACEMENT
		2, // C_OPTIONBOX_SEPARATION
		2, // C_OPTIONBOX_EXTRA_MARGIN
		1, // C_OPTIONBOX_DISPLACEMENT
		8, // C_MENUBOX_SEPARATION
		4, // C_MENUBOX_EXTRA_MARGIN
		0, // C_MENUBOX_DISPLACEMENT
		12, // C_ARROWBUTTON_ARROW_SIZE
		0, // C_ARROWBUTTON_DISPLACEMENT
		3, // C_LABEL_MARGIN
		2, // C_LIST_SPACING
		3, // C_LIST_HMARGIN
		3, // C_TREE_HSPACING
		2, // C_TREE_VSPACING
		10, // C_TREE_GUIDE_WIDTH
		9, // C_TREE_CHECK_SIZE
		8, // C_TREE_GUIDE_BOX_SIZE
		1, // C_LINE_EDIT_MARGIN
		70, // C_LINE_EDIT_MIN_WIDTH
		1, // C_TEXT_EDIT_LINE_SPACING
		14, // C_SLIDER_GRABBER_SIZE
		10, // C_SCROLLBAR_GRABBER_SIZE
		10, // C_UPDOWN_ARROW_SIZE
		2, // C_UPDOWN_MARGIN
		2, // C_PROGRESSBAR_MARGIN
		200, // C_COMBOBOX_POPUP_MAX_HEIGHT
		10, // C_MARGIN_GROUP_SPACER_SIZE
		0, // C_TABBAR_CENTERED
		0, // C_TABBAR_TAB_SEPARATOR
		0, // C_TABBOX_SEPARATION
		1, // C_WINDOWBUTTON_DISPLACEMENT
		10, // C_WINDOWBOX_SPACER
		48, // C_KNOB_SIZE
		16, // C_KNOB_HANDLE_AT_RADIUS
		8, // C_KNOB_HANDLE_SIZE
		30, // C_KNOB_ANGLE_BEGIN
		35, // C_SPINBOX_LINE_EDIT_MIN_WIDTH
	};
	for (int i = 0; i < C_MAX; i++) {
		set_constant_name(i, default_constant_names[i]);
		set_constant(i, default_constants[i]);
	}

	// Entries start at -1, no bitmap, so a theme that loads none depends on flat boxes alone. The
	// loop has to finish before the up-down entry is set, or it would write -1 over it.
	for (int i = 0; i < BITMAP_MAX; i++) {
		set_bitmap_name(i, default_bitmap_names[i]);
		set_bitmap(i, -1);
	}
	// The up-down arrows use the painter's first bitmap.
	set_bitmap(BITMAP_UPDOWN, 0);

	for (int i = 0; i < FONT_MAX; i++) {
		set_font_name(i, default_font_names[i]);
		// Font 0 is also what get_font gives for an index out of range and what ThemeLoader falls
		// back to when it releases a font.
		set_font(i, 0);
	}

	// Red, green and blue only; the loop below adds the alpha. Selected text is white because it
	// lies on the blue selection, other text mostly black on light greys.
	static const uint8_t default_colors[COLOR_MAX][3] = {
		{ 0, 0, 0 }, // COLOR_TOOLTIP_FONT
		{ 255, 255, 255 }, // COLOR_WINDOWTOP_FONT
		{ 0, 0, 0 }, // COLOR_WINDOWBUTTON_FONT
		{ 0, 0, 0 }, // COLOR_LABEL_FONT
		{ 170, 170, 170 }, // COLOR_LABEL_FONT_SHADOW
		{ 0, 0, 0 }, // COLOR_BUTTON_FONT
		{ 0, 0, 0 }, // COLOR_BUTTON_FONT_HOVER
		{ 110, 110, 110 }, // COLOR_BUTTON_SHORTCUT_FONT
		{ 0, 0, 0 }, // COLOR_CHECKBUTTON_FONT
		{ 110, 110, 110 }, // COLOR_CHECKBUTTON_SHORTCUT_FONT
		{ 0, 0, 0 }, // COLOR_CHECKBUTTON_FONT_HOVER
		{ 0, 0, 0 }, // COLOR_MENUBUTTON_FONT
		{ 110, 110, 110 }, // COLOR_MENUBUTTON_SHORTCUT_FONT
		{ 0, 0, 0 }, // COLOR_MENUBUTTON_FONT_HOVER
		{ 0, 0, 0 }, // COLOR_OPTIONBUTTON_FONT
		{ 110, 110, 110 }, // COLOR_OPTIONBUTTON_SHORTCUT_FONT
		{ 0, 0, 0 }, // COLOR_OPTIONBOX_FONT
		{ 110, 110, 110 }, // COLOR_OPTIONBOX_SHORTCUT_FONT
		{ 0, 0, 0 }, // COLOR_OPTIONBOX_FONT_HOVER
		{ 0, 0, 0 }, // COLOR_MENUBOX_FONT
		{ 0, 0, 0 }, // COLOR_LINE_EDIT_FONT
		{ 255, 255, 255 }, // COLOR_LINE_EDIT_FONT_SELECTED
		{ 0, 0, 0 }, // COLOR_TEXT_EDIT_FONT
		{ 255, 255, 255 }, // COLOR_TEXT_EDIT_FONT_SELECTED
		{ 0, 0, 0 }, // COLOR_LIST_FONT
		{ 255, 255, 255 }, // COLOR_LIST_FONT_SELECTED
		{ 0, 0, 0 }, // COLOR_TREE_FONT
		{ 255, 255, 255 }, // COLOR_TREE_FONT_SELECTED
		{ 0, 0, 0 }, // COLOR_TREE_GUIDES
		{ 200, 200, 200 }, // COLOR_TREE_GRID
		{ 0, 0, 0 }, // COLOR_PROGRESSBAR_FONT
		{ 0, 0, 0 }, // COLOR_PROGRESSBAR_FONT_PROGRESS
		{ 0, 0, 0 }, // COLOR_TABBAR_FONT
		{ 0, 0, 0 }, // COLOR_TABBAR_FONT_RAISED
		{ 0, 0, 0 }, // COLOR_ARROWBUTTON_ARROW_COLOR
		{ 70, 100, 255 }, // COLOR_LINE_EDIT_SELECTION
		{ 0, 0, 0 }, // COLOR_LINE_EDIT_CURSOR
		{ 70, 100, 255 }, // COLOR_TEXT_EDIT_SELECTION
		{ 0, 0, 0 }, // COLOR_TEXT_EDIT_CURSOR
		{ 0, 0, 0 }, // COLOR_UPDOWN
		{ 0, 0, 0 }, // COLOR_TEXT_VIEW_FONT
		{ 110, 110, 110 }, // COLOR_KNOB_BG
		{ 0, 0, 0 }, // COLOR_KNOB_HANDLE
	};
	for (int i = 0; i < COLOR_MAX; i++) {
		set_color_name(i, default_color_names[i]);
		// Alpha is fixed at 255, so the built-in colours are all opaque.
		set_color(i, Color(default_colors[i][0], default_colors[i][1], default_colors[i][2], 255));
	}

	// Comes last so that a subclass finds the built-in entries filled and can replace them without
	// being overwritten.
	set_default_extra();
}

} // namespace GUI
