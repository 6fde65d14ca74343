// Painter::load_xpm: a bitmap from the lines of an XPM body, checked in full before the bitmap is made.
#include <algorithm>
#include <string.h>

#include "gui/base/painter.h"
#include "os/memory.h"

namespace GUI {

#define XPM_REPORT(m_text) GUI::__print_error(ERR_FILE_NAME, __LINE__, m_text)

namespace {

enum {
	XPM_MAX_COLORS = 32766,
	XPM_MAX_CHARS_PER_PIXEL = 5,
	XPM_MAX_SIDE = 32767,
};

struct XPMHeader {
	int width = 0;
	int height = 0;
	int colors = 0;
	int chars_per_pixel = 0;
	int fields = 0; // how many fields the values line has
};

struct XPMColor {
	uint64_t key; // the key's bytes packed, first byte highest
	int order; // the colour line's number: the first line of a key wins
	Color color;
	uint8_t alpha;

	bool operator<(const XPMColor &p_other) const {
		return key != p_other.key ? key < p_other.key : order < p_other.order;
	}
};

// A field's integer as String::to_int reads it: digits accumulate, anything else
// is skipped, a '-' met while the value is 0 flips the sign, a '.' ends it.
// Clamped far past every limit, so no text overflows it.
int field_to_int(const char *p_from, const char *p_to) {
	long long value = 0;
	int sign = 1;
	for (const char *c = p_from; c < p_to; c++) {
		if (*c == '.') {
			break;
		}
		if (*c == '-' && value == 0) {
			sign = -sign;
		} else if (*c >= '0' && *c <= '9') {
			if (value < 1000000000LL) {
				value = value * 10 + (*c - '0');
			}
		}
	}
	return (int)(value * sign);
}

// The values line, tabs read as spaces, split at single spaces.
XPMHeader read_header(const char *p_line) {
	XPMHeader h;
	int *fields[4] = { &h.width, &h.height, &h.colors, &h.chars_per_pixel };
	const char *start = p_line;
	for (const char *c = p_line;; c++) {
		if (*c == ' ' || *c == '\t' || *c == 0) {
			if (h.fields < 4) {
				*fields[h.fields] = field_to_int(start, c);
			}
			h.fields++;
			if (*c == 0) {
				break;
			}
			start = c + 1;
		}
	}
	return h;
}

// True when the text holds at least p_count characters before its end.
bool has_chars(const char *p_text, int p_count) {
	return p_text && memchr(p_text, 0, (size_t)p_count) == nullptr;
}

// has_chars for long rows: stops at the first zero byte, reads no further.
bool has_chars_long(const char *p_text, long long p_count) {
	if (!p_text) {
		return false;
	}
	for (long long i = 0; i < p_count; i++) {
		if (p_text[i] == 0) {
			return false;
		}
	}
	return true;
}

uint64_t pack_key(const char *p_text, int p_count) {
	uint64_t key = 0;
	for (int i = 0; i < p_count; i++) {
		key = (key << 8) | (uint8_t)p_text[i];
	}
	return key;
}

int hex_value(char p_c) {
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0';
	}
	if (p_c >= 'a' && p_c <= 'f') {
		return p_c - 'a' + 10;
	}
	if (p_c >= 'A' && p_c <= 'F') {
		return p_c - 'A' + 10;
	}
	return -1;
}

// One colour line after its key: only "c #RRGGBB" gives a colour; anything else is opaque black.
// Returns true when the colour is the transparent one.
bool read_color(const char *p_text, XPMColor &r_entry) {
	r_entry.color = Color(0, 0, 0, 255);
	r_entry.alpha = 255;
	const char *c = p_text;
	while (*c == ' ' || *c == '\t') {
		c++;
	}
	if (*c != 'c') {
		return false;
	}
	c++;
	while (*c == ' ' || *c == '\t') {
		c++;
	}
	if (*c != '#') {
		return false;
	}
	c++;
	uint32_t rgb = 0;
	for (int i = 0; i < 6; i++) {
		int v = hex_value(c[i]);
		if (v < 0) {
			break; // the missing digits count as 0
		}
		rgb |= (uint32_t)v << (4 * (5 - i));
	}
	if (rgb == 0xFF00FF) {
		r_entry.alpha = 0;
		return true;
	}
	r_entry.color = Color((uint8_t)(rgb >> 16), (uint8_t)(rgb >> 8), (uint8_t)rgb, 255);
	return false;
}

// The values line's checks, the reports first in their fixed order.
bool header_usable(const XPMHeader &p_h) {
	if (p_h.colors > XPM_MAX_COLORS) {
		XPM_REPORT("XPM data wth colors > 32766 not supported");
		return false;
	}
	if (p_h.chars_per_pixel > XPM_MAX_CHARS_PER_PIXEL) {
		XPM_REPORT("XPM data with characters per pixel > 5 ");
		return false;
	}
	if (p_h.width > XPM_MAX_SIDE) {
		XPM_REPORT("Image width > 32767 pixels for data\n");
		return false;
	}
	if (p_h.height > XPM_MAX_SIDE) {
		XPM_REPORT("Image height > 32767 pixels for data\n");
		return false;
	}
	if (p_h.colors == 0) {
		return false;
	}
	// A values line short of its four numbers, or with a size, count or key
	// length below 1, describes no image that could be read.
	if (p_h.fields < 4 || p_h.colors < 0 || p_h.chars_per_pixel < 1 || p_h.width < 1 || p_h.height < 1) {
		XPM_REPORT("XPM data with invalid values");
		return false;
	}
	return true;
}

// Every colour line holds its key and every row its pixels.
bool lines_usable(const char **p_lines, const XPMHeader &p_h) {
	for (int k = 0; k < p_h.colors; k++) {
		if (!has_chars(p_lines[1 + k], p_h.chars_per_pixel)) {
			XPM_REPORT("XPM colour line shorter than its key");
			return false;
		}
	}
	long long row_chars = (long long)p_h.width * p_h.chars_per_pixel;
	for (int y = 0; y < p_h.height; y++) {
		if (!has_chars_long(p_lines[1 + p_h.colors + y], row_chars)) {
			XPM_REPORT("XPM pixel row shorter than the image width");
			return false;
		}
	}
	return true;
}

const XPMColor *find_color(const XPMColor *p_table, int p_count, uint64_t p_key) {
	int lo = 0;
	int hi = p_count;
	while (lo < hi) {
		int mid = lo + (hi - lo) / 2;
		if (p_table[mid].key < p_key) {
			lo = mid + 1;
		} else {
			hi = mid;
		}
	}
	return (lo < p_count && p_table[lo].key == p_key) ? &p_table[lo] : nullptr;
}

} // namespace

