/*
 * Answers whether a key or a value is there, in two layers. The registry layer keeps one handle
 * open and reuses it while the same path is asked for. The dry-run layer records changes in a tree
 * of nodes by folded component; a lookup reads that tree first and goes on to the base only where
 * the tree has no answer and no deletion on the path has cut the base off. Changes must be applied
 * in the order they would take effect, since a later one overwrites or clears what an earlier one
 * recorded.
 */
#include "tools/orvreg/store_view.h"

#include <string_view>
#include <utility>

#include "platform/key_reading.h"
#include "platform/registry.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/key_reader.h"

namespace orvreg {
namespace {

using orvanta::platform::Change;

// The form the store compares names in, so that the dry run finds what the hive would find.
std::wstring Folded(std::wstring_view name) {
  std::wstring folded(name);
  for (wchar_t& c : folded) c = FoldedChar(c);
  return folded;
}

// Calls `step(folded component)` for each component of a key path.
template <typename Step>
void ForEachComponent(const std::wstring& path, Step&& step) {
  std::wstring_view rest = path;
  // An empty path takes no step and so stands for the root itself. `A\B\` gives A and B, as
  // nothing is left behind the last backslash; a doubled backslash gives an empty component.
  while (!rest.empty()) {
    std::size_t cut = rest.find(L'\\');
    step(Folded(rest.substr(0, cut)));
    rest = cut == std::wstring_view::npos ? std::wstring_view() : rest.substr(cut + 1);
  }
}

}  // namespace

RegistryView::~RegistryView() { Close(); }

void RegistryView::Close() {
  if (key_ != nullptr) RegCloseKey(key_);
  key_ = nullptr;
  open_path_.reset();
  read_ahead_ = false;
}

LONG RegistryView::FindKey(const std::wstring& path, bool* found) {
  // An unset `open_path_` differs from any path, the empty one too, so the first lookup opens the
  // key.
  if (open_path_ != path) {
    Close();
    LONG status = OpenKey({root_, path}, KEY_QUERY_VALUE, &key_);
    if (status != ERROR_SUCCESS) key_ = nullptr;
    // A missing key is remembered as its path with a null handle. After another failure the path
    // stays unset, so the next lookup tries again.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    open_path_ = path;
  }
  *found = key_ != nullptr;
  return ERROR_SUCCESS;
}

LONG RegistryView::FindValue(const std::wstring& path, const std::wstring& name, bool* found,
                             RegValue* value) {
  if (LONG status = FindKey(path, found); status != ERROR_SUCCESS || !*found) return status;
  if (!read_ahead_) {
    // Only a hint: a key that cannot be read ahead fails its queries below just the same.
    orvanta::platform::ReadValuesAhead(key_);
    read_ahead_ = true;
  }
  LONG status = QueryValue(key_, name, value);
  *found = status == ERROR_SUCCESS;
  // A missing value is an answer, not a failure.
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

DryRunView::Node* DryRunView::Find(const std::wstring& path, bool* base_counts) {
  Node* node = &root_;
  *base_counts = true;
  ForEachComponent(path, [&](const std::wstring& component) {
    if (node == nullptr) return;
    auto child = node->children.find(component);
    node = child == node->children.end() ? nullptr : child->second.get();
    // Once false, the flag stays so: with A deleted, `A\B` may have no node, yet the base must not
    // be asked about it.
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
    // `replaced` is left as it is, so a key deleted and then made again does not get its stored
    // values back.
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
    // A recorded value settles the lookup before the key's state is read; this holds because
    // deleting a tree also clears the values recorded in it.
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

void DryRunView::Apply(const Change& change) {
  switch (change.kind) {
    case Change::Kind::kCreateKey:
      MakePresent(change.path);
      return;
    case Change::Kind::kDeleteTree: {
      Node* node = Make(change.path);
      node->state = Node::State::kAbsent;
      node->replaced = true;
      node->values.clear();
      node->children.clear();
      return;
    }
    case Change::Kind::kSetValue:
      MakePresent(change.path)->values[Folded(change.name)] =
          RegValue{change.name, change.type, change.data};
      return;
    case Change::Kind::kDeleteValue:
      // The empty entry must stay in the map, as it hides the base's value. Make serves here
      // because deleting a value must not create its key.
      Make(change.path)->values[Folded(change.name)].reset();
      return;
  }
}

}  // namespace orvreg
