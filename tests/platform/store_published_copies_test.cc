// The machine hive's published copies under writers that publish without pause, writers killed
// while publishing, and the files that an earlier version published: the users who may not write
// the hive always read a whole state of it, and the newest one by their next call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/key_reading.h"
#include "platform/registry_changes.h"
#include "tests/support/child_process.h"
#include "tests/support/published_copies.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

using platform::Change;

constexpr const wchar_t kKey[] = L"Software\\Kelvane\\Orvanta";
constexpr const wchar_t* kSetNames[] = {L"A", L"B"};

// The text that both values of set `n` hold: `n` over and over, a few pages of it, so that a set
// spans pages of its own and a value read half-rewritten does not pass for a whole one.
std::wstring TextOfSet(std::uint64_t n) {
  std::wstring text;
  while (text.size() < 6000) text += std::to_wstring(n) + L' ';
  return text;
}

// Writes set `n`: both values in one commit, so in one publication.
LONG WriteSet(std::uint64_t n) {
  std::vector<Change> changes;
  for (const wchar_t* name : kSetNames) {
    changes.push_back(Change{Change::Kind::kSetValue, kKey, name, REG_SZ, TextBytes(TextOfSet(n))});
  }
  return platform::ApplyChanges(HKEY_LOCAL_MACHINE, changes);
}

// Writes set `n` in a new process of root; 0 when done.
int RootWritesSet(std::uint64_t n) {
  return RunInChild([n] { return WriteSet(n) == ERROR_SUCCESS ? 0 : 1; });
}

// How a read of a set went.
enum SetRead { kWhole, kFailed, kValueMissing, kHalf, kMalformed };
constexpr char kSetReads[] = "x: 1 the read failed, 2 a value missing, 3 half a set, 4 a value torn";

// Reads both values of the set through `key` in one call; `*n`: the set found when kWhole.
SetRead ReadSet(HKEY key, std::uint64_t* n) {
  std::vector<platform::ValueRead> values;
  if (platform::ReadValues(key, kSetNames, &values) != ERROR_SUCCESS) return kFailed;
  for (const platform::ValueRead& value : values) {
    if (value.status != ERROR_SUCCESS || value.type != REG_SZ) return kValueMissing;
  }
  if (values[0].data != values[1].data) return kHalf;
  // UTF-16LE digits: every other byte.
  std::uint64_t found = 0;
  const Bytes& data = values[0].data;
  std::size_t at = 0;
  for (; at + 1 < data.size() && data[at] >= '0' && data[at] <= '9' && data[at + 1] == 0; at += 2) {
    found = found * 10 + (data[at] - '0');
  }
  if (at == 0 || data != TextBytes(TextOfSet(found))) return kMalformed;
  *n = found;
  return kWhole;
}

// A reader that dropped root, with the key of the set open.
int OpenAsReader(HKEY* key) {
  if (!DropRoot()) return 100;
  return OpenKey(HKEY_LOCAL_MACHINE, kKey, key) == ERROR_SUCCESS ? 0 : 101;
}

bool Signal(int fd) { return write(fd, "x", 1) == 1; }
bool AwaitSignal(int fd) {
  char byte;
  return read(fd, &byte, 1) == 1;
}

// Whether the other end of `fd` was closed (or written to): the reader's sign to stop.
bool Told(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) != 0;
}

// The machine hive, with set 0 written, readable by the unprivileged user that the readers below
// drop to.
class PublishedCopiesTest : public TempStoreTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
    ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
    ASSERT_EQ(RootWritesSet(0), 0);
  }
};

