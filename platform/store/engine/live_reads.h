// Reads of the live environment: transactions from the process's bounded pool (reader_pool.h),
// checked against the state that the hive's writers share (live_state.h).
#ifndef ORVANTA_PLATFORM_STORE_ENGINE_LIVE_READS_H_
#define ORVANTA_PLATFORM_STORE_ENGINE_LIVE_READS_H_

#include <cstdint>

#include "orvanta/platform.h"
#include "platform/store/engine/live_state.h"
#include "platform/store/engine/read_source.h"
#include "platform/store/engine/reader_pool.h"

namespace orvanta::store {

class LiveReads final : public ReadSource {
 public:
  LiveReads(LiveState& state, HiveProblem problem)
      : state_(state), problem_(problem), readers_(state.env()) {}

  LONG Begin(ReadLease* lease) override;
  bool End(ReadLease* lease) override;
  std::uint64_t Version() override;
  const char* File() const override;

 private:
  LiveState& state_;
  const HiveProblem problem_;
  ReaderPool readers_;
};

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_ENGINE_LIVE_READS_H_
