// The questions that the differential test of kept answers asks its readers, through the public
// calls alone, and the answers written out as text, one line each, so that two readers' answers
// compare line by line.
#ifndef ORVANTA_TESTS_PLATFORM_KEPT_ANSWERS_QUESTIONS_H_
#define ORVANTA_TESTS_PLATFORM_KEPT_ANSWERS_QUESTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "orvanta/platform.h"

namespace orvanta::testing {

// The keys and value names of one root that the writes change and the readers ask about.
struct AskedTree {
  HKEY root;
  std::vector<std::wstring> keys;   // below the root; a parent before its children
  std::vector<std::wstring> names;  // of values, "" for the default one
  bool devices;                     // also ask the device calls (the machine root)
};
const AskedTree& UserTree();
const AskedTree& MachineTree();

// Asks one tree's questions, holding a handle of each key across asks: reading through a handle
// opened states ago is one of the ways a kept answer can go stale.
class Asker {
 public:
  explicit Asker(const AskedTree& tree);
  ~Asker();
  Asker(const Asker&) = delete;
  Asker& operator=(const Asker&) = delete;

  // What an ask may ask. Values alone never read the change records, so what they keep is
  // tagged with a state whose records nobody read yet; a listing of the root alone reads them,
  // and leaves what is kept about the keys below to the asks after it.
  enum class Mode : std::uint8_t { kValuesAlone, kRootListingAlone, kEverything };

  // The answers to the questions that `plan` picks in `mode`: which keys, values and listings
  // are asked, spelt how, read ahead or not, through which handle. Readers given the same modes
  // and plans ask the same questions.
  std::wstring Ask(Mode mode, std::uint64_t plan);

 private:
  class Choices;
  void AskKey(Choices& choose, bool values_only, std::size_t index, std::wstring* out);
  void AskHeldHandle(Choices& choose, bool values_only, std::size_t index, std::wstring* out);
  void AskDevices(std::wstring* out);

  const AskedTree& tree_;
  std::vector<HKEY> held_;  // per key: null until it could be opened
};

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_PLATFORM_KEPT_ANSWERS_QUESTIONS_H_
