// Fuzz target: VariantFile, the lazily read file of named values (the local map store's files), loaded, read value by value and saved again.
#include <algorithm>

#include "fuzz_support.h"
#include "game3/variant_file.h"

namespace {

String scratch(const char *p_name) {
	return String::utf8((fuzz::scratch_dir() + "/" + p_name).c_str());
}

// A file as VariantFile itself writes it, holding the values under "v0", "v1" ...
fuzz::Bytes saved(const std::vector<Variant> &p_values) {
	VariantFile vf;
	for (size_t i = 0; i < p_values.size(); i++) {
		vf.set(String("v") + String::num((double)i), p_values[i]);
	}
	if (vf.save(scratch("seed")) != OK) {
		return fuzz::Bytes();
	}
	vf.clear();
	return fuzz::read_file(fuzz::scratch_dir() + "/seed");
}

// The saved file with the count of its list of three set to one: the list's
// read ends short of the next value, which is damage.
fuzz::Bytes count_cut_short() {
	Variant list(Variant::VARIANT_ARRAY, 3);
	for (int i = 0; i < 3; i++) {
		list.array_set(i, Variant(i + 1));
	}
	fuzz::Bytes bytes = saved({ list, Variant("kept") });
	const uint8_t count3[] = { Variant::VARIANT_ARRAY, 3, 0, 0, 0 };
	for (size_t i = 0; i + sizeof(count3) <= bytes.size(); i++) {
		if (std::equal(count3, count3 + sizeof(count3), bytes.begin() + i)) {
			bytes[i + 1] = 1;
			break;
		}
	}
	return bytes;
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	fuzz::start_file_db();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("empty", saved({}));
	p_writer.seed("samples", saved(fuzz::sample_values()));
	Variant image(Variant::BYTE_ARRAY, 16);
	p_writer.seed("stored_map", saved({ Variant(7), Variant("Tower"), image }));
	p_writer.seed("array_count_cut_short", count_cut_short());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (!fuzz::write_file(fuzz::scratch_dir() + "/input", p_data, p_size)) {
		return 0;
	}
	VariantFile vf;
	if (vf.load(scratch("input")) != OK) {
		return 0;
	}
	Variant names = vf.get_var_list();
	// Half the values read on their own, the rest by the save.
	for (int i = 0; i < names.size(); i += 2) {
		vf.get(names.array_get_string(i));
	}
	if (vf.save(scratch("output")) == OK) {
		VariantFile back;
		if (back.load(scratch("output")) == OK) {
			back.load_all_values();
		}
	}
	return 0;
}
