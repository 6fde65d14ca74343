// Fuzz target: a stored particle node's property block (memory form), loaded into a fresh node whose frames are then stepped and whose particles are drawn.
#include <limits.h>
#include <math.h>

#include "fileio/deserializer_buffer.h"
#include "fileio/iapi_data.h"
#include "fileio/serializer_array.h"
#include "fuzz_support.h"
#include "main/register_types.h"
#include "os/memory.h"
#include "scene/nodes/particle_system_node.h"

namespace {

fuzz::Bytes stored_form(const IRef<ParticleSystemNode> &p_node) {
	SerializerArray out;
	p_node->serialize(&out, IAPI::PropertyInfo::USAGE_SERIALIZE);
	return fuzz::bytes_of(out.get_array());
}

IRef<ParticleSystemNode> make() {
	return iref_from_new<ParticleSystemNode>(memnew(ParticleSystemNode));
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	register_engine_types();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("default", stored_form(make()));
	IRef<ParticleSystemNode> chained = make();
	chained->set("max_particles", 200);
	chained->set("descriptors_number", 3);
	chained->set("systems/0/emit_when_dead", 1);
	chained->set("systems/0/spread", 0.5);
	chained->set("systems/1/life", 0.3);
	chained->set("systems/1/emission_rate", 40);
	chained->set("systems/2/gravity_max", 2);
	chained->set("systems/2/color_var", -1.5);
	p_writer.seed("chained", stored_form(chained));
	// What a stored block can carry whatever the setters allow: a pool of two
	// thousand million, more descriptors than the table holds, a rate no pool
	// holds and a life that is not a number. A property bag writes the same block.
	IRef<IAPIData> hostile = iref_from_new<IAPIData>(memnew(IAPIData));
	hostile->set("max_particles", 2000000000);
	hostile->set("descriptors_number", 100000);
	hostile->set("systems/0/emission_rate", 1e30);
	hostile->set("systems/0/life", NAN);
	hostile->set("systems/0/energy_min", -5.0);
	hostile->set("systems/0/emit_when_dead", 0);
	SerializerArray out;
	hostile->serialize(&out, IAPI::PropertyInfo::USAGE_SERIALIZE);
	p_writer.repro("hostile_limits", fuzz::bytes_of(out.get_array()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	int len = p_size > (size_t)INT_MAX ? INT_MAX : (int)p_size;
	DeserializerBuffer in(p_data, len);
	IRef<ParticleSystemNode> node = make();
	node->deserialize(&in);
	for (int f = 0; f < 12; f++) {
		node->update(0.1f);
	}
	node->reset_life(1);
	node->update(0.05f);
	List<IAPI::PropertyInfo> list;
	node->get_property_list(&list);
	for (int i = 0; i < list.size(); i++) {
		node->get(list[i].path);
	}
	return 0;
}
