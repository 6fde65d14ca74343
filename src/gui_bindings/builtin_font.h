// The painter's built-in font and pointer: the alpha atlas and glyph rows generated at build time, and the arrow drawn as text rows.
#ifndef BUILTIN_FONT_H
#define BUILTIN_FONT_H

enum {
	BUILTIN_FONT_TEXTURE_SIZE = 256,
	// Latin-1 codes 32 to 126 and 160 to 254.
	BUILTIN_FONT_CHAR_COUNT = 190,
	BUILTIN_FONT_HEIGHT = 16,
	BUILTIN_FONT_ASCENT = 13,
	BUILTIN_CURSOR_SIZE = 32,
};

// Coverage of the atlas, row by row: 0 transparent to 255 opaque.
extern const unsigned char builtin_font_texture[BUILTIN_FONT_TEXTURE_SIZE * BUILTIN_FONT_TEXTURE_SIZE];
// One row per glyph: code, x, y, width (the advance: the ink and one free
// column), height, and how far the glyph's top lies below the line's top.
extern const int builtin_font_charrects[BUILTIN_FONT_CHAR_COUNT][6];
// 32 rows of 32 characters: '.' opaque white, 'X' opaque black, anything else transparent.
extern const char *const _default_cursor[BUILTIN_CURSOR_SIZE];

#endif
