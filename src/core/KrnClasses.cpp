/*
 * Raises the list-index error with the bad index in its message.
 */
#include "core/KrnClasses.h"

#include "core/KrnFormat.h"

void RaiseListIndexError(int index) { RaiseError(Format(SListIndexError, {index})); }
