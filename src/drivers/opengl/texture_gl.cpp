// The OpenGL texture: GL storage and uploads, read-back, the stored form, the factory and the script methods.
#include "drivers/opengl/texture_gl.h"

#include <GL/glew.h>
#include <ctype.h>
#include <stdint.h>
#include <string.h>

#include "drivers/opengl/renderer_gl14.h"
#include "fileio/image_loader.h"
#include "os/access_owner.h"
#include "os/dir_access.h"
#include "os/file_access.h"
#include "os/file_access_memory.h"
#include "os/memory.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_db.h"
#include "types/typedefs.h"

namespace {

enum {
	// Edge length in pixels of the square texture that make_placeholder defines when an image
	// cannot be read or decoded.
	PLACEHOLDER_SIZE = 8,
	// Image files are read whole into memory; none that a loader takes comes
	// near this.
	MAX_FILE_BYTES = 256 * 1024 * 1024,
};

// Indexed by the numeric value of Image::Format: get turns the format into a name with it, and
// _iapi_default_instance_func casts the matching index back to a format. The order must therefore
// follow the enum, and a changed name no longer matches the records that hold the old one.
const char *const FORMAT_NAMES[] = { "grayscale", "grayscale_alpha", "rgb", "rgba", "indexed", "indexed_alpha" };
// Bounds both the lookup in get and the search in the factory, so it has to change together with
// the array.
const int FORMAT_NAME_COUNT = 6;

// Bytes per pixel of the pixel formats uploads use.
int gl_pixel_size(unsigned int p_gl_format) {
	switch (p_gl_format) {
		case GL_LUMINANCE:
			return 1;
		case GL_LUMINANCE_ALPHA:
			return 2;
		case GL_RGB:
			return 3;
		case GL_RGBA:
			return 4;
	}
	// Reached while gl_format is still 0, before the first create; the four formats that create
	// can record all have a case above.
	return 0;
}

// The part of a path after its last "/" (all of it when it has none).
String file_name_of(const String &p_path) {
	// For "a/b.png" slash is 1 and the result is the 5 characters "b.png". A path that ends in "/"
	// gives an empty name, which is_plain_file_name refuses.
	int slash = p_path.find_last("/");
	return slash < 0 ? p_path : p_path.substr(slash + 1, p_path.length() - slash - 1);
}

// A name that may follow "tex://": not empty, ".", "..", nor absolute.
bool is_plain_file_name(const String &p_name) {
	if (p_name.empty() || p_name == "." || p_name == "..") {
		return false;
	}
	if (p_name[0] == '/') {
		return false;
	}
	// A drive letter ("C:wall.png") names a place of its own.
	if (p_name.length() >= 2 && p_name[1] == ':' && p_name[0] < 128 && isalpha((int)p_name[0])) {
		return false;
	}
	return true;
}

// A byte array of one byte: the stored "data" of a texture that carries none.
Variant no_data() {
	return Variant(Variant::BYTE_ARRAY, 1);
}

} // namespace

bool Texture_GL::has_gl() {
	// Asked afresh at each use instead of being remembered, because a renderer can appear after a
	// texture was created and can be gone before it is destroyed.
	Renderer_GL14 *renderer = Renderer_GL14::get_singleton();
	return renderer && renderer->can_render();
}

bool Texture_GL::get_gl_format(Image::Format p_format, unsigned int p_flags, unsigned long &r_gl_format,
		int &r_internal_format, bool &r_has_alpha) {
	r_has_alpha = false;
	switch (p_format) {
		case Image::FORMAT_GRAYSCALE:
			// The upload is still one luminance byte per pixel. With GL_INTENSITY storage the GL
			// uses that value for alpha as well as for colour, which is why this grey format
			// reports alpha.
			if (p_flags & FLAG_USE_GRAYSCALE_AS_INTENSITY) {
				r_internal_format = GL_INTENSITY;
				r_has_alpha = true;
			} else {
				r_internal_format = 1;
			}
			r_gl_format = GL_LUMINANCE;
			return true;
		case Image::FORMAT_GRAYSCALE_ALPHA:
			r_internal_format = 2;
			r_gl_format = GL_LUMINANCE_ALPHA;
			r_has_alpha = true;
			return true;
		case Image::FORMAT_RGB:
			r_internal_format = 3;
			r_gl_format = GL_RGB;
			return true;
		case Image::FORMAT_RGBA:
			r_internal_format = 4;
			r_gl_format = GL_RGBA;
			r_has_alpha = true;
			return true;
		default:
			break;
	}
	ERR_PRINT("Method/Function Failed.");
	return false;
}

