// Reads of a value that another process changes between two of their queries: each gives the value
// as it stood at one moment, never "missing". The other process commits just before a chosen query
// of the reader (the seam's BeforeCall hook), so that each point between two queries is reached.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "orvanta/regkey.h"
#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "tests/registry/key_test.h"
#include "tests/support/commit_between.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {
namespace {

using store::Operation;

// The key object's key and the profile helpers' are the same one: the machine root's
// product key, then this.
constexpr wchar_t kKey[] = L"Growing";
constexpr wchar_t kName[] = L"v";

// Both over one query's 512-byte buffer as UTF-16, the second the longer.
const std::wstring kShort(300, L's');
const std::wstring kLong(400, L'l');

Bytes Utf16(const std::wstring& text) {
  Bytes bytes = TextBytes(text);
  bytes.resize(bytes.size() - 2);
  return bytes;
}

Bytes ListBytes(const std::wstring& text) {
  Bytes bytes = TextBytes(text);
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

// A read that gives the value as its stored bytes, or nothing when it fails.
using Read = std::function<std::optional<Bytes>()>;

std::optional<Bytes> ReadText() {
  CKRegKey key(HKEY_LOCAL_MACHINE, kKey, 0, 0);
  CString text;
  if (!key.ReadStr(kName, text)) return std::nullopt;
  return TextBytes(text.GetString());
}

std::optional<Bytes> ReadNarrowText() {
  CKRegKey key(HKEY_LOCAL_MACHINE, kKey, 0, 0);
  char buffer[2048];
  if (!key.ReadStr(kName, buffer, sizeof buffer)) return std::nullopt;
  std::string narrow(buffer);
  return TextBytes(std::wstring(narrow.begin(), narrow.end()));  // the texts are ASCII
}

std::optional<Bytes> ReadList() {
  CKRegKey key(HKEY_LOCAL_MACHINE, kKey, 0, 0);
  CStringArray list;
  if (!key.ReadMultiStr(kName, list)) return std::nullopt;
  Bytes bytes;
  for (const std::wstring& text : Strings(list)) {
    Bytes one = TextBytes(text);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

std::optional<Bytes> ReadProfileText() {
  CString text;
  if (!KGetPrivateProfileStr(kKey, kName, text)) return std::nullopt;
  return TextBytes(text.GetString());
}

// The two binary reads, into a caller's buffer of `*size` bytes.
int KeyBinary(unsigned char* buffer, DWORD* size) {
  return CKRegKey(HKEY_LOCAL_MACHINE, kKey, 0, 0).ReadBin(kName, buffer, size);
}

int ProfileBinary(unsigned char* buffer, DWORD* size) {
  auto capacity = static_cast<unsigned int>(*size);
  int read = KGetPrivateProfileBin(kKey, kName, buffer, &capacity);
  *size = capacity;
  return read;
}

template <int (*read_binary)(unsigned char*, DWORD*)>
std::optional<Bytes> ReadRoomyBinary() {
  unsigned char buffer[2048];
  DWORD size = sizeof buffer;
  if (!read_binary(buffer, &size)) return std::nullopt;
  return Bytes(buffer, buffer + size);
}

struct Reader {
  const char* what;
  DWORD type;
  Bytes (*stored)(const std::wstring& text);
  Read read;
  bool whole;  // reads the value whole, however large (not into a caller's buffer)
};

const Reader kReaders[] = {
    {"ReadStr", REG_SZ, TextBytes, ReadText, true},
    {"ReadStr into a char buffer", REG_SZ, TextBytes, ReadNarrowText, true},
    {"ReadMultiStr", REG_MULTI_SZ, ListBytes, ReadList, true},
    {"KGetPrivateProfileStr", REG_SZ, TextBytes, ReadProfileText, true},
    {"ReadBin", REG_BINARY, Utf16, ReadRoomyBinary<KeyBinary>, false},
    {"KGetPrivateProfileBin", REG_BINARY, Utf16, ReadRoomyBinary<ProfileBinary>, false},
};

class GrowingValueTest : public KeyTest {
 protected:
  static bool Store(DWORD type, const Bytes& data) {
    return StoreValue(HKEY_LOCAL_MACHINE, Product(kKey), kName, type, data) == ERROR_SUCCESS;
  }

  // Stores `from`, runs `read` with another process storing `to` just before the read's `nth`
  // query, and tells whether that query came.
  static bool CommittedDuring(int nth, DWORD type, const Bytes& from, const Bytes& to,
                              const std::function<void()>& read) {
    EXPECT_TRUE(Store(type, from));
    return CommittedBefore(
        Operation::kQueryValue, nth, [&] { return Store(type, to); }, read);
  }
};

TEST_F(GrowingValueTest, AReadGivesTheValueCommittedBetweenItsQueries) {
  struct Change {
    const char* what;
    const std::wstring& from;
    const std::wstring& to;
  } const changes[] = {{"lengthened", kShort, kLong}, {"shortened", kLong, kShort}};
  for (const Reader& reader : kReaders) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(reader.what) + ", " + change.what);
      const Bytes from = reader.stored(change.from);
      const Bytes to = reader.stored(change.to);
      int commits = 0;
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE("commit before query " + std::to_string(nth));
        std::optional<Bytes> read;
        bool committed = CommittedDuring(nth, reader.type, from, to, [&] { read = reader.read(); });
        EXPECT_EQ(read, committed ? to : from);
        if (!committed) break;
        ++commits;
      }
      EXPECT_GE(commits, 2) << "no commit came between two queries";
    }
  }
}