// A writer killed at any moment of its commits and publications (in some rounds while it rewrites
// a copy) leaves a whole hive to the readers, and the next writer publishes for them while they
// read on.
TEST_F(PublishedCopiesTest, AWriterKilledWhilePublishingLeavesReadersAWholeHive) {
  constexpr int kRounds = 100;
  constexpr unsigned kLongestDelayMicroseconds = 5000;
  const char* given = std::getenv("ORVANTA_TEST_SEED");  // to replay a failed run
  const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                         : std::random_device{}();
  SCOPED_TRACE("ORVANTA_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  // Pages that no set changes, which each publication still compares with the copy: a writer
  // then spends much of its time publishing, and many kills land there.
  ASSERT_EQ(RunInChild([] {
              std::vector<Change> bulk;
              for (int i = 0; i < 64; ++i) {
                bulk.push_back(Change{Change::Kind::kSetValue, L"Software\\Kelvane\\Bulk",
                                      std::to_wstring(i), REG_BINARY,
                                      Bytes(256 * 1024, static_cast<BYTE>(i))});
              }
              return platform::ApplyChanges(HKEY_LOCAL_MACHINE, bulk) == ERROR_SUCCESS ? 0 : 1;
            }),
            0);
  int killed_mid_publication = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int wrote[2];
    ASSERT_EQ(pipe(wrote), 0);
    pid_t writer = StartChild([&] {
      close(wrote[0]);
      for (std::uint64_t n = 1; n < 1000000; ++n) {
        if (WriteSet(n) != ERROR_SUCCESS) return 1;
        if (n == 1 && !Signal(wrote[1])) return 2;
      }
      return 3;
    });
    close(wrote[1]);
    // Once the writer is past opening the hive, in its loop of commits.
    ASSERT_TRUE(AwaitSignal(wrote[0]));
    close(wrote[0]);
    usleep(static_cast<useconds_t>(random() % (kLongestDelayMicroseconds + 1)));
    ASSERT_EQ(kill(writer, SIGKILL), 0);
    ASSERT_EQ(WaitForChild(writer), 128 + SIGKILL);
    if (ReadPublishedWords(machine_folder()).sequence % 2 == 1) ++killed_mid_publication;

    // Reads on while the next writer finishes what the killed one left, then once after it.
    const std::uint64_t final_set = 2000000 + static_cast<std::uint64_t>(round);
    int first_read[2], written[2];
    ASSERT_EQ(pipe(first_read), 0);
    ASSERT_EQ(pipe(written), 0);
    pid_t reader = StartChild([&] {
      close(first_read[0]);
      close(written[1]);
      HKEY key = nullptr;
      if (int failed = OpenAsReader(&key)) return failed;
      std::uint64_t n = 0;
      if (SetRead read = ReadSet(key, &n); read != kWhole) return 10 + read;
      if (!Signal(first_read[1])) return 20;
      for (bool after = false; !after;) {
        after = Told(written[0]);
        const std::uint64_t before = n;
        if (SetRead read = ReadSet(key, &n); read != kWhole) return 30 + read;
        if (n < before) return 40;
      }
      return n == final_set ? 0 : 50;
    });
    close(first_read[1]);
    close(written[0]);
    EXPECT_TRUE(AwaitSignal(first_read[0]));
    EXPECT_EQ(RootWritesSet(final_set), 0);
    EXPECT_EQ(ReadPublishedWords(machine_folder()).sequence % 2, 0u) << "left mid-publication";
    close(written[1]);
    EXPECT_EQ(WaitForChild(reader), 0)
        << "1x: the first read, 3x: a later one; " << kSetReads
        << "; 40: an older set than before, 50: not the final set after the final write";
    close(first_read[0]);
    if (HasFailure()) break;
  }
  EXPECT_GT(killed_mid_publication, 0) << "no writer was killed while it rewrote a copy";
}