// r_bytes is assigned only at the very end, so on any error the caller's array keeps what it had.
// Each exit after a successful open closes the file first.
Error Texture_GL::read_file_bytes(const String &p_path, DVector<Uint8> &r_bytes) {
	FileAccessRef f(FileAccess::create());
	ERR_FAIL_COND_V(!f, ERR_UNCONFIGURED);
	f->set_encrypt(false);
	Error err = f->open(p_path, FileAccess::READ);
	if (err != OK) {
		return err;
	}
	uint32_t len = f->get_len();
	// Tested while the length is still unsigned: anything that passes is at most 268435456, so the
	// casts to int below cannot turn negative.
	if (len > (uint32_t)MAX_FILE_BYTES) {
		f->close();
		return ERR_OUT_OF_MEMORY;
	}
	DVector<Uint8> bytes;
	err = bytes.resize((int)len);
	if (err != OK || bytes.size() != (int)len) {
		f->close();
		return ERR_OUT_OF_MEMORY;
	}
	// An empty file skips the locking and succeeds with an empty array; decode is the step that
	// then reports it as unrecognised.
	if (len > 0) {
		bytes.write_lock();
		uint8_t *w = bytes.write();
		if (w) {
			f->get_buffer(w, (int32_t)len);
		}
		// Unlocked before w is tested, so the failure path releases the lock too.
		bytes.write_unlock();
		if (!w) {
			f->close();
			return ERR_OUT_OF_MEMORY;
		}
	}
	f->close();
	r_bytes = bytes;
	return OK;
}

Error Texture_GL::decode(const DVector<Uint8> &p_bytes, Image &r_image) {
	if (p_bytes.size() == 0) {
		// What the loaders answer for an empty file.
		return ERR_FILE_UNRECOGNIZED;
	}
	FileAccessMemory memory;
	Error err = memory.open(p_bytes, FileAccess::READ);
	if (err != OK) {
		return err;
	}
	err = ImageLoader::load_image("", &r_image, &memory);
	memory.close();
	return err;
}

bool Texture_GL::may_read_file() const {
	// The two paths are compared because file can change without a load, through set_storage_file
	// or by setting "file" on a built-in texture. Once they differ, the earlier import no longer
	// vouches for the new path and the folder test decides.
	if (!imported_file.empty() && file == imported_file) {
		return true;
	}
	// Any other path may come from a stored record: read only inside the
	// resources folders, so saving the texture never carries an outside file.
	return GlobalVars::is_path_confined(file);
}

void Texture_GL::make_placeholder(unsigned int p_flags) {
	// This goes through create, so the recorded size, format and flags become those of the
	// placeholder: after a failed load get_width and get_height answer 8. No pixels are pasted
	// into it.
	create(PLACEHOLDER_SIZE, PLACEHOLDER_SIZE, Image::FORMAT_RGB, p_flags);
}

// Reading and decoding finish before the texture is touched. If either fails, the placeholder
// replaces the picture but the path is kept, so the stored form still names the wanted file. The
// path and the source bytes of a good file are recorded only after its pixels were accepted.
Error Texture_GL::load_path(const String &p_path, unsigned int p_flags, bool p_imported) {
	DVector<Uint8> bytes;
	Image image;
	Error err = read_file_bytes(p_path, bytes);
	if (err == OK) {
		err = decode(bytes, image);
	}
	if (err != OK) {
		make_placeholder(p_flags);
		file = p_path;
		// Dropped so that "data" cannot fall back on the bytes of the previous picture.
		source_data = DVector<Uint8>();
		imported_file = p_imported ? p_path : String();
		ERR_PRINT("Condition ' err != OK ' failed. returned: err");
		return err;
	}
	err = load(image, p_flags);
	if (err != OK) {
		ERR_PRINT("Condition ' err != OK ' failed. returned: err");
		return err;
	}
	file = p_path;
	source_data = bytes;
	imported_file = p_imported ? p_path : String();
	return OK;
}

// The one entry that marks its path as imported; the "import" script method also arrives here.
// Setting "file" and rebuilding from stored parameters call load_path with false instead.
Error Texture_GL::load(String p_path, unsigned int p_flags) {
	return load_path(p_path, p_flags, true);
}

