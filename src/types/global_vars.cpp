// GlobalVars: the defaults, the typing of configuration file entries and the expansion of resource path prefixes.
#include "types/global_vars.h"

#include "fileio/config_file.h"
#include "os/access_owner.h"
#include "os/memory.h"
#include "os/resource_path.h"
#include "os/udp_printf.h"
#include "types/singleton_chain.h"

GlobalVars *GlobalVars::instance = nullptr;

namespace {

// The platform layer reaches the registry only through these, installed below.
String translate_through(const void *p_registry, const String &p_path) {
	return static_cast<const GlobalVars *>(p_registry)->translate_path(p_path);
}

Variant read_through(const void *p_registry, const String &p_key) {
	return static_cast<const GlobalVars *>(p_registry)->get(p_key);
}

// The platform layer's paths and peer go through the singleton.
void install_registry(const GlobalVars *p_registry) {
	resource_path_set_registry(translate_through, p_registry);
	udp_printf_set_registry(read_through, p_registry);
}

} // namespace

GlobalVars::GlobalVars() {
	singleton_chain_enter(instance, this, &GlobalVars::previous);
	install_registry(this);
	vars["path/resources"] = ".";
	vars["path/textures"] = "textures";
	vars["path/db"] = "db_sqlite";
	vars["path/scripts"] = "./scripts";
	vars["iapi_db_type"] = "sqlite";
	vars["sqlite_db_file"] = "sqlite.db";
	vars["http_resource_host"] = "localhost";
	vars["http_resource_port"] = 80;
	vars["audio/sample_ram"] = 33554432; // 32 MiB
	vars["audio/sw_mixing_rate"] = 44100;
	vars["audio/sw_bits"] = 16;
	vars["audio/sw_stereo"] = true;
	vars["audio/sw_buffer_size"] = 1024;
	vars["audio/sw_gain"] = 0.7;
	vars["render/render_list_size_kb"] = 6144;
	vars["render/render_list_elements"] = 32768;
}

GlobalVars::~GlobalVars() {
	// A registry a script made and dropped gives back the one it took over
	// from (the start-up's, mostly): without one every "res://" path would
	// pass untranslated. Paths must never go through a dead registry.
	singleton_chain_leave(instance, this, &GlobalVars::previous);
	resource_path_clear_registry(this);
	udp_printf_clear_registry(this);
	if (instance) {
		install_registry(instance);
	}
	vars.clear();
}

Variant GlobalVars::get(String p_path) const {
	const Variant *value = vars.getptr(p_path);
	return value ? *value : Variant();
}

void GlobalVars::set(String p_path, const Variant &p_value) {
	vars[p_path] = p_value;
}

void GlobalVars::get_property_list(List<IAPI::PropertyInfo> *p_list) const {
	for (const String *key = vars.next(nullptr); key; key = vars.next(key)) {
		p_list->push_back(IAPI::PropertyInfo(vars.get(*key).get_type(), *key, IAPI::PropertyInfo::USAGE_DEFAULT));
	}
}

IAPI::PropertyHint GlobalVars::get_property_hint(String p_path) const {
	(void)p_path;
	return IAPI::PropertyHint();
}

String GlobalVars::translate_path(String p_path) const {
	// Every file open comes here; most paths name no prefix at all.
	if (p_path.find("://") < 0) {
		return p_path;
	}
	String resources = get("path/resources").get_string();
	p_path.replace("tex://", resources + "/" + get("path/textures").get_string() + "/");
	p_path.replace("script://", resources + "/" + get("path/scripts").get_string() + "/");
	p_path.replace("db://", resources + "/" + get("path/db").get_string() + "/");
	p_path.replace("res://", resources + "/");
	return p_path;
}

namespace {

const char *const path_prefixes[] = { "res://", "tex://", "script://", "db://" };

// The length of the prefix the path begins with, 0 for none.
int leading_prefix_length(const String &p_path) {
	for (const char *prefix : path_prefixes) {
		String text(prefix);
		if (p_path.left(text.length()) == text) {
			return text.length();
		}
	}
	return 0;
}

} // namespace

bool GlobalVars::is_path_confined(const String &p_path) {
	if (p_path.empty()) {
		return false;
	}
	int prefix = leading_prefix_length(p_path);
	String rest = p_path.substr(prefix, p_path.length() - prefix);
	if (!rest.empty() && rest[0] == '/') {
		return false;
	}
	// A second prefix would be expanded in the middle of the path.
	if (rest.find("://") >= 0) {
		return false;
	}
	int components = rest.get_slice_count("/");
	for (int i = 0; i < components; i++) {
		if (rest.get_slice("/", i) == "..") {
			return false;
		}
	}
	return true;
}

String GlobalVars::translate_path_confined(String p_path) const {
	ERR_FAIL_COND_V(!is_path_confined(p_path), "");
	if (leading_prefix_length(p_path) == 0) {
		p_path = "res://" + p_path;
	}
	return translate_path(p_path);
}

Error GlobalVars::load_from_file(String p_file) {
	FileAccessRef file(FileAccess::create());
	ERR_FAIL_COND_V(!file, ERR_UNCONFIGURED);
	ConfigFile *config = memnew(ConfigFile(file.get()));
	if (!config) {
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}
	config->set_path(p_file);
	config->read_entry_signal.connect(Method3<String, String, String>(this, &GlobalVars::load_option));
	Error err = config->load();
	memdelete(config);
	return err;
}

void GlobalVars::load_option(String p_section, String p_key, String p_value) {
	String key = p_section.empty() ? p_key : p_section + "/" + p_key;

	if (p_value.find("\"") >= 0 || p_value.find("'") >= 0) {
		// Escaped quotes are parked as octal codes while the quoting goes.
		p_value.replace("\\\"", "\\042");
		p_value.replace("\\'", "\\039");
		p_value.replace("\"", "");
		p_value.replace("'", "");
		p_value = p_value.strip_edges();
		p_value.replace("\\042", "\"");
		p_value.replace("\\039", "'");
		vars[key] = p_value;
	} else if (p_value.find(".") >= 0) {
		vars[key] = p_value.to_double();
	} else if (p_value.find("true") >= 0 || p_value.find("yes") >= 0) {
		vars[key] = true;
	} else if (p_value.find("false") >= 0 || p_value.find("no") >= 0) {
		vars[key] = false;
	} else {
		vars[key] = p_value.to_int();
	}
}
