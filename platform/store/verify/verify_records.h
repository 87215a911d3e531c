// The record half of the hive check (verify.h): each record of the main tree decoded as records.h
// lays it out, its checksum checked in a format-2 hive, and the key tree checked as a whole: every
// sub-key entry names a key whose node record agrees with it, every key but the root is listed by
// its parent and reachable from the root, and every value belongs to a key.
#ifndef ORVANTA_PLATFORM_STORE_VERIFY_VERIFY_RECORDS_H_
#define ORVANTA_PLATFORM_STORE_VERIFY_VERIFY_RECORDS_H_

#include <vector>

#include "platform/store/verify/verify.h"
#include "platform/store/verify/verify_tree.h"

namespace orvanta::store::verify {

// Checks the main tree's `entries`; fills the report's format, key and value counts and damages.
void CheckRecords(const std::vector<TreeEntry>& entries, HiveReport* report);

}  // namespace orvanta::store::verify

#endif  // ORVANTA_PLATFORM_STORE_VERIFY_VERIFY_RECORDS_H_
