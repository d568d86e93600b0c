#pragma once
// The one network thread of the web requests, shared with the host's other HTTP clients.
#include <curl/curl.h>

#include <functional>

namespace cp::web {

// Runs a transfer that the caller built on the shared network thread. `done` runs on that thread once the
// transfer ended and the handle left the multi handle (the caller then owns it again), with
// CURLE_ABORTED_BY_CALLBACK when the thread stops first.
void RunOnNetworkThread(CURL* easy, std::function<void(CURLcode)> done);

}  // namespace cp::web
