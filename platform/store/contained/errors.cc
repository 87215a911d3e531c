/*
 * Maps LMDB results and errno values to registry error codes in one switch, which works because
 * LMDB's own codes are negative and errno values positive.
 */
#include "platform/store/contained/errors.h"

#include <lmdb.h>

#include <cerrno>

#include "platform/store/contained/contained.h"

namespace orvanta::store {

LONG TranslateError(int code, Direction direction) {
  switch (code) {
    case MDB_SUCCESS:
      return ERROR_SUCCESS;
    case MDB_NOTFOUND:
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ELOOP:  // a symbolic link where none may be
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case MDB_MAP_FULL:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENOMEM:
    case MDB_TXN_FULL:
      return ERROR_NOT_ENOUGH_MEMORY;
    case MDB_READERS_FULL:
      return ERROR_NO_SYSTEM_RESOURCES;
    case MDB_INVALID:
    case MDB_CORRUPTED:
    case MDB_PAGE_NOTFOUND:
    case MDB_VERSION_MISMATCH:
    case MDB_INCOMPATIBLE:
    case MDB_BAD_VALSIZE:
    case MDB_BAD_DBI:
    case contained::kDamaged:
      return ERROR_BADDB;
    // Only here does direction matter: EIO, for example, becomes ERROR_WRITE_FAULT for a write and
    // ERROR_READ_FAULT for a read.
    default:
      return direction == Direction::kWrite ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
  }
}

}  // namespace orvanta::store
