// Light: the abstract light source that the renderer draws with and scripts see (placement, mode, three colours, range settings).
#ifndef LIGHT_H
#define LIGHT_H

#include "types/color.h"
#include "types/iapi/iapi.h"
#include "types/math/matrix4.h"

// A driver gives each light its own record; the engine and the scripts speak
// only through these operations and the IAPI properties. Lights are shared
// through IRef<Light> and live while a render list or a light unit holds them.
class Light : public IAPI {
	IOBJ_TYPE(Light, IAPI);

public:
	// Every int32_t is a value of the type: set_mode keeps any number given.
	enum Mode : int32_t {
		MODE_DIRECTIONAL, // shines along the light's local -Y axis
		MODE_SPOT,
		MODE_POINT,
	};

	// The light's placement in the world.
	virtual void set_matrix(const Matrix4 &p_matrix) = 0;
	virtual Matrix4 get_matrix() const = 0;
	// Stored as given, without a range test; the drawing treats every mode but
	// MODE_DIRECTIONAL as colours only.
	virtual void set_mode(Mode p_mode) = 0;
	virtual Mode get_mode() const = 0;
	virtual void set_ambient(const Color &p_color) = 0;
	virtual void set_diffuse(const Color &p_color) = 0;
	virtual void set_specular(const Color &p_color) = 0;
	virtual Color get_ambient() const = 0;
	virtual Color get_diffuse() const = 0;
	virtual Color get_specular() const = 0;
	// The settings below are kept, listed and stored, but the drawing does not
	// use them yet.
	virtual void set_spot_angle(float p_angle) = 0;
	virtual float get_spot_angle() const = 0;
	virtual void set_range(float p_range) = 0;
	virtual float get_range() const = 0;
	virtual void set_attenuation(float p_attenuation) = 0;
	virtual float get_attenuation() const = 0;
	virtual void set_cast_shadows(bool p_enabled) = 0;
	virtual bool get_cast_shadows() const = 0;

	Light() {}
	~Light() override;
};

#endif
