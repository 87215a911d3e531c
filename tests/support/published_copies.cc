/*
 * Works on the published page with plain file calls and derives from its sequence word which copy
 * file is current. Each call opens and closes the page itself, so nothing is kept between calls.
 */
#include "tests/support/published_copies.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/store/published/published_page.h"

namespace orvanta::testing {

PublishedWords ReadPublishedWords(const std::string& machine_folder) {
  std::uint64_t words[3] = {};
  int fd = open((machine_folder + "/" + store::kPublishedFile).c_str(), O_RDONLY);
  if (fd < 0) return {};
  bool read = pread(fd, words, sizeof words, 0) == sizeof words;
  close(fd);
  // A short read or a wrong first word gives the same zeros as a missing file, so CurrentCopyPath
  // answers "" for all three.
  if (!read || words[0] != store::kPublishedMagic) return {};
  return PublishedWords{words[1], words[2]};
}

bool WritePublishedSequence(const std::string& machine_folder, std::uint64_t sequence) {
  int fd = open((machine_folder + "/" + store::kPublishedFile).c_str(), O_WRONLY);
  if (fd < 0) return false;
  // The page's second word.
  bool wrote = pwrite(fd, &sequence, sizeof sequence, sizeof(std::uint64_t)) == sizeof sequence;
  close(fd);
  return wrote;
}

std::string CurrentCopyPath(const std::string& machine_folder) {
  std::uint64_t publication = store::PublicationOf(ReadPublishedWords(machine_folder).sequence);
  if (publication == 0) return "";
  return machine_folder + "/" + store::kCopyFiles[store::CopyOf(publication)];
}

}  // namespace orvanta::testing
