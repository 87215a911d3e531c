#include "tests/platform/kept_answers_writes.h"

#include "platform/store/records/change_records.h"
#include "platform/text/utf16.h"
#include "platform/text/utf8.h"
#include "tests/platform/kept_answers.h"
#include "tests/support/child_process.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {
namespace {

using platform::Change;

const AskedTree& TreeOf(HKEY root) {
  return root == HKEY_LOCAL_MACHINE ? MachineTree() : UserTree();
}

// What SetWithoutChangeRecord returns for a key that is not there.
constexpr int kNoSuchKey = 2;

std::vector<std::wstring> SplitPath(const std::wstring& path) {
  std::vector<std::wstring> names;
  for (std::size_t at = 0;;) {
    std::size_t end = path.find(L'\\', at);
    names.push_back(path.substr(at, end - at));
    if (end == std::wstring::npos) return names;
    at = end + 1;
  }
}

// Both built piece by piece: g++ 12 at -O3 reports a false -Wrestrict on "text" + string.
std::string ChangeText(const Change& change) {
  static const char* const kKinds[] = {"create", "delete-tree", "set", "delete-value"};
  std::string text = kKinds[static_cast<int>(change.kind)];
  text += ' ';
  text += text::ToUtf8(change.path);
  if (change.kind == Change::Kind::kSetValue || change.kind == Change::Kind::kDeleteValue) {
    text += '|';
    text += text::ToUtf8(change.name);
  }
  if (change.kind == Change::Kind::kSetValue) {
    text += " type ";
    text += std::to_string(change.type);
    text += ", ";
    text += std::to_string(change.data.size());
    text += " bytes";
  }
  return text;
}

}  // namespace

std::string WriteStep::Describe() const {
  std::string text;
  for (const Commit& commit : commits) {
    text += commit.root == HKEY_LOCAL_MACHINE ? "machine {" : "user {";
    if (commit.by_lmdb_alone) {
      text += " by LMDB alone: ";
      text += text::ToUtf8(commit.changes[0].path);
      text += "|v = ";
      text += text::ToUtf8(commit.text);
      text += " }\n";
      continue;
    }
    // The keys of a wide commit, by their count.
    constexpr std::size_t kShown = 6;
    for (std::size_t i = 0; i < commit.changes.size() && i < kShown; ++i) {
      text += ' ';
      text += ChangeText(commit.changes[i]);
      text += ';';
    }
    if (commit.changes.size() > kShown) {
      text += " and ";
      text += std::to_string(commit.changes.size() - kShown);
      text += " more;";
    }
    text += " }\n";
  }
  if (then_elsewhere != 0) {
    text += "then ";
    text += std::to_string(then_elsewhere);
    text += elsewhere_root == HKEY_LOCAL_MACHINE ? " commits elsewhere in the machine root\n"
                                                 : " commits elsewhere in the user root\n";
  }
  return text;
}

WriteStep RandomWrites::Layout() {
  WriteStep step;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    Commit commit{root, {}, false, {}};
    for (const std::wstring& key : TreeOf(root).keys) {
      for (const std::wstring& name : TreeOf(root).names) {
        commit.changes.push_back(SetNamed(key, name, key + L":" + name));
      }
    }
    step.commits.push_back(std::move(commit));
  }
  return step;
}

WriteStep RandomWrites::Next() {
  ++steps_;
  WriteStep step;
  std::uint64_t kind = Below(10);
  std::uint64_t commits = kind == 0 ? 0 : kind < 7 ? 1 : 2 + Below(3);
  for (std::uint64_t i = 0; i < commits; ++i) {
    step.commits.push_back(RandomCommit(Below(2) == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE));
  }
  // Further behind than the records reach once in each root early on. Now and then a run of
  // commits a little shorter than the records reach, mostly in the user root, whose commits
  // publish nothing; most of them are followed by another in the next step. A reader that such a
  // run leaves behind, with values read since the last change records it read, has kept answers
  // from a state that the records still reach, after one that they no longer do.
  const bool user_behind = steps_ == kStepsToFallBehind / 2;
  const bool machine_behind = steps_ == kStepsToFallBehind;
  const bool run_again = last_run_ != nullptr && Below(4) != 0;
  if (user_behind || machine_behind) {
    step.elsewhere_root = user_behind ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    step.commits.push_back(RandomCommit(step.elsewhere_root));
    step.then_elsewhere = store::kKeptChangeRecords + 6;
  } else if (run_again || Below(10) == 0) {
    step.elsewhere_root = run_again       ? last_run_
                          : Below(4) == 0 ? HKEY_LOCAL_MACHINE
                                          : HKEY_CURRENT_USER;
    step.then_elsewhere = store::kKeptChangeRecords - Below(12);
  }
  last_run_ = step.then_elsewhere != 0 && !run_again ? step.elsewhere_root : nullptr;
  return step;
}

