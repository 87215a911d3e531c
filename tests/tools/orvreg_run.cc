#include "tests/tools/orvreg_run.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text/utf16.h"
#include "platform/text/utf8.h"

namespace orvanta::testing {

ToolRun RunOrvreg(const std::string& store, const std::string& args, const std::string& tool) {
  std::string command = "'" + tool + "' --store '" + store + "' " + args;
  ToolRun run{-1, {}, {}};
  int out[2], err[2];
  if (pipe(out) != 0) return run;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return run;
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  // Both pipes are drained together, so that neither can fill up and stall the tool.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open_pipes = 2;
  while (open_pipes > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
  }
  return run;
}

std::string ToolCopyIn(const std::string& folder) {
  std::filesystem::path copy = std::filesystem::path(folder) / "orvreg";
  std::error_code error;
  std::filesystem::copy_file(ORVREG_PATH, copy, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (error) return std::string();
  std::filesystem::permissions(copy, std::filesystem::perms(0755), error);
  return error ? std::string() : copy.string();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  return static_cast<bool>(file);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string Utf16File(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  orvanta::text::AppendUtf16LeBytes(orvanta::text::ToUtf16(orvanta::text::FromUtf8(utf8)), bytes);
  return bytes;
}

std::string OrvregTest::Snapshot() {
  return Orvreg("query HKLM --recursive").out + Orvreg("query HKCU --recursive").out;
}

}  // namespace orvanta::testing
