// Shader_GL2: the shader resource of the OpenGL renderer, compiled and linked through the GL 2.0 shader calls.
#ifndef SHADER_GL2_H
#define SHADER_GL2_H

#include "render/shader.h"

// Has no properties, so nothing of it is stored; it is stored and known under
// its own class name. Every compile and link log goes through the error hook.
// Without a ready OpenGL renderer the texts are kept and the program is built
// by a later reload().
class Shader_GL2 : public Shader {
	IOBJ_TYPE(Shader_GL2, Shader);

	String vertex_file;
	String vertex_code;
	unsigned int vertex_shader = 0;
	String fragment_file;
	String fragment_code;
	unsigned int fragment_shader = 0;
	StorageMode storage_mode = STORAGE_BUILT_IN;
	bool linked = false;
	unsigned int program = 0; // 0: no program

	// Deletes the program and both shaders.
	void release_program();

public:
	// True while an OpenGL renderer with a current context and the GL 2.0
	// shader entry points exists: only then are GL calls made.
	static bool can_use_gl();

	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;

	StorageMode get_storage_mode() const override;
	void set_storage_mode(StorageMode p_mode) override;
	Error parse_code(String p_code, Type p_type) override;
	Error load_code(String p_path, Type p_type) override;
	String get_code(Type p_type) const override;
	// OK, ERR_COMPILATION_FAILED, ERR_LINK_FAILED, or ERR_UNCONFIGURED (with a
	// report) when both texts are set but there is no GL to build them with.
	Error reload() override;

	// Compiles one stage into a new shader name; false, with the log reported,
	// when it does not compile (the name is then deleted).
	bool bind_shader_source(String p_source, unsigned long p_gl_type, unsigned long &r_shader);

	// The file of the stage's last successful load_code, "" after parse_code.
	String get_file(Type p_type) const;
	// The current GL program name, 0 when there is none.
	unsigned int get_program() const { return program; }
	bool is_linked() const { return linked; }

	Shader_GL2() {}
	// Deletes the program it still has while GL can be used.
	~Shader_GL2() override;
};

#endif
