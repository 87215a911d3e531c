// The registry key object, the process-wide top registry key and the profile-style helpers.
//
// A CKRegKey stands for one key of the registry store. It is named either by a root and a path
// (a root-based key) or by another key object and a path relative to it (a parent-based key,
// which keeps a private deep copy of that parent and its chain). Initialising it checks once
// whether the key exists, creating it on request; afterwards the object opens the store key only
// for the time of each operation, so between operations it holds no store handle unless its user
// opened it with Open.
//
// Every int result below is 1 for success and 0 for failure; nothing here throws. Running out of
// memory is a failure like any other: the call returns 0 (a constructor, copy or Init leaves the
// object not valid). A key object is used by one thread at a time.
//
// Where keys live: a root-based key with a path names the top registry key followed directly by
// that path (initially "Software\Kelvane\Orvanta\" + path); with a null or empty path it names
// "Software\Kelvane\Orvanta" whatever the top registry key is.
//
// Where the store lives: on Windows, the two roots are the system registry's own. On Linux,
// HKEY_LOCAL_MACHINE in /var/lib/orvanta/registry/machine, HKEY_CURRENT_USER in
// $XDG_CONFIG_HOME/orvanta/registry (~/.config/orvanta/registry). ORVANTA_REGISTRY=DIR moves both,
// to DIR/machine and DIR/user; it is read when a root's store is first opened, by the first call
// that touches it, not when the library is loaded, so a program may set it before that call.
//
// What the store accepts: each component of a key path at most 255 characters and not empty (no
// leading or doubled backslash), a value name at most 16,383 characters, and keys at most 512
// components below their root, however the path is reached (a create that would go deeper fails
// and makes nothing). Names compare without regard to case, by a fixed table that is
// the same in every locale (on Windows, by the registry's own), and keep the case they were first
// written with. A null or empty value name is the key's unnamed value.
//
// A parent-based key opens its key through its copy of the parent. When the store refuses that
// copy an access (a write asked for on a key that this process may only read, say), the copy
// becomes not valid while this key stays valid: from then on every operation on it that touches
// the store fails, reads included (Open, the reads and writes, the listings and Delete give 0;
// DeleteAll finds nothing to list and gives 1). Init from a valid parent makes it usable again.
#ifndef ORVANTA_REGKEY_H_
#define ORVANTA_REGKEY_H_

#include <cstddef>
#include <memory>

#include "orvanta/afx.h"
#include "orvanta/export.h"
#include "orvanta/platform.h"

namespace orvanta::registry {
struct KeyFrame;
}  // namespace orvanta::registry

class ORVANTA_API CKRegKey {
 public:
  // An empty key object; it is not valid until an Init.
  explicit CKRegKey(int save_on_destroy = 0);

  // A root-based key (see Init). A root other than HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER leaves
  // the object not valid.
  CKRegKey(HKEY root, const wchar_t* path, int create, int save_on_destroy);

  // As above, with the path taken from the string table entry `string_id`. When the root is
  // refused or the entry cannot be loaded, the object stays not valid and nothing is looked up.
  CKRegKey(HKEY root, unsigned int string_id, int create, int save_on_destroy);

  // A parent-based key (see Init).
  CKRegKey(CKRegKey& parent, const wchar_t* path, int create, int save_on_destroy);

  // As above, with the path from the string table; an entry that cannot be loaded gives an empty
  // path, so the object names the parent key itself.
  CKRegKey(CKRegKey& parent, unsigned int string_id, int create, int save_on_destroy);

  // A copy names the same key, with its own deep copy of the parent chain, and holds no handle
  // even when `other` is open.
  CKRegKey(const CKRegKey& other);

  // The target releases its handle, takes the source's name, flags and a new deep copy of its
  // parent chain, and ends closed. Assigning a key to itself keeps it as it was (closed).
  CKRegKey& operator=(const CKRegKey& other);

  // Releases a handle still held and destroys the parent chain. Does not call Save.
  virtual ~CKRegKey();

  // Writes the object's own data; the value keys override it. Here it does nothing and returns 0.
  virtual int Save();

  // Names the key below `root` (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER) and checks that it
  // exists, creating it and any missing keys above it when `create` is set. The result, and from
  // then on IsValid(), tell whether the key exists. No handle is held afterwards.
  int Init(HKEY root, const wchar_t* path, int create);

  // Names the key `path` below `parent` (which must be valid; the object is left as it was
  // otherwise) and checks it as above. A null or empty path names the parent key itself.
  int Init(CKRegKey& parent, const wchar_t* path, int create);

