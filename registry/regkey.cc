// The key object's identity, its open and close discipline and its life.
#include "orvanta/regkey.h"

#include "platform/failure_boundary.h"
#include "platform/registry.h"
#include "registry/key_frame.h"
#include "registry/process_strings.h"

// A constructor, copy or Init that runs out of memory leaves the object not valid.
using orvanta::AtBoundary;

namespace {

bool IsKnownRoot(HKEY root) { return root == HKEY_LOCAL_MACHINE || root == HKEY_CURRENT_USER; }

// RegCreateKeyExW's class argument, always empty.
wchar_t g_no_class[] = L"";

}  // namespace

CKRegKey::CKRegKey(int save_on_destroy) : save_on_destroy_(save_on_destroy) {}

CKRegKey::CKRegKey(HKEY root, const wchar_t* path, int create, int save_on_destroy)
    : save_on_destroy_(save_on_destroy) {
  AtBoundary([&] {
    if (IsKnownRoot(root)) Init(root, path, create);
  });
}

CKRegKey::CKRegKey(HKEY root, unsigned int string_id, int create, int save_on_destroy)
    : save_on_destroy_(save_on_destroy) {
  AtBoundary([&] {
    CString path;
    if (IsKnownRoot(root) && LoadTableString(string_id, path)) Init(root, path, create);
  });
}

CKRegKey::CKRegKey(CKRegKey& parent, const wchar_t* path, int create, int save_on_destroy)
    : save_on_destroy_(save_on_destroy) {
  AtBoundary([&] { Init(parent, path, create); });
}

CKRegKey::CKRegKey(CKRegKey& parent, unsigned int string_id, int create, int save_on_destroy)
    : save_on_destroy_(save_on_destroy) {
  AtBoundary([&] {
    CString path;
    LoadTableString(string_id, path);  // an entry that cannot be loaded leaves the path empty
    Init(parent, path, create);
  });
}

CKRegKey::CKRegKey(const CKRegKey& other) {
  AtBoundary([&] { CopyFrom(other); });
}

CKRegKey& CKRegKey::operator=(const CKRegKey& other) {
  ReleaseHandle();
  // A key assigned to itself already is what the assignment asks for, closed; taking the steps
  // in order would destroy its parent copy before copying it.
  if (this == &other) return *this;
  // The source may be part of this key's own chain, so copy it whole before anything here goes.
  CKRegKey copy(other);
  valid_ = 0;  // until the copy is taken whole; running out of memory leaves the target not valid
  AtBoundary([&] {
    CopyFlags(copy);
    parent_ = std::move(copy.parent_);
  });
  return *this;
}

CKRegKey::~CKRegKey() { ReleaseHandle(); }

int CKRegKey::Save() { return 0; }

void CKRegKey::CopyFrom(const CKRegKey& other) {
  // The parent chain first, so that a copy cut short by a lack of memory takes no flags.
  std::unique_ptr<CKRegKey> parent;
  if (!other.root_based_ && other.parent_ != nullptr) {
    parent = std::make_unique<CKRegKey>(*other.parent_);
  }
  CopyFlags(other);
  parent_ = std::move(parent);
}

void CKRegKey::CopyFlags(const CKRegKey& other) {
  name_ = other.name_;  // first: should it run out of memory, nothing else was taken
  valid_ = other.valid_;
  initialised_ = other.initialised_;
  save_on_destroy_ = other.save_on_destroy_;
  hidden_open_ = other.hidden_open_;
  root_based_ = other.root_based_;
  root_ = other.root_;
}

void CKRegKey::ReleaseHandle() {
  hidden_open_ = 0;  // whatever opened the handle, no closing step is owed for it any more
  if (handle_ == nullptr) return;
  RegCloseKey(handle_);
  handle_ = nullptr;
}

