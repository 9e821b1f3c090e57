#include "core/KrnError.h"

void RaiseError(const std::string& message) { throw EKrnError(message); }
void RaiseAbstractError() { throw EKrnError(SAbstractError); }
void RaiseInvalidCast() { throw EKrnError(SInvalidCast); }
