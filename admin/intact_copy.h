// What a check of the machine hive says of its two copies, the live data file and the copy
// published for the users who may not write it, when one is damaged and the other intact: which
// one holds the hive, and how new it is, for the administrator who has to restore it.
#ifndef ORVANTA_ADMIN_INTACT_COPY_H_
#define ORVANTA_ADMIN_INTACT_COPY_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/store/verify/verify.h"

namespace orvanta::admin {

// The words for a hive whose live file and published copy were both checked, as `live` and
// `published` (the copy current when it was read, `copy_file`); "" unless one of them is damaged
// and the other clean. `last_published` is the transaction that the published page says its
// copy holds.
std::string IntactCopy(const store::HiveReport& live, const store::HiveReport& published,
                       const std::string& copy_file, std::optional<std::uint64_t> last_published);

}  // namespace orvanta::admin

#endif  // ORVANTA_ADMIN_INTACT_COPY_H_
