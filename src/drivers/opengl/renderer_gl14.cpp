// The OpenGL renderer's set-up, its render list's sizes, persistent types, resource creation and viewport; the frame's commands are in renderer_gl14_commands.cpp.
#include "drivers/opengl/renderer_gl14.h"

#include <GL/glew.h>

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/rasterizer_gl14.h"
#include "drivers/opengl/skeleton_gl.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/texture_gl.h"
#include "os/memory.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_persist.h"
#include "types/typedefs.h"

Renderer_GL14 *Renderer_GL14::singleton = nullptr;

Renderer *Renderer_GL14::create_func_GL14() {
	return memnew(Renderer_GL14);
}

void Renderer_GL14::set_as_default() {
	Renderer::create_func = create_func_GL14;
}

Renderer_GL14 *Renderer_GL14::get_singleton() {
	return singleton;
}

namespace {

// Every render type is cached: one live instance per stored object.
void register_render_type(IAPI_Persist *p_store, const char *p_name, IAPI_InstanceFunc p_func,
		const IAPI::MethodInfo &p_creation_params = IAPI::MethodInfo()) {
	// A renderer made again in the same process (a new window) finds the
	// types of the first one; registering them twice would only be refused.
	if (p_store->is_type_registered(p_name)) {
		return;
	}
	p_store->register_type(p_name, p_func, true, p_creation_params, "");
}

IAPI::MethodInfo texture_creation_params() {
	IAPI::MethodInfo params;
	params.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::STRING, "file",
			IAPI::PropertyHint(IAPI::PropertyHint::HINT_FILE, ".png;.tga")));
	params.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::INT, "flags",
			IAPI::PropertyHint(IAPI::PropertyHint::HINT_FLAGS, "Scissor, Mipmaps, Repeat, Compress, Filters, Intensity, Normalmap",
					(int)Texture::FLAGS_DEFAULT)));
	return params;
}

} // namespace

void Renderer_GL14::register_persistent_types() {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (!store) {
		return;
	}
	// In the fixed order "Texture", "Material", "Surface", "Skeleton", "Mesh",
	// "Light"; each row joins with its class. No "Shader": shaders are made by
	// the renderer only and never stored by type.
	register_render_type(store, "Texture", Texture_GL::_iapi_default_instance_func, texture_creation_params());
	register_render_type(store, "Material", Material_GL::_iapi_default_instance_func);
	register_render_type(store, "Surface", Surface_GL14::_iapi_default_instance_func);
	register_render_type(store, "Skeleton", Skeleton_GL::_iapi_default_instance_func);
	register_render_type(store, "Mesh", Mesh_GL14::_iapi_default_instance_func);
	register_render_type(store, "Light", Light_GL::_iapi_default_instance_func);
	// Skeletons and lights answer persist_as with their class names, so that is
	// what the databases hold for them: these names load them back, and the
	// instance cache's keys match what their persist_as gives on release.
	register_render_type(store, "Skeleton_GL", Skeleton_GL::_iapi_default_instance_func);
	register_render_type(store, "Light_GL", Light_GL::_iapi_default_instance_func);
}

IRef<Texture> Renderer_GL14::create_texture() {
	return iref_from_new<Texture>(memnew(Texture_GL));
}

IRef<Material> Renderer_GL14::create_material() {
	return iref_from_new<Material>(memnew(Material_GL));
}

IRef<Shader> Renderer_GL14::create_shader() {
	return iref_from_new<Shader>(memnew(Shader_GL2));
}

IRef<Light> Renderer_GL14::create_light() {
	return iref_from_new<Light>(memnew(Light_GL));
}

IRef<Skeleton> Renderer_GL14::create_skeleton() {
	return iref_from_new<Skeleton>(memnew(Skeleton_GL));
}

IRef<Surface> Renderer_GL14::create_surface() {
	return iref_from_new<Surface>(memnew(Surface_GL14));
}

IRef<Mesh> Renderer_GL14::create_mesh() {
	return iref_from_new<Mesh>(memnew(Mesh_GL14));
}

int Renderer_GL14::list_setting(const char *p_key, int p_default) {
	GlobalVars *vars = GlobalVars::get_singleton();
	if (!vars) {
		return p_default;
	}
	Variant value = vars->get(p_key);
	return value.get_type() == Variant::NIL ? p_default : (int)value;
}

bool Renderer_GL14::refused_while_replaying() const {
	if (rasterizer_active) {
		ERR_PRINT("Condition ' rasterizer_active ' failed.");
		return true;
	}
	return false;
}

bool Renderer_GL14::matrix_query_refused_while_replaying() const {
	if (rasterizer_active) {
		ERR_PRINT("Condition ' rasterizer_active ' failed. returned: Matrix4()");
		return true;
	}
	return false;
}

bool Renderer_GL14::texture_refused(const IRef<Texture> &p_texture) const {
	if (p_texture.is_null()) {
		ERR_PRINT("Condition ' p_texture.is_null() ' failed.");
		return true;
	}
	return false;
}

bool Renderer_GL14::can_render() const {
	return gl_ready;
}

bool Renderer_GL14::is_idle() const {
	return false;
}

void Renderer_GL14::render_lock() {}

void Renderer_GL14::render_unlock() {}

void Renderer_GL14::get_viewport(int &r_x, int &r_y, int &r_width, int &r_height) {
	GLfloat viewport[4] = { 0, 0, 0, 0 };
	if (gl_ready) {
		glGetFloatv(GL_VIEWPORT, viewport);
	}
	r_x = (int)viewport[0];
	r_y = (int)viewport[1];
	r_width = (int)viewport[2];
	r_height = (int)viewport[3];
}

void Renderer_GL14::set_viewport(int p_x, int p_y, int p_width, int p_height) {
	if (!gl_ready) {
		return;
	}
	glViewport(p_x, p_y, p_width, p_height);
}

String Renderer_GL14::get_name() const {
	return "OpenGL";
}

Renderer_GL14::Renderer_GL14() :
		list(list_setting("render/render_list_elements", 32768), list_setting("render/render_list_size_kb", 6144)) {
	GLenum err = glewInit();
	ERR_FAIL_COND(err!=0);
	ERR_FAIL_COND(Renderer_GL14::singleton && Renderer_GL14::singleton!=this);
	singleton = this;

	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LEQUAL);
	// Clockwise polygons face the viewer.
	glFrontFace(GL_CW);
	glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	// Rows of images and read-backs are packed without padding.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	spatial_indexer = memnew(DefaultIndexer);
	register_persistent_types();
	rasterizer = memnew(Rasterizer_GL14);
	gl_ready = true;
}

Renderer_GL14::~Renderer_GL14() {
	list.clear();
	if (spatial_indexer) {
		memdelete(spatial_indexer);
		spatial_indexer = nullptr;
	}
	if (rasterizer) {
		memdelete(rasterizer);
		rasterizer = nullptr;
	}
	// A later renderer may then take its place.
	if (singleton == this) {
		singleton = nullptr;
	}
}
