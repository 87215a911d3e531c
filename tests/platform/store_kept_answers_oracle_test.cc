// Kept answers against the store itself: a seeded random sequence of commits by other processes,
// and after each one the same questions asked by readers that keep answers and by their twins
// that keep none (ORVANTA_KEEP_ANSWERS, platform/store/answer_keeping.h). The twins look every
// answer up, so any answer of a keeping reader that differs from its twin's was kept past a
// change. A failure names the seed; ORVANTA_KEPT_ANSWERS_SEED=<seed> replays it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/hooks/testing.h"
#include "platform/text/utf8.h"
#include "tests/platform/kept_answers_questions.h"
#include "tests/platform/kept_answers_writes.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

constexpr int kSteps = 400;

struct ReaderKind {
  const char* name;
  bool machine;          // asks about the machine root's tree, else the user's
  bool drops_root;       // then reads the machine hive's published copies
  std::uint64_t one_in;  // asked after one step in so many: the fewer, the further behind
  // Mostly values alone: the change records read seldom, answers kept often.
  bool mostly_values;
};

const ReaderKind kReaders[] = {
    {"user hive", false, false, 1, false},
    {"user hive, mostly values", false, false, 1, true},
    {"user hive, mostly values, after one step in three", false, false, 3, true},
    {"user hive, after one step in two", false, false, 2, false},
    {"user hive, after one step in five", false, false, 5, false},
    {"machine hive as root", true, false, 1, false},
    {"machine hive as root, mostly values, after one step in two", true, false, 2, true},
    {"published copies", true, true, 1, false},
    {"published copies, mostly values", true, true, 1, true},
    {"published copies, after one step in three", true, true, 3, false},
};

// What a reader of `kind` is asked next, in tenths.
Asker::Mode NextMode(const ReaderKind& kind, std::mt19937_64& asking) {
  const std::uint64_t tenth = asking() % 10;
  const std::uint64_t values_alone = kind.mostly_values ? 6 : 3;
  if (tenth < values_alone) return Asker::Mode::kValuesAlone;
  return tenth < values_alone + 2 ? Asker::Mode::kRootListingAlone : Asker::Mode::kEverything;
}

std::uint64_t Seed() {
  if (const char* given = std::getenv("ORVANTA_KEPT_ANSWERS_SEED")) {
    return std::strtoull(given, nullptr, 10);
  }
  std::random_device device;
  return (std::uint64_t{device()} << 32) | device();
}

bool ReadFully(int fd, void* data, std::size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    ssize_t got = read(fd, at, size);
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteFully(int fd, const void* data, std::size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = write(fd, at, size);
    if (put <= 0) return false;
    at += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// A thread of its own that runs one job at a time: what a reader keeps is kept per thread, and
// what it learnt of the commits for the whole process, so two of them take turns.
class Worker {
 public:
  Worker() : thread_([this] { Serve(); }) {}
  ~Worker() {
    Run(nullptr);
    thread_.join();
  }

  // Runs `job` there and waits for it; null ends the thread.
  void Run(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = std::move(job);
    pending_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !pending_; });
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_; });
      bool last = job_ == nullptr;
      if (!last) job_();
      pending_ = false;
      changed_.notify_all();
      if (last) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool pending_ = false;
  std::thread thread_;
};

// What a reader is sent: the mode and plan of an ask, or an end.
struct AskMessage {
  bool end;
  Asker::Mode mode;
  std::uint64_t plan;
};

// A reader's process: answers each ask it is sent (Asker::Ask) with the answers' text.
int ServeQuestions(const ReaderKind& kind, bool keep, int asks, int answers) {
  store::testing::KeepAnswers(keep);
  if (kind.drops_root && !DropRoot()) return 100;
  Asker asker(kind.machine ? MachineTree() : UserTree());
  Worker workers[2];
  AskMessage message{};
  while (ReadFully(asks, &message, sizeof message) && !message.end) {
    std::wstring text;
    workers[message.plan % 2].Run([&] { text = asker.Ask(message.mode, message.plan); });
    std::uint64_t bytes = text.size() * sizeof(wchar_t);
    if (!WriteFully(answers, &bytes, sizeof bytes) || !WriteFully(answers, text.data(), bytes)) {
      return 101;
    }
  }
  return 0;
}

// The test's side of a reader.
class Reader {
 public:
  // Every pipe end the test holds: each child closes those that are not its own, so that a
  // reader that ends is an end of file, never a wait.
  Reader(const ReaderKind& kind, bool keep, std::vector<int>* held) {
    int asks[2], answers[2];
    if (pipe(asks) != 0 || pipe(answers) != 0) return;
    const std::vector<int> others = *held;
    pid_ = StartChild([&] {
      for (int fd : others) close(fd);
      close(asks[1]);
      close(answers[0]);
      return ServeQuestions(kind, keep, asks[0], answers[1]);
    });
    close(asks[0]);
    close(answers[1]);
    asks_ = asks[1];
    answers_ = answers[0];
    held->push_back(asks_);
    held->push_back(answers_);
  }

