// On Windows a new process sees the real registry, so the tool that the tests start is
// orvreg_scratch_tool: the tool itself, which first redirects its roots to the scratch keys of the
// test that started it (named by the test's process id in the environment).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/text/utf8.h"
#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

// The scratch tool reads this same name in its wmain and exits with 125 when it is not set, so the
// two spellings must change together.
constexpr wchar_t kScratchVariable[] = L"ORVANTA_TEST_SCRATCH_OF";

// What printf makes of `format` (no conversions): \n, \t, \\ and octal \NNN.
std::string Printed(std::string_view format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '\\' || i + 1 == format.size()) {
      out.push_back(format[i]);
      continue;
    }
    char next = format[++i];
    // Up to three octal digits make one byte: \303 gives 3*64 + 0*8 + 3 = 195, the byte C3.
    if (next >= '0' && next <= '7') {
      int code = 0;
      for (int digits = 0; digits < 3 && i < format.size() && format[i] >= '0' && format[i] <= '7';
           ++digits, ++i) {
        code = code * 8 + (format[i] - '0');
      }
      // The digit loop stops one past the last digit, and the outer loop steps forward again.
      --i;
      out.push_back(static_cast<char>(code));
    } else {
      out.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next);
    }
  }
  return out;
}

// The words of `text` as a POSIX shell splits them, and the file that `<` names; false, with the
// reason, for what this does not take. In double quotes it takes $(printf '...') too.
bool SplitWords(const std::string& text, std::vector<std::string>* words, std::string* input,
                std::string* why) {
  std::string word;
  // `in_word` tells an empty quoted word, which counts as an argument, from no word at all.
  // `redirect` sends the next finished word to `input` instead of `words`.
  bool in_word = false, redirect = false;
  auto end_word = [&] {
    if (!in_word) return;
    (redirect ? *input : words->emplace_back()) = word;
    word.clear();
    in_word = redirect = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      end_word();
    } else if (c == '\'') {
      std::size_t close = text.find('\'', i + 1);
      if (close == std::string::npos) break;
      word.append(text, i + 1, close - i - 1);
      in_word = true;
      i = close;
    } else if (c == '"') {
      in_word = true;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        constexpr std::string_view kPrintf = "$(printf '";
        if (text.compare(i, kPrintf.size(), kPrintf) == 0) {
          std::size_t close = text.find("')", i + kPrintf.size());
          if (close == std::string::npos) break;
          std::string printed = Printed(
              std::string_view(text).substr(i + kPrintf.size(), close - i - kPrintf.size()));
          if (!text::IsValidUtf8(printed)) {
            *why = "a Windows command line cannot carry bytes that are not UTF-8: " + text;
            return false;
          }
          word += printed;
          // This is the closing parenthesis; the loop's own step moves past it.
          i = close + 1;
          continue;
        }
        if (text[i] == '$' || text[i] == '`') {
          *why = "no other command substitution here: " + text;
          return false;
        }
        // Inside double quotes a backslash escapes only these four characters and otherwise stays,
        // so "HKCU\Lab" keeps its backslash. Outside quotes it is dropped and the next character
        // is taken as it is.
        if (text[i] == '\\' && i + 1 < text.size() &&
            std::string("\"\\$`").find(text[i + 1]) != std::string::npos) {
          ++i;
        }
        word.push_back(text[i]);
      }
    } else if (c == '\\' && i + 1 < text.size()) {
      word.push_back(text[++i]);
      in_word = true;
    } else if (c == '<' && !in_word) {
      redirect = true;
    } else if (std::string("|&;()$`>").find(c) != std::string::npos) {
      *why = std::string("no '") + c + "' here: " + text;
      return false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  end_word();
  return true;
}

