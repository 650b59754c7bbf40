/*
 * Resets a position by assigning it a freshly default-constructed one.
 */
#include "platform/SourceRef.h"

void CSourceRef::Init() { *this = CSourceRef(); }
