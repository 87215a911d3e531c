// orvreg watch as a process: it prints the changes that other processes make below its key, as
// they commit them, and ends with exit code 0 when interrupted.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include "tests/support/child_process.h"
#endif
#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

// A line that watch prints, without its time.
std::string WithoutTime(const std::string& line) {
  std::size_t space = line.find(' ');
  return space == std::string::npos ? line : line.substr(space + 1);
}

#if defined(_WIN32)
// Where the watcher and the changes run: this test's scratch keys.
struct Place {};

ToolRun RunIn(const Place& /*place*/, const char* args) { return RunOrvreg(args); }

// `orvreg watch KEY --recursive`.
class Watcher {
 public:
  Watcher(const Place& /*place*/, const std::string& key)
      : tool_("watch '" + key + "' --recursive") {}

  // Waits until the watcher has read the key: changes made from then on are its to print.
  bool Ready() { return !tool_.ErrLine().empty(); }

  // The next line the watcher prints, without its time; empty when none comes.
  std::string Change() { return WithoutTime(tool_.OutLine()); }

 private:
  ToolProcess tool_;
};
#else
// Long enough for a loaded machine; a watcher that never reports fails the test instead of
// hanging it.
constexpr int kPatienceMs = 30000;

// Where the watcher and the changes run: the test's store, the tool and whether the watcher
// drops root.
struct Place {
  std::string store;
  std::string tool;
  bool drop_root;
};

ToolRun RunIn(const Place& place, const char* args) { return RunOrvreg(place.store, args); }

// `orvreg watch KEY --recursive` in a child, as root or as an unprivileged user.
class Watcher {
 public:
  Watcher(const Place& place, const std::string& key) {
    const std::string& tool = place.tool;
    const std::string& store = place.store;
    const bool drop_root = place.drop_root;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      if (drop_root && !DropRoot()) _exit(10);
      execl(tool.c_str(), "orvreg", "--store", store.c_str(), "watch", key.c_str(), "--recursive",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  ~Watcher() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  // Waits until the watcher has read the key: changes made from then on are its to print.
  bool Ready() { return !Line(err_, &err_text_).empty(); }

  // The next line the watcher prints, without its time; empty when none comes.
  std::string Change() { return WithoutTime(Line(out_, &out_text_)); }

  // Interrupts the watcher; its exit code, or -1 when it did not exit by itself.
  int Interrupt() {
    kill(pid_, SIGINT);
    int status = 0;
    pid_t ended = waitpid(pid_, &status, 0);
    pid_ = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static std::string Line(int fd, std::string* text) {
    while (text->find('\n') == std::string::npos) {
      pollfd wait{fd, POLLIN, 0};
      char buffer[4096];
      ssize_t n = poll(&wait, 1, kPatienceMs) == 1 ? read(fd, buffer, sizeof buffer) : 0;
      if (n <= 0) return "";
      text->append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t end = text->find('\n');
    std::string line = text->substr(0, end);
    text->erase(0, end + 1);
    return line;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_text_, err_text_;
};
#endif

class OrvregWatchTest : public OrvregTest {
 protected:
  // The tool itself, on the test's store.
  Place Here() {
#if defined(_WIN32)
    return Place{};
#else
    return Place{store_folder(), ORVREG_PATH, false};
#endif
  }
};

// Each case: what the store holds first, the key watched, then changes made by other processes
// and the lines the watcher prints for them (without their time).
struct Case {
  const char* name;
  const char* before;  // orvreg arguments, or null for a store that does not exist yet
  const char* key;
  std::vector<std::pair<const char*, std::vector<const char*>>> changes;
};

void ExpectWatcherSees(const Case& c, const Place& place) {
  SCOPED_TRACE(c.name);
  if (c.before != nullptr) {
    ASSERT_EQ(RunIn(place, c.before).exit_code, 0);
  }
  Watcher watcher(place, c.key);
  ASSERT_TRUE(watcher.Ready());
  for (const auto& [change, lines] : c.changes) {
    ToolRun run = RunIn(place, change);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> seen, expected(lines.begin(), lines.end());
    for (std::size_t i = 0; i < lines.size(); ++i) seen.push_back(watcher.Change());
#if defined(_WIN32)
    // The registry makes a change of several keys key by key, and the watcher may wake between.
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
#endif
    EXPECT_EQ(seen, expected) << change;
  }
#if defined(_WIN32)
  // Under Wine the tests have no console to send Ctrl+C through; the watcher is ended instead.
#else
  EXPECT_EQ(watcher.Interrupt(), 0);
#endif
}

TEST_F(OrvregWatchTest, SeesChangesThatOtherProcessesCommit) {
  const Case user_hive{
      "the user hive",
      "set 'HKCU\\Lab' Name --type REG_SZ old",
      "HKCU\\Lab",
      {{"set 'HKCU\\Lab' Name --type REG_SZ new",
        {"~ HKEY_CURRENT_USER\\Lab : Name REG_SZ \"old\" -> REG_SZ \"new\""}},
       {"set 'HKCU\\Lab\\Sub' Count --type REG_DWORD 5",
        {"+ HKEY_CURRENT_USER\\Lab\\Sub", "+ HKEY_CURRENT_USER\\Lab\\Sub : Count = REG_DWORD 5"}},
       // A change elsewhere in the hive wakes the watcher but prints nothing.
       {"set 'HKCU\\Elsewhere' x --type REG_SZ 1", {}},
       {"delete 'HKCU\\Lab' Name", {"- HKEY_CURRENT_USER\\Lab : Name"}},
       {"delete 'HKCU\\Lab' --recursive",
        {"- HKEY_CURRENT_USER\\Lab", "- HKEY_CURRENT_USER\\Lab\\Sub"}}}};
  ExpectWatcherSees(user_hive, Here());
}

TEST_F(OrvregWatchTest, SeesAHiveThatIsMadeWhileItWaits) {
  const Case missing{
      "no hive yet",
      nullptr,
      "HKLM\\Lab",
      {{"set 'HKLM\\Lab' Name --type REG_SZ first",
        {"+ HKEY_LOCAL_MACHINE\\Lab", "+ HKEY_LOCAL_MACHINE\\Lab : Name = REG_SZ \"first\""}}}};
  ExpectWatcherSees(missing, Here());
}

// A user who may not write the machine hive reads its published copies, which a commit does not
// write but replaces.
TEST_F(OrvregWatchTest, AUserSeesTheMachineHivesPublishedChanges) {
#if defined(_WIN32)
  GTEST_SKIP() << "Wine runs every program as one user, and the registry publishes no copies";
#else
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  std::string tool = ToolCopyIn(store_folder());
  ASSERT_FALSE(tool.empty());
  const Case machine{"published copies",
                     "set 'HKLM\\Lab' Name --type REG_SZ old",
                     "HKLM\\Lab",
                     {{"set 'HKLM\\Lab' Name --type REG_SZ new",
                       {"~ HKEY_LOCAL_MACHINE\\Lab : Name REG_SZ \"old\" -> REG_SZ \"new\""}},
                      {"set 'HKLM\\Lab' Name --type REG_SZ newer",
                       {"~ HKEY_LOCAL_MACHINE\\Lab : Name REG_SZ \"new\" -> REG_SZ \"newer\""}}}};
  ExpectWatcherSees(machine, Place{store_folder(), tool, true});
#endif
}

}  // namespace
}  // namespace orvanta::testing
