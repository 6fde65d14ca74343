// Surface_GL14: the OpenGL renderer's surface, its arrays interleaved in GL buffer objects or in dynamic memory as the rasteriser draws them.
#ifndef SURFACE_GL14_H
#define SURFACE_GL14_H

#include "drivers/opengl/material_gl.h"
#include "os/memory.h"
#include "render/surface.h"
#include "types/table.h"

// The vertex store holds array_len records of stride bytes, each with the
// elements of every present array but the index, in ascending array-type
// order. The index store holds index_array_len indices of index_width bytes.
//
// A surface keeps its stores in buffer objects while a ready OpenGL renderer
// exists and the format has no weights; a weighted surface (skinned on the
// processor) and any surface made without a GL context keep them in dynamic
// memory. Stored and registered as "Surface". Main thread only.
class Surface_GL14 : public Surface {
	IOBJ_TYPE(Surface_GL14, Surface);

	friend class Rasterizer_GL14;

public:
	// The two stores, for the internal lock and copy operations.
	enum ArrayTarget {
		ARRAY_TARGET_INDEX = 0,
		ARRAY_TARGET_VERTEX = 1,
	};

	// The layout of one array of the format.
	struct ArrayData {
		int type = 0; // the array type
		int offset = 0; // bytes from the start of a vertex record (0 for the index)
		int size = 0; // bytes of one element
		bool configured = false; // written at least once
	};

	enum {
		ARRAY_TYPE_COUNT = 32,
		// The largest vertex number a 2-byte index holds.
		MAX_SHORT_INDEX = 0xFFFF,
	};

private:
	IRef<Material_GL> material;
	MID vertex_mem; // memory mode
	MID index_mem;
	unsigned int vertex_id = 0; // buffer mode: GL buffer names
	unsigned int index_id = 0;
	Rect3 aabb;
	bool use_VBO = false;
	int array_len = 0;
	int index_array_len = 0;
	PrimitiveType primitive = PRIMITIVE_POINTS;
	int format = 0;
	int flags = 0;
	bool configured = false;
	ArrayData *array = nullptr; // array_count records, ascending bit order
	int array_count = 0;
	int stride = 0;
	bool color_alpha = false;
	int index_width = 0; // 2 or 4 once an index store exists, else 0

	// Binds the store's buffer, or locks its memory block.
	void array_lock(ArrayTarget p_target) const;
	void array_unlock(ArrayTarget p_target) const;
	// Writes bytes into the store (bound or locked) at a byte offset; false,
	// after a report, when they do not fit.
	bool copy_to_array(ArrayTarget p_target, const void *p_source, int p_offset, int p_bytes);
	bool copy_from_array(ArrayTarget p_target, void *p_dest, int p_offset, int p_bytes) const;
	// The position of the type in array, or -1.
	int _find_array(int p_type) const;
	// The array type whose property name is p_name, or -1.
	static int array_type_of_property(const String &p_name);

	// Runs p_write(i, element) for each of p_count vertices (or indices), the
	// element being the p_per values of vertex i, with the values' block and
	// the store held; for the array writers below.
	template <class T, class F>
	void write_elements(ArrayTarget p_target, const DVector<T> &p_values, int p_count, int p_per, F p_write);
	// A new array of p_count × p_per values, p_read(i, element) filling the
	// p_per values of vertex i with the store held; for the array readers below.
	template <class T, class F>
	DVector<T> read_elements(ArrayTarget p_target, int p_count, int p_per, F p_read) const;
	void write_vectors(const ArrayData &p_data, const Variant &p_array, int p_components);
	void write_colors(const ArrayData &p_data, const Variant &p_array);
	void write_weights(const ArrayData &p_data, const Variant &p_array);
	void write_indices(const Variant &p_array);
	Variant read_vectors(const ArrayData &p_data, int p_components) const;
	Variant read_colors(const ArrayData &p_data) const;
	Variant read_weights(const ArrayData &p_data) const;
	Variant read_indices() const;
	void free_stores();

public:
	// Property names and Variant kinds of the arrays, by array type ("" and NIL
	// for the bits that name no array).
	static const char *const _array_name_str[ARRAY_TYPE_COUNT];
	static const Variant::Type _array_type[ARRAY_TYPE_COUNT];

	// Whether buffer objects can be made now: a ready OpenGL renderer exists
	// and its GL offers the buffer calls.
	static bool can_use_buffers();
	// The byte width of indices into p_array_len vertices when there are
	// p_index_array_len of them: 4 when either needs more than 16 bits.
	static int index_width_for(int p_array_len, int p_index_array_len);

	// The factory of "Surface": configured from the stored layout when the
	// parameters hold it, else unconfigured.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	String persist_as() const override { return Surface::get_type_static(); }

	void set_material(IRef<Material> p_material) override;
	IRef<Material> get_material() const override;
	// Besides the length and kind checks, an index array holding an index
	// below 0 or at or past the vertex count is refused whole.
	void set_array(ArrayType p_type, const Variant &p_array) override;
	Variant get_array(ArrayType p_type) const override;
	int get_array_len() const override { return array_len; }
	int get_index_array_len() const override { return index_array_len; }
	int get_format() const override { return format; }
	int get_flags() const override { return flags; }
	void get_custom_array_format_flags(Uint8 *r_flags) const override;
	PrimitiveType get_primitive_type() const override { return primitive; }
	bool has_alpha() const override;
	void create(PrimitiveType p_primitive, int p_format, int p_flags, int p_array_len,
			int p_index_array_len = NO_INDEX_ARRAY, const Uint8 *p_custom_formats = nullptr) override;
	Rect3 get_AABB() const override { return aabb; }

	// Unconfigured: an empty list, NIL and no change.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;

	// For the rasteriser and the renderer.
	bool is_configured() const { return configured; }
	// True when the stores are GL buffer objects (names below), false when
	// they are memory blocks (handles below).
	bool uses_buffers() const { return use_VBO; }
	// Configured with a vertex store to draw from (a failed buffer or block
	// leaves none); a surface without one must not be drawn.
	bool has_vertex_store() const;
	// Configured with an index store holding indices.
	bool has_index_store() const;
	unsigned int get_vertex_buffer() const { return vertex_id; }
	unsigned int get_index_buffer() const { return index_id; }
	const MID &get_vertex_mem() const { return vertex_mem; }
	const MID &get_index_mem() const { return index_mem; }
	int get_stride() const { return stride; }
	// 2 or 4 (unsigned short or unsigned int indices); 0 without an index store.
	int get_index_width() const { return index_width; }
	int get_array_count() const { return array_count; }
	// The layout of array p_index (0 .. get_array_count() - 1) of the format;
	// null outside.
	const ArrayData *get_array_data(int p_index) const;
	// The layout of the array of that type; null when it is not in the format.
	const ArrayData *find_array_data(int p_type) const;
	// The typed material, for drawing.
	const IRef<Material_GL> &get_material_gl() const { return material; }

	Surface_GL14() {}
	~Surface_GL14() override;
};

#endif
