#include "tools/orvreg/store_view.h"

#include <string_view>
#include <utility>

#include "platform/store/key_path.h"
#include "platform/store/records.h"
#include "platform/text/fold.h"

namespace orvreg {
namespace {

using orvanta::store::Change;
using orvanta::store::KeyPath;
using orvanta::store::kRootKeyId;
using orvanta::store::Utf16Name;

// The form the store compares names in, so that the dry run finds what the hive would find.
std::wstring Folded(std::wstring_view name) {
  std::wstring folded(name);
  for (wchar_t& c : folded) {
    if (c < 0x10000) c = static_cast<wchar_t>(orvanta::text::FoldUnit(static_cast<char16_t>(c)));
  }
  return folded;
}

// Calls `step(folded component)` for each component of a key path.
template <typename Step>
void ForEachComponent(const std::wstring& path, Step&& step) {
  std::wstring_view rest = path;
  while (!rest.empty()) {
    std::size_t cut = rest.find(L'\\');
    step(Folded(rest.substr(0, cut)));
    rest = cut == std::wstring_view::npos ? std::wstring_view() : rest.substr(cut + 1);
  }
}

}  // namespace

LONG TxView::Resolve(const std::wstring& path, bool* found, std::uint64_t* id) {
  if (!resolved_ || path != resolved_path_) {
    KeyPath key_path;
    if (LONG status = KeyPath::Parse(path.c_str(), &key_path)) return status;
    std::uint64_t key = 0;
    LONG status = tx_.Resolve(kRootKeyId, key_path, &key);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    resolved_id_.reset();
    if (status == ERROR_SUCCESS) resolved_id_ = key;
    resolved_path_ = path;
    resolved_ = true;
  }
  *found = resolved_id_.has_value();
  if (*found) *id = *resolved_id_;
  return ERROR_SUCCESS;
}

LONG TxView::FindKey(const std::wstring& path, bool* found) {
  std::uint64_t id = 0;
  return Resolve(path, found, &id);
}

LONG TxView::FindValue(const std::wstring& path, const std::wstring& name, bool* found,
                       RegValue* value) {
  std::uint64_t id = 0;
  if (LONG status = Resolve(path, found, &id); status != ERROR_SUCCESS || !*found) return status;
  Utf16Name stored_name;
  if (LONG status = orvanta::store::ParseValueName(name.c_str(), &stored_name)) return status;
  orvanta::store::ValueView stored;
  LONG status = tx_.GetValue(id, stored_name.view(), &stored);
  *found = status == ERROR_SUCCESS;
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  value->name = name;
  value->type = stored.type;
  value->data.assign(stored.data, stored.data + stored.size);
  return ERROR_SUCCESS;
}

LONG TxView::Apply(const Change& change) {
  resolved_ = false;
  return orvanta::store::ApplyChange(tx_, change);
}

DryRunView::Node* DryRunView::Find(const std::wstring& path, bool* base_counts) {
  Node* node = &root_;
  *base_counts = true;
  ForEachComponent(path, [&](const std::wstring& component) {
    if (node == nullptr) return;
    auto child = node->children.find(component);
    node = child == node->children.end() ? nullptr : child->second.get();
    if (node != nullptr && node->replaced) *base_counts = false;
  });
  return node;
}

DryRunView::Node* DryRunView::Make(const std::wstring& path) {
  Node* node = &root_;
  ForEachComponent(path, [&](const std::wstring& component) {
    std::unique_ptr<Node>& child = node->children[component];
    if (child == nullptr) child = std::make_unique<Node>();
    node = child.get();
  });
  return node;
}

DryRunView::Node* DryRunView::MakePresent(const std::wstring& path) {
  Node* node = &root_;
  ForEachComponent(path, [&](const std::wstring& component) {
    std::unique_ptr<Node>& child = node->children[component];
    if (child == nullptr) child = std::make_unique<Node>();
    node = child.get();
    node->state = Node::State::kPresent;
  });
  return node;
}

LONG DryRunView::FindKey(const std::wstring& path, bool* found) {
  bool base_counts = true;
  const Node* node = Find(path, &base_counts);
  if (node != nullptr && node->state != Node::State::kAsStored) {
    *found = node->state == Node::State::kPresent;
    return ERROR_SUCCESS;
  }
  *found = false;
  return base_counts ? base_.FindKey(path, found) : ERROR_SUCCESS;
}

LONG DryRunView::FindValue(const std::wstring& path, const std::wstring& name, bool* found,
                           RegValue* value) {
  bool base_counts = true;
  const Node* node = Find(path, &base_counts);
  if (node != nullptr) {
    auto changed = node->values.find(Folded(name));
    if (changed != node->values.end()) {
      *found = changed->second.has_value();
      if (*found) *value = *changed->second;
      return ERROR_SUCCESS;
    }
  }
  if (LONG status = FindKey(path, found); status != ERROR_SUCCESS || !*found) return status;
  *found = false;
  return base_counts ? base_.FindValue(path, name, found, value) : ERROR_SUCCESS;
}

LONG DryRunView::Apply(const Change& change) {
  switch (change.kind) {
    case Change::Kind::kCreateKey:
      MakePresent(change.path);
      return ERROR_SUCCESS;
    case Change::Kind::kDeleteTree: {
      Node* node = Make(change.path);
      node->state = Node::State::kAbsent;
      node->replaced = true;
      node->values.clear();
      node->children.clear();
      return ERROR_SUCCESS;
    }
    case Change::Kind::kSetValue:
      MakePresent(change.path)->values[Folded(change.name)] =
          RegValue{change.name, change.type, change.data};
      return ERROR_SUCCESS;
    case Change::Kind::kDeleteValue:
      Make(change.path)->values[Folded(change.name)].reset();
      return ERROR_SUCCESS;
  }
  return ERROR_INVALID_PARAMETER;
}

}  // namespace orvreg
