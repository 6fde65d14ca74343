// Material_GL: the OpenGL renderer's material, a plain record of drawing settings that the rasteriser turns into GL state.
#ifndef MATERIAL_GL_H
#define MATERIAL_GL_H

#include "drivers/opengl/shader_gl2.h"
#include "drivers/opengl/texture_gl.h"
#include "render/material.h"
#include "types/color.h"

// Holds no GL object: a change takes effect at the next drawing that uses it.
// Stored and registered as "Material". Every property of the list is stored;
// "shader" is reached by name only and is neither stored nor shown to editors.
class Material_GL : public Material {
	IOBJ_TYPE(Material_GL, Material);

	friend class Rasterizer_GL14;

public:
	// The four texture slots, in this order.
	struct Textures {
		IRef<Texture_GL> diffuse;
		IRef<Texture_GL> reflection;
		IRef<Texture_GL> specular;
		IRef<Texture_GL> normalmap;
	};

private:
	// One member per property, in the order of the property list (the
	// textures together in their record, the shader after "next_pass").
	int layer = 0;
	Color ambient = Color(40, 40, 40, 255);
	Color diffuse = Color(180, 180, 180, 255);
	Color specular = Color(40, 40, 40, 255);
	Color emission = Color(0, 0, 0, 255);
	bool visible = true;
	bool double_sided = false;
	bool invert_normals = false;
	bool shaded = true;
	bool draw_z = true;
	int test_z = 2; // Renderer::DepthTest
	bool wireframe = false;
	bool scissor_alpha = false;
	float transparency = 0.0f;
	float shininess = 0.2f;
	float line_thickness = 1.0f;
	float normalmap_depth = 0.7f;
	float scissor_alpha_treshold = 0.0f;
	Textures textures;
	IRef<Material_GL> next_pass;
	IRef<Shader_GL2> shader;
	String user_data;

	// The slot a reference property names, or null.
	IRef<Texture_GL> *texture_slot(const String &p_path);
	const IRef<Texture_GL> *texture_slot(const String &p_path) const;
	// Takes the value's object as the next pass, unless it is of another class
	// or its own chain of passes comes back to this material.
	void set_next_pass(const Variant &p_value);

public:
	// The creation function the OpenGL renderer registers for "Material": a
	// default material; the stored properties come back through set.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	String persist_as() const override { return Material::get_type_static(); }

	// Values are converted as Variant converts them and never clamped; an
	// unknown name is reported and changes nothing.
	void set(String p_path, const Variant &p_value) override;
	// Nil, after a report, for an unknown name.
	Variant get(String p_path) const override;
	// The twenty-four stored properties, in their fixed order.
	void get_property_list(List<PropertyInfo> *p_list) const override;
	// Ranges, enumerations and object types for editors; set does not enforce them.
	PropertyHint get_property_hint(String p_path) const override;

	int get_layer() const override;
	// False when alpha-tested; otherwise true when partly transparent or when
	// the diffuse texture has alpha.
	bool has_alpha() const override;
	bool has_scissor_enabled() const override;

	virtual void set_user_data(String p_text);
	virtual String get_user_data() const;

	// Whether following next_pass from p_from reaches p_target (p_from included).
	static bool pass_chain_reaches(const Material_GL *p_from, const Material_GL *p_target);

	Material_GL() {}
	~Material_GL() override {}
};

#endif
