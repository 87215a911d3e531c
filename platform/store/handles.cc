/*
 * Maps the HKEY values that callers hold to KeyHandle objects, through one process-wide table
 * under a mutex. Registering fills a slot and returns a token of its index and generation; lookup
 * and release accept a token only while its slot is filled and the generation matches. A token
 * kept after release therefore does not reach the handle that next takes its slot. The two root
 * keys are answered before the table is consulted and are not counted in it.
 */
#include "platform/store/handles.h"

#include <pthread.h>

#include "platform/store/records.h"

namespace orvanta::store {
namespace {

struct Slot {
  std::unique_ptr<KeyHandle> handle;
  std::uint32_t generation = 0;
};

struct HandleTable {
  std::mutex mutex;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free_slots;
  std::size_t live = 0;

  // Holding the mutex across fork gives the child a table that no other thread was halfway through
  // changing, and a mutex that it can unlock itself.
  HandleTable() {
    pthread_atfork([] { Get().mutex.lock(); }, [] { Get().mutex.unlock(); },
                   [] { Get().mutex.unlock(); });
  }

  static HandleTable& Get() {
    static HandleTable* table = new HandleTable;  // lives as long as the process
    return *table;
  }
};

KeyHandle* RootHandle(HKEY key) {
  static KeyHandle user(Root::kUser, kRootKeyId, KEY_ALL_ACCESS);
  static KeyHandle machine(Root::kMachine, kRootKeyId, KEY_ALL_ACCESS);
  if (key == HKEY_CURRENT_USER) return &user;
  if (key == HKEY_LOCAL_MACHINE) return &machine;
  return nullptr;
}

// Tokens are (generation << 32) | (index + 1): never null, never a root.
bool DecodeToken(HKEY key, std::uint32_t* index, std::uint32_t* generation) {
  auto token = reinterpret_cast<std::uintptr_t>(key);
  auto low = static_cast<std::uint32_t>(token & 0xFFFFFFFFu);
  *generation = static_cast<std::uint32_t>(token >> 32);
  if (low == 0 || *generation == 0) return false;
  *index = low - 1;
  return true;
}

}  // namespace

// The table keeps ownership, and the mutex is free again on return: the pointer to a registered
// handle holds only until that key is released.
KeyHandle* LookupHandle(HKEY key) {
  if (KeyHandle* root = RootHandle(key)) return root;
  std::uint32_t index = 0, generation = 0;
  if (!DecodeToken(key, &index, &generation)) return nullptr;
  HandleTable& table = HandleTable::Get();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (index >= table.slots.size()) return nullptr;
  Slot& slot = table.slots[index];
  return slot.handle != nullptr && slot.generation == generation ? slot.handle.get() : nullptr;
}

HKEY RegisterHandle(std::unique_ptr<KeyHandle> handle) {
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
  // Generation 0 is skipped on wraparound, since DecodeToken rejects it. The first handle in slot
  // 0 gets generation 1 and so the token 0x100000001.
  if (++slot.generation == 0) slot.generation = 1;
  slot.handle = std::move(handle);
  ++table.live;
  std::uintptr_t token = (std::uintptr_t{slot.generation} << 32) | (std::uintptr_t{index} + 1);
  return reinterpret_cast<HKEY>(token);
}

bool ReleaseHandle(HKEY key) {
  std::uint32_t index = 0, generation = 0;
  if (!DecodeToken(key, &index, &generation)) return false;
  // Declared before the lock guard, so it is destroyed after it: the handle's destructor runs with
  // the mutex already released.
  std::unique_ptr<KeyHandle> released;
  HandleTable& table = HandleTable::Get();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (index >= table.slots.size()) return false;
  Slot& slot = table.slots[index];
  if (slot.handle == nullptr || slot.generation != generation) return false;
  released = std::move(slot.handle);
  table.free_slots.push_back(index);
  --table.live;
  return true;
}

std::size_t RegisteredHandleCount() {
  HandleTable& table = HandleTable::Get();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.live;
}

}  // namespace orvanta::store
