/*
 * Answers from a single stat call and turns its errno into a last error.
 */
#include "platform/process/file_attributes.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/base/hresult.h"
#include "platform/base/last_error.h"
#include "platform/text/utf_convert.h"

DWORD GetFileAttributesW(LPCWSTR path) {
  if (!path || !path[0]) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st;
  // stat follows symbolic links: a link to a directory counts as a directory, and a dangling link
  // as a missing file.
  if (stat(Utf16ToUtf8(path).c_str(), &st) != 0) {
    SetLastError(errno == ENOTDIR  ? ERROR_PATH_NOT_FOUND
                 : errno == EACCES ? ERROR_ACCESS_DENIED
                                   : ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}