  // Opens the key with `access` (KEY_READ, or KEY_READ | KEY_WRITE) and holds it open until Close;
  // operations in between run on this handle. Returns 1 at once if a handle is held already.
  // A failure to open the key itself makes the object not valid.
  int Open(DWORD access);

  // Closes a held handle (and the parent chain's). 0 for an object that is not valid, or when the
  // store refuses to close (the handle is kept); 1 otherwise, also when nothing was open.
  int Close();

  // Whether the key exists as far as this object knows: initialised, and no open of it failed.
  int IsValid();

  // Typed values. Integers and doubles are stored as text ("%d", "%g"), double words as
  // REG_DWORD, lists as REG_MULTI_SZ. On every failure the outputs keep their contents, except
  // where noted. A missing value, one of another type and one too large all give 0; a value of
  // another type is refused before its data is read. A null output pointer gives 0.

  // Text of a REG_SZ or REG_EXPAND_SZ value (unexpanded), up to its first zero character.
  int ReadStr(const wchar_t* name, CString& value);

  // The same text in the process's multibyte code set, '?' for characters it lacks. The stored
  // UTF-16 size (terminator included) must be less than `buffer_size`: a text of n characters
  // needs more than 2 * (n + 1) bytes. Opens the key for reading and writing. When the converted
  // text and its terminator still do not fit (characters of several bytes each), 0, with the
  // buffer holding the part that was converted, unterminated. On Windows the code set is the ANSI
  // code page (WideCharToMultiByte with CP_ACP), a character it lacks becomes the code page's
  // default character, and a text that does not fit leaves the buffer's contents unspecified.
  int ReadStr(const wchar_t* name, char* buffer, DWORD buffer_size);

  // The text parsed as wcstol with base 0 does (clamped to 32 bits), or as wcstod does in the
  // current locale. A text without a number gives 0 and still succeeds.
  int ReadInt(const wchar_t* name, int* value);
  int ReadDouble(const wchar_t* name, double* value);

  // A REG_DWORD value.
  int ReadDword(const wchar_t* name, DWORD* value);

  // A REG_BINARY value into `buffer`; `*size` is the capacity in and the size read out. When the
  // value is larger (or missing, or of another type), 0 with the stored size in `*size`
  // (0 for a missing value) and the buffer untouched. `*size` is written whenever the key opened.
  int ReadBin(const wchar_t* name, unsigned char* buffer, DWORD* size);

  // A REG_MULTI_SZ value: `list` is emptied and receives its strings, up to the first empty one.
  // Should memory run out while it fills, 0, with `list` holding part of them.
  int ReadMultiStr(const wchar_t* name, CStringArray& list);

  // Writes create or replace the value. A null text is refused.
  int WriteStr(const wchar_t* name, const wchar_t* text);
  int WriteInt(const wchar_t* name, int value);
  // Six significant digits, as "%g" writes them, with a three-digit exponent ("8e+006").
  int WriteDouble(const wchar_t* name, double value);
  int WriteDword(const wchar_t* name, DWORD value);
  // A size of 0 stores an empty block (`data` may then be null); null data with a size is refused.
  int WriteBin(const wchar_t* name, unsigned char* data, DWORD size);
  // An empty list is stored as a single zero character.
  int WriteMultiStr(const wchar_t* name, CStringArray& list);

  // The names of the key's sub-keys, or of its values, in the order of the names compared without
  // regard to case (by the store's fixed table, the same in every locale; on Windows, as the
  // registry orders them). `names` is emptied only once the key opened. The listing stops at the
  // first name it cannot take (one of more than 511 characters, or the key deleted meanwhile):
  // `names` then holds the names before it, and the result is still 1 when the key closes again.
  // Memory that runs out stops it the same way, but gives 0.
  int GetSubkeyNames(CStringArray& names);
  int GetSubvalueNames(CStringArray& names);

  // Removes the value `name`; when there is none, the sub-key `name` with everything below it. A
  // null or empty name removes only the unnamed value, never a sub-key or the key itself. A name
  // that is neither gives 0.
  int Delete(const wchar_t* name);

  // Removes every sub-key with everything below it and every value, and leaves the key itself,
  // empty. The names are listed with read access first, so a key that is empty already gives 1
  // without being opened for writing. A key whose names cannot be listed (one that is not valid,
  // say) counts as empty: 1.
  //
  // Either removal is one set of changes: one commit (on the machine hive one publication), and a
  // failure leaves all of it in place (on Windows, by putting back what it had removed). A key
  // held open for reading refuses both whole.
  int DeleteAll();

