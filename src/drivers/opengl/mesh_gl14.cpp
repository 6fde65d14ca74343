// The OpenGL mesh: its slots of OpenGL surfaces, its properties and its factory.
#include "drivers/opengl/mesh_gl14.h"

#include "os/memory.h"
#include "types/typedefs.h"

namespace {

enum {
	// Far beyond any model (the editors offer 1023), and short of a slot table
	// that a hostile stored count would make the process allocate.
	MAX_SURFACES = 65536,
};

} // namespace

void Mesh_GL14::set_surface_count(int p_count) {
	ERR_FAIL_COND(p_count>MAX_SURFACES);
	surfaces.resize(p_count);
}

int Mesh_GL14::get_surface_count() const {
	return surfaces.size();
}

void Mesh_GL14::add_surface(IRef<Surface> p_surface) {
	ERR_FAIL_COND(surfaces.size()>=MAX_SURFACES);
	// A surface of another class is reported by the conversion and leaves the new slot empty.
	surfaces.push_back(IRef<Surface_GL14>(p_surface));
}

void Mesh_GL14::set_surface(int p_index, IRef<Surface> p_surface) {
	ERR_FAIL_INDEX(p_index, surfaces.size());
	// The checked assignment empties the slot for a null handle and keeps it
	// for a surface of another class.
	surfaces[p_index] = p_surface;
}

IRef<Surface> Mesh_GL14::get_surface(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, surfaces.size(), IRef<Surface>());
	return surfaces[p_index];
}

Variant Mesh_GL14::call(String p_method, const List<Variant> &p_params) {
	(void)p_params;
	if (p_method == "needs_presave") {
		return !skip_presave;
	}
	return Variant();
}

int Mesh_GL14::slot_of_property(const String &p_path) const {
	int idx = p_path.get_slice("/", 1).to_int();
	ERR_FAIL_INDEX_V(idx, surfaces.size(), -1);
	return idx;
}

void Mesh_GL14::set_slot_from(int p_index, const Variant &p_value) {
	IRef<IObj> object = p_value.get_type() == Variant::IOBJ ? p_value.get_IOBJ() : IRef<IObj>();
	if (object.is_null()) {
		surfaces[p_index].clear();
		return;
	}
	surfaces[p_index] = object;
}

void Mesh_GL14::set(String p_path, const Variant &p_value) {
	if (p_path == "surface_count") {
		set_surface_count(p_value.get_int());
	} else if (p_path.find("surfaces/") == 0) {
		// "surface_count" comes first: a stored surface past it does not fit.
		check_stored_index(p_path.get_slice("/", 1), surfaces.size());
		int idx = slot_of_property(p_path);
		if (idx >= 0) {
			set_slot_from(idx, p_value);
		}
	} else if (p_path == "skip_presave") {
		skip_presave = p_value.get_bool();
	}
}

Variant Mesh_GL14::get(String p_path) const {
	if (p_path == "surface_count") {
		return surfaces.size();
	}
	if (p_path.find("surfaces/") == 0) {
		int idx = slot_of_property(p_path);
		if (idx < 0) {
			return Variant();
		}
		return Variant(IObjRef(surfaces[idx]));
	}
	if (p_path == "skip_presave") {
		return skip_presave;
	}
	return Variant();
}

void Mesh_GL14::get_property_list(List<PropertyInfo> *p_list) const {
	// The count comes first, so that loading sizes the slots before it fills them.
	p_list->push_back(PropertyInfo(Variant::INT, "surface_count"));
	for (int i = 0; i < surfaces.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::IOBJ, "surfaces/" + String::num(i, -1)));
	}
	p_list->push_back(PropertyInfo(Variant::BOOL, "skip_presave"));
}

IAPI::PropertyHint Mesh_GL14::get_property_hint(String p_path) const {
	if (p_path == "surface_count") {
		return PropertyHint(PropertyHint::HINT_RANGE, "0,1023,1");
	}
	if (p_path.find("surfaces") == 0) {
		return PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Surface");
	}
	return PropertyHint();
}

IAPIRef Mesh_GL14::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	(void)p_params;
	return iref_from_new<IAPI>(memnew(Mesh_GL14));
}

Mesh_GL14::~Mesh_GL14() {
	surfaces.resize(0);
}
