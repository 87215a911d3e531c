// Reads of the machine hive's published copies, for a user who may not write it (published_page.h
// gives the page that names the current copy). Each thread keeps its own transaction on each copy,
// which takes no slot in any reader table; a read that a writer's rewrite of its copy overtook
// counts for nothing and is made again.
#ifndef ORVANTA_PLATFORM_STORE_ENGINE_PUBLISHED_READS_H_
#define ORVANTA_PLATFORM_STORE_ENGINE_PUBLISHED_READS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "orvanta/platform.h"
#include "platform/store/engine/read_source.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/published/published.h"
#include "platform/store/published/published_page.h"

namespace orvanta::store {

// What a reader of the published copies is told while nothing is published. No hive, or one that
// its first writer has not laid out or committed to yet: ERROR_FILE_NOT_FOUND, as empty as it
// reads. A hive that holds commits (more than the two meta pages that LMDB lays a file out with)
// but whose first publication never completed (its writer died, its disk was full) is no empty
// hive to its readers: ERROR_ACCESS_DENIED, with `problem` saying how to publish it.
LONG NothingPublished(const HiveFolder& folder, std::string* problem);

class PublishedReads final : public ReadSource {
 public:
  // `serial`: the hive's environment, which the thread's transactions are kept for.
  PublishedReads(Root root, std::uint64_t serial, std::unique_ptr<PublishedPage> page,
                 HiveProblem problem)
      : root_(root), serial_(serial), page_(std::move(page)), problem_(problem) {}

  LONG Begin(ReadLease* lease) override;
  bool End(ReadLease* lease) override;
  std::uint64_t Version() override;
  const char* File() const override;

 private:
  LONG BeginOnCopy(std::uint64_t publication, int copy, ReadLease* lease, bool* rewritten);
  LONG CurrentCopy(int copy, std::uint64_t sequence, std::shared_ptr<PublishedCopy>* current,
                   bool* rewritten);
  bool StayedWhole(const ReadLease& lease) const {
    return store::StayedWhole(lease.begun, page_->SequenceAfterReads());
  }

  const Root root_;
  const std::uint64_t serial_;
  const std::unique_ptr<PublishedPage> page_;
  const HiveProblem problem_;
  std::shared_ptr<PublishedCopy> copies_[2];  // each as opened last (guarded by problem_.lock)
};

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_ENGINE_PUBLISHED_READS_H_
