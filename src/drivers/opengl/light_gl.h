// Light_GL: the OpenGL renderer's light, a plain record of the values that the rasteriser turns into OpenGL light parameters.
#ifndef LIGHT_GL_H
#define LIGHT_GL_H

#include "render/light.h"

// Needs no GL context: the rasteriser reads the record when it binds the light
// to a light unit. It is stored under its own class name (persist_as is not
// overridden); the OpenGL renderer registers the factory under "Light" and
// under that stored name, so stored lights load back.
class Light_GL : public Light {
	IOBJ_TYPE(Light_GL, Light);

	friend class Rasterizer_GL14;

	Matrix4 matrix;
	Mode mode = MODE_DIRECTIONAL;
	Color ambient = Color(20, 20, 20, 255);
	Color diffuse = Color(50, 50, 50, 255);
	Color specular = Color(0, 0, 0, 255);
	float spot_angle = 45;
	float range = 1;
	float attenuation = 0.5;
	bool cast_shadows = false;
	// The rasteriser's own: the pass of its last light update that asked for
	// this light, and whether the light kept its light unit in that update.
	int rasterizer_stamp = -1;
	bool rasterizer_bound = false;

public:
	void set_matrix(const Matrix4 &p_matrix) override;
	Matrix4 get_matrix() const override;
	void set_mode(Mode p_mode) override;
	Mode get_mode() const override;
	void set_ambient(const Color &p_color) override;
	void set_diffuse(const Color &p_color) override;
	void set_specular(const Color &p_color) override;
	Color get_ambient() const override;
	Color get_diffuse() const override;
	Color get_specular() const override;
	void set_spot_angle(float p_angle) override;
	float get_spot_angle() const override;
	void set_range(float p_range) override;
	float get_range() const override;
	void set_attenuation(float p_attenuation) override;
	float get_attenuation() const override;
	void set_cast_shadows(bool p_enabled) override;
	bool get_cast_shadows() const override;

	// "matrix", "mode" (only 0, 1 or 2 are taken, but any number in a load),
	// "color/ambient", "color/diffuse", "color/specular", "spot_angle",
	// "range", "attenuation" and "cast_shadows" (true for any non-zero
	// number); other names are ignored without a report.
	void set(String p_path, const Variant &p_value) override;
	// The nine properties; any other name is reported and gives NIL.
	Variant get(String p_path) const override;
	// The nine properties in a fixed order, each USAGE_DEFAULT.
	void get_property_list(List<IAPI::PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;

	// The factory of the stored light types: a new light with the initial
	// values; the parameters are not used.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	Light_GL() {}
	~Light_GL() override {}
};

#endif