// Leaves file and imported_file alone, so a caller that wants a path beside the bytes sets it
// separately, as the factory does. Bytes that cannot be opened return with the texture unchanged,
// while bytes that no loader decodes leave the placeholder.
Error Texture_GL::load(DVector<Uint8> p_data, unsigned int p_flags) {
	Image image;
	{
		FileAccessMemory memory;
		Error err = memory.open(p_data, FileAccess::READ);
		if (err != OK) {
			return err;
		}
		err = ImageLoader::load_image("", &image, &memory);
		memory.close();
		if (err != OK) {
			make_placeholder(p_flags);
			source_data = DVector<Uint8>();
			ERR_PRINT("Condition ' err != OK ' failed. returned: err");
			return err;
		}
	}
	Error err = load(image, p_flags);
	if (err != OK) {
		ERR_PRINT("Condition ' err != OK ' failed. returned: err");
		return err;
	}
	// The encoded file bytes are kept, not the decoded pixels, because "data" has to give
	// something that this same method can load again.
	source_data = p_data;
	return OK;
}

Error Texture_GL::load(const Image &p_image, unsigned int p_flags) {
	// The storage takes the image's own format, so the paste that follows needs no conversion.
	Error err = create(p_image.get_width(), p_image.get_height(), p_image.get_format(), p_flags);
	if (err) {
		ERR_PRINT("Condition ' err ' failed. returned: err");
		return err;
	}
	err = paste_area(0, 0, p_image);
	if (err) {
		ERR_PRINT("Condition ' err ' failed. returned: err");
		return err;
	}
	return OK;
}

// Records the new description first and then either defines GL storage at once or leaves a pending
// image for realize. Both ways return OK, so success does not mean that a GL texture exists yet.
// The storage has no defined contents until something is pasted.
Error Texture_GL::create(int p_width, int p_height, Image::Format p_format, unsigned int p_flags) {
	alpha = false;
	unsigned long pixel_format = 0;
	int internal_format = 0;
	bool format_alpha = false;
	if (!get_gl_format(p_format, p_flags, pixel_format, internal_format, format_alpha)) {
		// The GL keeps no palettes: an index is uploaded as a grey level, the
		// way Image itself reads an indexed pixel.
		pixel_format = GL_LUMINANCE;
		internal_format = 1;
		format_alpha = false;
	}
	// Saved before flags is overwritten: create_gl_storage needs the earlier value to know whether
	// mipmap generation must be switched off on a reused name.
	unsigned int old_flags = flags;
	gl_internal_format = internal_format;
	gl_format = (unsigned int)pixel_format;
	alpha = format_alpha;
	flags = p_flags;
	width = p_width;
	height = p_height;
	format = p_format;

	if (!has_gl()) {
		ERR_PRINT("No OpenGL renderer is ready: the texture is kept in memory until one is.");
		pending = true;
		pending_image = Image();
		// A size outside the limits leaves pending_image empty. Later pastes then write nothing,
		// and realize defines the storage without uploading any pixels.
		if (p_width >= 1 && p_width <= Image::MAX_WIDTH && p_height >= 1 && p_height <= Image::MAX_HEIGHT) {
			pending_image.create(p_width, p_height, p_format);
		}
		return OK;
	}
	pending = false;
	pending_image = Image();
	// A name that has not been generated yet has no earlier settings to undo, hence 0.
	create_gl_storage(active ? old_flags : 0);
	return OK;
}

