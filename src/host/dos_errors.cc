#include "host/dos_errors.h"

#include <cerrno>

#include "host/host.h"

namespace corvane {

// The fixed table. The codes that change behaviour come first; the rest use the DOS codes
// closest in meaning so a report still says something useful:
//   ENOENT                      2 file not found (3 when a directory on the way is missing)
//   ENOTDIR ENAMETOOLONG ELOOP  3 path not found
//   EMFILE ENFILE               4 too many open files
//   EACCES EPERM EROFS EISDIR   5 access denied
//   EBADF                       6 invalid handle
//   ENOMEM                      8 insufficient memory
//   EINVAL                     12 invalid access
//   ENXIO ENODEV               15 invalid drive
//   EXDEV                      17 not the same device
//   ESPIPE                     25 seek error
//   ETXTBSY EBUSY              32 sharing violation
//   EAGAIN                     33 lock violation
//   ENOSPC EFBIG EDQUOT        39 disk full (where a call other than a write meets them)
//   EEXIST                     80 file exists
//   anything else (EIO ...)    31 general failure
int DosErrorFromErrno(int error_number, bool parent_missing) {
  switch (error_number) {
    case 0:
      return kDosOk;
    case ENOENT:
      return parent_missing ? kDosPathNotFound : kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return 8;
    case EINVAL:
      return 12;
    case ENXIO:
    case ENODEV:
      return 15;
    case EXDEV:
      return 17;
    case ESPIPE:
      return 25;
    case ETXTBSY:
    case EBUSY:
      return 32;
    case EAGAIN:
      return 33;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return 39;
    case EEXIST:
      return kDosFileExists;
    default:
      return 31;
  }
}

}  // namespace corvane
