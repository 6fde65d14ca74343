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
#include "support/bytes.h"
#include "support/temp_folder.h"
#include "support/text.h"
#include "types/iapi/iapi_test_support.h"
#include "types/variant.h"

namespace variant_bytes {

using test_files::fstr;
using test_files::mstr;
using test_support::Bytes;
using test_support::bytes_of;
using test_support::operator+;
using test_support::u32;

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

using test_support::str;

using test_files::memory_bytes;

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
