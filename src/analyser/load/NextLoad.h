#pragma once
// The next messages after a load that its limit cut: the earliest end goes on after the latest
// message loaded, the newest end further back before the earliest. The range's new bound is a
// whole second, so that the From or To edit shows it exactly; the messages loaded from that
// second on (or before it), by this load and by the loads before it, are known, and the next
// load leaves them out one for one, so no message is lost or doubled where several share a
// time.

#include "analyser/connect/DbWorker.h"
#include "analyser/load/LoadRequest.h"

// Whether the messages after last can be loaded: its limit cut it and it loaded some.
bool CanLoadNext(const TLoadRequest& last, bool limitReached, const TMessageBatch& loaded);
// The request of the next messages after last, which loaded loaded.
TLoadRequest NextLoadRequest(const TLoadRequest& last, const TMessageBatch& loaded);
