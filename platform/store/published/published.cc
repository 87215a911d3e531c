/*
 * Opens one published copy for reading and hands it out as a shared object whose destructor closes
 * the LMDB environment. The file is opened and checked through a descriptor first, and LMDB is
 * then opened by a path derived from that descriptor. A brief read transaction yields the database
 * handle and the start of the map, and ends before the copy is handed out.
 */
#include "platform/store/published/published.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/store/contained/contained.h"
#include "platform/store/contained/errors.h"
#include "platform/store/layout/data_file.h"
#include "platform/store/published/map_start.h"

namespace orvanta::store {

PublishedCopy::~PublishedCopy() {
  if (env != nullptr) mdb_env_close(env);
}

LONG OpenPublishedCopy(const HiveFolder& folder, int copy, std::shared_ptr<PublishedCopy>* opened,
                       std::string* problem) {
  std::string path = folder.path() + "/" + kCopyFiles[copy];
  files::Problem p;
  int fd = folder.OpenFile(kCopyFiles[copy], O_RDONLY, OpenedBy::kAll, &p);
  if (fd < 0) {
    if (p.error != ENOENT) return Refused(p, problem);
    *problem = path + ": missing, though it was published";
    return ERROR_BADDB;
  }
  MetaPage meta;
  LONG status = CheckDataFile(fd, path, &meta, problem);
  struct stat file {};
  if (status == ERROR_SUCCESS && fstat(fd, &file) != 0) status = TranslateError(errno, Direction::kRead);
  if (status != ERROR_SUCCESS) {
    close(fd);
    // The check's ERROR_FILE_NOT_FOUND becomes ERROR_BADDB, as a missing file does above: the page
    // named this copy as published, so its absence is damage.
    if (status != ERROR_FILE_NOT_FOUND) return status;
    *problem = path + ": empty";
    return ERROR_BADDB;
  }
  auto copy_open = std::make_shared<PublishedCopy>();
  copy_open->copy = copy;
  copy_open->inode = file.st_ino;
  int rc = contained::EnvCreate(&copy_open->env);
  if (rc == 0) {
    rc = contained::EnvOpen(copy_open->env, PathOfDescriptor(fd, path).c_str(),
                            MDB_RDONLY | MDB_NOLOCK | MDB_NOSUBDIR | MDB_NOTLS, 0);
    if (rc != 0) {
      // LMDB wants the handle closed even after a failed open; clearing it keeps the destructor
      // from closing it twice.
      mdb_env_close(copy_open->env);
      copy_open->env = nullptr;
    }
  }
  close(fd);  // LMDB holds a descriptor of its own
  if (rc != 0) {
    *problem = path + ": cannot open (" + contained::ErrorText(rc) + ")";
    return TranslateError(rc, Direction::kRead);
  }
  MDB_txn* txn = nullptr;
  rc = contained::TxnBegin(copy_open->env, MDB_RDONLY, &txn);
  if (rc == 0) rc = contained::OpenMainDb(txn, &copy_open->db);
  if (rc != 0) {
    // The transaction must end before copy_open goes out of scope, because its destructor closes
    // the environment.
    if (txn != nullptr) mdb_txn_abort(txn);
    *problem = path + ": cannot read (" + contained::ErrorText(rc) + ")";
    return TranslateError(rc, Direction::kRead);
  }
  copy_open->begin = MapStartOf(txn, copy_open->db, meta, static_cast<std::uint64_t>(file.st_size));
  mdb_txn_abort(txn);
  MDB_envinfo info;
  mdb_env_info(copy_open->env, &info);
  // The size of the mapping, which may exceed the file's length.
  copy_open->map_bytes = info.me_mapsize;
  *opened = std::move(copy_open);
  return ERROR_SUCCESS;
}

}  // namespace orvanta::store