int CKRegKey::Init(HKEY root, const wchar_t* path, int create) {
  ReleaseHandle();
  parent_.reset();
  if (!IsKnownRoot(root)) return 0;
  return AtBoundary(0, [&] {
    valid_ = 0;  // until the check: a name that cannot be made leaves the object not valid
    // RootBasedPath's rule, built in place: a key object is made for every getter, and a
    // temporary string would cost it an allocation.
    if (path != nullptr && *path != L'\0') {
      name_ = orvanta::registry::TopRegistryKey().c_str();
      name_ += path;
    } else {
      name_ = orvanta::registry::kDefaultProductKey;
    }
    root_based_ = 1;
    root_ = root;
    return CheckExists(create);
  });
}

int CKRegKey::Init(CKRegKey& parent, const wchar_t* path, int create) {
  ReleaseHandle();
  if (!parent.IsValid()) return 0;
  return AtBoundary(0, [&] {
    // The copy comes first: the parent may be this very object, whose name is about to change.
    auto copy = std::make_unique<CKRegKey>(parent);
    valid_ = 0;  // until the check, as above
    root_based_ = 0;
    root_ = nullptr;
    name_ = path;  // a null path gives an empty name
    parent_ = std::move(copy);
    return CheckExists(create);
  });
}

int CKRegKey::CheckExists(int create) {
  // Found without a handle of its own; only a key that had to be made leaves one, closed here.
  int exists = orvanta::registry::KeyFrame::Exists(*this);
  if (!exists && create) exists = Create();
  initialised_ = 1;
  valid_ = exists;
  if (exists) Close();
  return exists;
}

int CKRegKey::Open(DWORD access) {
  if (handle_ != nullptr) return 1;
  if (root_based_) {
    if (RegOpenKeyExW(root_, name_, 0, access, &handle_) == ERROR_SUCCESS) return 1;
    handle_ = nullptr;
    valid_ = 0;
    return 0;
  }
  if (parent_ == nullptr) return 0;
  if (!parent_->HiddenOpen(access)) return 0;  // an ancestor's failure leaves this key as it was
  bool opened = RegOpenKeyExW(parent_->handle_, name_, 0, access, &handle_) == ERROR_SUCCESS;
  if (!opened) handle_ = nullptr;
  bool parent_closed = parent_->HiddenClose() != 0;
  if (opened && parent_closed) return 1;
  ReleaseHandle();
  valid_ = 0;
  return 0;
}

int CKRegKey::Create() {
  if (handle_ != nullptr) return 1;
  constexpr DWORD kAccess = KEY_READ | KEY_WRITE;
  if (root_based_) {
    if (RegCreateKeyExW(root_, name_, 0, g_no_class, REG_OPTION_NON_VOLATILE, kAccess, nullptr,
                        &handle_, nullptr) == ERROR_SUCCESS) {
      return 1;
    }
    handle_ = nullptr;
    return 0;
  }
  if (parent_ == nullptr) return 0;
  if (!parent_->HiddenOpen(kAccess)) return 0;
  bool created = RegCreateKeyExW(parent_->handle_, name_, 0, g_no_class, REG_OPTION_NON_VOLATILE,
                                 kAccess, nullptr, &handle_, nullptr) == ERROR_SUCCESS;
  if (!created) handle_ = nullptr;
  if (!parent_->HiddenClose()) {
    ReleaseHandle();  // a result of 0 holds no handle
    return 0;
  }
  return created ? 1 : 0;
}

int CKRegKey::Close() {
  if (!IsValid()) return 0;
  if (handle_ == nullptr) return 1;
  if (RegCloseKey(handle_) != ERROR_SUCCESS) return 0;
  handle_ = nullptr;
  if (!root_based_ && parent_ != nullptr && parent_->handle_ != nullptr) parent_->Close();
  return 1;
}

int CKRegKey::IsValid() { return initialised_ ? valid_ : 0; }

int CKRegKey::HiddenOpen(DWORD access) {
  if (!IsValid()) return 0;
  if (handle_ != nullptr) return 1;
  if (!Open(access)) return 0;
  hidden_open_ = 1;
  return 1;
}

int CKRegKey::HiddenClose() {
  if (hidden_open_ && !Close()) return 0;
  hidden_open_ = 0;
  return 1;
}