// A writer killed after it recorded the transaction of the copy it completed, but before it made
// that copy current, leaves the readers the copy before, whole. The next writer to open the hive
// makes the newer one current, as it does for a writer killed at any other step.
TEST_F(PublishedCopiesTest, APublicationLeftAtItsLastStepIsFinishedByTheNextWriterToOpen) {
  ASSERT_EQ(RootWritesSet(1), 0);
  const PublishedWords published = ReadPublishedWords(machine_folder());
  ASSERT_EQ(published.sequence % 2, 0u);
  ASSERT_TRUE(WritePublishedSequence(machine_folder(), published.sequence - 1));
  const auto reads_set = [](std::uint64_t expected) {
    HKEY key = nullptr;
    if (OpenKey(HKEY_LOCAL_MACHINE, kKey, &key) != ERROR_SUCCESS) return 101;
    std::uint64_t n = 0;
    if (SetRead read = ReadSet(key, &n); read != kWhole) return 10 + read;
    return n == expected ? 0 : 20;
  };
  ASSERT_EQ(RunInChild([&] { return DropRoot() ? reads_set(0) : 100; }), 0) << "before";
  ASSERT_EQ(RunInChild([&] { return reads_set(1); }), 0) << "as root, who opens it as a writer";
  EXPECT_EQ(ReadPublishedWords(machine_folder()).sequence % 2, 0u);
  EXPECT_EQ(RunInChild([&] { return DropRoot() ? reads_set(1) : 100; }), 0) << "after";
}

// What a reader of test ReadersUnderAStreamOfPublicationsNeverSeeHalfASet found.
struct ReaderCount {
  std::uint64_t reads = 0;
  std::uint64_t sets_seen = 0;  // the times the set read differed from the one read before
};

// Readers of the published copies read both values of the set over and over while a writer
// commits new sets without pause, until each has made its reads and seen its sets (the writer goes
// on until then): every read finds a whole set, never one older than the last.
// All of them share one processor, so that the writer often runs while a reader is in the middle
// of a read, and publishes more than once before that reader goes on: on processors of their own,
// a read is over long before the copy it reads is rewritten.
TEST_F(PublishedCopiesTest, ReadersUnderAStreamOfPublicationsNeverSeeHalfASet) {
  constexpr int kReaders = 3;
  // The one this process runs on, so that tests run side by side mostly take different ones.
  const int cpu = sched_getcpu();
  ASSERT_GE(cpu, 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(static_cast<std::size_t>(cpu), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);  // inherited by the children
  constexpr std::uint64_t kReads = 2000;
  constexpr std::uint64_t kSets = 200;
  int stop[2], counts[2], done[2];
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(pipe(counts), 0);
  ASSERT_EQ(pipe(done), 0);
  ASSERT_EQ(fcntl(done[0], F_SETFL, O_NONBLOCK), 0);
  std::vector<pid_t> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(StartChild([&] {
      close(stop[1]);
      close(counts[0]);
      HKEY key = nullptr;
      if (int failed = OpenAsReader(&key)) return failed;
      ReaderCount count;
      std::uint64_t last = 0;
      bool reported = false;
      int failed = 0;
      while (failed == 0 && !Told(stop[0])) {
        std::uint64_t n = 0;
        if (SetRead read = ReadSet(key, &n); read != kWhole) failed = 10 + read;
        if (failed == 0 && n < last) failed = 20;
        if (n != last) ++count.sets_seen;
        last = n;
        ++count.reads;
        // Done: its reads made, or a read that failed, which ends the test as soon.
        if (!reported && (failed != 0 || (count.reads >= kReads && count.sets_seen >= kSets))) {
          reported = write(done[1], "x", 1) == 1;
        }
      }
      if (failed != 0) return failed;
      return write(counts[1], &count, sizeof count) == sizeof count ? 0 : 30;
    }));
  }
  close(counts[1]);
  close(done[1]);
  pid_t writer = StartChild([&] {
    // A bound for a machine that cannot run them at all, not a measure.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int finished = 0;
    for (std::uint64_t n = 1; finished < kReaders; ++n) {
      if (WriteSet(n) != ERROR_SUCCESS) return 1;
      char byte;
      while (read(done[0], &byte, 1) == 1) ++finished;
      if (std::chrono::steady_clock::now() > give_up) return 2;
    }
    return 0;
  });
  EXPECT_EQ(WaitForChild(writer), 0) << "2: the readers did not make their reads";
  close(stop[1]);
  for (std::size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE("reader " + std::to_string(i));
    EXPECT_EQ(WaitForChild(readers[i]), 0)
        << "1x: " << kSetReads << "; 20: an older set than before";
  }
  for (std::size_t i = 0; i < readers.size(); ++i) {
    ReaderCount count;
    ASSERT_EQ(read(counts[0], &count, sizeof count), static_cast<ssize_t>(sizeof count));
    EXPECT_GE(count.reads, kReads);
    EXPECT_GE(count.sets_seen, kSets);
  }
  close(stop[0]);
  close(counts[0]);
  close(done[0]);
}

