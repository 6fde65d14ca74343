// The directory service's factory, path rewriting and file copy.
#include "os/dir_access.h"

#include "os/access_owner.h"
#include "os/resource_path.h"

DirAccess::CreateFunc DirAccess::instance_func = nullptr;

DirAccess *DirAccess::create() {
	if (!instance_func) {
		return nullptr;
	}
	return instance_func();
}

String DirAccess::fix_path(String p_path) const {
	return resource_path_fix(p_path);
}

Error DirAccess::copy(String p_from, String p_to) {
	FileAccessRef fsrc(FileAccess::create());
	ERR_FAIL_COND_V(!fsrc, ERR_UNCONFIGURED);
	Error err = fsrc->open(p_from, FileAccess::READ);
	ERR_FAIL_COND_V(err, err);

	FileAccessRef fdst(FileAccess::create());
	ERR_FAIL_COND_V(!fdst, ERR_UNCONFIGURED);
	err = fdst->open(p_to, FileAccess::WRITE);
	ERR_FAIL_COND_V(err, err);

	fsrc->seek_end(0);
	uint32_t size = fsrc->get_pos();
	fsrc->seek(0);

	// Both streams have both flags off, so the copy is exact.
	Error result = OK;
	for (uint32_t i = 0; i < size; i++) {
		if (fsrc->get_error() != OK) {
			result = fsrc->get_error();
			break;
		}
		if (fdst->get_error() != OK) {
			result = fdst->get_error();
			break;
		}
		fdst->store_8(fsrc->get_8());
	}
	// The last byte's read and write are checked as well.
	if (result == OK && fsrc->get_error() != OK) {
		result = fsrc->get_error();
	}
	if (result == OK && fdst->get_error() != OK) {
		result = fdst->get_error();
	}

	fsrc.reset();
	fdst->close(); // the copy's last bytes reach the disk here, or fail to
	if (result == OK && fdst->get_error() != OK) {
		result = fdst->get_error();
	}
	fdst.reset();
	return result;
}
