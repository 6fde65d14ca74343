// Render resources of classes the OpenGL driver does not make, as a script's own could be, for the tests of what the driver does with them.
#ifndef FOREIGN_RESOURCES_H
#define FOREIGN_RESOURCES_H

#include <vector>

#include "render/light.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/surface.h"

namespace render_test {

// A mesh of a class this driver does not make, as a script's own could be:
// its surfaces are reached only through the Mesh interface.
class ForeignMesh : public Mesh {
	IOBJ_TYPE(ForeignMesh, Mesh);

public:
	std::vector<IRef<Surface> > slots;
	int claimed = -1; // a count to answer instead of the slots'
	mutable int asked = 0;
	void set_surface_count(int) override {}
	int get_surface_count() const override { return claimed >= 0 ? claimed : (int)slots.size(); }
	void add_surface(IRef<Surface> p_surface) override { slots.push_back(p_surface); }
	void set_surface(int, IRef<Surface>) override {}
	IRef<Surface> get_surface(int p_index) const override {
		asked++;
		return p_index >= 0 && p_index < (int)slots.size() ? slots[(size_t)p_index] : IRef<Surface>();
	}
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
};

// A material of a class this driver does not make.
class ForeignMaterial : public Material {
	IOBJ_TYPE(ForeignMaterial, Material);

public:
	int get_layer() const override { return 0; }
	bool has_alpha() const override { return false; }
	bool has_scissor_enabled() const override { return false; }
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
};

// A surface of a class the driver does not make: nothing to draw from; its box is far off.
class ForeignSurface : public Surface {
	IOBJ_TYPE(ForeignSurface, Surface);

public:
	void set_material(IRef<Material>) override {}
	IRef<Material> get_material() const override { return IRef<Material>(); }
	void set_array(ArrayType, const Variant &) override {}
	Variant get_array(ArrayType) const override { return Variant(); }
	int get_array_len() const override { return 0; }
	int get_index_array_len() const override { return 0; }
	int get_format() const override { return 0; }
	int get_flags() const override { return 0; }
	void get_custom_array_format_flags(Uint8 *) const override {}
	PrimitiveType get_primitive_type() const override { return PRIMITIVE_TRIANGLES; }
	bool has_alpha() const override { return false; }
	void create(PrimitiveType, int, int, int, int, const Uint8 *) override {}
	Rect3 get_AABB() const override { return Rect3(Vector3(-100, -100, -100), Vector3(1, 1, 1)); }
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
};

// A light of a class the driver does not make: it has none of the fields the driver reads.
class ForeignLight : public Light {
	IOBJ_TYPE(ForeignLight, Light);

public:
	void set_matrix(const Matrix4 &) override {}
	Matrix4 get_matrix() const override { return Matrix4(); }
	void set_mode(Mode) override {}
	Mode get_mode() const override { return MODE_DIRECTIONAL; }
	void set_ambient(const Color &) override {}
	void set_diffuse(const Color &) override {}
	void set_specular(const Color &) override {}
	Color get_ambient() const override { return Color(); }
	Color get_diffuse() const override { return Color(); }
	Color get_specular() const override { return Color(); }
	void set_spot_angle(float) override {}
	float get_spot_angle() const override { return 0; }
	void set_range(float) override {}
	float get_range() const override { return 0; }
	void set_attenuation(float) override {}
	float get_attenuation() const override { return 0; }
	void set_cast_shadows(bool) override {}
	bool get_cast_shadows() const override { return false; }
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<IAPI::PropertyInfo> *) const override {}
};

} // namespace render_test

#endif
