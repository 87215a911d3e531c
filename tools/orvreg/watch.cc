// orvreg watch KEY [--recursive]: each change below KEY as it happens, until interrupted.
//
// The tool sleeps until the store may have changed (the library's ChangeWatch, admin/admin.h),
// then reads the key again through the registry calls and prints what differs from what it read
// before. Being told to stop (SIGINT or SIGTERM; on Windows Ctrl+C: watch_stop.h) ends it with
// exit code 0.
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin/admin.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/import_plan.h"
#include "tools/orvreg/import_report.h"
#include "tools/orvreg/key_reader.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/store_error.h"
#include "tools/orvreg/watch_stop.h"

namespace orvreg {
namespace {

using orvanta::admin::ChangeWatch;

constexpr const char* kName = "watch";

// What the tool read: each key by its full name, with its values by name.
using Values = std::map<std::wstring, RegValue>;
using Tree = std::map<std::wstring, Values>;

// One walk, key by key; `*vanished` when a key or a value was gone by the time the walk reached it.
LONG WalkTree(const KeyName& top, bool recursive, Tree* tree, bool* vanished) {
  tree->clear();
  *vanished = false;
  LONG failure = ERROR_SUCCESS;
  WalkKeys(
      top, recursive,
      [&](const KeyName& name, const KeyContents& contents) {
        Values& values = (*tree)[name.path];
        for (const RegValue& value : contents.values) values[value.name] = value;
        return true;
      },
      [&](const KeyName&, LONG status) {
        if (status == ERROR_FILE_NOT_FOUND || status == ERROR_KEY_DELETED) {
          *vanished = true;  // left out of the tree
          return true;
        }
        failure = status;
        return false;
      });
  return failure;
}

// What turned `before` into `after`, in key order.
std::vector<RealChange> Differences(HKEY root, const Tree& before, const Tree& after) {
  using Kind = RealChange::Kind;
  std::vector<RealChange> changes;
  auto old_key = before.begin();
  auto new_key = after.begin();
  while (old_key != before.end() || new_key != after.end()) {
    if (new_key == after.end() || (old_key != before.end() && old_key->first < new_key->first)) {
      changes.push_back({Kind::kDeleteKey, root, old_key->first, {}, {}});
      ++old_key;
      continue;
    }
    static const Values kNone;
    bool added = old_key == before.end() || new_key->first < old_key->first;
    if (added) changes.push_back({Kind::kAddKey, root, new_key->first, {}, {}});
    const Values& old_values = added ? kNone : old_key->second;
    for (const auto& [name, value] : new_key->second) {
      auto was = old_values.find(name);
      if (was == old_values.end()) {
        changes.push_back({Kind::kAddValue, root, new_key->first, {}, value});
      } else if (was->second.type != value.type || was->second.data != value.data) {
        changes.push_back({Kind::kChangeValue, root, new_key->first, was->second, value});
      }
    }
    for (const auto& [name, value] : old_values) {
      if (new_key->second.count(name) == 0) {
        changes.push_back({Kind::kDeleteValue, root, new_key->first, value, {}});
      }
    }
    if (!added) ++old_key;
    ++new_key;
  }
  return changes;
}

// Each key is read in a state of its own, so a walk that a commit came in the middle of may hold
// what was never there together: a key without the sub-key that was deleted with it, a key left out
// for a value deleted between listing and reading it. Such a walk shows itself by what vanished
// under it, and is read again until two readings agree (a key that is simply not there vanishes
// the same way each time). Bounded, so that a store that keeps changing cannot hold the watcher.
constexpr int kTreeReadings = 8;

LONG ReadTree(const KeyName& top, bool recursive, Tree* tree) {
  Tree previous;
  bool vanished = false;
  LONG status = WalkTree(top, recursive, tree, &vanished);
  for (int reading = 1; status == ERROR_SUCCESS && vanished && reading < kTreeReadings; ++reading) {
    previous = std::move(*tree);
    status = WalkTree(top, recursive, tree, &vanished);
    if (Differences(top.root, previous, *tree).empty()) break;
  }
  return status;
}

void PrintChanges(const std::vector<RealChange>& changes) {
  if (changes.empty()) return;
  std::string stamp = LocalTimeStamp();
  for (const RealChange& change : changes) {
    std::printf("%s %s\n", stamp.c_str(), ChangeLine(change).c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int RunWatch(const Args& args) {
  KeyName top;
  if (!KeyArgument(kName, args.positional[0], &top)) return kUsage;
  bool recursive = args.Has("--recursive");
  std::string why;
  std::optional<orvanta::admin::StopSignal> stop = WatchStop(&why);
  std::unique_ptr<ChangeWatch> waiter =
      stop ? ChangeWatch::Start(top.root, top.path, *stop, &why) : nullptr;
  if (waiter == nullptr) return Fail(kName, kFailed, why);
  Tree seen;
  if (LONG status = ReadTree(top, recursive, &seen); status && status != ERROR_FILE_NOT_FOUND) {
    ReportStoreError(kName, top, status);
    return kFailed;
  }
  // Changes from here on are printed; scripts may wait for this line before they make one.
  std::fprintf(stderr, "orvreg watch: watching %s\n", Shown(FullName(top)).c_str());
  while (true) {
    switch (waiter->Wait(&why)) {
      case ChangeWatch::Wake::kStop:
        return kOk;
      case ChangeWatch::Wake::kCannotWait:
        return Fail(kName, kFailed, why);
      case ChangeWatch::Wake::kChanged:
        break;
    }
    Tree current;
    LONG status = ReadTree(top, recursive, &current);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      // A hive that is being made may not read yet: look again soon.
      ReportStoreError(kName, top, status);
      waiter->Read(false);
      continue;
    }
    waiter->Read(true);
    PrintChanges(Differences(top.root, seen, current));
    seen = std::move(current);
  }
}

}  // namespace orvreg
