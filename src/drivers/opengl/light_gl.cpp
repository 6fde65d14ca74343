// Light_GL: the accessors, the nine properties with their hints, and the factory.
#include "drivers/opengl/light_gl.h"

#include "os/memory.h"

void Light_GL::set_matrix(const Matrix4 &p_matrix) {
	matrix = p_matrix;
}

Matrix4 Light_GL::get_matrix() const {
	return matrix;
}

void Light_GL::set_mode(Mode p_mode) {
	mode = p_mode;
}

Light::Mode Light_GL::get_mode() const {
	return mode;
}

void Light_GL::set_ambient(const Color &p_color) {
	ambient = p_color;
}

void Light_GL::set_diffuse(const Color &p_color) {
	diffuse = p_color;
}

void Light_GL::set_specular(const Color &p_color) {
	specular = p_color;
}

Color Light_GL::get_ambient() const {
	return ambient;
}

Color Light_GL::get_diffuse() const {
	return diffuse;
}

Color Light_GL::get_specular() const {
	return specular;
}

// Nothing is clamped: the 0 to 90 of the property hint is advice to editors, and 120 is stored as
// it is.
void Light_GL::set_spot_angle(float p_angle) {
	spot_angle = p_angle;
}

float Light_GL::get_spot_angle() const {
	return spot_angle;
}

void Light_GL::set_range(float p_range) {
	range = p_range;
}

float Light_GL::get_range() const {
	return range;
}

void Light_GL::set_attenuation(float p_attenuation) {
	attenuation = p_attenuation;
}

float Light_GL::get_attenuation() const {
	return attenuation;
}

void Light_GL::set_cast_shadows(bool p_enabled) {
	cast_shadows = p_enabled;
}

bool Light_GL::get_cast_shadows() const {
	return cast_shadows;
}

// Writes the members directly and not through the setters, so a rule added to a setter has to be
// added here as well.
void Light_GL::set(String p_path, const Variant &p_value) {
	if (p_path == "matrix") {
		matrix = p_value.get_matrix4();
	} else if (p_path == "mode") {
		// A script's or an editor's set takes only the three modes, silently.
		// set_mode keeps any number and the light stores it, so a load takes
		// back every number.
		int value = p_value.get_int();
		// With the value 7, a script's set leaves the mode as it was, while a load stores 7. Code
		// that switches on the mode must therefore cope with numbers outside the enumeration.
		if ((value >= MODE_DIRECTIONAL && value <= MODE_POINT) || is_setting_stored()) {
			mode = (Mode)value;
		}
	} else if (p_path == "color/ambient") {
		ambient = p_value.get_color();
	} else if (p_path == "color/diffuse") {
		diffuse = p_value.get_color();
	} else if (p_path == "color/specular") {
		specular = p_value.get_color();
	} else if (p_path == "spot_angle") {
		// Kept in single precision, as are the range and the attenuation: 0.1 set here comes back
		// from get as about 0.1000000015.
		spot_angle = (float)p_value.get_real();
	} else if (p_path == "range") {
		range = (float)p_value.get_real();
	} else if (p_path == "attenuation") {
		attenuation = (float)p_value.get_real();
	} else if (p_path == "cast_shadows") {
		// Read as a real number and not as an integer, so that 0.5 counts as true.
		cast_shadows = p_value.get_real() != 0;
	}
}

Variant Light_GL::get(String p_path) const {
	if (p_path == "matrix") {
		return matrix;
	}
	if (p_path == "mode") {
		// Handed out as a plain integer to match the INT type that get_property_list announces.
		return (int)mode;
	}
	if (p_path == "color/ambient") {
		return ambient;
	}
	if (p_path == "color/diffuse") {
		return diffuse;
	}
	if (p_path == "color/specular") {
		return specular;
	}
	if (p_path == "spot_angle") {
		return (double)spot_angle;
	}
	if (p_path == "range") {
		return (double)range;
	}
	if (p_path == "attenuation") {
		return (double)attenuation;
	}
	if (p_path == "cast_shadows") {
		return cast_shadows;
	}
	ERR_FAIL_V(Variant());
}

// The names and types here have to agree with the branches of set and get: a property listed
// without a branch in get would be reported as unknown and read as NIL.
void Light_GL::get_property_list(List<IAPI::PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::MATRIX4, "matrix"));
	p_list->push_back(PropertyInfo(Variant::INT, "mode"));
	p_list->push_back(PropertyInfo(Variant::COLOR, "color/ambient"));
	p_list->push_back(PropertyInfo(Variant::COLOR, "color/diffuse"));
	p_list->push_back(PropertyInfo(Variant::COLOR, "color/specular"));
	p_list->push_back(PropertyInfo(Variant::REAL, "spot_angle"));
	p_list->push_back(PropertyInfo(Variant::REAL, "range"));
	p_list->push_back(PropertyInfo(Variant::REAL, "attenuation"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "cast_shadows"));
}

IAPI::PropertyHint Light_GL::get_property_hint(String p_path) const {
	if (p_path == "mode") {
		// The text keeps the order it has always had, although MODE_SPOT is 1
		// and MODE_POINT 2: a tool that numbers the names by position shows 1
		// as "Point".
		return PropertyHint(PropertyHint::HINT_ENUM, "Directional,Point,Spot");
	}
	if (p_path == "spot_angle") {
		return PropertyHint(PropertyHint::HINT_RANGE, "0,90,0.01");
	}
	if (p_path == "attenuation") {
		return PropertyHint(PropertyHint::HINT_RANGE, "0,1,0.001");
	}
	// The other names, "range" among them, get the empty hint, and so do unknown ones, without a
	// report.
	return PropertyHint();
}

IAPIRef Light_GL::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	(void)p_params;
	// Starts from the initial values in the class: directional, spot angle 45, range 1,
	// attenuation 0.5 and no shadows. A stored light's own values have to come afterwards through
	// set.
	return iref_from_new<IAPI>(memnew(Light_GL));
}
