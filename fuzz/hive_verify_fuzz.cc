// libFuzzer target: the hive check on any bytes. It must never crash, hang or leak, and its report
// must hold together: what is no LMDB file is never clean, and it counts no more records than the
// bytes could hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/store/layout/data_file.h"
#include "platform/store/verify/verify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvanta::store::HiveReport report = orvanta::store::VerifyHiveImage(data, size);
  if (size == 0 && !(report.empty && report.clean())) std::abort();
  if (size > 0 && !report.lmdb && report.damages.empty()) std::abort();
  // Every record takes at least a node header and a key byte of some page.
  if (report.records > size / (orvanta::store::kNodeHeaderBytes + 1)) std::abort();
  if (report.keys + report.values > report.records) std::abort();
  return 0;
}
