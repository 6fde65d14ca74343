// Helpers of the Variant byte form tests: bytes written by hand, and writing and reading values in both stream forms.
#ifndef VARIANT_BYTES_HELPERS_H
#define VARIANT_BYTES_HELPERS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/deserializer_file.h"
#include "fileio/iapi_data.h"
#include "fileio/serializer_array.h"
#include "fileio/serializer_file.h"
#include "fileio/test_serializer_files.h"
#include "support/temp_folder.h"
#include "types/iapi/iapi_test_support.h"
#include "types/variant.h"

namespace variant_bytes {

typedef std::vector<uint8_t> Bytes;

inline Bytes operator+(Bytes p_a, const Bytes &p_b) {
	p_a.insert(p_a.end(), p_b.begin(), p_b.end());
	return p_a;
}

inline Bytes u32(uint32_t p_value) {
	return { (uint8_t)p_value, (uint8_t)(p_value >> 8), (uint8_t)(p_value >> 16), (uint8_t)(p_value >> 24) };
}

// A string as the memory form writes it: length with the 0 byte, text, 0.
inline Bytes mstr(const std::string &p_text) {
	Bytes out = u32((uint32_t)p_text.size() + 1);
	for (char c : p_text) {
		out.push_back((uint8_t)c);
	}
	out.push_back(0);
	return out;
}

// A string as the file form writes it: length, text.
inline Bytes fstr(const std::string &p_text) {
	Bytes out = u32((uint32_t)p_text.size());
	for (char c : p_text) {
		out.push_back((uint8_t)c);
	}
	return out;
}

inline Bytes bytes_of(const DVector<uint8_t> &p_array) {
	Bytes out;
	for (int i = 0; i < p_array.size(); i++) {
		out.push_back(p_array.get(i));
	}
	return out;
}

inline std::string hex(const Bytes &p_bytes) {
	static const char digits[] = "0123456789ABCDEF";
	std::string out;
	for (size_t i = 0; i < p_bytes.size(); i++) {
		if (i) {
			out += ' ';
		}
		out += digits[p_bytes[i] >> 4];
		out += digits[p_bytes[i] & 15];
	}
	return out;
}

inline std::string str(const String &p_string) {
	return std::string(p_string.utf8().get_data());
}

inline Bytes memory_bytes(const Variant &p_value) {
	SerializerArray out;
	out.add_variant(p_value);
	return bytes_of(out.get_array());
}

// Reads one value from the bytes in the memory form. An empty block is read
// through a one-byte block with a length of 0, as a reader of nothing.
inline Error read_memory(const Bytes &p_bytes, Variant &r_value) {
	uint8_t none = 0;
	DeserializerBuffer in(p_bytes.empty() ? &none : p_bytes.data(), (int)p_bytes.size());
	Error err = r_value.deserialize(&in);
	EXPECT_EQ(in.get_error(), err) << "the stream keeps the error met";
	return err;
}

// Writing and reading the file form through real files of a scratch folder.
class FileForm {
	test_support::TempFolder dir;
	int files = 0;

	String next_path() {
		return String::utf8((dir / ("v" + std::to_string(files++))).c_str());
	}

public:
	Bytes write(const Variant &p_value) {
		String path = next_path();
		FileAccessPosix f;
		EXPECT_EQ(f.open(path, FileAccess::WRITE), OK);
		Serializer_File out(&f);
		out.add_variant(p_value);
		f.close();
		return test_support::read_file_bytes(path.utf8().get_data());
	}
	Error read(const Bytes &p_bytes, Variant &r_value) {
		String path = next_path();
		test_support::write_file(path.utf8().get_data(), p_bytes);
		FileAccessPosix f;
		EXPECT_EQ(f.open(path, FileAccess::READ), OK);
		Deserializer_File in(&f);
		Error err = r_value.deserialize(&in);
		EXPECT_EQ(in.get_error(), err) << "the stream keeps the error met";
		f.close();
		return err;
	}
};

// A store per test with the property bag registered, as the start-up does.
class BytesTest : public iapi_test::StoreTest {
protected:
	void SetUp() override {
		iapi_test::StoreTest::SetUp();
		store->register_type("IAPIData", IAPIData::instance_func);
	}
};

} // namespace variant_bytes

#endif
