// Windows: the registry roots of a benchmark program, redirected to scratch keys of its own so that
// a run never touches the product's keys of the user or the machine.
#ifndef ORVANTA_BENCH_SUPPORT_SCRATCH_ROOTS_H_
#define ORVANTA_BENCH_SUPPORT_SCRATCH_ROOTS_H_

namespace orvanta::bench {

// Redirects both roots of this process (RegOverridePredefKey) to empty scratch keys below
// HKEY_CURRENT_USER\Software\Kelvane\OrvantaBench\<process id>, for the life of the object; the
// roots are given back and the scratch keys removed at the end.
class ScratchRoots {
 public:
  ScratchRoots();
  ~ScratchRoots();
  ScratchRoots(const ScratchRoots&) = delete;
  ScratchRoots& operator=(const ScratchRoots&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_SCRATCH_ROOTS_H_