// One word of a command line, as the C run-time's parser takes it back.
std::wstring Quoted(const std::wstring& word) {
  // An empty word must be quoted too, or it would vanish from the command line.
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    for (; i < word.size() && word[i] == L'\\'; ++i) ++backslashes;
    if (i == word.size()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    // Backslashes count as escapes only before a quote: there n of them become 2n + 1, so a\"b is
    // written with three. Before other characters they stay as they are.
    out.append(word[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    out.push_back(word[i]);
  }
  return out + L"\"";
}

// A path as Windows names it: a Unix path of the build tree lies on drive Z: under Wine.
std::wstring Native(const std::string& path) {
  std::wstring wide = text::FromUtf8(path);
  // For example, /build/orvreg becomes Z:\build\orvreg; a path that starts with a drive letter
  // only has its slashes turned.
  if (!wide.empty() && wide[0] == L'/') wide = L"Z:" + wide;
  for (wchar_t& c : wide) c = c == L'/' ? L'\\' : c;
  return wide;
}

// Owns one handle and closes it once, which is why it cannot be copied. Both null and
// INVALID_HANDLE_VALUE count as holding nothing, since CreateFileW reports failure with the
// latter. What is written through out() replaces the old value without closing it, so it is for an
// empty Handle.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

}  // namespace

ToolProcess::ToolProcess(const std::string& args) {
  std::vector<std::string> words;
  std::string input, why;
  // A command line that cannot be split fails the test here, and no process is started.
  if (!SplitWords(args, &words, &input, &why)) {
    ADD_FAILURE() << why;
    return;
  }
  std::vector<std::wstring> wide;
  for (const std::string& word : words) wide.push_back(text::FromUtf8(word));
  Start(wide, input);
}

ToolProcess::ToolProcess(const std::vector<std::wstring>& words) { Start(words, ""); }

void ToolProcess::Start(const std::vector<std::wstring>& words, const std::string& input) {
  std::wstring tool = Native(ORVREG_PATH);
  std::wstring command = Quoted(tool);
  for (const std::wstring& word : words) command += L" " + Quoted(word);

  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // These close when Start returns, by which time the tool has its own copies. If this process
  // kept a write end open, the readers would never see the end of the output and Wait would not
  // return.
  Handle out_write, err_write;
  if (!CreatePipe(&out_.pipe, out_write.out(), &inherited, 0) ||
      !CreatePipe(&err_.pipe, err_write.out(), &inherited, 0)) {
    ADD_FAILURE() << "no pipes for the tool's outputs";
    return;
  }
  // The pipes were made with both ends inheritable; the tool is to get only the write ends.
  SetHandleInformation(out_.pipe, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_.pipe, HANDLE_FLAG_INHERIT, 0);
  // Without a `<` file the tool reads from NUL and so meets the end of its input at once.
  Handle in(CreateFileW(input.empty() ? L"NUL" : Native(input).c_str(), GENERIC_READ,
                        FILE_SHARE_READ, &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr));
  if (in.get() == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open " << input;
    return;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out_write.get();
  startup.hStdError = err_write.get();
  PROCESS_INFORMATION process{};
  // The new process gets a copy of this environment, so the variable is needed only across
  // CreateProcessW and is removed right after, whether or not the start succeeded.
  SetEnvironmentVariableW(kScratchVariable, std::to_wstring(GetCurrentProcessId()).c_str());
  // CreateProcessW may write into the command line, so it gets the string's own buffer. Handle
  // inheritance must be on for the three standard handles to reach the tool.
  BOOL started = CreateProcessW(tool.c_str(), command.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(kScratchVariable, nullptr);
  if (!started) {
    ADD_FAILURE() << "cannot start the tool";
    return;
  }
  CloseHandle(process.hThread);
  process_ = process.hProcess;
  // Both pipes are drained at once, so that neither can fill up and stall the tool.
  for (Output* output : {&out_, &err_}) {
    output->reader = std::thread([this, output] {
      char buffer[4096];
      DWORD n = 0;
      // The read blocks outside the lock, so a quiet pipe holds up neither the other reader nor
      // Line. It fails once the last write end is closed.
      while (::ReadFile(output->pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        output->text.append(buffer, n);
        arrived_.notify_all();
      }
      std::lock_guard<std::mutex> lock(mutex_);
      output->closed = true;
      arrived_.notify_all();
    });
  }
}

// A tool still running, such as a watcher, is ended first, since Wait has no time limit. Wait also
// joins the readers, so the pipes are closed only when no thread reads them.
ToolProcess::~ToolProcess() {
  if (process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
  }
  Wait();
  for (Output* output : {&out_, &err_}) {
    if (output->pipe != nullptr) CloseHandle(output->pipe);
  }
}

// Takes the first whole line out of the gathered text, so a later Wait returns only what is left.
// An unfinished line stays there and gives "", just as an empty line does.
std::string ToolProcess::Line(Output* output) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Long enough for a loaded machine; a tool that never writes fails the test instead of hanging.
  arrived_.wait_for(lock, std::chrono::seconds(30), [output] {
    return output->closed || output->text.find('\n') != std::string::npos;
  });
  std::size_t end = output->text.find('\n');
  if (end == std::string::npos) return "";
  std::string line = output->text.substr(0, end);
  output->text.erase(0, end + 1);
  return line;
}

ToolRun ToolProcess::Wait() {
  ToolRun run{-1, {}, {}};
  if (process_ == nullptr) return run;
  // The order matters: once the process has ended and both readers are joined, the texts are
  // complete and can be read without the lock.
  WaitForSingleObject(process_, INFINITE);
  for (Output* output : {&out_, &err_}) {
    if (output->reader.joinable()) output->reader.join();
  }
  DWORD code = 0;
  if (GetExitCodeProcess(process_, &code)) run.exit_code = static_cast<int>(code);
  run.out = out_.text;
  run.err = err_.text;
  CloseHandle(process_);
  // Marks the process as collected: a second Wait, such as the destructor's, returns at once with
  // exit code -1 and no text.
  process_ = nullptr;
  return run;
}

ToolRun RunOrvreg(const std::string& args) { return ToolProcess(args).Wait(); }

ToolRun RunOrvreg(const std::vector<std::wstring>& words) { return ToolProcess(words).Wait(); }

OrvregTest::OrvregTest() {
  wchar_t temp[MAX_PATH];
  // Returns 0 on failure, or the size needed when the buffer is too small; either way the loop
  // below is skipped and the test fails.
  DWORD length = GetTempPathW(MAX_PATH, temp);
  // A folder made new for the test, never one that was there before: a name found taken is
  // another's, and is left alone.
  std::random_device random;
  for (int attempt = 0; length > 0 && length < MAX_PATH && attempt < 100; ++attempt) {
    std::filesystem::path folder = std::filesystem::path(std::wstring(temp, length)) /
                                   (L"orvreg-test-" + std::to_wstring(GetCurrentProcessId()) +
                                    L"-" + std::to_wstring(random()));
    // Creating the folder is itself the test for a free name, so no other process can take it
    // between a check and the creation.
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      files_ = text::ToUtf8(folder.wstring());
      return;
    }
    // Only a taken name is worth another try; other errors would likely meet the next name too.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  // FAIL() returns from the function it stands in with a value expression, which a constructor
  // does not allow, hence the lambda.
  [] { FAIL() << "no new folder for the test's files in %TEMP%"; }();
}

OrvregTest::~OrvregTest() {
  // The name is set only after this object created the folder, so nothing else is ever removed.
  if (files_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(std::filesystem::path(text::FromUtf8(files_)), error);
}

// No store is passed: the tool finds this test's scratch keys through the process id that Start
// puts in its environment.
ToolRun OrvregTest::Orvreg(const std::string& args) { return RunOrvreg(args); }

std::string OrvregTest::FilePath(const std::string& name) { return files_ + "\\" + name; }

}  // namespace orvanta::testing
