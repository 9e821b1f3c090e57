/*
 * Raises the error for a filter that no dispatch accepts, naming its demangled class.
 */
#include "logmodel/DbSelectFilters.h"

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnInterfacedObject.h"

void RaiseUnknownSelectFilter(const TDbSelectFilter& filter) {
  RaiseError(Format("Selection filter of class %s is not supported",
                    {DemangledClassName(typeid(filter).name())}));
}
