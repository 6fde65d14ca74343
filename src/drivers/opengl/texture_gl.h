// Texture_GL: the OpenGL texture object behind Texture, with its stored form, creation parameters and script methods.
#ifndef TEXTURE_GL_H
#define TEXTURE_GL_H

#include "render/texture.h"
#include "types/table.h"

// One GL texture name per texture, made at the first create and reused by
// every later load and create, deleted with the texture. The stored type name
// is "Texture". Main thread only, like the GL context.
//
// Without a ready OpenGL renderer a texture touches no GL: create reports,
// records the size, format and flags and keeps the pixels (pastes included)
// in memory, and the first use once a renderer is ready (is_active,
// get_gl_tex_id, paste_area, copy_area) uploads them.
class Texture_GL : public Texture {
	IOBJ_TYPE(Texture_GL, Texture);

	int gl_internal_format = 0; // 1 to 4 components, or GL_INTENSITY
	unsigned int gl_format = 0; // pixel format of every upload (a GLenum)
	bool alpha = false;
	bool active = false; // a GL texture object exists
	unsigned int flags = 0;
	String file;
	int width = 0;
	int height = 0;
	unsigned int gl_tex_id = 0; // a GLuint
	StorageMode storage_mode = STORAGE_FILE;
	Image::Format format = Image::FORMAT_GRAYSCALE;

	// The bytes of the image file the pixels were last decoded from (empty
	// when they came from elsewhere). A built-in texture stores these when
	// the file its path names cannot be read.
	DVector<Uint8> source_data;
	// The path last given to load by path in this process, "" for none: only
	// that file may be copied into the texture folder.
	String imported_file;

	// Storage defined while no renderer was ready: the pixels wait here (in
	// the texture's format) for the first use once one is.
	bool pending = false;
	Image pending_image;

	// Reads the file's bytes through the file layer, descrambling off.
	static Error read_file_bytes(const String &p_path, DVector<Uint8> &r_bytes);
	// Whether "data" may read the file at file: the path a local caller
	// loaded in this run, or one confined to the resources folders.
	bool may_read_file() const;
	// Decodes image file bytes with the registered loaders.
	static Error decode(const DVector<Uint8> &p_bytes, Image &r_image);
	// load by path; p_imported marks a path a local caller gave in this run.
	Error load_path(const String &p_path, unsigned int p_flags, bool p_imported);
	// The 8 × 8 placeholder of a failed load.
	void make_placeholder(unsigned int p_flags);
	// Defines the GL storage for the recorded size, format and flags; p_old_flags
	// are those the reused GL name was defined with before.
	void create_gl_storage(unsigned int p_old_flags);
	// Uploads what waited for a renderer, once one is ready; false while none is.
	bool realize();
	// The image in the texture's own format: p_image itself, or a converted copy.
	Error matching_image(const Image &p_image, Image &r_converted, const Image *&r_use) const;
	// Saves the texture object in the object database under the path.
	void save_to_db(const String &p_path);
	void make_local_files();
	void make_built_in();

public:
	// True while a ready OpenGL renderer exists, so GL calls have a context.
	static bool has_gl();
	// The GL formats of an image format: false (after "Method/Function
	// Failed.") for the indexed formats, which the GL has no storage for.
	static bool get_gl_format(Image::Format p_format, unsigned int p_flags, unsigned long &r_gl_format,
			int &r_internal_format, bool &r_has_alpha);
	// A texture built from stored creation parameters; see the persistence layer.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	String persist_as() const override { return "Texture"; }

	Error load(String p_path, unsigned int p_flags = FLAGS_DEFAULT) override;
	Error load(DVector<Uint8> p_data, unsigned int p_flags = FLAGS_DEFAULT) override;
	Error load(const Image &p_image, unsigned int p_flags = FLAGS_DEFAULT) override;
	Error create(int p_width, int p_height, Image::Format p_format, unsigned int p_flags = FLAGS_DEFAULT) override;
	// An image of another format is converted to the texture's first.
	Error paste_area(int p_x, int p_y, const Image &p_image) override;
	// The area is clipped to the texture: the image gets the size of the part
	// inside it, whose top-left pixel is its (0, 0); an area with no pixel
	// inside is refused with ERR_INVALID_PARAMETER.
	Error copy_area(int p_x, int p_y, int p_width, int p_height, Image &r_image, bool p_alpha = false) const override;
	String get_file() const override { return file; }
	unsigned int get_flags() const override { return flags; }
	Image::Format get_format() const override { return format; }
	int get_width() const override { return width; }
	int get_height() const override { return height; }
	void set_storage_mode(StorageMode p_mode) override;
	StorageMode get_storage_mode() const override { return storage_mode; }
	void set_storage_file(String p_path) override { file = p_path; }
	bool has_alpha() const override { return alpha; }

	// For the rasteriser: whether a GL texture object exists, and its name.
	bool is_active() const;
	unsigned int get_gl_tex_id() const;

	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) const override;

	Texture_GL() {}
	~Texture_GL() override;
};

#endif
