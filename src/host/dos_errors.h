// Translation of host error numbers into the DOS error codes the file layer reports.
#pragma once

namespace corvane {

// Maps errno after a failed call. ENOENT is ambiguous (the entry or a directory on the way
// may be missing); callers that know pass parent_missing to get kDosPathNotFound.
int DosErrorFromErrno(int error_number, bool parent_missing = false);

}  // namespace corvane
