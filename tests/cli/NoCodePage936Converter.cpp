// Preloaded into the built command line: ICU opens no converter, so Qt has none for code
// page 936, as on a system whose Qt was built without ICU.
#include <unicode/ucnv.h>

U_CAPI UConverter* U_EXPORT2 ucnv_open(const char*, UErrorCode* error) {
    *error = U_FILE_ACCESS_ERROR;
    return nullptr;
}
