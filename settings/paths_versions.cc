// Installation paths, folders and versions.
#include <atomic>
#include <mutex>

#include "orvanta/settings.h"
#include "platform/failure_boundary.h"
#include "settings/patterns.h"

namespace orvanta::settings {
namespace {

using enum SettingId;

// A path derived from the product path by appending `suffix` to it as stored.
int DerivedPath(const wchar_t* suffix, CString& path) {
  return AtBoundary(0, [&] {
    CString product;
    if (!GetOrvantaPath(product)) return 0;
    path = product + suffix;
    return 1;
  });
}

// A version string read once and then kept for the life of the process. The text is written
// only before `filled` is published and never again, so every reference handed out sees a whole,
// unchanging string; the lock serialises the first fills.
struct VersionCache {
  std::mutex mutex;
  std::atomic<bool> filled{false};
  CString text;
};

// g++ initialises these as constants; clang 14 cannot evaluate libstdc++'s string constructor at
// compile time, so there they are initialised when the library loads, before any caller runs.
VersionCache g_version;
VersionCache g_product_version;
// Handed out while a stored version is empty text, which is not cached but read again next time.
// Returning this rather than the (still empty) cache keeps the cache unwritten while references
// to it are in use.
const CString kEmptyText;

// The slow path of a cached getter: under the lock, unless another thread filled the cache
// meanwhile, read the text with `read` and publish it. Without the memory to fill the cache it
// hands out empty text, and the next call tries again.
template <typename Read>
[[gnu::noinline]] const CString& Fill(VersionCache& cache, Read read) {
  return AtBoundary<const CString&>(kEmptyText, [&]() -> const CString& {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.filled.load(std::memory_order_acquire)) return cache.text;
    CString text = read();
    if (text.IsEmpty()) return kEmptyText;
    cache.text = text;
    cache.filled.store(true, std::memory_order_release);
    return cache.text;
  });
}

}  // namespace
}  // namespace orvanta::settings

using orvanta::settings::DerivedPath;
using orvanta::settings::Get;
using orvanta::settings::Row;
using orvanta::settings::Set;
using enum orvanta::settings::SettingId;

int GetOrvantaPath(CString& path) { return Get<kOrvantaPath>(path); }

int GetOrvantaSystemPath(CString& path) { return DerivedPath(L"\\System", path); }
int GetOrvantaProgramPath(CString& path) {
  return DerivedPath(orvanta::settings::kProgramsFolder, path);
}
int GetOrvantaTempPath(CString& path) { return DerivedPath(L"\\system\\temp", path); }
int GetOrvantaHTMLHelpFile(CString& path) {
  return DerivedPath(L"\\System\\Programs\\orvanta.chm", path);
}
int GetPentrelHelpFile(CString& path) {
  return DerivedPath(L"\\System\\Programs\\Pentrel.HLP", path);
}

int GetOrvantaMethodPath(CString& path) { return Get<kMethodsFolder>(path); }
int GetOrvantaDataPath(CString& path) { return Get<kDataFolder>(path); }
int GetOrvantaTemplatesPath(CString& path) { return Get<kTemplatesFolder>(path); }
int SetOrvantaMethodPath(CString path) { return Set<kMethodsFolder>(path); }
int SetOrvantaDataPath(CString path) { return Set<kDataFolder>(path); }
int SetOrvantaTemplatesPath(CString path) { return Set<kTemplatesFolder>(path); }

int GetTabulexProgramPathName(CString& path) {
  return orvanta::AtBoundary(0, [&] { return orvanta::settings::GetProgramPathName(path); });
}
int GetTabulexTemplateExtension(CString& extension) {
  return Get<kTabulexTemplateExtension>(extension);
}
int GetTabulexTemplateFilter(CString& filter) { return Get<kTabulexTemplateFilter>(filter); }

const CString& GetOrvantaVersionString() {
  using orvanta::settings::g_version;
  if (g_version.filled.load(std::memory_order_acquire)) return g_version.text;
  return orvanta::settings::Fill(g_version, [] {
    CString text;
    Get<kVersion>(text);  // "(Engineering)" when missing
    return text;
  });
}

const CString& GetOrvantaProductVersionStr() {
  using orvanta::settings::g_product_version;
  if (g_product_version.filled.load(std::memory_order_acquire)) return g_product_version.text;
  return orvanta::settings::Fill(g_product_version, [] {
    CString text;
    Get<kProductVersion>(text);  // a copy of the version when missing
    return text;
  });
}

CString GetPlinthPath() {
  CString path;
  Get<kPlatformPath>(path);
  return path;
}
CString GetPlinthSecurityFolder() {
  CString folder;
  Get<kPlatformSecurityFolder>(folder);
  return folder;
}
