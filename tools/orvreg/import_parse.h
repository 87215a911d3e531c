// How orvreg import reads its file: the strict or the lenient mode (--lenient), the code set of
// 8-bit text (--encoding NAME), the warnings for the lines skipped, the error that stops it. The
// file is read more than once, change by change, rather than held as a list of its changes: once
// whole before anything changes, then again for what is to be done with it.
#ifndef ORVANTA_TOOLS_ORVREG_IMPORT_PARSE_H_
#define ORVANTA_TOOLS_ORVREG_IMPORT_PARSE_H_

#include <string>
#include <string_view>
#include <vector>

#include "tools/orvreg/code_set.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/reg_file.h"

namespace orvreg {

class ImportFile {
 public:
  // Takes `bytes`, the contents of the FILE argument, which must outlive this object, to be read
  // as `args` ask. Returns kOk, or prints why it cannot be read so and returns the exit code
  // (kUsage for a code set that cannot be used).
  int Open(const Args& args, std::string_view bytes);

  // A reader from the file's start; it adds the lines skipped to `warnings` when not null.
  RegReader Read(std::vector<RegWarning>* warnings = nullptr) const;

  // After the first reading, to the end of the file or to the error that stopped `reader`: kOk,
  // with a warning printed to standard error for each line skipped; or prints the error, that
  // nothing was changed, and returns kFailed.
  int Checked(const RegReader& reader, const std::vector<RegWarning>& warnings) const;

  // The file as the messages about its changes name it: "standard input" for -.
  const std::string& label() const { return label_; }

 private:
  std::string name_;  // as given
  std::string label_;
  std::string_view bytes_;
  CodeSet code_set_;
  RegReadOptions options_;
};

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_IMPORT_PARSE_H_
