// The OpenGL renderer's frame commands: each one recorded into the render list, which frame_end replays.
#include "drivers/opengl/renderer_gl14.h"

#include <GL/glew.h>

#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/rasterizer_gl14.h"
#include "types/typedefs.h"

void Renderer_GL14::render_set_fog(FogMode p_mode, float p_density, float p_start, float p_end, float p_index,
		Color p_color, FogCoordSrc p_source) {
	list.cmd_set_fog(p_mode, p_density, p_start, p_end, p_index, p_color, p_source);
}

void Renderer_GL14::render_clear(unsigned int p_flags, const Color &p_color, float p_depth) {
	if (refused_while_replaying()) {
		return;
	}
	list.cmd_clear(p_flags, p_color, p_depth);
}

void Renderer_GL14::render_scene_begin() {
	if (refused_while_replaying()) {
		return;
	}
	list.cmd_scene_begin();
}

void Renderer_GL14::render_set_matrix(MatrixMode p_mode, const Matrix4 &p_matrix) {
	if (refused_while_replaying()) {
		return;
	}
	ERR_FAIL_INDEX(p_mode, 3);
	list.cmd_set_matrix(p_mode, p_matrix);
}

Matrix4 Renderer_GL14::render_get_matrix(MatrixMode p_mode) const {
	if (matrix_query_refused_while_replaying()) {
		return Matrix4();
	}
	ERR_FAIL_INDEX_V(p_mode, 3, Matrix4());
	return list.cmd_get_matrix(p_mode);
}

void Renderer_GL14::render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material) {
	if (refused_while_replaying()) {
		return;
	}
	if (p_mesh.is_null()) {
		IRef<Mesh_GL14>::from_unchecked(p_mesh); // reports the missing mesh
		return;
	}
	// Tested without a report: a script's own mesh class is not this
	// driver's, and is read through the interface instead of its slots.
	Mesh_GL14 *own = dynamic_cast<Mesh_GL14 *>(p_mesh.ptr());
	if (!own) {
		record_foreign_mesh(p_mesh, p_skeleton, p_material);
		return;
	}
	IRef<Mesh_GL14> mesh(own);
	// The records hold the surfaces; the mesh itself is kept for the caller,
	// who may drop it right after the command.
	list.keep_until_clear(mesh);
	const Vector<IRef<Surface_GL14> > &surfaces = mesh->get_surfaces();
	for (int i = 0; i < surfaces.size(); i++) {
		if (surfaces[i].is_null()) {
			continue;
		}
		// Converted once per surface, as each surface is its own record.
		IRef<Material_GL> material = p_material;
		IRef<Skeleton_GL> skeleton = p_skeleton;
		list.cmd_add_surface(surfaces[i], skeleton, material);
	}
}

void Renderer_GL14::record_foreign_mesh(const IRef<Mesh> &p_mesh, const IRef<Skeleton> &p_skeleton,
		const IRef<Material> &p_material) {
	list.keep_until_clear(p_mesh);
	// A script may answer any count; no mesh of this driver holds more slots.
	const int max_slots = 65536;
	int count = p_mesh->get_surface_count();
	if (count > max_slots) {
		count = max_slots;
	}
	for (int i = 0; i < count; i++) {
		IRef<Surface> surface = p_mesh->get_surface(i);
		if (surface.is_null()) {
			continue;
		}
		// A surface of another class has no stores to draw from: reported by the conversion and skipped.
		IRef<Surface_GL14> own = surface;
		if (own.is_null()) {
			continue;
		}
		IRef<Material_GL> material = p_material;
		IRef<Skeleton_GL> skeleton = p_skeleton;
		list.cmd_add_surface(own, skeleton, material);
	}
}

void Renderer_GL14::render_set_lights(IRef<Light> *p_lights, int p_count) {
	if (refused_while_replaying()) {
		return;
	}
	list.cmd_set_lights(p_lights, p_count);
}

void Renderer_GL14::render_primitive_set_material(IRef<Material> p_material) {
	if (refused_while_replaying()) {
		return;
	}
	list.cmd_set_material(IRef<Material_GL>(p_material));
}

void Renderer_GL14::render_primitive_change_texture(IRef<Texture> p_texture) {
	if (refused_while_replaying() || texture_refused(p_texture)) {
		return;
	}
	list.cmd_set_texture(IRef<Texture_GL>(p_texture));
}

void Renderer_GL14::render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals,
		const Vector3 *p_third, const Color *p_colors, const float *p_uvs) {
	if (refused_while_replaying()) {
		return;
	}
	list.cmd_add_primitive(p_points, p_vertices, p_normals, p_third, p_colors, p_uvs);
}

void Renderer_GL14::render_scene_end() {
	if (refused_while_replaying()) {
		return;
	}
	list.cmd_scene_end();
}

void Renderer_GL14::render_to_texture(IRef<Texture> p_texture) {
	list.cmd_copy_to_texture(IRef<Texture_GL>(p_texture));
}

void Renderer_GL14::frame_begin() {
	list.clear();
	if (!gl_ready) {
		return;
	}
	glColor3f(1, 1, 1);
	glDisable(GL_FOG);
}

void Renderer_GL14::frame_end() {
	// An empty frame is not handed over; nor is one without a GL context.
	if (list.get_element_count() == 0 || !gl_ready) {
		return;
	}
	if (!rasterizer) {
		return;
	}
	rasterizer_active = true;
	rasterizer->raster_list(&list);
	rasterizer_active = false;
}

SpatialIndexer *Renderer_GL14::get_spatial_indexer() {
	return spatial_indexer;
}