Commit RandomWrites::RandomCommit(HKEY root) {
  const AskedTree& tree = TreeOf(root);
  Commit commit{root, {}, false, {}};
  if (Below(15) == 0) {
    commit.changes.push_back(
        Make(Change::Kind::kSetValue, tree.keys[Below(tree.keys.size())], L"v"));
    commit.by_lmdb_alone = true;
    commit.text = L"u" + std::to_wstring(Below(1000));
    return commit;
  }
  for (std::uint64_t n = 1 + Below(3); n > 0; --n) commit.changes.push_back(RandomChange(tree));
  // Now and then a commit of more keys than a change record lists: it leaves none.
  bool& wide = wide_tree_[root == HKEY_LOCAL_MACHINE ? 1 : 0];
  if (Below(10) == 0) {
    if (wide) {
      commit.changes.push_back(Make(Change::Kind::kDeleteTree, L"Wide"));
    } else {
      for (int i = 0; i < kBigTreeKeys; ++i) {
        commit.changes.push_back(Make(Change::Kind::kCreateKey, L"Wide\\K" + std::to_wstring(i)));
      }
    }
    wide = !wide;
  }
  return commit;
}

Change RandomWrites::RandomChange(const AskedTree& tree) {
  const std::wstring& key = tree.keys[Below(tree.keys.size())];
  const std::wstring& name = tree.names[Below(tree.names.size())];
  switch (Below(10)) {
    case 0:
      return Make(Change::Kind::kCreateKey, key);
    case 1:
      return Make(Change::Kind::kDeleteTree, key);
    case 2:
    case 3:
      return Make(Change::Kind::kDeleteValue, key, name);
    default: {
      Change change = Make(Change::Kind::kSetValue, key, name);
      change.data = RandomData(&change.type);
      return change;
    }
  }
}

// Mostly short texts, some that read as device types; now and then a number, or bytes too many
// for one query on the stack (over 512) or to be kept (over 1 KiB).
std::vector<BYTE> RandomWrites::RandomData(DWORD* type) {
  static const wchar_t* const kTexts[] = {L"", L"0", L"1", L"3", L"5", L"x"};
  std::uint64_t kind = Below(10);
  if (kind < 3) {
    *type = REG_BINARY;
    std::vector<BYTE> data(kind == 0 ? 4 : kind == 1 ? 700 : 1500);
    for (BYTE& byte : data) byte = static_cast<BYTE>(Below(256));
    if (kind == 0) *type = REG_DWORD;
    return data;
  }
  *type = REG_SZ;
  return TextBytes(kind < 6 ? kTexts[Below(6)] : L"t" + std::to_wstring(Below(1000)));
}

int MakeInChild(const WriteStep& step, const std::string& folder) {
  return RunInChild([&step, &folder] {
    for (const Commit& commit : step.commits) {
      if (!commit.by_lmdb_alone) {
        if (platform::ApplyChanges(commit.root, commit.changes) != ERROR_SUCCESS) return 1;
        continue;
      }
      std::vector<std::u16string> path;
      for (const std::wstring& name : SplitPath(commit.changes[0].path)) {
        path.push_back(text::ToUtf16(name));
      }
      const std::string hive = folder + (commit.root == HKEY_LOCAL_MACHINE ? "/machine" : "/user");
      int made = SetWithoutChangeRecord(hive, path, text::ToUtf16(commit.text));
      if (made != 0 && made != kNoSuchKey) return 2;
    }
    for (std::uint64_t i = 0; i < step.then_elsewhere; ++i) {
      if (platform::ApplyChanges(step.elsewhere_root,
                                 {SetText(L"Elsewhere", std::to_wstring(i))}) != ERROR_SUCCESS) {
        return 3;
      }
    }
    return 0;
  });
}

}  // namespace orvanta::testing