  ~Reader() {
    if (pid_ > 0) Finish();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool Ask(const AskMessage& message) { return WriteFully(asks_, &message, sizeof message); }

  bool Answer(std::wstring* text) {
    std::uint64_t bytes = 0;
    if (!ReadFully(answers_, &bytes, sizeof bytes)) return false;
    text->resize(bytes / sizeof(wchar_t));
    return ReadFully(answers_, text->data(), bytes);
  }

  // Ends it: 0 when it ended well.
  int Finish() {
    Ask(AskMessage{true, Asker::Mode::kEverything, 0});
    close(asks_);
    close(answers_);
    int status = WaitForChild(pid_);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int asks_ = -1;
  int answers_ = -1;
};

// A reader that keeps answers and its twin that keeps none, given the same plans.
struct Twins {
  const ReaderKind& kind;
  Reader keeping;
  Reader looking_up;
  std::string written;  // since they were last asked
};

// The first line where two answers differ, with the question it answers.
std::string FirstDifference(const std::wstring& kept, const std::wstring& looked_up) {
  std::size_t line = 0, at = 0;
  for (;;) {
    std::size_t kept_end = kept.find(L'\n', at), looked_end = looked_up.find(L'\n', at);
    std::wstring a = kept.substr(at, kept_end - at), b = looked_up.substr(at, looked_end - at);
    if (a != b || (kept_end == std::wstring::npos) != (looked_end == std::wstring::npos)) {
      return "line " + std::to_string(line) + "\n  kept:      " + text::ToUtf8(a) +
             "\n  looked up: " + text::ToUtf8(b);
    }
    if (kept_end == std::wstring::npos) return "none";
    at = kept_end + 1;
    ++line;
  }
}

class KeptAnswersOracleTest : public TempStoreTest {};

TEST_F(KeptAnswersOracleTest, EveryKeptAnswerIsTheOneALookupGives) {
  const std::uint64_t seed = Seed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (ORVANTA_KEPT_ANSWERS_SEED replays it)");
  // The published copies' readers are unprivileged users: they need root to drop to one.
  const bool root = geteuid() == 0;
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  ASSERT_EQ(MakeInChild(RandomWrites::Layout(), store_folder()), 0);
  std::vector<int> held;
  std::vector<std::unique_ptr<Twins>> readers;
  for (const ReaderKind& kind : kReaders) {
    if (kind.drops_root && !root) continue;
    readers.push_back(std::unique_ptr<Twins>(
        new Twins{kind, Reader(kind, true, &held), Reader(kind, false, &held), {}}));
  }
  RandomWrites writes(seed);
  std::mt19937_64 asking(seed + 1);
  bool differed = false;
  for (int step = 0; step <= kSteps && !differed; ++step) {
    std::string written = "the layout\n";
    if (step > 0) {
      WriteStep next = writes.Next();
      written = "step " + std::to_string(step) + ":\n" + next.Describe();
      ASSERT_EQ(MakeInChild(next, store_folder()), 0) << written;
    }
    std::vector<Twins*> asked;
    for (const std::unique_ptr<Twins>& twins : readers) {
      twins->written += written;
      if (asking() % twins->kind.one_in != 0) continue;
      const AskMessage ask{false, NextMode(twins->kind, asking), asking()};
      ASSERT_TRUE(twins->keeping.Ask(ask) && twins->looking_up.Ask(ask));
      asked.push_back(twins.get());
    }
    for (Twins* twins : asked) {
      std::wstring kept, looked_up;
      ASSERT_TRUE(twins->keeping.Answer(&kept)) << twins->kind.name << " ended";
      ASSERT_TRUE(twins->looking_up.Answer(&looked_up)) << twins->kind.name << " ended";
      if (kept != looked_up && !differed) {
        ADD_FAILURE() << twins->kind.name << ", after step " << step
                      << ", which the commits since it was last asked brought:\n"
                      << twins->written << "first difference at "
                      << FirstDifference(kept, looked_up);
        differed = true;
      }
      twins->written.clear();
    }
  }
  for (const std::unique_ptr<Twins>& twins : readers) {
    EXPECT_EQ(twins->keeping.Finish(), 0) << twins->kind.name;
    EXPECT_EQ(twins->looking_up.Finish(), 0) << twins->kind.name;
  }
}

}  // namespace
}  // namespace orvanta::testing
