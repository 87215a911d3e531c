/*
 * Gives the benchmarks a temporary registry folder, a raw LMDB view of a copied hive, and child
 * processes to measure in. TempStore points ORVANTA_REGISTRY at its folder; a forked child
 * inherits that setting or replaces it through RunInChildAt. RawLmdb builds keys and records with
 * the store's own encoders, so the baselines work on the store's format. A child reports figures
 * as text lines of a name and seconds, which the parent gathers by name in Times.
 */
#include "bench/support/bench_support.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>

#include "orvanta/platform.h"
#include "platform/store/records/records.h"

namespace orvanta::bench {
namespace {

// The stopping signals go to one thread that removes the folder and ends the process.
void RemoveOnSignal(const std::filesystem::path& root) {
  sigset_t stopping;
  sigemptyset(&stopping);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stopping, sig);
  // Blocked before the thread starts: sigwait needs the signals blocked, and threads created later
  // inherit this mask, so none of them takes a signal's default action and ends the process before
  // the folder is removed.
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  signal(SIGPIPE, SIG_IGN);
  std::thread([stopping, root] {
    int sig = 0;
    sigwait(&stopping, &sig);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    // The shell's convention for an end by signal: SIGINT, number 2, gives 130.
    _exit(128 + sig);
  }).detach();
}

}  // namespace

TempStore::TempStore() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  std::filesystem::path registry = std::filesystem::path(pattern) / "registry";
  if (mkdir(registry.c_str(), 0700) != 0) return;
  setenv("ORVANTA_REGISTRY", registry.c_str(), 1);
  // An earlier return leaves root_ empty, which makes the destructor do nothing.
  root_ = pattern;
  RemoveOnSignal(root_);
}

