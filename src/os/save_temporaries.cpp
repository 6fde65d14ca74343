// The names of a save's temporaries: the path's own file name with a numbered suffix, cut where the two would not fit a file name.
#include "os/save_temporaries.h"

namespace {

const char SUFFIX[] = ".saving";

bool continues_a_character(char p_byte) {
	return ((unsigned char)p_byte & 0xC0) == 0x80;
}

} // namespace

std::string save_temporary_path(const std::string &p_path, int p_which) {
	std::string suffix = SUFFIX;
	if (p_which > 0) {
		suffix += "." + std::to_string(p_which);
	}
	size_t name_at = p_path.rfind('/');
	name_at = name_at == std::string::npos ? 0 : name_at + 1;
	size_t room = (size_t)SAVE_NAME_MAX - suffix.size();
	size_t keep = p_path.size() - name_at;
	if (keep > room) {
		keep = room;
		while (keep > 0 && continues_a_character(p_path[name_at + keep])) {
			keep--;
		}
	}
	return p_path.substr(0, name_at + keep) + suffix;
}

String save_temporary_path(const String &p_path, int p_which) {
	String name;
	name.parse_utf8(save_temporary_path(std::string(p_path.utf8().get_data()), p_which).c_str());
	return name;
}

bool is_save_temporary_name(const String &p_name) {
	const String mark = SUFFIX;
	int at = p_name.find_last(mark);
	if (at < 0) {
		return false;
	}
	int after = at + mark.length();
	String rest = p_name.substr(after, p_name.length() - after);
	int which = 0;
	return rest.empty() || (rest[0] == '.' && rest.substr(1, rest.length() - 1).to_plain_int(which) && which > 0);
}
