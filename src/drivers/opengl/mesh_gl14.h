// Mesh_GL14: the OpenGL renderer's mesh, a growable list of OpenGL surfaces that drawing reads directly.
#ifndef MESH_GL14_H
#define MESH_GL14_H

#include "drivers/opengl/surface_gl14.h"
#include "render/mesh.h"
#include "types/table.h"
#include "types/vector.h"

// The slots hold strong handles: a surface lives at least as long as a mesh
// that holds it. Stored and registered as "Mesh": the slot count, one object
// per slot and skip_presave.
class Mesh_GL14 : public Mesh {
	IOBJ_TYPE(Mesh_GL14, Mesh);

	Vector<IRef<Surface_GL14> > surfaces;
	bool skip_presave = false;

	// The slot a "surfaces/N" property names, or -1 (reported) outside the slots.
	int slot_of_property(const String &p_path) const;
	// Takes the value's object into the slot with the checks of set_surface.
	void set_slot_from(int p_index, const Variant &p_value);

public:
	// The factory of "Mesh": an empty mesh; the parameters are not used.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	String persist_as() const override { return Mesh::get_type_static(); }

	void set_surface_count(int p_count) override;
	int get_surface_count() const override;
	void add_surface(IRef<Surface> p_surface) override;
	void set_surface(int p_index, IRef<Surface> p_surface) override;
	IRef<Surface> get_surface(int p_index) const override;

	// The slots themselves, for drawing (an empty slot is a null handle).
	const Vector<IRef<Surface_GL14> > &get_surfaces() const { return surfaces; }

	// "needs_presave": true until skip_presave is set; NIL for anything else.
	Variant call(String p_method, const List<Variant> &p_params) override;
	// "surface_count", "surfaces/N" and "skip_presave"; other names are ignored.
	void set(String p_path, const Variant &p_value) override;
	// NIL for other names.
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;

	Mesh_GL14() {}
	~Mesh_GL14() override;
};

#endif