int Painter::load_xpm(const char **p_lines) {
	return load_xpm(p_lines, -1);
}

int Painter::load_xpm(const char **p_lines, int p_line_count) {
	if (!p_lines || p_line_count == 0 || !p_lines[0]) {
		XPM_REPORT("XPM data without a values line");
		return -1;
	}
	XPMHeader h = read_header(p_lines[0]);
	if (!header_usable(h)) {
		return -1;
	}
	if (p_line_count >= 0 && (long long)p_line_count < 1LL + h.colors + h.height) {
		XPM_REPORT("XPM data with fewer lines than announced");
		return -1;
	}
	if (!lines_usable(p_lines, h)) {
		return -1;
	}

	XPMColor *table = memnew_arr(XPMColor, (uint32_t)h.colors);
	if (!table) {
		return -1;
	}
	bool marked = false;
	for (int k = 0; k < h.colors; k++) {
		const char *line = p_lines[1 + k];
		table[k].key = pack_key(line, h.chars_per_pixel);
		table[k].order = k;
		if (read_color(line + h.chars_per_pixel, table[k])) {
			marked = true;
		}
	}
	// Sorted by key with the earliest line first, then one entry per key: the
	// same answers as looking the lines up in order, without a scan per pixel.
	std::sort(table, table + h.colors);
	int unique = 0;
	for (int k = 0; k < h.colors; k++) {
		if (unique == 0 || table[unique - 1].key != table[k].key) {
			table[unique++] = table[k];
		}
	}

	int id = create_bitmap(Point(h.width, h.height), MODE_PIXMAP, marked);
	if (id < 0) {
		memdelete_arr(table);
		return id;
	}
	const Color missing(0, 0, 0, 255);
	for (int y = 0; y < h.height; y++) {
		const char *row = p_lines[1 + h.colors + y];
		for (int x = 0; x < h.width; x++) {
			const XPMColor *c = find_color(table, unique, pack_key(row + (long long)x * h.chars_per_pixel, h.chars_per_pixel));
			if (c) {
				set_bitmap_pixel(id, Point(x, y), c->color, c->alpha);
			} else {
				set_bitmap_pixel(id, Point(x, y), missing, 255);
			}
		}
	}
	memdelete_arr(table);
	return id;
}

} // namespace GUI
