// The store's calls into LMDB, contained: a damaged hive ends the call with an error, never the
// process.
//
// LMDB trusts the pages it reads. Damage to their structure can make it fault (SIGSEGV, SIGBUS,
// past the end of the file), trip one of its asserts (which aborts), or search a page whose node
// count wrapped around for ever. Each function below makes one LMDB call inside a guard: a fault
// in the call, an assert, or a search that compares more keys than any sound tree needs, jumps
// back to the guard, and the call returns kDamaged. The guard is entered right around the LMDB
// call, never around code of ours, so the jump skips no destructor and leaves no lock of ours
// held. What LMDB was doing is abandoned: the transaction of a call that faulted must be aborted,
// never reset or reused, and a DamageWatch makes sure of that for the registry calls.
//
// The fault handler is installed once, with the first environment, and passes every fault
// outside a guard on to the handler that was there before (or to the default action, which ends
// the process as it would have without it).
#ifndef ORVANTA_PLATFORM_STORE_CONTAINED_CONTAINED_H_
#define ORVANTA_PLATFORM_STORE_CONTAINED_CONTAINED_H_

#include <lmdb.h>

#include <cstddef>
#include <string>

namespace orvanta::store::contained {

// What a contained call returns when LMDB failed on a damaged page. It lies outside LMDB's codes
// and errno's; TranslateError makes it ERROR_BADDB.
inline constexpr int kDamaged = -30600;

// A problem text's words for an LMDB result.
const char* ErrorText(int code);

// Marks the span of one registry call: a call into LMDB that failed on damage poisons the rest of
// the span, whose later calls return kDamaged without touching LMDB again (its transaction may be
// in any state). Spans nest; each tells only of its own calls.
class DamageWatch {
 public:
  DamageWatch();
  ~DamageWatch();
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;

  // Whether a call in this span failed on damage.
  bool damaged() const { return InDamagedSpan(); }

  // The same for the innermost span open on this thread (false outside any).
  static bool InDamagedSpan();

 private:
  bool outer_damaged_;
};

// The problem text of a registry call that LMDB failed in: `file` is damaged.
std::string DamageProblem(const std::string& file);

// mdb_env_create, with the assert hook set and the fault handler installed.
int EnvCreate(MDB_env** env);
int EnvOpen(MDB_env* env, const char* path, unsigned flags, mdb_mode_t mode);
int EnvInfo(MDB_env* env, MDB_envinfo* info);

int TxnBegin(MDB_env* env, unsigned flags, MDB_txn** txn);
int TxnRenew(MDB_txn* txn);
int TxnCommit(MDB_txn* txn);

// The main database, with its keys compared under the guard's bound (in LMDB's own order).
int OpenMainDb(MDB_txn* txn, MDB_dbi* db);
int Stat(MDB_txn* txn, MDB_dbi db, MDB_stat* stat);

int Get(MDB_txn* txn, MDB_dbi db, MDB_val* key, MDB_val* data);
int Put(MDB_txn* txn, MDB_dbi db, MDB_val* key, MDB_val* data, unsigned flags);
int Del(MDB_txn* txn, MDB_dbi db, MDB_val* key);

int CursorOpen(MDB_txn* txn, MDB_dbi db, MDB_cursor** cursor);
int CursorGet(MDB_cursor* cursor, MDB_val* key, MDB_val* data, MDB_cursor_op op);
int CursorDel(MDB_cursor* cursor);

// Copies bytes that LMDB handed out, for a caller that cannot tell yet whether they lie inside the
// file: a damaged page can place them past its end, where reading them is SIGBUS.
int Copy(void* out, const void* in, std::size_t size);

// Whether `size` bytes at `a` and at `b` are the same, for mapped files that may have been cut
// short under the map.
int Compare(const void* a, const void* b, std::size_t size, bool* same);

}  // namespace orvanta::store::contained

#endif  // ORVANTA_PLATFORM_STORE_CONTAINED_CONTAINED_H_
