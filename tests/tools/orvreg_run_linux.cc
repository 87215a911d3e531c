/*
 * Runs the tool through /bin/sh in a forked child and collects both outputs and the exit code over
 * two pipes. The fixture's methods bind that runner, and the paths of test files, to the store
 * folder of the current test. Tests that need the program in another folder get an executable copy
 * of it, with its library where the build names one.
 */
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {

ToolRun RunOrvreg(const std::string& store, const std::string& args, const std::string& tool) {
  // The tool and store paths are put in single quotes and so must not contain one; args goes in
  // raw, for the shell to split and unquote.
  std::string command =
      "'" + tool + "' " + (store.empty() ? "" : "--store '" + store + "' ") + args;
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
  // While the parent held a write end, read would never report the end of the output and the loop
  // below would not finish.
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
        // poll skips a negative descriptor, so the closed pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  // After a failed fork, or when the child died by a signal, exit_code keeps its initial -1.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
  }
  return run;
}

std::string ToolCopyIn(const std::string& folder) {
  std::filesystem::path copy = std::filesystem::path(folder) / "orvreg";
  std::error_code error;
  const auto replace = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(ORVREG_PATH, copy, replace, error);
  if (error) return std::string();
  std::filesystem::permissions(copy, std::filesystem::perms(0755), error);
  if (error) return std::string();
#if defined(ORVANTA_LIBRARY_PATH)
  // The tool links the library, which it finds beside itself (its build tree's run path).
  std::filesystem::path library = std::filesystem::path(folder) / ORVANTA_LIBRARY_NAME;
  std::filesystem::copy_file(ORVANTA_LIBRARY_PATH, library, replace, error);
  if (error) return std::string();
  std::filesystem::permissions(library, std::filesystem::perms(0755), error);
  if (error) return std::string();
#endif
  return copy.string();
}

ToolRun OrvregTest::Orvreg(const std::string& args) { return RunOrvreg(store_folder(), args); }

std::string OrvregTest::FilePath(const std::string& name) { return store_folder() + "/" + name; }

}  // namespace orvanta::testing
