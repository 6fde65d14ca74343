// Deserializer: the abstract byte reader of numbers, strings, math values and Variants, with its failure state.
#ifndef DESERIALIZER_H
#define DESERIALIZER_H

#include <stdint.h>

#include "types/color.h"
#include "types/error_list.h"
#include "types/math/matrix4.h"
#include "types/math/plane.h"
#include "types/math/quat.h"
#include "types/math/rect3.h"
#include "types/math/vector3.h"
#include "types/string/rstring.h"
#include "types/typedefs.h"

class Variant;

// Reads what a Serializer of the same form wrote. Every primitive is one
// virtual operation and the math values and the colour are read through them.
// A read that finds too few bytes gives 0 (or "") and marks the stream as
// failed; the reads after it go on, so that a reader written for the happy
// path never crashes, and get_error tells the caller at the end whether the
// input was whole.
class Deserializer {
	Error error = OK;

public:
	virtual int8_t get_int8() = 0;
	virtual uint8_t get_uint8() = 0;
	// Reads exactly p_count bytes into the caller's room; nothing when the
	// stream does not hold that many.
	virtual void get_uint8_array(uint8_t *p_values, int p_count) = 0;

	virtual int16_t get_int16() = 0;
	virtual uint16_t get_uint16() = 0;
	virtual void get_uint16_array(uint16_t *p_values, int p_count) = 0;

	virtual int32_t get_int32() = 0;
	virtual uint32_t get_uint32() = 0;
	virtual void get_uint32_array(uint32_t *p_values, int p_count) = 0;

	virtual int64_t get_int64() = 0;
	virtual uint64_t get_uint64() = 0;
	virtual void get_uint64_array(uint64_t *p_values, int p_count) = 0;

	virtual float get_float() = 0;
	virtual void get_float_array(float *p_values, int p_count) = 0;
	virtual double get_double() = 0;
	virtual void get_double_array(double *p_values, int p_count) = 0;

	// A length the stream cannot hold is refused before anything is allocated
	// for it. Bytes that are no UTF-8, or a 0 byte where the form has none,
	// give "" and mark the stream as failed: they never read as the empty
	// text that ends a block, nor as a shorter text.
	virtual String get_string() = 0;
	// Reads one Variant in its byte form into r_variant.
	virtual void get_variant(Variant &r_variant) = 0;

	virtual Vector3 get_vector3();
	// Doubles in the stream are rounded to the nearest float.
	virtual Matrix4 get_matrix4();
	virtual Plane get_plane();
	virtual Rect3 get_rect3();
	virtual Quat get_quat();
	virtual Color get_color();

	virtual ~Deserializer() {}

	// The bytes that remain to be read, so that a count or length taken from
	// the stream can be checked before anything is allocated for it.
	// UINT32_MAX when the reader cannot tell (the base answers so); callers
	// must then bound counts themselves.
	virtual uint32_t get_bytes_left();

	// True when p_bytes more can be read. Otherwise the stream is marked as
	// failed with its truncation error; nothing is reported or read.
	bool can_read(uint64_t p_bytes);

	// OK while every read found its bytes; otherwise the first failure:
	// ERR_INVALID_DATA for a memory block that ends early, ERR_FILE_CORRUPT
	// for a file that does.
	Error get_error() const { return error; }
	// Marks the stream as failed, for readers layered on it (the Variant byte
	// form) that find the data wrong. The first failure is kept.
	void set_error(Error p_error) {
		if (error == OK) {
			error = p_error;
		}
	}

	// The loader's word that the next block of names and values read from
	// here (a property block or creation parameters) is all that is left of
	// its file, blob or body: once that block's end marker is read, a byte
	// left over marks the stream as failed with its damage error, since the
	// marker came too early. Blocks read inside that one (objects written
	// inline) end inside it and are not held to it; without the word nothing
	// is checked, so a stream may hold several blocks one after another.
	void expect_block_end() { block_end_expected = true; }
	// A block reader's hold on the loader's word, taken as the block starts:
	// only the block the word was given for is held to the stream's end, not
	// those nested inside it. check(), once the block's end marker was read,
	// fails the stream when bytes follow the marker. A stream that cannot
	// tell what is left (a script's) is taken at its word.
	// (Defined here: the block readers are in the object model's library,
	// which links after the streams'.)
	class BlockEnd {
		Deserializer *stream;
		bool held;

	public:
		explicit BlockEnd(Deserializer *p_stream) :
				stream(p_stream), held(p_stream->block_end_expected) {
			stream->block_end_expected = false;
		}
		void check() {
			if (!held || stream->get_error() != OK) {
				return;
			}
			uint32_t left = stream->get_bytes_left();
			if (left != 0 && left != UINT32_MAX) {
				stream->set_error(stream->get_truncation_error());
				ERR_PRINT("Bytes follow the end marker of a block that ends its stream: the marker came too early, and the stream is damaged.");
			}
		}
		BlockEnd(const BlockEnd &) = delete;
		BlockEnd &operator=(const BlockEnd &) = delete;
	};

protected:
	// The code a short or damaged input gives (too few bytes, a text that is
	// no UTF-8, bytes after the end of a block): each form sets its own.
	virtual Error get_truncation_error() const { return ERR_INVALID_DATA; }
	// For the forms' get_string: the counted bytes do not decode. The text
	// reads as empty, as a short one does, and the stream has failed.
	void fail_text();
	// For the forms' get_string: a 0 byte among the counted bytes where the
	// form has none, or a terminator missing. Read as fail_text.
	void fail_text_bounds();

private:
	bool block_end_expected = false;
};

#endif
