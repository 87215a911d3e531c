// Whole files in and out, for import and export.
#ifndef ORVANTA_TOOLS_ORVREG_FILE_IO_H_
#define ORVANTA_TOOLS_ORVREG_FILE_IO_H_

#include <cstddef>
#include <string>

namespace orvreg {

// Reads `path` whole, or standard input for "-". False with the reason in `why` when it cannot be
// read or is larger than `limit` bytes.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string* bytes,
                   std::string* why);

// Writes `bytes` to standard output, after what stdio holds. False with the reason in `why`.
bool WriteStandardOutput(const std::string& bytes, std::string* why);

// Who may read a file that an export makes.
enum class Readers {
  kOwner,     // the user's settings: nobody else's to read
  kEveryone,  // the machine's, which everyone may read anyway
};

// Writes `bytes` to a new file beside `path` and puts it in place of `path` in one step, so that
// `path` is either left as it was or holds all of `bytes`. On Linux a regular file that it replaces
// keeps its mode and owner: when this process cannot give the new file that owner, nothing is
// replaced and `why` says so; otherwise the file is made for `readers` (0600 or 0666), less the
// umask. On Windows the file takes the access rules of its folder, as every new file there does.
bool ReplaceFile(const std::string& path, const std::string& bytes, Readers readers,
                 std::string* why);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_FILE_IO_H_
