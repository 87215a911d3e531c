// Whole files in and out, for import and export.
#ifndef ORVANTA_TOOLS_ORVREG_FILE_IO_H_
#define ORVANTA_TOOLS_ORVREG_FILE_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace orvreg {

// Reads `path` whole, or standard input for "-". False with the reason in `why` when it cannot be
// read or is larger than `limit` bytes.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string* bytes,
                   std::string* why);

// Writes `bytes` to standard output, after what stdio holds. False with the reason in `why`.
bool WriteStandardOutput(const std::string& bytes, std::string* why);

// Writes `bytes` to a new file beside `path` and renames it over `path`, so that `path` is either
// left as it was or holds all of `bytes`. A regular file that it replaces keeps its mode and owner:
// when this process cannot give the new file that owner, nothing is replaced and `why` says so.
// Otherwise the file is made with `new_mode` less the umask.
bool ReplaceFile(const std::string& path, const std::string& bytes, mode_t new_mode,
                 std::string* why);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_FILE_IO_H_
