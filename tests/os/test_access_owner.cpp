// The owner of file streams and directory accessors: what it closes and deletes, when, and what it gives up.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "os/access_owner.h"
#include "os/bare_dir_access.h"
#include "os/file_access_memory.h"
#include "os/memory.h"

namespace {

// What happened to the streams, in order: "close <n>" and "delete <n>".
std::vector<std::string> events;

// Only an explicit close() on the live object logs "close"; the destructor logs just the deletion,
// so a case can tell a stream that was closed and then deleted from one that was merely deleted.
class TracedFile : public FileAccessMemory {
	int number;

public:
	explicit TracedFile(int p_number) :
			number(p_number) {}
	void close() override {
		events.push_back("close " + std::to_string(number));
		FileAccessMemory::close();
	}
	~TracedFile() { events.push_back("delete " + std::to_string(number)); }
};

// A directory accessor that only notes its deletion.
class TracedDir : public os_test::BareDir {
public:
	~TracedDir() override { events.push_back("delete dir"); }
};

class AccessOwnerTest : public testing::Test {
protected:
	// The log is one global for all cases, so each must start with it empty for the whole-vector
	// comparisons to hold.
	void SetUp() override { events.clear(); }
	void TearDown() override { events.clear(); }
};

TEST_F(AccessOwnerTest, AStreamIsClosedAndDeletedWhenItsOwnerEnds) {
	{
		FileAccessRef owner(memnew(TracedFile(1)));
		EXPECT_TRUE(events.empty());
	}
	// Comparing the whole vector checks the order as well: the stream must still exist when it is
	// closed.
	EXPECT_EQ(events, (std::vector<std::string>{ "close 1", "delete 1" }));
}

TEST_F(AccessOwnerTest, ADirectoryAccessorIsDeletedWhenItsOwnerEnds) {
	{ DirAccessRef owner(memnew(TracedDir)); }
	EXPECT_EQ(events, (std::vector<std::string>{ "delete dir" }));
}

TEST_F(AccessOwnerTest, AnEmptyOwnerOwnsNothingAndEndsQuietly) {
	FileAccessRef empty;
	EXPECT_FALSE(empty);
	EXPECT_EQ(empty.get(), nullptr);
	FileAccessRef from_null(nullptr);
	EXPECT_FALSE(from_null);
	// Resetting an owner that holds nothing must be harmless too.
	from_null.reset();
	EXPECT_TRUE(events.empty());
}

TEST_F(AccessOwnerTest, ResetEndsTheHeldStreamBeforeOwningTheNextOne) {
	FileAccessRef owner(memnew(TracedFile(1)));
	TracedFile *second = memnew(TracedFile(2));
	owner.reset(second);
	EXPECT_EQ(owner.get(), second);
	// Stream 2 has no entry yet: taking it over neither closes nor deletes it.
	EXPECT_EQ(events, (std::vector<std::string>{ "close 1", "delete 1" }));
	owner.reset();
	EXPECT_FALSE(owner);
	EXPECT_EQ(events, (std::vector<std::string>{ "close 1", "delete 1", "close 2", "delete 2" }));
}

TEST_F(AccessOwnerTest, ReleaseGivesTheStreamUpUntouched) {
	TracedFile *file = memnew(TracedFile(1));
	{
		FileAccessRef owner(file);
		EXPECT_EQ(owner.release(), file);
		EXPECT_FALSE(owner);
	}
	// The owner's scope is over, and the silence shows that its destructor left the released
	// stream alone.
	EXPECT_TRUE(events.empty());
	// After release the caller has to end the stream. Deleting it directly gives no "close 1", so
	// the closing seen in the other cases is the owner's own doing.
	memdelete(file);
	EXPECT_EQ(events, (std::vector<std::string>{ "delete 1" }));
}

TEST_F(AccessOwnerTest, MovingHandsTheStreamOverAndEndsWhatTheTargetHeld) {
	TracedFile *first = memnew(TracedFile(1));
	FileAccessRef a(first);
	FileAccessRef b(std::move(a));
	// Read after the move on purpose: if a still held the stream, both owners would end it.
	EXPECT_FALSE(a);
	EXPECT_EQ(b.get(), first);
	EXPECT_TRUE(events.empty());

	FileAccessRef c(memnew(TracedFile(2)));
	c = std::move(b);
	EXPECT_EQ(c.get(), first);
	// Only stream 2 has ended; the stream moved in is still open.
	EXPECT_EQ(events, (std::vector<std::string>{ "close 2", "delete 2" }));
	// An assignment that ended the target's stream before taking the source's would delete the
	// very stream it is about to keep.
	c = std::move(c);
	EXPECT_EQ(c.get(), first) << "moving onto itself keeps the stream";
}

} // namespace