TempStore::~TempStore() {
  if (root_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

RawLmdb::RawLmdb(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  if (error || mdb_env_create(&env_) != 0) return;
  // A map of 1 GiB, the limit on the data file's growth.
  mdb_env_set_mapsize(env_, std::size_t{1} << 30);
  // MDB_NOTLS ties reader slots to transactions instead of threads, so the parked reader_ and the
  // transaction of TimeGets can exist on one thread.
  if (mdb_env_open(env_, folder.c_str(), MDB_NOTLS, 0600) != 0) return;
  MDB_txn* txn = nullptr;
  if (mdb_txn_begin(env_, nullptr, 0, &txn) != 0) return;
  if (mdb_dbi_open(txn, nullptr, 0, &db_) != 0) {
    mdb_txn_abort(txn);
    return;
  }
  // Commit frees the transaction even when it fails, so no abort follows.
  if (mdb_txn_commit(txn) != 0) return;
  if (mdb_txn_begin(env_, nullptr, MDB_RDONLY, &reader_) != 0) {
    reader_ = nullptr;
    return;
  }
  // Gives up the snapshot but keeps the handle for renewal; an idle reader would otherwise keep
  // writers from reusing old pages.
  mdb_txn_reset(reader_);
  db_open_ = true;
}

RawLmdb::~RawLmdb() {
  if (reader_ != nullptr) mdb_txn_abort(reader_);
  if (env_ != nullptr) mdb_env_close(env_);
}

void RawLmdb::Describe(const char* what) {
  MDB_stat stat{};
  bool ok = Read([&](MDB_txn* txn) { return mdb_stat(txn, db_, &stat) == 0; });
  if (!ok) return;
  std::printf("%s: %zu records, B-tree depth %u, %zu pages\n", what, stat.ms_entries, stat.ms_depth,
              stat.ms_branch_pages + stat.ms_leaf_pages + stat.ms_overflow_pages);
}

// Resolves one path part at a time, each record giving the id under which the next part is looked
// up. For "A\B", begin goes 0, 2, 4 and the loop ends past size 3. Returns 0 if a part is absent.
std::uint64_t RawLmdb::KeyId(const std::wstring& path) {
  std::uint64_t id = store::kRootKeyId;
  bool ok = Read([&](MDB_txn* txn) {
    std::size_t begin = 0;
    while (begin <= path.size()) {
      std::size_t end = std::min(path.find(L'\\', begin), path.size());
      std::u16string name(path.begin() + static_cast<std::ptrdiff_t>(begin),
                          path.begin() + static_cast<std::ptrdiff_t>(end));
      store::IndexKey key(store::Table::kKeys, id, name);
      MDB_val k{key.size(), const_cast<char*>(key.data())};
      MDB_val v;
      if (mdb_get(txn, db_, &k, &v) != 0 || v.mv_size < 8) return false;
      id = store::GetU64(v.mv_data);
      begin = end + 1;
    }
    return true;
  });
  return ok ? id : 0;
}

std::string RawLmdb::ValueKey(std::uint64_t key_id, const std::wstring& name) {
  store::IndexKey key(store::Table::kValues, key_id, std::u16string(name.begin(), name.end()));
  return std::string(key.data(), key.size());
}

// Stores the text as UTF-16LE with a terminator, so "1" becomes the bytes 31 00 00 00. Returns the
// encoded key, or an empty string on failure.
std::string RawLmdb::PutText(std::uint64_t key_id, std::u16string_view name,
                             std::u16string_view text) {
  std::string data;
  for (char16_t unit : text) {
    data.push_back(static_cast<char>(unit & 0xFF));
    data.push_back(static_cast<char>(unit >> 8));
  }
  data.append(2, '\0');
  store::IndexKey key(store::Table::kValues, key_id, name);
  std::string record = store::WithChecksum(
      key.data(), key.size(), store::EncodeValueRecord(REG_SZ, name, data.data(), data.size()));
  MDB_val k{key.size(), const_cast<char*>(key.data())};
  MDB_val v{record.size(), record.data()};
  MDB_txn* txn = nullptr;
  if (!db_open_ || mdb_txn_begin(env_, nullptr, 0, &txn) != 0) return std::string();
  if (mdb_put(txn, db_, &k, &v, 0) != 0) {
    mdb_txn_abort(txn);
    return std::string();
  }
  if (mdb_txn_commit(txn) != 0) return std::string();
  return std::string(key.data(), key.size());
}

bool RawLmdb::Get(MDB_txn* txn, const std::string& key) {
  MDB_val k{key.size(), const_cast<char*>(key.data())};
  MDB_val v;
  if (mdb_get(txn, db_, &k, &v) != 0) return false;
  benchmark::DoNotOptimize(v);
  return true;
}

// Sub-keys of one parent are adjacent, so the walk starts at the range's first key and stops at
// another owner's. Returns -1 without a cursor; a record under 8 bytes is counted but adds no id.
long RawLmdb::WalkSubKeys(MDB_txn* txn, std::uint64_t key_id, std::vector<std::uint64_t>* ids) {
  MDB_cursor* cursor = nullptr;
  if (mdb_cursor_open(txn, db_, &cursor) != 0) return -1;
  store::IndexKey start = store::IndexKey::RangeStart(store::Table::kKeys, key_id);
  MDB_val k{start.size(), const_cast<char*>(start.data())};
  MDB_val v;
  long count = 0;
  for (int rc = mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE); rc == 0;
       rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
    if (!store::IndexKeyHasOwner(k.mv_data, k.mv_size, store::Table::kKeys, key_id)) break;
    if (ids != nullptr && v.mv_size >= 8) ids->push_back(store::GetU64(v.mv_data));
    benchmark::DoNotOptimize(v);
    ++count;
  }
  mdb_cursor_close(cursor);
  return count;
}

// One transaction spans the whole loop, so its cost stays out of the timing; an iteration looks up
// every key once.
void RawLmdb::TimeGets(benchmark::State& state, const std::vector<std::string>& keys) {
  MDB_txn* txn = nullptr;
  if (!db_open_ || mdb_txn_begin(env_, nullptr, MDB_RDONLY, &txn) != 0) {
    state.SkipWithError("cannot begin a raw read transaction");
    return;
  }
  for (auto _ : state) {
    for (const std::string& key : keys) {
      MDB_val k{key.size(), const_cast<char*>(key.data())};
      MDB_val v;
      if (mdb_get(txn, db_, &k, &v) != 0) {
        state.SkipWithError("raw mdb_get found nothing");
        break;
      }
      benchmark::DoNotOptimize(v);
    }
  }
  mdb_txn_abort(txn);
}

bool RunInChild(Times& times, const std::function<bool(FILE*)>& body) {
  int report[2];
  if (pipe(report) != 0) return false;
  // Flushed before the fork, or the child would print its copy of the buffered text again.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    FILE* out = fdopen(report[1], "w");
    bool ok = out != nullptr && body(out);
    if (out != nullptr) std::fclose(out);
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit skips the parent's exit handlers and stdio flushing, hence the explicit flushes above.
    _exit(ok ? 0 : 1);
  }
  // The parent's write end must close, or the reads below would never meet end of file.
  close(report[1]);
  FILE* in = fdopen(report[0], "r");
  if (in == nullptr) close(report[0]);
  char name[256];
  double seconds = 0;
  // Reading to the end before waitpid keeps the child from blocking on a full pipe. Names cannot
  // contain spaces, and a repeated name adds another sample.
  while (in != nullptr && std::fscanf(in, "%255s %lf", name, &seconds) == 2) {
    times[name].push_back(seconds);
  }
  if (in != nullptr) std::fclose(in);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunInChildAt(Times& times, const std::filesystem::path& registry,
                  const std::function<bool(FILE*)>& body) {
  return RunInChild(times, [&](FILE* out) {
    // Set in the child only, before body runs, so the parent's own setting is unchanged.
    setenv("ORVANTA_REGISTRY", registry.c_str(), 1);
    return body(out);
  });
}

}  // namespace orvanta::bench