TEST_F(GrowingValueTest, AValueEmptiedAndLengthenedAgainMeanwhileIsReadInItsLastState) {
  for (const Reader& reader : kReaders) {
    if (!reader.whole) continue;
    SCOPED_TRACE(reader.what);
    const Bytes to = reader.stored(kLong);
    ASSERT_TRUE(Store(reader.type, reader.stored(kShort)));
    // Emptied before the size query, lengthened before the data query.
    store::testing::BeforeCall(Operation::kQueryValue, 2, [&] {
      CommitElsewhere([&] { return Store(reader.type, Bytes()); });
      store::testing::BeforeCall(Operation::kQueryValue, 1,
                                 [&] { CommitElsewhere([&] { return Store(reader.type, to); }); });
    });
    EXPECT_EQ(reader.read(), to);
    store::testing::ClearFaults();
  }
}

TEST_F(GrowingValueTest, ABinaryValueThatOutgrowsTheBufferMeanwhileIsReportedWithItsNewSize) {
  // The caller asked for the size first and made a buffer of just that, as a caller does.
  const Bytes from = Utf16(kShort);
  const Bytes to = Utf16(kLong);
  for (auto read_binary : {KeyBinary, ProfileBinary}) {
    int nth = 1;
    for (;; ++nth) {
      SCOPED_TRACE("commit before query " + std::to_string(nth));
      Bytes buffer(from.size(), 0xEE);
      DWORD size = static_cast<DWORD>(buffer.size());
      int result = 0;
      if (!CommittedDuring(nth, REG_BINARY, from, to,
                           [&] { result = read_binary(buffer.data(), &size); })) {
        break;
      }
      // As if the value had been the longer one from the start.
      EXPECT_EQ(result, 0);
      EXPECT_EQ(size, to.size());
      EXPECT_EQ(buffer, Bytes(from.size(), 0xEE));
    }
    EXPECT_GT(nth, 2) << "no commit came between two queries";
  }
}

TEST_F(GrowingValueTest, AValueLengthenedBeforeEveryQueryIsGivenUpAfterSomeTries) {
  // Far more commits than a read may wait for: a read still going after them all would wait
  // for ever on a writer that never stops.
  constexpr std::size_t kWriterCommits = 1000;
  for (const Reader& reader : kReaders) {
    if (!reader.whole) continue;
    SCOPED_TRACE(reader.what);
    ASSERT_TRUE(Store(reader.type, reader.stored(kShort)));
    std::size_t commits = 0;
    std::function<void()> lengthen = [&] {
      if (++commits == kWriterCommits) return;
      const Bytes longer = reader.stored(kShort + std::wstring(commits, L'+'));
      CommitElsewhere([&] { return Store(reader.type, longer); });
      store::testing::BeforeCall(Operation::kQueryValue, 1, lengthen);
    };
    store::testing::BeforeCall(Operation::kQueryValue, 1, lengthen);
    EXPECT_EQ(reader.read(), std::nullopt);
    EXPECT_LT(commits, kWriterCommits);
    store::testing::ClearFaults();
  }
}

}  // namespace
}  // namespace orvanta::testing
