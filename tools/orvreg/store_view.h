// What a root holds, as an import compares its file with it: keys by path, values by name. The
// registry's view reads the root as it is now; a dry run's view keeps the changes it is told of in
// memory, over it, so that each change of a file is compared with what the changes before it
// would have made.
#ifndef ORVANTA_TOOLS_ORVREG_STORE_VIEW_H_
#define ORVANTA_TOOLS_ORVREG_STORE_VIEW_H_

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "orvanta/platform.h"
#include "platform/registry_changes.h"
#include "tools/orvreg/reg_file.h"

namespace orvreg {

class StoreView {
 public:
  virtual ~StoreView() = default;

  // Whether the key at `path` (below the root) exists.
  virtual LONG FindKey(const std::wstring& path, bool* found) = 0;

  // The value `name` of the key at `path`; `*found` false when the key or the value is missing.
  virtual LONG FindValue(const std::wstring& path, const std::wstring& name, bool* found,
                         RegValue* value) = 0;
};

// A root through the registry operations. A file's values come key by key, so the key last found
// stays open, and its values are read ahead together when the first of them is looked up: the
// values of one key are compared as one state of it.
class RegistryView : public StoreView {
 public:
  explicit RegistryView(HKEY root) : root_(root) {}
  ~RegistryView() override;
  RegistryView(const RegistryView&) = delete;
  RegistryView& operator=(const RegistryView&) = delete;

  LONG FindKey(const std::wstring& path, bool* found) override;
  LONG FindValue(const std::wstring& path, const std::wstring& name, bool* found,
                 RegValue* value) override;

 private:
  void Close();

  HKEY root_;
  std::optional<std::wstring> open_path_;  // the key last looked up; `key_` null: it was missing
  HKEY key_ = nullptr;
  bool read_ahead_ = false;
};

// `base` as it would be after the changes applied to this view, which leave `base` untouched.
class DryRunView : public StoreView {
 public:
  explicit DryRunView(StoreView& base) : base_(base) {}

  LONG FindKey(const std::wstring& path, bool* found) override;
  LONG FindValue(const std::wstring& path, const std::wstring& name, bool* found,
                 RegValue* value) override;

  // Makes `change` part of what the view holds.
  void Apply(const orvanta::platform::Change& change);

 private:
  // A key the changes touched, or one on the way to such a key, by folded name.
  struct Node {
    enum class State { kAsStored, kPresent, kAbsent };
    State state = State::kAsStored;
    bool replaced = false;  // deleted once: what the base holds at and below it no longer counts
    std::map<std::wstring, std::optional<RegValue>> values;  // empty optional: deleted
    std::map<std::wstring, std::unique_ptr<Node>> children;
  };

  // The node of `path` and whether the base still counts there; null when no change reached it.
  Node* Find(const std::wstring& path, bool* base_counts);
  // The node of `path`, made (as stored) where missing.
  Node* Make(const std::wstring& path);
  // Marks the key at `path` and every key above it present.
  Node* MakePresent(const std::wstring& path);

  StoreView& base_;
  Node root_;
};

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_STORE_VIEW_H_
