// The editor/user arbitration across real processes, on both platforms.
#include "orvanta/arbitration.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/devices/arbitration_test.h"
#include "tests/devices/participant.h"
#if defined(_WIN32)
#include "tests/support/new_process.h"
#else
#include "tests/support/child_process.h"
#endif

namespace orvanta::testing {
namespace {

// Runs `body` in a process of its own, so that the markers it takes go away with it.
int InAProcessOfItsOwn(const std::function<int()>& body) {
#if defined(_WIN32)
  return RunInNewProcess(body);
#else
  return RunInChild(body);
#endif
}

// The markers are looked at between Results and Exit, while the participant that took them still
// runs; what it held goes away when it ends.
TEST_F(ArbitrationTest, FreeSystemLetsAUserInAndMarksOnlyTheUser) {
  Participant user({kUser});
  EXPECT_EQ(user.Results(), Results{true});
  EXPECT_TRUE(UserMarkerHeld());
  EXPECT_FALSE(EditorMarkerHeld());
#if !defined(_WIN32)
  EXPECT_TRUE(folder_.locked()) << "cleaners of /tmp must pass the folder over";
#endif
  EXPECT_EQ(user.Exit(), 0);
#if !defined(_WIN32)
  EXPECT_FALSE(folder_.locked());
#endif
}

TEST_F(ArbitrationTest, FreeSystemLetsTheEditorInAndMarksBoth) {
  Participant editor({kEditor});
  EXPECT_EQ(editor.Results(), Results{true});
  // An editor holds the user marker as well as its own, so the user marker alone does not tell who
  // is in; only the editor marker does.
  EXPECT_TRUE(UserMarkerHeld());
  EXPECT_TRUE(EditorMarkerHeld());
  EXPECT_EQ(editor.Exit(), 0);
}

TEST_F(ArbitrationTest, UsersShareAndKeepTheEditorOut) {
  Participant first({kUser});
  ASSERT_EQ(first.Results(), Results{true});
  Participant second({kUser});
  ASSERT_EQ(second.Results(), Results{true});

  EXPECT_FALSE(EnterOnce(kEditor));
  EXPECT_TRUE(UserMarkerHeld());
  EXPECT_FALSE(EditorMarkerHeld());
  // The refused editor changed nothing: users still get in, editors still do not.
  EXPECT_TRUE(EnterOnce(kUser));
  EXPECT_FALSE(EnterOnce(kEditor));
  EXPECT_EQ(first.Exit(), 0);
  EXPECT_EQ(second.Exit(), 0);
}

TEST_F(ArbitrationTest, EditorKeepsUsersAndASecondEditorOut) {
  Participant editor({kEditor});
  ASSERT_EQ(editor.Results(), Results{true});

  EXPECT_FALSE(EnterOnce(kUser));
  EXPECT_FALSE(EnterOnce(kEditor));
  // A process that tries both, in either order, is refused both times.
  Participant both({kUser, kEditor, kUser});
  EXPECT_EQ(both.Results(), (Results{false, false, false}));
  EXPECT_EQ(both.Exit(), 0);
  EXPECT_TRUE(UserMarkerHeld());
  EXPECT_TRUE(EditorMarkerHeld());
  EXPECT_EQ(editor.Exit(), 0);
}

TEST_P(ArbitrationEndingTest, SystemIsFreeAgainWhenTheEditorEnds) {
  // Held by pointer so that reset() destroys the participant before the markers are checked, not
  // at the end of the test.
  auto editor = std::make_unique<Participant>(std::vector<Role>{kEditor});
  ASSERT_EQ(editor->Results(), Results{true});
  ASSERT_FALSE(EnterOnce(kUser));
  End(*editor);
  editor.reset();

#if !defined(_WIN32)
  // The lock files are still there; only held locks count.
  EXPECT_TRUE(std::filesystem::exists(folder_.objects() + "/" + kEditorMarkerName));
  EXPECT_FALSE(folder_.locked());
#endif
  EXPECT_FALSE(UserMarkerHeld());
  EXPECT_FALSE(EditorMarkerHeld());
  EXPECT_TRUE(EnterOnce(kUser));
  EXPECT_TRUE(EnterOnce(kEditor));
}

TEST_P(ArbitrationEndingTest, EditorGetsInOnlyWhenTheLastUserHasEnded) {
  auto first = std::make_unique<Participant>(std::vector<Role>{kUser});
  // This process enters twice as a user but ends only once: its single ending must give up both
  // entries.
  auto second = std::make_unique<Participant>(std::vector<Role>{kUser, kUser});
  ASSERT_EQ(first->Results(), Results{true});
  ASSERT_EQ(second->Results(), (Results{true, true}));

  End(*first);
  first.reset();
  EXPECT_FALSE(EnterOnce(kEditor));
  End(*second);
  second.reset();
  EXPECT_FALSE(UserMarkerHeld());
  EXPECT_TRUE(EnterOnce(kEditor));
}

INSTANTIATE_TEST_SUITE_P(Endings, ArbitrationEndingTest,
                         ::testing::Values(EndingCase{"Exit", Ending::kExit},
                                           EndingCase{"Kill", Ending::kKill}));

// One process makes `calls` in order and `results` holds one answer for each; the two last fields
// are what others get while that process is still in.
struct SequenceCase {
  const char* name;
  std::vector<Role> calls;
  Results results;
  bool user_then;    // what another process's EnterInstrumentUser gives afterwards
  bool editor_then;  // and its EnterInstrumentEditor
};

// Names the case in test listings.
void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class ArbitrationSequenceTest : public ArbitrationTest,
                                public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ArbitrationSequenceTest, OneProcessGetsWhatItsStateAllows) {
  const SequenceCase& sequence = GetParam();
  Participant process(sequence.calls);
  EXPECT_EQ(process.Results(), sequence.results);
  // The user's probe has ended before the editor's starts, so a refused editor is kept out by
  // `process` alone.
  EXPECT_EQ(EnterOnce(kUser), sequence.user_then);
  EXPECT_EQ(EnterOnce(kEditor), sequence.editor_then);
  EXPECT_EQ(process.Exit(), 0);
}

// Entering twice is not symmetric: UserTwice gives true, true, but EditorTwice gives true, false,
// since an editor already in counts even against its own process. In every sequence the first call
// succeeds and the process stays in, so another editor is refused each time.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ArbitrationSequenceTest,
    ::testing::Values(SequenceCase{"UserThenEditor", {kUser, kEditor}, {true, false}, true, false},
                      SequenceCase{"EditorThenUser", {kEditor, kUser}, {true, false}, false, false},
                      SequenceCase{"UserTwice", {kUser, kUser}, {true, true}, true, false},
                      SequenceCase{"EditorTwice", {kEditor, kEditor}, {true, false}, false, false},
                      SequenceCase{"EditorThenUserThenEditor",
                                   {kEditor, kUser, kEditor},
                                   {true, false, false},
                                   false,
                                   false}));

