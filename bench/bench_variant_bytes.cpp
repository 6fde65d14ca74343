// The Variant byte form: writing and reading byte arrays, variant arrays and inline objects in the memory form.
#include <benchmark/benchmark.h>

#include "fileio/deserializer_buffer.h"
#include "fileio/iapi_data.h"
#include "fileio/serializer_array.h"
#include <string.h>

#include <vector>

#include "support/bench_ratio.h"
#include "support/bench_services.h"
#include "types/variant.h"

namespace {

IAPI_Persist *store = nullptr;

Variant byte_array(int p_size) {
	Variant v(Variant::BYTE_ARRAY, p_size);
	for (int i = 0; i < p_size; i++) {
		v.array_set_byte(i, (unsigned char)i);
	}
	return v;
}

Variant variant_array(int p_size) {
	Variant v(Variant::VARIANT_ARRAY, p_size);
	for (int i = 0; i < p_size; i++) {
		v[i] = (i % 2) ? Variant(i) : Variant("element");
	}
	return v;
}

Variant inline_object() {
	IAPIRef bag(memnew(IAPIData));
	for (int i = 0; i < 16; i++) {
		bag->set("key" + String::num(i, 0), Variant(i * 0.5));
	}
	return Variant(bag);
}

// The memory form grows its array once per value written, however many fields it has.
void write_value(benchmark::State &state, const Variant &p_value) {
	for (auto _ : state) {
		SerializerArray out;
		out.add_variant(p_value);
		benchmark::DoNotOptimize(out.get_array().size());
	}
}

// Arrays of plain values are read in one step; others grow by doubling as their elements arrive.
void read_value(benchmark::State &state, const Variant &p_value) {
	SerializerArray out;
	out.add_variant(p_value);
	DVector<uint8_t> bytes = out.get_array();
	bytes.read_lock();
	const uint8_t *r = bytes.read();
	for (auto _ : state) {
		DeserializerBuffer in(r, bytes.size());
		Variant value;
		value.deserialize(&in);
		benchmark::DoNotOptimize(value.get_type());
	}
	bytes.read_unlock();
}

void BM_Write_ByteArray(benchmark::State &state) {
	write_value(state, byte_array((int)state.range(0)));
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Read_ByteArray(benchmark::State &state) {
	read_value(state, byte_array((int)state.range(0)));
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Write_VariantArray(benchmark::State &state) {
	write_value(state, variant_array((int)state.range(0)));
}

void BM_Read_VariantArray(benchmark::State &state) {
	read_value(state, variant_array((int)state.range(0)));
}

void BM_Write_InlineObject(benchmark::State &state) {
	write_value(state, inline_object());
}

void BM_Read_InlineObject(benchmark::State &state) {
	read_value(state, inline_object());
}

// The payload of the mixed variants copied plainly into a growing std::vector
// in the same pieces the byte form writes (type byte, int word, or length and
// UTF-8 bytes): the floor the byte form is measured against.
void BM_PlainCopy_VariantArrayPayload(benchmark::State &state) {
	Variant v = variant_array((int)state.range(0));
	const int n = v.size();
	std::vector<Variant> elements;
	for (int i = 0; i < n; i++) {
		elements.push_back(v.array_get(i));
	}
	for (auto _ : state) {
		std::vector<uint8_t> out;
		for (const Variant &e : elements) {
			out.push_back((uint8_t)e.get_type());
			if (e.get_type() == Variant::INT) {
				int x = e.get_int();
				out.insert(out.end(), (const uint8_t *)&x, (const uint8_t *)&x + 4);
			} else {
				CharString text = e.get_string().utf8();
				uint32_t len = (uint32_t)text.length() + 1;
				out.insert(out.end(), (const uint8_t *)&len, (const uint8_t *)&len + 4);
				out.insert(out.end(), (const uint8_t *)text.get_data(), (const uint8_t *)text.get_data() + len);
			}
		}
		benchmark::DoNotOptimize(out.data());
	}
}

BENCHMARK(BM_PlainCopy_VariantArrayPayload)->Arg(4096);
BENCHMARK(BM_Write_ByteArray)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Read_ByteArray)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Write_VariantArray)->Arg(16)->Arg(4096);
BENCHMARK(BM_Read_VariantArray)->Arg(16)->Arg(4096);
BENCHMARK(BM_Write_InlineObject);
BENCHMARK(BM_Read_InlineObject);

} // namespace

// Inline objects need the memory pools and the object store with the property bag registered.
int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	store = test_support::start_object_store();
	store->register_type("IAPIData", IAPIData::instance_func);
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		checks.rate_at_least("byte form write of a 1 MiB byte array", "BM_Write_ByteArray/1048576", 1 << 20, 1.0);
		checks.rate_at_least("byte form read of a 1 MiB byte array", "BM_Read_ByteArray/1048576", 1 << 20, 1.0);
		checks.at_most("write of 4,096 mixed variants / plain copy of the payload", "BM_Write_VariantArray/4096", "BM_PlainCopy_VariantArrayPayload/4096", 3.0);
		checks.at_most("read of 4,096 mixed variants / plain copy of the payload", "BM_Read_VariantArray/4096", "BM_PlainCopy_VariantArrayPayload/4096", 3.0);
	});
	memdelete(store);
	return 0;
}
