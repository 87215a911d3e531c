// The switch that turns kept answers off (platform/store/answer_keeping.h), as a process meets it
// through ORVANTA_KEEP_ANSWERS: a value damaged in place, with no commit, is still answered from
// what the process kept, unless the process keeps nothing and looks it up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/registry.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

const wchar_t kText[] = L"kept-or-looked-up";

// Changes a byte of every copy of `text` (as the store holds it, UTF-16LE) in the file at `path`,
// in place, as a process with the file mapped sees it; false when there is none.
bool DamageText(const std::string& path, const std::wstring& text) {
  std::ifstream in(path, std::ios::binary);
  std::string file;
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    file.append(block, static_cast<std::size_t>(in.gcount()));
  }
  const Bytes bytes = TextBytes(text);
  const std::string stored(bytes.begin(), bytes.end() - 2);  // without the terminator
  int fd = open(path.c_str(), O_WRONLY);
  bool damaged = false;
  for (std::size_t at = file.find(stored); fd >= 0 && at != std::string::npos;
       at = file.find(stored, at + 1)) {
    const char changed = static_cast<char>(file[at] ^ 1);
    damaged = pwrite(fd, &changed, 1, static_cast<off_t>(at)) == 1;
  }
  if (fd >= 0) close(fd);
  return damaged;
}

struct SwitchCase {
  const char* name;
  const char* setting;  // of ORVANTA_KEEP_ANSWERS; null: not set
  bool kept;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class AnswerKeepingTest : public TempStoreTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(AnswerKeepingTest, ReadAgainIsAnsweredFromWhatWasKeptUnlessTheSwitchIsOff) {
  // Before the process's first question, which reads the switch.
  if (GetParam().setting != nullptr) {
    ASSERT_EQ(setenv("ORVANTA_KEEP_ANSWERS", GetParam().setting, 1), 0);
  } else {
    ASSERT_EQ(unsetenv("ORVANTA_KEEP_ANSWERS"), 0);
  }
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Switch", L"v", kText), ERROR_SUCCESS);
  std::wstring text;
  ASSERT_EQ(ReadText(HKEY_CURRENT_USER, L"Switch", L"v", &text), ERROR_SUCCESS);
  ASSERT_EQ(text, kText);
  ASSERT_TRUE(DamageText(user_folder() + "/data.mdb", kText));
  text.clear();
  LONG status = ReadText(HKEY_CURRENT_USER, L"Switch", L"v", &text);
  if (GetParam().kept) {
    EXPECT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(text, kText);
  } else {
    EXPECT_EQ(status, ERROR_BADDB) << "the damaged record was not looked up";
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, AnswerKeepingTest,
                         ::testing::Values(SwitchCase{"NotSet", nullptr, true},
                                           SwitchCase{"Zero", "0", false},
                                           SwitchCase{"One", "1", true}),
                         [](const ::testing::TestParamInfo<SwitchCase>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace orvanta::testing
