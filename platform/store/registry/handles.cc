/*
 * Maps HKEY values to shared key handles through one process-wide table guarded by a mutex.
 * Registering fills a slot and returns a token of its index and generation; lookup and release
 * accept a token only while that generation is current. The two roots sit outside the table and
 * are recognised by value. Fork handlers hold the table's lock across a fork, so the child
 * inherits it in a consistent state.
 */
#include "platform/store/registry/handles.h"

#include <pthread.h>

#include <new>

#include "platform/store/records/records.h"

namespace orvanta::store {
namespace {

// An empty slot has a null handle but keeps its generation, so that the next use can be told from
// the last.
struct Slot {
  HandleRef handle;
  std::uint32_t generation = 0;
};

// The two roots, shared by every caller; they live as long as the process.
const HandleRef& RootOf(Root root) {
  // The order must follow the numeric values of Root, which index this array.
  static const HandleRef* const roots[kRootCount] = {
      new HandleRef(std::make_shared<KeyHandle>(Root::kUser, kRootKeyId, KEY_ALL_ACCESS)),
      new HandleRef(std::make_shared<KeyHandle>(Root::kMachine, kRootKeyId, KEY_ALL_ACCESS))};
  return *roots[static_cast<int>(root)];
}

// A forked child has only the thread that forked. A handle whose lock another thread held at that
// moment would stay locked for good, and its listing may be half-made: both start afresh. (Their
// old contents are abandoned, not destroyed: they may be torn.)
void RenewIfCaughtMidCall(KeyHandle& handle) {
  // Getting the lock shows that no call was using the handle at the fork, so its listings are
  // whole and are kept.
  if (handle.mutex.try_lock()) {
    handle.mutex.unlock();
    return;
  }
  new (&handle.mutex) std::mutex();
  new (&handle.subkeys) Listing();
  new (&handle.values) Listing();
}

struct HandleTable {
  std::mutex mutex;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free_slots;
  std::size_t live = 0;

  HandleTable() {
    // The first callback runs before the fork; the second unlocks in the parent and the third in
    // the child. Each process has its own copy of the locked mutex to release.
    pthread_atfork([] { Get().mutex.lock(); }, [] { Get().mutex.unlock(); },
                   [] {
                     HandleTable& table = Get();
                     for (Slot& slot : table.slots) {
                       if (slot.handle != nullptr) RenewIfCaughtMidCall(*slot.handle);
                     }
                     // The roots have no slot, so the loop above does not reach them.
                     RenewIfCaughtMidCall(*RootOf(Root::kUser));
                     RenewIfCaughtMidCall(*RootOf(Root::kMachine));
                     table.mutex.unlock();
                   });
  }

  static HandleTable& Get() {
    static HandleTable* table = new HandleTable;  // lives as long as the process
    return *table;
  }
};

const HandleRef* RootHandle(HKEY key) {
  if (key == HKEY_CURRENT_USER) return &RootOf(Root::kUser);
  if (key == HKEY_LOCAL_MACHINE) return &RootOf(Root::kMachine);
  return nullptr;
}

// Tokens are (generation << 32) | (index + 1): never null, never a root.
bool DecodeToken(HKEY key, std::uint32_t* index, std::uint32_t* generation) {
  auto token = reinterpret_cast<std::uintptr_t>(key);
  auto low = static_cast<std::uint32_t>(token & 0xFFFFFFFFu);
  *generation = static_cast<std::uint32_t>(token >> 32);
  // Neither half of an issued token is ever zero. Index 0 in generation 1 gives 0x100000001, which
  // decodes back to a low half of 1 and so index 0.
  if (low == 0 || *generation == 0) return false;
  *index = low - 1;
  return true;
}

}  // namespace

HandleRef LookupHandle(HKEY key) {
  if (const HandleRef* root = RootHandle(key)) return *root;
  std::uint32_t index = 0, generation = 0;
  if (!DecodeToken(key, &index, &generation)) return nullptr;
  HandleTable& table = HandleTable::Get();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (index >= table.slots.size()) return nullptr;
  Slot& slot = table.slots[index];
  // A closed slot still matches its last generation, but its handle is null, so the answer is null
  // either way. The reference is copied under the lock, so a close on another thread cannot end
  // the handle first.
  return slot.generation == generation ? slot.handle : nullptr;
}

HKEY RegisterHandle(HandleRef handle) {
  HandleTable& table = HandleTable::Get();
  std::lock_guard<std::mutex> lock(table.mutex);
  std::uint32_t index;
  if (!table.free_slots.empty()) {
    index = table.free_slots.back();
    table.free_slots.pop_back();
  } else {
    index = static_cast<std::uint32_t>(table.slots.size());
    table.slots.emplace_back();
  }
  Slot& slot = table.slots[index];
  // The new generation makes tokens from the slot's earlier uses fail. On wrap-around 0 is
  // skipped, because DecodeToken refuses it.
  if (++slot.generation == 0) slot.generation = 1;
  slot.handle = std::move(handle);
  ++table.live;
  std::uintptr_t token = (std::uintptr_t{slot.generation} << 32) | (std::uintptr_t{index} + 1);
  return reinterpret_cast<HKEY>(token);
}

bool ReleaseHandle(HKEY key) {
  std::uint32_t index = 0, generation = 0;
  if (!DecodeToken(key, &index, &generation)) return false;
  // Declared before the lock so that it is destroyed after it: if this was the last reference, the
  // handle is torn down with the table already unlocked.
  HandleRef released;
  HandleTable& table = HandleTable::Get();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (index >= table.slots.size()) return false;
  Slot& slot = table.slots[index];
  // The null check stops a second close of the same token, whose generation still matches, from
  // putting the index on the free list twice.
  if (slot.handle == nullptr || slot.generation != generation) return false;
  released = std::move(slot.handle);
  table.free_slots.push_back(index);
  --table.live;
  return true;
}

std::size_t RegisteredHandleCount() {
  HandleTable& table = HandleTable::Get();
  std::lock_guard<std::mutex> lock(table.mutex);
  // Counts open table entries only; the roots are not included.
  return table.live;
}

}  // namespace orvanta::store
