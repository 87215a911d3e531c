// What a hive holds, as an import compares its file with it: keys by path, values by name. A view
// over a transaction reads and changes the hive itself; a dry run's view keeps the changes it is
// told of in memory, over a read transaction, so that each change of a file is compared with what
// the changes before it would have made.
#ifndef ORVANTA_TOOLS_ORVREG_STORE_VIEW_H_
#define ORVANTA_TOOLS_ORVREG_STORE_VIEW_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "orvanta/platform.h"
#include "platform/store/batch.h"
#include "platform/store/tx.h"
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

  // Makes `change` part of what the view holds.
  virtual LONG Apply(const orvanta::store::Change& change) = 0;
};

// The hive as one transaction sees it, its own changes included. Apply needs a write transaction.
class TxView : public StoreView {
 public:
  explicit TxView(orvanta::store::Tx& tx) : tx_(tx) {}

  LONG FindKey(const std::wstring& path, bool* found) override;
  LONG FindValue(const std::wstring& path, const std::wstring& name, bool* found,
                 RegValue* value) override;
  LONG Apply(const orvanta::store::Change& change) override;

 private:
  // The key at `path`, remembered while the view is unchanged: a file's values come key by key.
  LONG Resolve(const std::wstring& path, bool* found, std::uint64_t* id);

  orvanta::store::Tx& tx_;
  std::wstring resolved_path_;
  std::optional<std::uint64_t> resolved_id_;  // empty: the key was missing
  bool resolved_ = false;
};

// `base` as it would be after the changes applied to this view, which leave `base` untouched.
class DryRunView : public StoreView {
 public:
  explicit DryRunView(StoreView& base) : base_(base) {}

  LONG FindKey(const std::wstring& path, bool* found) override;
  LONG FindValue(const std::wstring& path, const std::wstring& name, bool* found,
                 RegValue* value) override;
  LONG Apply(const orvanta::store::Change& change) override;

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
