// Shader: the abstract resource holding the source texts of a vertex and a fragment stage and the program built from them.
#ifndef SHADER_H
#define SHADER_H

#include "types/iapi/iapi.h"

// Made by the renderer only. A shader keeps its two texts and rebuilds its
// program whenever one of them changes; the driver reports every compiler and
// linker log. Used on the main thread only.
class Shader : public IAPI {
	IOBJ_TYPE(Shader, IAPI);

public:
	// The stage a text belongs to; any other number names no stage.
	enum Type {
		TYPE_VERTEX = 0,
		TYPE_FRAGMENT = 1,
	};

	// Only stored and returned (STORAGE_BUILT_IN after construction); any
	// number is kept as given (every int32_t is a value of the type).
	enum StorageMode : int32_t {
		STORAGE_FILE = 0,
		STORAGE_BUILT_IN = 1,
	};

	virtual StorageMode get_storage_mode() const = 0;
	virtual void set_storage_mode(StorageMode p_mode) = 0;
	// Makes the text the stage's code (forgetting the stage's file) and
	// rebuilds the program: OK, ERR_COMPILATION_FAILED or ERR_LINK_FAILED.
	virtual Error parse_code(String p_code, Type p_type) = 0;
	// Reads the file's bytes, one character each, as the stage's code, then as
	// parse_code; the file is remembered only when that succeeds. An unreadable
	// file returns its open error and changes nothing.
	virtual Error load_code(String p_path, Type p_type) = 0;
	// The stage's code; "" for a number that names no stage.
	virtual String get_code(Type p_type) const = 0;
	// Rebuilds the program from the current texts; no program while a text is missing.
	virtual Error reload() = 0;

	Shader() {}
	~Shader() override {}
};

#endif