void Texture_GL::create_gl_storage(unsigned int p_old_flags) {
	if (!active) {
		GLuint name = 0;
		glGenTextures(1, &name);
		gl_tex_id = name;
		active = true;
	}
	// Every call below acts on whichever texture is bound, so the binding has to come first.
	glBindTexture(GL_TEXTURE_2D, gl_tex_id);
	// Set before any pixels arrive, because the GL rebuilds the smaller levels each time level 0
	// changes while this is on.
	if (flags & FLAG_MIPMAPS) {
		glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
	} else if (p_old_flags & FLAG_MIPMAPS) {
		// The name is reused: mipmaps asked for by an earlier create stop here.
		glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
	}
	// The GL's default minifying filter expects mipmaps, and a texture that has only level 0 would
	// count as incomplete and not be sampled.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	// The null pointer reserves storage without filling it; the pixels follow through paste_area.
	glTexImage2D(GL_TEXTURE_2D, 0, gl_internal_format, width, height, 0, gl_format, GL_UNSIGNED_BYTE, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	if (flags & FLAG_FILTER) {
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		if (flags & FLAG_MIPMAPS) {
			// Blending between levels needs both flags: filtering asks for it and mipmaps supply
			// the levels.
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		}
	}
	GLfloat wrap = (GLfloat)((flags & FLAG_REPEAT) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Finishes a create that had no renderer. With nothing pending it simply tells whether a GL name
// exists. While no renderer is ready it answers false, even if an older GL name is still held,
// because that name does not have the recorded contents.
bool Texture_GL::realize() {
	if (!pending) {
		return active;
	}
	if (!has_gl()) {
		return false;
	}
	// Cleared before the paste below, since paste_area calls realize itself; with pending still
	// set the two would call each other without end.
	pending = false;
	create_gl_storage(0);
	Image waiting = pending_image;
	pending_image = Image();
	// Empty when create was given a size outside the limits; there is then nothing to upload.
	if (!waiting.empty()) {
		paste_area(0, 0, waiting);
	}
	return true;
}

bool Texture_GL::is_active() const {
	// The cast is there because a mere query may have to define the storage and upload the waiting
	// pixels. This and the other const users of realize therefore issue GL calls and need the
	// context to be current.
	return const_cast<Texture_GL *>(this)->realize();
}

unsigned int Texture_GL::get_gl_tex_id() const {
	// The result is ignored on purpose: the name stays 0 until one is generated, and glGenTextures
	// does not hand out 0.
	const_cast<Texture_GL *>(this)->realize();
	return gl_tex_id;
}

// r_use ends up pointing at p_image or at r_converted and owns neither, so the caller must keep
// both alive for as long as it uses the pointer.
Error Texture_GL::matching_image(const Image &p_image, Image &r_converted, const Image *&r_use) const {
	r_use = &p_image;
	if (p_image.get_format() != format) {
		// Uploads read the bytes in the texture's own pixel format.
		r_converted = p_image;
		r_converted.convert(format);
		// convert reports nothing here, so the format is compared again to find out whether it
		// worked.
		ERR_FAIL_COND_V(r_converted.get_format() != format, ERR_INVALID_PARAMETER);
		r_use = &r_converted;
	}
	// Keeps the upload from reading past the end of the array. A 10 by 4 RGB image needs 10 * 4 *
	// 3 = 120 bytes; more is accepted, less is refused. The product is taken in 64 bits so that
	// large sizes do not wrap.
	int64_t needed = (int64_t)r_use->get_width() * (int64_t)r_use->get_height() * (int64_t)gl_pixel_size(gl_format);
	ERR_FAIL_COND_V(r_use->get_data().size() < needed, ERR_INVALID_PARAMETER);
	return OK;
}

Error Texture_GL::paste_area(int p_x, int p_y, const Image &p_image) {
	bool ready = realize();
	// A pending texture may have no GL name yet and still take pixels in memory. Only one that was
	// never created is refused.
	if (!pending) {
		ERR_FAIL_COND_V(!active, ERR_UNCONFIGURED);
	}
	Image converted;
	const Image *use = nullptr;
	Error err = matching_image(p_image, converted, use);
	if (err != OK) {
		return err;
	}
	int w = use->get_width();
	int h = use->get_height();
	if (w <= 0 || h <= 0) {
		return OK;
	}
	DVector<Uint8> data = use->get_data();
	if (!ready) {
		// Kept for the upload; a rectangle outside the storage writes nothing,
		// as the GL does.
		if (pending_image.empty() || p_x < 0 || p_y < 0 || (int64_t)p_x + w > pending_image.get_width() ||
				(int64_t)p_y + h > pending_image.get_height()) {
			return OK;
		}
		int pixel = gl_pixel_size(gl_format);
		DVector<Uint8> target = pending_image.get_data();
		pending_image = Image();
		data.read_lock();
		target.write_lock();
		const uint8_t *src = data.read();
		uint8_t *dst = target.write();
		if (src && dst) {
			size_t row = (size_t)w * (size_t)pixel;
			for (int y = 0; y < h; y++) {
				// Byte offset of the row in the waiting image. In an image 4 pixels wide with 3
				// bytes each, a paste at (1, 2) starts at (2 * 4 + 1) * 3 = 27. The source rows
				// are packed without gaps, w pixels each.
				size_t to = (((size_t)(p_y + y)) * (size_t)width + (size_t)p_x) * (size_t)pixel;
				memcpy(dst + to, src + (size_t)y * row, row);
			}
		}
		target.write_unlock();
		data.read_unlock();
		// Rebuilt with the recorded size and format; matching_image has already brought the pasted
		// bytes to that format.
		pending_image.create(width, height, format, target);
		return OK;
	}
	glBindTexture(GL_TEXTURE_2D, gl_tex_id);
	data.read_lock();
	glTexSubImage2D(GL_TEXTURE_2D, 0, p_x, p_y, w, h, gl_format, GL_UNSIGNED_BYTE, data.read());
	// The GL has taken its copy by the time glTexSubImage2D returns, so the array can be released
	// straight away.
	data.read_unlock();
	return OK;
}

Error Texture_GL::copy_area(int p_x, int p_y, int p_width, int p_height, Image &r_image, bool p_alpha) const {
	bool ready = const_cast<Texture_GL *>(this)->realize();
	ERR_FAIL_COND_V(!active, ERR_UNCONFIGURED);
	// Covers a texture that holds a GL name from an earlier create while newer contents wait for a
	// renderer: reading the old storage would return the wrong picture.
	if (!ready) {
		return ERR_UNCONFIGURED;
	}
	int size = p_alpha ? 4 : 3;
	// Array sizes are ints. A 20000 by 40000 texture at 3 bytes would need 2400000000 bytes, above
	// INT32_MAX, and is refused here.
	if (width < 0 || height < 0 || (int64_t)width * (int64_t)height * size > (int64_t)INT32_MAX) {
		ERR_PRINT("Condition ' imgdata.size() != (width*height*size) ' failed. returned: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}
	// The read-back writes the storage the GL really holds, which differs
	// from the recorded size when the GL refused a definition.
	glBindTexture(GL_TEXTURE_2D, gl_tex_id);
	GLint gl_width = 0;
	GLint gl_height = 0;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &gl_width);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &gl_height);
	int64_t bytes = (int64_t)gl_width * (int64_t)gl_height * size;
	if (gl_width < 0 || gl_height < 0 || bytes > (int64_t)INT32_MAX) {
		ERR_PRINT("Condition ' imgdata.size() != (width*height*size) ' failed. returned: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}

	// Clips the area in 64 bits, so p_x + p_width cannot overflow. On a texture 64 wide, x -4 with
	// width 10 gives x0 0 and x1 6, so 6 columns; x 60 with width 10 gives x1 70, cut to 64, so 4
	// columns.
	int64_t x0 = p_x < 0 ? 0 : p_x;
	int64_t y0 = p_y < 0 ? 0 : p_y;
	int64_t x1 = (int64_t)p_x + p_width;
	int64_t y1 = (int64_t)p_y + p_height;
	// The smaller of the recorded and the real size, so the copy stays inside both.
	int64_t right = width < gl_width ? width : gl_width;
	int64_t bottom = height < gl_height ? height : gl_height;
	x1 = x1 > right ? right : x1;
	y1 = y1 > bottom ? bottom : y1;
	int area_width = x1 > x0 ? (int)(x1 - x0) : 0;
	int area_height = y1 > y0 ? (int)(y1 - y0) : 0;
	ERR_FAIL_COND_V(area_width == 0 || area_height == 0, ERR_INVALID_PARAMETER);

	DVector<Uint8> imgdata;
	// glGetTexImage has no way to ask for a rectangle: it writes the whole level, so the buffer
	// must hold all of it even when a single pixel is wanted.
	imgdata.resize((int)bytes);
	if (imgdata.size() != (int)bytes) {
		ERR_PRINT("Condition ' imgdata.size() != (width*height*size) ' failed. returned: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}
	DVector<Uint8> area;
	// Cannot overflow: the clipped area lies inside the GL's storage, whose byte count was checked
	// above.
	area.resize(area_width * area_height * size);
	if (area.size() != area_width * area_height * size) {
		ERR_PRINT("Condition ' imgdata.size() != (width*height*size) ' failed. returned: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}
	imgdata.write_lock();
	uint8_t *whole = imgdata.write();
	area.write_lock();
	uint8_t *dst = area.write();
	if (whole && dst) {
		glGetTexImage(GL_TEXTURE_2D, 0, p_alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, whole);
		size_t row = (size_t)area_width * (size_t)size;
		for (int y = 0; y < area_height; y++) {
			// The row step is gl_width, not width, because the GL laid this buffer out. With
			// gl_width 64 and 3 bytes per pixel, the area at (2, 1) starts at (1 * 64 + 2) * 3 =
			// 198.
			size_t from = ((size_t)(y0 + y) * (size_t)gl_width + (size_t)x0) * (size_t)size;
			memcpy(dst + (size_t)y * row, whole + from, row);
		}
	}
	area.write_unlock();
	imgdata.write_unlock();
	if (!whole || !dst) {
		ERR_PRINT("Condition ' imgdata.size() != (width*height*size) ' failed. returned: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}
	Error err = r_image.create(area_width, area_height, p_alpha ? Image::FORMAT_RGBA : Image::FORMAT_RGB, area);
	ERR_FAIL_COND_V(err != OK, err);
	return OK;
}

void Texture_GL::set_storage_mode(StorageMode p_mode) {
	ERR_FAIL_COND(p_mode != STORAGE_FILE && p_mode != STORAGE_BUILT_IN);
	// Only a change from built-in to file reloads. Going to built-in just records the mode, and
	// the bytes are gathered later when "data" is read.
	if (p_mode == STORAGE_FILE && p_mode != storage_mode) {
		// A failed reload leaves the texture as it was: its pixels and the
		// bytes it carries.
		DVector<Uint8> bytes;
		Image image;
		// Does not go through load_path, which would put the placeholder in place of a good
		// picture when the file cannot be read.
		Error err = read_file_bytes(file, bytes);
		if (err == OK) {
			err = decode(bytes, image);
		}
		if (err != OK) {
			ERR_PRINT("Condition ' err != OK ' failed. returned: err");
		} else {
			err = load(image, flags);
			if (err == OK) {
				source_data = bytes;
			}
		}
		// Returns before the mode is stored, so after a failed reload the texture is still
		// built-in; make_local_files relies on this to notice the failure.
		ERR_FAIL_COND(err != OK);
	}
	storage_mode = p_mode;
}

void Texture_GL::set(String p_path, const Variant &p_value) {
	if (p_path == "file") {
		String path = p_value.get_string();
		// Setting the same path again is not a way to reload the file.
		if (path == file) {
			return;
		}
		if (storage_mode == STORAGE_BUILT_IN) {
			// For a built-in texture this only renames: the pixels stay, and "data" looks at the
			// new path the next time it is read.
			file = path;
		} else {
			load_path(path, flags, false);
		}
	} else if (p_path == "storage_mode") {
		int mode = p_value.get_int();
		if (mode != STORAGE_FILE && mode != STORAGE_BUILT_IN) {
			refuse_stored();
		}
		// Checked as an int before the cast, so storage_mode never receives a value outside the
		// two modes.
		ERR_FAIL_COND(mode != STORAGE_FILE && mode != STORAGE_BUILT_IN);
		set_storage_mode((StorageMode)mode);
	} else if (p_path == "image" || p_path == "data") {
		// Taken back without effect: a stored texture is rebuilt from its
		// creation parameters.
	} else {
		// Also reached for "width", "height", "flags" and "format", which get can read but which
		// change through create.
		ERR_FAIL();
	}
}

Variant Texture_GL::get(String p_path) const {
	if (p_path == "file") {
		return file;
	} else if (p_path == "flags") {
		return (int)flags;
	} else if (p_path == "width") {
		return width;
	} else if (p_path == "height") {
		return height;
	} else if (p_path == "storage_mode") {
		return (int)storage_mode;
	} else if (p_path == "format") {
		int f = (int)format;
		return f >= 0 && f < FORMAT_NAME_COUNT ? String(FORMAT_NAMES[f]) : String();
	} else if (p_path == "image") {
		return Image();
	} else if (p_path == "data") {
		// A file texture stores its path instead of its bytes, so the record stays small.
		if (storage_mode != STORAGE_BUILT_IN) {
			return no_data();
		}
		// Read at this moment, so a newly named file gives its own bytes.
		DVector<Uint8> bytes;
		if (!may_read_file() || read_file_bytes(file, bytes) != OK) {
			// The file has gone (or is one not to be read): the bytes the
			// pixels came from keep the stored form, when there are any.
			if (source_data.size() == 0) {
				return no_data();
			}
			bytes = source_data;
		}
		Variant v;
		v.set_byte_array(bytes);
		return v;
	}
	ERR_FAIL_V(Variant());
}

void Texture_GL::get_property_list(List<PropertyInfo> *p_list) const {
	// A texture that was never created has nothing to describe, so it lists no properties at all.
	if (!active && !pending) {
		return;
	}
	const unsigned int editing = PropertyInfo::USAGE_EDITING;
	// The properties that carry this usage are the ones _iapi_default_instance_func looks up by
	// name, so a name changed here must change there too.
	const unsigned int creation = PropertyInfo::USAGE_CREATION_PARAM;
	const unsigned int stored = PropertyInfo::USAGE_DATABASE | editing | creation;
	bool built_in = storage_mode == STORAGE_BUILT_IN;
	p_list->push_back(PropertyInfo(Variant::STRING, "file", editing | creation));
	p_list->push_back(PropertyInfo(Variant::INT, "width", built_in ? editing | creation : editing));
	p_list->push_back(PropertyInfo(Variant::INT, "height", built_in ? editing | creation : editing));
	// With "width" and "height" this lets the factory define blank storage for a built-in texture
	// that has neither bytes nor a path.
	if (built_in) {
		p_list->push_back(PropertyInfo(Variant::STRING, "format", editing | creation));
	}
	p_list->push_back(PropertyInfo(Variant::INT, "flags", creation));
	p_list->push_back(PropertyInfo(Variant::BYTE_ARRAY, "data", stored));
	p_list->push_back(PropertyInfo(Variant::INT, "storage_mode", stored));
}

IAPI::PropertyHint Texture_GL::get_property_hint(String p_path) const {
	if (p_path == "width" || p_path == "height") {
		return PropertyHint(PropertyHint::HINT_RANGE, "0,2048");
	} else if (p_path == "flags") {
		return PropertyHint(PropertyHint::HINT_FLAGS, "Reserved (not in use),Mipmaps,Repeat,Compress,Filters,Intensity,Normalmap",
				(int)FLAGS_DEFAULT);
	} else if (p_path == "storage_mode") {
		return PropertyHint(PropertyHint::HINT_ENUM, "FILE,BUILT_IN", (int)STORAGE_FILE);
	}
	return PropertyHint();
}

void Texture_GL::save_to_db(const String &p_path) {
	IAPI_DB *db = IAPI_DB::get_singleton();
	if (!db) {
		ERR_PRINT("Condition ' !db ' failed. returned: Variant()");
		return;
	}
	db->save(IAPIRef(this), p_path);
}

void Texture_GL::make_local_files() {
	set_storage_mode(STORAGE_FILE);
	// set_storage_mode returns nothing, so a mode that is still built-in is the sign that the file
	// could not be loaded.
	if (storage_mode == STORAGE_BUILT_IN) {
		return;
	}
	int scheme = file.find("://");
	if (scheme == 3 && file.find("tex://") == 0) {
		String name = file_name_of(file);
		ERR_FAIL_COND(!is_plain_file_name(name));
		save_to_db("textures/" + name);
		return;
	}
	if (scheme == 3) {
		// The database keeps the path it already holds for the object.
		save_to_db("");
		return;
	}
	String path = file;
	// Only the local copy is changed, so that "C:\pics\wall.png" yields "wall.png". file keeps its
	// spelling because it is compared with imported_file and used as the source of the copy.
	path.replace("\\", "/");
	String name = file_name_of(path);
	ERR_FAIL_COND(!is_plain_file_name(name));
	// Only a file a local caller loaded in this run is copied: a path that a
	// stored or downloaded record names is never read for it.
	ERR_FAIL_COND(imported_file.empty() || file != imported_file);
	DirAccessRef dir(DirAccess::create());
	if (dir) {
		dir->copy(file, "tex://" + name);
	}
	file = "tex://" + name;
	imported_file = String();
	save_to_db("textures/" + name);
}

void Texture_GL::make_built_in() {
	if (storage_mode == STORAGE_BUILT_IN) {
		return;
	}
	// Checked before the mode changes, so without a database the texture remains a file texture.
	if (!IAPI_DB::get_singleton()) {
		ERR_PRINT("Condition ' !db ' failed. returned: Variant()");
		return;
	}
	String path = file;
	path.replace("\\", "/");
	String name = file_name_of(path);
	// Has to come before the save: "data" gives the real bytes only in built-in mode.
	set_storage_mode(STORAGE_BUILT_IN);
	save_to_db("textures/" + name);
}

Variant Texture_GL::call(String p_method, const List<Variant> &p_params) {
	if (p_method == "needs_presave") {
		return true;
	} else if (p_method == "import") {
		// Both arguments are required here, although load itself has a default for the flags.
		if (p_params.size() < 2) {
			ERR_PRINT("Condition ' p_params.size()<2 ' failed. returned: Variant()");
			return Variant();
		}
		return (int)load(p_params[0].get_string(), (unsigned int)p_params[1].get_int());
	} else if (p_method == "make_local_files") {
		make_local_files();
		return Variant();
	} else if (p_method == "make_built_in") {
		make_built_in();
		return Variant();
	}
	// An unknown method is answered with an empty Variant and no error message.
	return Variant();
}

// Describes the methods offered to scripts; "needs_presave" is answered by call but not listed.
void Texture_GL::get_method_list(List<MethodInfo> *p_list) const {
	MethodInfo import_method("import");
	import_method.parameters.push_back(
			MethodInfo::ParamInfo(Variant::STRING, "path", PropertyHint(PropertyHint::HINT_FILE, "*.png;*.tga")));
	import_method.parameters.push_back(MethodInfo::ParamInfo(Variant::INT, "flags",
			PropertyHint(PropertyHint::HINT_FLAGS,
					"Scissor Alpha,Use Mipmaps,Repeat,Compress,Filter,Use as Intensity,Use as Normalmap",
					(int)FLAGS_DEFAULT)));
	p_list->push_back(import_method);
	p_list->push_back(MethodInfo("make_local_files"));
	p_list->push_back(MethodInfo("make_built_in"));
}

// Rebuilds a texture from its stored parameters, trying the embedded bytes first, then the path,
// then a blank texture of a named format. A load that fails still returns an object, holding the
// placeholder.
IAPIRef Texture_GL::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	Texture_GL *texture = memnew(Texture_GL);
	ERR_FAIL_COND_V(!texture, IAPIRef());
	// The reference takes over the new object, so the returns below need no explicit delete.
	IAPIRef ref = iref_from_new<IAPI>(texture);
	if (ref.is_null()) {
		return ref;
	}
	// A parameter the record lacks takes the value a new texture would be given.
	const Variant *flags_param = p_params.getptr("flags");
	unsigned int flags = flags_param ? (unsigned int)flags_param->get_int() : (unsigned int)FLAGS_DEFAULT;
	const Variant *file_param = p_params.getptr("file");
	String path = file_param ? file_param->get_string() : String();

	DVector<Uint8> data;
	if (const Variant *data_param = p_params.getptr("data")) {
		data = data_param->get_byte_array();
	}
	const Variant *mode_param = p_params.getptr("storage_mode");
	if (mode_param && mode_param->get_int() == STORAGE_BUILT_IN && data.size() > 0) {
		if (file_param) {
			// Set directly because loading from bytes does not touch the path.
			texture->file = path;
		}
		texture->load(data, flags);
	} else if (!path.empty()) {
		// The path comes from stored data: it must name a place inside the
		// resources folders.
		if (!GlobalVars::is_path_confined(path)) {
			ERR_PRINT("Condition ' !GlobalVars::is_path_confined(path) ' failed.");
			texture->make_placeholder(flags);
			// The refused path is kept as text, so saving the texture again does not lose it.
			texture->file = path;
		} else {
			texture->load_path(path, flags, false);
		}
		texture->storage_mode = STORAGE_FILE;
	} else if (const Variant *format_param = p_params.getptr("format")) {
		String name = format_param->get_string();
		// Used when the stored name matches none of the known ones.
		Image::Format format = Image::FORMAT_RGBA;
		for (int i = 0; i < FORMAT_NAME_COUNT; i++) {
			if (name == FORMAT_NAMES[i]) {
				format = (Image::Format)i;
			}
		}
		const Variant *width_param = p_params.getptr("width");
		const Variant *height_param = p_params.getptr("height");
		texture->create(width_param ? width_param->get_int() : 0, height_param ? height_param->get_int() : 0, format,
				flags);
	}
	// With no bytes, path or format the texture is returned without storage, as if freshly
	// constructed.
	return ref;
}

Texture_GL::~Texture_GL() {
	// Without a renderer the context, and the name with it, is gone already.
	if (active && has_gl()) {
		GLuint name = gl_tex_id;
		glDeleteTextures(1, &name);
	}
}
