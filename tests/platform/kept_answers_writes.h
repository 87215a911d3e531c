// The writes of the differential test of kept answers: a sequence drawn from a seed, of values
// set, changed and removed and of keys made and removed in the trees that its readers ask about
// (kept_answers_questions.h), in both roots, made by another process.
#ifndef ORVANTA_TESTS_PLATFORM_KEPT_ANSWERS_WRITES_H_
#define ORVANTA_TESTS_PLATFORM_KEPT_ANSWERS_WRITES_H_

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "orvanta/platform.h"
#include "platform/registry_changes.h"
#include "tests/platform/kept_answers_questions.h"

namespace orvanta::testing {

// One commit of changes to one root.
struct Commit {
  HKEY root;
  std::vector<platform::Change> changes;
  // Made with LMDB alone, as an earlier version's writer would (no change record, and no
  // publication in the machine root): the value "v" of the key at changes[0].path set to this
  // text, when that key is there.
  bool by_lmdb_alone = false;
  std::wstring text;
};

// What a writer commits between two rounds of questions.
struct WriteStep {
  std::vector<Commit> commits;
  // Commits made after them that change none of the keys asked about: enough of them leave
  // every reader of that root further behind than the change records reach.
  std::uint64_t then_elsewhere = 0;
  HKEY elsewhere_root = HKEY_CURRENT_USER;

  std::string Describe() const;
};

class RandomWrites {
 public:
  explicit RandomWrites(std::uint64_t seed) : random_(seed) {}

  // Every key of both trees, with values: what the readers first find.
  static WriteStep Layout();
  // The next step: mostly a commit or a few, now and then none. Some leave more commits behind
  // than the change records reach, at least one in each root in the first kStepsToFallBehind
  // steps.
  WriteStep Next();
  static constexpr int kStepsToFallBehind = 40;

 private:
  std::uint64_t Below(std::uint64_t n) { return random_() % n; }
  Commit RandomCommit(HKEY root);
  platform::Change RandomChange(const AskedTree& tree);
  std::vector<BYTE> RandomData(DWORD* type);

  std::mt19937_64 random_;
  int steps_ = 0;
  bool wide_tree_[2] = {false, false};  // per root: the tree of more keys than a record lists
  HKEY last_run_ = nullptr;             // the root of the last step's run, unless it was a second
};

// Makes the step's commits in another process, to the hives of the store in `folder`; 0 when all
// were made.
int MakeInChild(const WriteStep& step, const std::string& folder);

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_PLATFORM_KEPT_ANSWERS_WRITES_H_