 protected:
  // Creates the key (or opens it when it exists) for reading and writing, and holds it open.
  // Does not change the valid flag.
  int Create();

  HKEY handle_ = nullptr;             // the open handle; none while closed
  std::unique_ptr<CKRegKey> parent_;  // parent-based: a private deep copy of the parent
  CString name_;                      // root-based: the path below the root; else below the parent
  int valid_ = 0;                     // the key exists: Init found or made it, no open failed since
  int initialised_ = 0;               // an Init ran up to its open-or-create step
  int save_on_destroy_ = 0;           // read by the value keys' destructors, never here
  int hidden_open_ = 0;               // the handle was opened by an operation's opening step
  int root_based_ = 0;                // 1: root-based; 0: parent-based
  HKEY root_ = nullptr;               // root-based: the root

 private:
  friend struct orvanta::registry::KeyFrame;

  // The opening and closing steps of every operation: open the key for this one operation unless
  // a handle is held, and close it again afterwards if it was opened here.
  int HiddenOpen(DWORD access);
  int HiddenClose();

  void ReleaseHandle();
  void CopyFrom(const CKRegKey& other);
  void CopyFlags(const CKRegKey& other);
  int CheckExists(int create);
};

// The top registry key: the prefix of every root-based key's path. It stays good until the next
// SetTopRegistryKey, which makes it exactly `key` (no separator is added; null gives an empty
// text). Key objects initialised earlier keep their names. Neither call is synchronised, and every
// key construction reads the top registry key: call SetTopRegistryKey at start-up, before other
// threads use the library.
ORVANTA_API const wchar_t* GetTopRegistryKey();
ORVANTA_API void SetTopRegistryKey(const wchar_t* key);

// Parses `text` as strtod does in the current locale, after converting at most 511 bytes of it
// to the current multibyte code set. 0.0 when no number stands at its start.
ORVANTA_API double mywcstod(const wchar_t* text);

// A process-wide recursive lock for the library's callers, ready from the moment the library is
// loaded. The library never takes it itself.
ORVANTA_API extern CRITICAL_SECTION gCritSection;

// The string table behind the string-id constructors. The library's own entries are 11750 to
// 11757; a host registers its own table at start-up. Host tables are searched before the
// library's, in the order they were registered, so the first table that has an id gives its text.
// The library keeps a pointer to a registered table, not a copy: it must outlive every use of the
// library (a static array is the usual form). Registering it again is harmless. Both calls are
// thread-safe.
struct StringTableEntry {
  unsigned int id;
  const wchar_t* text;
};
ORVANTA_API void RegisterStringTable(const StringTableEntry* entries, std::size_t count);

// Loads entry `id` into `text`; false (and `text` unchanged) when no table has it.
ORVANTA_API bool LoadTableString(unsigned int id, CString& text);

// Profile-style helpers: single values and sub-key lists by key path and value name, always in
// HKEY_LOCAL_MACHINE below "Software\Kelvane\Orvanta\" (which SetTopRegistryKey does not change;
// the key path is appended to it directly). Each opens or creates its key for reading and
// writing, so a process that may not write the machine hive reads nothing through them, and
// closes it again on every path.

// A REG_BINARY value into `buffer`; `*size` is the capacity in and the size out. When the value
// is larger (or missing, or of another type) 0, with the stored size in `*size`. Without a key,
// a buffer or a size: 0 and `*size` untouched.
ORVANTA_API int KGetPrivateProfileBin(const wchar_t* key_path, const wchar_t* name, void* buffer,
                                      unsigned int* size);
// A value of type exactly REG_SZ (REG_EXPAND_SZ is refused here).
ORVANTA_API int KGetPrivateProfileStr(const wchar_t* key_path, const wchar_t* name, CString& value);
// These create the key and any missing keys above it, together with the value in one commit. A
// negative size or null data with a size is refused.
ORVANTA_API int KWritePrivateProfileBin(const wchar_t* key_path, const wchar_t* name, void* data,
                                        int size);
ORVANTA_API int KWritePrivateProfileStr(const wchar_t* key_path, const wchar_t* name,
                                        const wchar_t* text);
// Empties `names`, then lists the key's sub-key names into it; returns how many. 0 also when the
// key is missing or refused.
ORVANTA_API int KEnumKeys(const wchar_t* key_path, CStringArray& names);

#endif  // ORVANTA_REGKEY_H_