// A hive that holds commits but whose first publication never completed (its writer died in it,
// or its disk was full) is no empty hive to the users who may not write it: they are told that
// nothing is published yet, and see the hive once a writer publishes it.
TEST_F(PublishedCopiesTest, AHiveNeverPublishedIsRefusedNotEmpty) {
  struct Case {
    const char* what;
    std::uint64_t sequence;  // as the first publication left the page
  } const cases[] = {{"its page made, nothing begun", 0}, {"its writer killed in it", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RootWritesSet(1), 0);
    ASSERT_TRUE(WritePublishedSequence(machine_folder(), c.sequence));
    EXPECT_EQ(RunInChild([] {
                if (!DropRoot()) return 100;
                std::wstring text;
                LONG status = ReadText(HKEY_LOCAL_MACHINE, kKey, L"A", &text);
                return status == ERROR_ACCESS_DENIED ? 0 : 1;
              }),
              0);
    // Any opening by a writer publishes it.
    ASSERT_EQ(RunInChild([] {
                std::wstring text;
                return ReadText(HKEY_LOCAL_MACHINE, kKey, L"A", &text) == ERROR_SUCCESS ? 0 : 1;
              }),
              0);
    EXPECT_EQ(RunInChild([] {
                if (!DropRoot()) return 100;
                HKEY key = nullptr;
                if (OpenKey(HKEY_LOCAL_MACHINE, kKey, &key) != ERROR_SUCCESS) return 1;
                std::uint64_t n = 0;
                return ReadSet(key, &n) == kWhole && n == 1 ? 0 : 2;
              }),
              0);
  }
}

// An earlier version published snapshot.mdb and its generation, which its readers map. The first
// writer of this version removes them and raises that generation, so that such a reader notices
// and fails rather than go on with a copy that nobody updates; this version's readers read on.
TEST_F(PublishedCopiesTest, AnEarlierVersionsPublishedFilesAreRetired) {
  namespace fs = std::filesystem;
  const std::string folder = machine_folder();
  const char* earlier_copies[] = {"snapshot.mdb", "snapshot.old", "snapshot.mdb.new",
                                  "snapshot.old.new"};
  for (const char* name : earlier_copies) {
    fs::copy_file(folder + "/data.mdb", folder + "/" + name);
    ASSERT_EQ(chmod((folder + "/" + name).c_str(), 0644), 0);
  }
  const std::string generation_path = folder + "/generation";
  int generation = open(generation_path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(generation, 0);
  ASSERT_EQ(fchmod(generation, 0644), 0);
  std::vector<char> page(4096, 0);
  const std::uint64_t earlier = 7;
  std::memcpy(page.data(), &earlier, sizeof earlier);
  ASSERT_EQ(pwrite(generation, page.data(), page.size(), 0), static_cast<ssize_t>(page.size()));

  ASSERT_EQ(RootWritesSet(1), 0);
  for (const char* name : earlier_copies) EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
  EXPECT_FALSE(fs::exists(generation_path));
  std::uint64_t raised = 0;
  EXPECT_EQ(pread(generation, &raised, sizeof raised, 0), static_cast<ssize_t>(sizeof raised));
  EXPECT_EQ(raised, earlier + 1);
  close(generation);
  EXPECT_EQ(RunInChild([] {
              HKEY key = nullptr;
              if (int failed = OpenAsReader(&key)) return failed;
              std::uint64_t n = 0;
              if (SetRead read = ReadSet(key, &n); read != kWhole) return 10 + read;
              return n == 1 ? 0 : 20;
            }),
            0);
}

}  // namespace
}  // namespace orvanta::testing
