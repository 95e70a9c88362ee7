// The preview plug-in's C interface: the only functions the plug-in library exports besides the
// controller's. Strings are NUL-terminated UTF-8; every string and buffer handed out is allocated
// here and must come back through qvn_ql_free_string or qvn_ql_free_bytes. No exception crosses
// this boundary.
// Thread-safety: every function may be called from any thread, several at once; ExifTool runs
// inside the process are serialised by the Perl runner's lock.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <string>

extern "C" {
#endif

#define QVN_QL_EXPORT __attribute__((visibility("default")))

// Stores the ExifTool script path (the first successful call wins for the life of the process)
// and loads the system Perl library. True when the library is loaded; false for a null or
// non-UTF-8 path or one that isn't a regular file (then nothing is stored). ExifTool runs only
// inside the process: without a stored script every run fails, and no process is ever started.
QVN_QL_EXPORT bool qvn_ql_init(const char* script_path);

// The JSON envelope {"file": <the file's summary>} or {"error": <message>}; never null unless the
// answer can't be allocated.
QVN_QL_EXPORT char* qvn_ql_inspect(const char* path);

// An upright JPEG of at most 1800 x 1800 pixels, its length written to *length; null (and *length
// untouched) on any failure or when `length` is null.
QVN_QL_EXPORT uint8_t* qvn_ql_preview(const char* path, int64_t orientation, size_t* length);

// The bundled ExifTool's "-ver" run as "status=... out=\"...\" err=\"...\"", or "failed: ...".
QVN_QL_EXPORT char* qvn_ql_selftest(void);

QVN_QL_EXPORT void qvn_ql_free_string(char* text);
QVN_QL_EXPORT void qvn_ql_free_bytes(uint8_t* bytes, size_t length);

#ifdef __cplusplus
}  // extern "C"

namespace phorvex::quicklook {

// The text without its NUL characters, in a buffer of its own with a terminating NUL, for
// qvn_ql_free_string to release; null when it can't be allocated.
char* into_c_string(std::string text);

}  // namespace phorvex::quicklook
#endif
