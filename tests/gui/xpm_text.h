// The string literals of an XPM file, read as a C compiler would read them: the lines of its body.
#ifndef TESTS_GUI_XPM_TEXT_H
#define TESTS_GUI_XPM_TEXT_H

#include <string>
#include <vector>

// The literals after the array's opening brace, comments skipped, backslash escapes taken literally.
inline std::vector<std::string> xpm_strings(const std::string &p_text) {
	std::vector<std::string> out;
	size_t i = p_text.find('{');
	while (i != std::string::npos && i < p_text.size()) {
		if (p_text.compare(i, 2, "/*") == 0) {
			size_t end = p_text.find("*/", i + 2);
			i = end == std::string::npos ? end : end + 2;
			continue;
		}
		if (p_text[i] == '"') {
			std::string s;
			for (i++; i < p_text.size() && p_text[i] != '"'; i++) {
				if (p_text[i] == '\\' && i + 1 < p_text.size()) {
					i++;
				}
				s += p_text[i];
			}
			out.push_back(s);
		}
		i++;
	}
	return out;
}

#endif
