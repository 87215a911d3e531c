// The tool's reads of a key and of one value while another process changes a value between their
// queries: each gives the value as it stood at one moment.
#include "tools/orvreg/key_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "tests/support/commit_between.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

using KeyReaderTest = TempStoreTest;
using store::Operation;

const orvreg::KeyName kKey{HKEY_CURRENT_USER, L"Growing"};

bool Store(const std::wstring& text) {
  return WriteText(kKey.root, kKey.path.c_str(), L"v", text) == ERROR_SUCCESS;
}

std::optional<Bytes> ReadKeyValue() {
  orvreg::KeyContents contents;
  // Store always writes the same name, so the key must list exactly one value. Any other outcome
  // gives nullopt, which equals no expected bytes and fails the comparison.
  if (orvreg::ReadKey(kKey, &contents) != ERROR_SUCCESS || contents.values.size() != 1) {
    return std::nullopt;
  }
  return contents.values[0].data;
}

std::optional<Bytes> ReadOneValue() {
  orvreg::RegValue value;
  bool key_found = false;
  if (orvreg::ReadValue(kKey, L"v", &value, &key_found) != ERROR_SUCCESS) return std::nullopt;
  return value.data;
}

TEST_F(KeyReaderTest, AValueChangedBetweenTheQueriesIsReadInItsNewState) {
  // With the terminator these take 602 and 802 bytes and share no letter, so a size from one state
  // with data from the other matches neither.
  const std::wstring texts[] = {std::wstring(300, L's'), std::wstring(400, L'l')};
  struct Read {
    const char* what;
    std::optional<Bytes> (*read)();
  } const reads[] = {{"ReadKey", ReadKeyValue}, {"ReadValue", ReadOneValue}};
  for (const Read& read : reads) {
    for (int longer = 0; longer < 2; ++longer) {
      // The first pass goes from 400 letters to 300, the second from 300 to 400.
      const std::wstring& from = texts[1 - longer];
      const std::wstring& to = texts[longer];
      SCOPED_TRACE(std::string(read.what) + (longer ? ", lengthened" : ", shortened"));
      int commits = 0;
      // Moves the commit one query later each round, until the read finishes without reaching that
      // query. The old text is stored again first, since the round before left the new one.
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE("commit before query " + std::to_string(nth));
        ASSERT_TRUE(Store(from));
        std::optional<Bytes> value;
        bool committed = CommittedBefore(
            Operation::kQueryValue, nth, [&] { return Store(to); }, [&] { value = read.read(); });
        EXPECT_EQ(value, TextBytes(committed ? to : from));
        if (!committed) break;
        ++commits;
      }
      // Two commits mean that one came before the second query, so after the first had already
      // run.
      EXPECT_GE(commits, 2) << "no commit came between two queries";
    }
  }
}

}  // namespace
}  // namespace orvanta::testing
