#include "platform/store/contained/contained.h"

#include <setjmp.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/store/contained/containment.h"

namespace orvanta::store::contained {

constinit thread_local Containment t_containment __attribute__((tls_model("initial-exec")));

namespace {

// A search visits at most LMDB's 32 levels of pages and halves each page's keys; a write adds a
// split or two. No call on a sound tree comes near this many comparisons.
constexpr std::uint32_t kCompareBudget = std::uint32_t{1} << 16;

// Runs `call` (one LMDB call) inside the thread's guard. sigsetjmp saves no signal mask, which
// would cost a system call on every read; the fault handler puts the mask back itself.
template <typename Call>
int Contain(const Call& call) {
  Containment& state = t_containment;
  if (state.damaged && state.watches > 0) return kDamaged;
  sigjmp_buf here;
  if (sigsetjmp(here, 0) != 0) {
    state.jump = nullptr;
    state.damaged = true;
    return kDamaged;
  }
  state.compares_left = kCompareBudget;
  state.jump = &here;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  int rc = call();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  state.jump = nullptr;
  return rc;
}

// Leaves the LMDB call that the thread is inside, as a fault would.
[[noreturn]] void Abandon(Containment& state) { siglongjmp(*state.jump, 1); }

// LMDB prints the assert's text and aborts when this returns; inside a guard it does not return.
void OnAssert(MDB_env*, const char*) {
  Containment& state = t_containment;
  if (state.jump != nullptr) Abandon(state);
}

// LMDB's own order of keys (bytes compared, then the shorter first), with a bound on how many
// comparisons one call may make: a page whose key count is damaged (below zero, wrapped around)
// sends LMDB's binary search round for ever.
int CompareKeys(const MDB_val* a, const MDB_val* b) {
  Containment& state = t_containment;
  if (state.jump != nullptr && --state.compares_left == 0) Abandon(state);
  std::size_t common = std::min(a->mv_size, b->mv_size);
  int diff = common == 0 ? 0 : std::memcmp(a->mv_data, b->mv_data, common);
  if (diff != 0) return diff;
  return a->mv_size < b->mv_size ? -1 : (a->mv_size > b->mv_size ? 1 : 0);
}

}  // namespace

const char* ErrorText(int code) {
  return code == kDamaged ? "its pages are damaged; `orvreg check` tells where"
                          : mdb_strerror(code);
}

DamageWatch::DamageWatch() : outer_damaged_(t_containment.damaged) {
  t_containment.damaged = false;
  ++t_containment.watches;
}

DamageWatch::~DamageWatch() {
  --t_containment.watches;
  t_containment.damaged = outer_damaged_;
}

bool DamageWatch::InDamagedSpan() { return t_containment.watches > 0 && t_containment.damaged; }

std::string DamageProblem(const std::string& file) {
  return file + ": damaged (LMDB failed on its pages); `orvreg check` tells where";
}

int EnvCreate(MDB_env** env) {
  InstallFaultHandlers();
  int rc = mdb_env_create(env);
  if (rc == MDB_SUCCESS) mdb_env_set_assert(*env, OnAssert);
  return rc;
}

int EnvOpen(MDB_env* env, const char* path, unsigned flags, mdb_mode_t mode) {
  return Contain([&] { return mdb_env_open(env, path, flags, mode); });
}

int EnvInfo(MDB_env* env, MDB_envinfo* info) {
  return Contain([&] { return mdb_env_info(env, info); });
}

int TxnBegin(MDB_env* env, unsigned flags, MDB_txn** txn) {
  return Contain([&] { return mdb_txn_begin(env, nullptr, flags, txn); });
}

int TxnRenew(MDB_txn* txn) {
  return Contain([&] { return mdb_txn_renew(txn); });
}

int TxnCommit(MDB_txn* txn) {
  return Contain([&] { return mdb_txn_commit(txn); });
}

int OpenMainDb(MDB_txn* txn, MDB_dbi* db) {
  return Contain([&] {
    int rc = mdb_dbi_open(txn, nullptr, 0, db);
    return rc != MDB_SUCCESS ? rc : mdb_set_compare(txn, *db, CompareKeys);
  });
}

int Stat(MDB_txn* txn, MDB_dbi db, MDB_stat* stat) {
  return Contain([&] { return mdb_stat(txn, db, stat); });
}

int Get(MDB_txn* txn, MDB_dbi db, MDB_val* key, MDB_val* data) {
  return Contain([&] { return mdb_get(txn, db, key, data); });
}

int Put(MDB_txn* txn, MDB_dbi db, MDB_val* key, MDB_val* data, unsigned flags) {
  return Contain([&] { return mdb_put(txn, db, key, data, flags); });
}

int Del(MDB_txn* txn, MDB_dbi db, MDB_val* key) {
  return Contain([&] { return mdb_del(txn, db, key, nullptr); });
}

int CursorOpen(MDB_txn* txn, MDB_dbi db, MDB_cursor** cursor) {
  return Contain([&] { return mdb_cursor_open(txn, db, cursor); });
}

int CursorGet(MDB_cursor* cursor, MDB_val* key, MDB_val* data, MDB_cursor_op op) {
  return Contain([&] { return mdb_cursor_get(cursor, key, data, op); });
}

int CursorDel(MDB_cursor* cursor) {
  return Contain([&] { return mdb_cursor_del(cursor, 0); });
}

int Copy(void* out, const void* in, std::size_t size) {
  return Contain([&] {
    if (size != 0) std::memcpy(out, in, size);
    return MDB_SUCCESS;
  });
}

int Compare(const void* a, const void* b, std::size_t size, bool* same) {
  return Contain([&] {
    *same = size == 0 || std::memcmp(a, b, size) == 0;
    return MDB_SUCCESS;
  });
}

}  // namespace orvanta::store::contained
