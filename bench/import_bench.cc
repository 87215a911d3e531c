// orvreg import on large files: three figures, each a ratio of two measurements made in the same
// run, because absolute times on our build machines move from run to run.
//
//   linear   time per line of importing a 64 MiB file against a 1 MiB file of the same lines,
//            each into an empty store
//   memory   the peak resident size of the tool importing the 64 MiB file, against the file's size
//   reimport importing the 64 MiB file again into the store that already holds it (no change:
//            no write transaction, no commit, no sync) against a read-only pass of the tool over
//            the same keys, `orvreg query KEY --recursive`
//
// The files are in the form export writes (UTF-16LE), of keys like a device record's: a text, a
// double word and binary data. Each measurement is the tool run as a process, as administrators
// run it; the rounds alternate the measurements so that a slow spell falls on all of them, and the
// figures are ratios of medians. orvreg is found beside this program in the build tree, or named
// with --orvreg PATH.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"

namespace {

namespace fs = std::filesystem;
namespace bench = orvanta::bench;

constexpr std::size_t kSmallBytes = std::size_t{1} << 20;
constexpr std::size_t kLargeLimit = std::size_t{64} << 20;  // the largest file import takes
constexpr int kRounds = 3;
constexpr const char* kTop = "HKEY_CURRENT_USER\\Software\\Kelvane\\Bench\\Import";

struct RegFile {
  fs::path path;
  std::size_t bytes = 0;
  std::size_t lines = 0;
};

void AppendUtf16(std::string* out, const std::string& ascii) {
  for (char c : ascii) {
    out->push_back(c);
    out->push_back('\0');
  }
}

// Device records, one key of three values each, up to `limit` bytes.
bool WriteRegFile(const fs::path& path, std::size_t limit, RegFile* file) {
  std::string bytes = "\xFF\xFE";
  std::size_t lines = 0;
  auto text_lines = [&](const std::vector<std::string>& texts) {
    std::string utf16;
    for (const std::string& text : texts) AppendUtf16(&utf16, text + "\r\n");
    return utf16;
  };
  bytes += text_lines({"Windows Registry Editor Version 5.00", ""});
  lines += 2;
  for (unsigned n = 0;; ++n) {
    char key[128], text[96], dword[64], data[128];
    std::snprintf(key, sizeof key, "[%s\\Device %07u]", kTop, n);
    std::snprintf(text, sizeof text, "\"Description\"=\"Instrument number %u in the lab\"", n);
    std::snprintf(dword, sizeof dword, "\"Device Type\"=dword:%08x", n & 0xFF);
    int used = std::snprintf(data, sizeof data, "\"Data\"=hex:");
    for (unsigned i = 0; i < 16; ++i) {
      used += std::snprintf(data + used, sizeof data - static_cast<std::size_t>(used),
                            i == 0 ? "%02x" : ",%02x", (n + i) & 0xFF);
    }
    std::string record = text_lines({key, text, dword, data, ""});
    if (bytes.size() + record.size() > limit) break;
    bytes += record;
    lines += 5;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  *file = {path, bytes.size(), lines};
  return static_cast<bool>(out);
}

struct Run {
  double seconds = 0;
  double peak_bytes = 0;
};

// Runs `orvreg --store STORE ARGS...` with its output thrown away; false when it fails.
bool RunTool(const std::string& tool, const fs::path& store, const std::vector<std::string>& args,
             Run* run) {
  std::vector<std::string> words = {tool, "--store", store.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(stdout);  // or the child would write what this process has buffered
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return false;
  run->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run->peak_bytes = static_cast<double>(usage.ru_maxrss) * 1024.0;  // ru_maxrss is in KiB
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An import into an empty store of its own, removed afterwards.
bool ImportIntoEmptyStore(const std::string& tool, const fs::path& root, const RegFile& file,
                          Run* run) {
  fs::path store = root / "empty";
  std::error_code error;
  fs::remove_all(store, error);
  bool ok = RunTool(tool, store, {"import", file.path.string()}, run);
  fs::remove_all(store, error);
  return ok;
}

std::string ToolBesideThisProgram() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return (self.parent_path().parent_path() / "tools" / "orvreg" / "orvreg").string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string tool = ToolBesideThisProgram();
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--orvreg") tool = argv[i + 1];
  }
  bench::TempStore temp;
  RegFile small, large;
  if (!temp.ok() || !WriteRegFile(temp.root() / "small.reg", kSmallBytes, &small) ||
      !WriteRegFile(temp.root() / "large.reg", kLargeLimit, &large)) {
    std::fprintf(stderr, "import_bench: cannot write the files\n");
    return 1;
  }
  std::printf("files: %zu lines in %zu bytes, %zu lines in %zu bytes; tool %s\n", small.lines,
              small.bytes, large.lines, large.bytes, tool.c_str());
  // The store that already holds the large file, for the re-import and the read-only pass.
  fs::path full = temp.root() / "full";
  Run setup;
  if (!RunTool(tool, full, {"import", large.path.string()}, &setup)) {
    std::fprintf(stderr, "import_bench: %s cannot import the large file\n", tool.c_str());
    return 1;
  }
  std::vector<double> small_seconds, large_seconds, peaks, reimport_seconds, read_seconds;
  for (int round = 0; round < kRounds; ++round) {
    Run small_run, large_run, reimport, read;
    if (!ImportIntoEmptyStore(tool, temp.root(), small, &small_run) ||
        !ImportIntoEmptyStore(tool, temp.root(), large, &large_run) ||
        !RunTool(tool, full, {"import", large.path.string()}, &reimport) ||
        !RunTool(tool, full, {"query", kTop, "--recursive"}, &read)) {
      std::fprintf(stderr, "import_bench: a run of the tool failed\n");
      return 1;
    }
    std::printf(
        "round %d: import 1 MiB %.3f s, 64 MiB %.3f s (peak %.0f MiB); again %.3f s; "
        "query %.3f s\n",
        round + 1, small_run.seconds, large_run.seconds, large_run.peak_bytes / (1 << 20),
        reimport.seconds, read.seconds);
    small_seconds.push_back(small_run.seconds);
    large_seconds.push_back(large_run.seconds);
    peaks.push_back(large_run.peak_bytes);
    reimport_seconds.push_back(reimport.seconds);
    read_seconds.push_back(read.seconds);
  }
  std::printf("\n");
  double small_per_line = bench::Median(small_seconds) / static_cast<double>(small.lines);
  double large_per_line = bench::Median(large_seconds) / static_cast<double>(large.lines);
  bench::PrintRatio("linear", large_per_line, small_per_line, 1.3,
                    "import time per line, 64 MiB file / 1 MiB file");
  // In bytes, not the times that PrintRatio shows.
  double peak = bench::Median(peaks), size = static_cast<double>(large.bytes);
  std::printf(
      "ratio %-14s: %6.2f (target <= 3.0) %s  [peak resident size importing the 64 MiB "
      "file / its size: %.0f MiB / %.0f MiB]\n",
      "memory", peak / size, peak <= 3.0 * size ? "met" : "MISSED", peak / (1 << 20),
      size / (1 << 20));
  bench::PrintRatio("reimport", bench::Median(reimport_seconds), bench::Median(read_seconds), 1.2,
                    "import of a file the store holds already / query --recursive of its keys");
  return 0;
}
