// Fuzz target: stored surfaces and meshes, object files of the file object database loaded through the store with the renderer's persistent types.
#include <filesystem>

#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/surface_gl14.h"
#include "fileio/iapi_db_file.h"
#include "fuzz_support.h"
#include "os/memory.h"
#include "types/iapi/iapi_persist.h"

namespace {

// The fuzzed file's id; object 0 is a well-formed surface that references by id can load.
const int INPUT_ID = 1;

std::string objects_dir() {
	return fuzz::scratch_dir() + "/render_objects";
}

Variant reals(int p_count, double p_scale) {
	DVector<double> v;
	v.resize(p_count);
	for (int i = 0; i < p_count; i++) {
		v.set(i, (double)(i % 7) * p_scale);
	}
	Variant out;
	out.set_real_array(v);
	return out;
}

Variant ints(int p_count, int p_modulo) {
	DVector<int> v;
	v.resize(p_count);
	for (int i = 0; i < p_count; i++) {
		v.set(i, i % p_modulo);
	}
	Variant out;
	out.set_int_array(v);
	return out;
}

// A surface of the format with every array written.
IRef<Surface_GL14> surface(int p_format, int p_vertices, int p_indices) {
	IRef<Surface_GL14> s(memnew(Surface_GL14));
	s->create(Surface::PRIMITIVE_TRIANGLES, p_format, 0, p_vertices, p_indices);
	s->set_array(Surface::ARRAY_VERTEX, reals(p_vertices * 3, 0.5));
	if (p_format & Surface::FORMAT_ARRAY_NORMAL) {
		s->set_array(Surface::ARRAY_NORMAL, reals(p_vertices * 3, 0.25));
	}
	if (p_format & Surface::FORMAT_ARRAY_COLOR) {
		s->set_array(Surface::ARRAY_COLOR, ints(p_vertices, 1 << 30));
	}
	if (p_format & Surface::FORMAT_ARRAY_TEX_UV_0) {
		s->set_array(Surface::ARRAY_TEX_UV_0, reals(p_vertices * 2, 0.125));
	}
	if (p_format & Surface::FORMAT_ARRAY_WEIGHTS) {
		Variant weights(Variant::BYTE_ARRAY, p_vertices * 8);
		s->set_array(Surface::ARRAY_WEIGHTS, weights);
	}
	if (p_format & Surface::FORMAT_ARRAY_INDEX) {
		s->set_array(Surface::ARRAY_INDEX, ints(p_indices, p_vertices));
	}
	return s;
}

// The object's file as the database writes it, descrambled.
fuzz::Bytes saved_file(IAPIRef p_object, const String &p_path) {
	return fuzz::saved_object_file(p_object, p_path, objects_dir());
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	// As the OpenGL renderer registers them; without a window the surfaces
	// keep their stores in memory.
	IAPI_Persist::get_singleton()->register_type("Surface", Surface_GL14::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
	IAPI_Persist::get_singleton()->register_type("Mesh", Mesh_GL14::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
	std::filesystem::create_directories(objects_dir());
	fuzz::FileDB db(objects_dir());
	IAPIRef stored = surface(Surface::FORMAT_ARRAY_VERTEX, 3, Surface::NO_INDEX_ARRAY);
	if (IAPI_Persist::get_singleton()->save(stored, "/stored") != OK || stored->get_ID() != 0) {
		fprintf(stderr, "cannot store object 0\n");
		abort();
	}
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	fuzz::FileDB db(objects_dir());
	const int V = Surface::FORMAT_ARRAY_VERTEX;
	p_writer.seed("vertices", saved_file(surface(V, 4, Surface::NO_INDEX_ARRAY), "/vertices"));
	p_writer.seed("every_array", saved_file(surface(V | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_COLOR |
															   Surface::FORMAT_ARRAY_TEX_UV_0 | Surface::FORMAT_ARRAY_WEIGHTS |
															   Surface::FORMAT_ARRAY_INDEX,
														   5, 9),
										 "/every_array"));
	IRef<Mesh_GL14> mesh(memnew(Mesh_GL14));
	mesh->add_surface(surface(V | Surface::FORMAT_ARRAY_INDEX, 4, 6));
	mesh->add_surface(IRef<Surface>());
	mesh->add_surface(IAPI_Persist::get_singleton()->load(0));
	p_writer.seed("mesh", saved_file(mesh, "/mesh"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (!fuzz::write_object_file(objects_dir(), INPUT_ID, p_data, p_size)) {
		return 0;
	}
	// Opened anew for each input: the directory scan reads every file's path.
	fuzz::FileDB db(objects_dir());
	{
		IAPIRef loaded = IAPI_Persist::get_singleton()->load(INPUT_ID);
		// What drawing and the scene read of a loaded object.
		if (Mesh *mesh = dynamic_cast<Mesh *>(loaded.is_null() ? nullptr : loaded.ptr())) {
			mesh->get_AABB();
			mesh->get_faces();
		}
		if (Surface *s = dynamic_cast<Surface *>(loaded.is_null() ? nullptr : loaded.ptr())) {
			s->get_array(Surface::ARRAY_INDEX);
			s->has_alpha();
		}
	}
	return 0;
}
