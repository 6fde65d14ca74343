// AnimationLoader: registration of format loaders and the load that asks them in order.
#include "fileio/animation_loader.h"

// Holds format loaders in a fixed table and offers a file to them one by one until an animation
// comes back.
AnimationFormatLoader *AnimationLoader::loader[AnimationLoader::MAX_LOADERS] = {};
int32_t AnimationLoader::loader_count = 0;

void AnimationLoader::add_animation_format_loader(AnimationFormatLoader *p_loader) {
	// With eight registered, slots 0 to 7 are taken and a ninth would land past the table.
	ERR_FAIL_COND(loader_count==MAX_LOADERS);
	loader[loader_count++] = p_loader;
}

IRef<Animation> AnimationLoader::load_animation(String p_path, FileAccess *p_file) {
	FileAccess *file = p_file ? p_file : FileAccess::create();
	IRef<Animation> result;
	for (int i = 0; i < loader_count && result.is_null(); i++) {
		result = loader[i]->load_animation(p_path, file);
	}
	if (!p_file && file) {
		memdelete(file);
	}
	return result;
}
