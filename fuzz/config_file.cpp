// Fuzz target: ".cfg" configuration files, read by ConfigFile with every signal listened to and by GlobalVars::load_from_file.
#include "drivers/libc/file_access_posix.h"
#include "fileio/config_file.h"
#include "fuzz_support.h"
#include "os/memory.h"
#include "types/global_vars.h"
#include "types/signals/signal_target.h"

namespace {

std::string input_path() {
	return fuzz::scratch_dir() + "/input.cfg";
}

// Listens to every read signal, so that each one is emitted with its values.
class Listener : public SignalTarget {
public:
	int events = 0;
	void on_entry(String p_section, String p_key, String p_value) { events += p_section.length() + p_key.length() + p_value.length(); }
	void on_section(String p_section) { events += p_section.length(); }
	void on_finished() { events++; }
	void listen(ConfigApi &p_config) {
		p_config.read_entry_signal.connect(Method3<String, String, String>(this, &Listener::on_entry));
		p_config.read_section_begin_signal.connect(Method1<String>(this, &Listener::on_section));
		p_config.read_section_end_signal.connect(Method1<String>(this, &Listener::on_section));
		p_config.read_finished_signal.connect(Method(this, &Listener::on_finished));
	}
};

// A line of a seed file: a header when the key is "[", else key, value and comment.
struct Line {
	const char *key;
	const char *value;
	const char *comment;
};

// Writes its lines when the file asks for them.
class Writer : public SignalTarget {
	ConfigApi *config;
	std::vector<Line> lines;

	void on_write() {
		for (const Line &l : lines) {
			if (String(l.key) == "[") {
				config->set_section(String::utf8(l.value));
			} else {
				config->add_entry(String::utf8(l.key), String::utf8(l.value), String::utf8(l.comment));
			}
		}
	}

public:
	Writer(ConfigApi &p_config, const std::vector<Line> &p_lines) :
			config(&p_config), lines(p_lines) {
		p_config.write_entry_signal.connect(Method(this, &Writer::on_write));
	}
};

fuzz::Bytes saved(const std::vector<Line> &p_lines) {
	FileAccessPosix file;
	ConfigFile config(&file);
	Writer writer(config, p_lines);
	config.set_path(String::utf8(input_path().c_str()));
	if (config.save() != OK) {
		fprintf(stderr, "cannot write the seed configuration\n");
		exit(1);
	}
	return fuzz::read_file(input_path());
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("game", saved({ { "iapi_db_type", "local", "" }, { "local_db_path", "db", "the object files" },
								  { "[", "path", "" }, { "resources", "\"res\"", "" },
								  { "[", "audio", "" }, { "sw_gain", "0.5", "" }, { "enabled", "yes", "" }, { "mix_rate", "44100", "" },
								  { "[", "text", "" }, { "quoted", "\"say \\\"hi\\\"\"", "quotes kept" },
								  { "single", "'it\\'s'", "" }, { "utf8", "\"caf\xC3\xA9\"", "" } }));
	p_writer.seed("no_sections", saved({ { "a", "1", "" }, { "b", "true", "" }, { "c", "no", "" } }));
	p_writer.seed("empty_sections", saved({ { "[", "", "" }, { "[", "x", "" }, { "[", "y", "" }, { "k", "", "" } }));
	// Keys with blanks inside, values with blanks at their ends (trimmed on reading) and with ";", "=" and "[".
	p_writer.seed("blanks", saved({ { "two words", "  padded\t ", "" }, { "[", " spaced ", "" }, { "slot[2]", "a=b;c", "note" },
									{ "k\tv", " [x] ", "" } }));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (!fuzz::write_file(input_path(), p_data, p_size)) {
		return 0;
	}
	String path = String::utf8(input_path().c_str());
	{
		FileAccessPosix file;
		ConfigFile config(&file);
		Listener listener;
		listener.listen(config);
		config.set_path(path);
		config.load();
	}
	{
		// The registry types every value and then expands paths with what it read.
		IRef<GlobalVars> vars(memnew(GlobalVars));
		vars->load_from_file(path);
		vars->translate_path("res://a/tex://b");
		vars->translate_path_confined("script://x.lua");
	}
	return 0;
}