TEST_F(ArbitrationTest, ThreadsOfOneProcessLetInOnlyOneEditor) {
  EXPECT_EQ(InAProcessOfItsOwn([] {
              // Even numbers call as editors and odd ones as users, 8 of each.
              constexpr int kThreads = 16;
              // Threads spin on this until all 16 exist; otherwise the early ones could finish
              // their calls before the late ones started.
              std::atomic<bool> go{false};
              std::atomic<int> editors{0};
              std::atomic<int> users{0};
              std::vector<std::thread> threads;
              for (int i = 0; i < kThreads; ++i) {
                // `i` is copied because the loop goes on changing it; the rest is shared by
                // reference and outlives the threads, which are joined below.
                threads.emplace_back([&, i] {
                  while (!go.load()) std::this_thread::yield();
                  if (i % 2 == 0 ? EnterInstrumentEditor() : EnterInstrumentUser()) {
                    ++(i % 2 == 0 ? editors : users);
                  }
                });
              }
              go = true;
              for (std::thread& thread : threads) thread.join();
              // Either the editor came first and is alone, or users came first and no editor got
              // in.
              if (editors.load() == 1 && users.load() == 0) return 0;
              if (editors.load() == 0 && users.load() == kThreads / 2) return 0;
              // The exit code tells what went wrong: 12 is two editors in, 11 one editor beside
              // users, 10 no editor and fewer than 8 users.
              return 10 + editors.load();
            }),
            0);
}

TEST_F(ArbitrationTest, RaceOfManyProcessesNeverPutsAnEditorBesideAnyone) {
#if defined(_WIN32)
  // There each process is the test program started afresh, which costs far more than a fork.
  constexpr int kProcesses = 8;
  constexpr int kRounds = 6;
#else
  constexpr int kProcesses = 32;
  constexpr int kRounds = 20;
#endif
  // A fixed seed gives the same roles in every run; only the timing of the processes varies.
  std::mt19937 random(20261222);
  int editor_rounds = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Round 0 has only editors; the others mix in a few editors at random places.
    std::vector<Role> roles(kProcesses, round == 0 ? kEditor : kUser);
    // Gives 1 to 6 draws. Two draws may hit the same place, so a round can have fewer editors than
    // this; the counts below therefore go by `roles`.
    size_t extra_editors = round == 0 ? 0 : 1 + random() % 6;
    for (size_t i = 0; i < extra_editors; ++i) roles[random() % roles.size()] = kEditor;

    // Declared before `processes`, so it is destroyed after the participants that were given its
    // address. It is released only once all of them are made, to have them compete.
    StartGate gate;
    ASSERT_TRUE(gate.ok());
    std::vector<std::unique_ptr<Participant>> processes;
    for (Role role : roles) {
      processes.push_back(std::make_unique<Participant>(std::vector{role}, &gate));
    }
    gate.Release();

    int editors_in = 0;
    int users_in = 0;
    int users = 0;
    // All results are read before anyone is told to exit: an editor that left early could let a
    // late process in and blur the count.
    for (int i = 0; i < kProcesses; ++i) {
      Results results = processes[static_cast<size_t>(i)]->Results();
      ASSERT_EQ(results.size(), 1u) << "round " << round << ", process " << i;
      bool editor = roles[static_cast<size_t>(i)] == kEditor;
      users += editor ? 0 : 1;
      (editor ? editors_in : users_in) += results[0] ? 1 : 0;
    }
    // Everyone who got in is still in here. Either one editor alone, or every user and no editor.
    if (editors_in > 0) {
      EXPECT_EQ(editors_in, 1) << "round " << round;
      EXPECT_EQ(users_in, 0) << "round " << round;
      ++editor_rounds;
    } else {
      EXPECT_EQ(users_in, users) << "round " << round;
      // With only editors and none let in, the line above would compare 0 with 0 and pass; this
      // makes that round fail.
      EXPECT_GT(users, 0) << "round " << round;
    }
    for (auto& process : processes) EXPECT_EQ(process->Exit(), 0);
    // An editor holds this marker too, so its absence shows that the round left nobody in and the
    // next starts free.
    EXPECT_FALSE(UserMarkerHeld()) << "round " << round;
  }
  EXPECT_GE(editor_rounds, 1);  // round 0 at least
}

}  // namespace
}  // namespace orvanta::testing
