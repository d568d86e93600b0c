#pragma once
// The one network thread of the web requests, shared with the host's other HTTP clients.
#include <curl/curl.h>

#include <functional>
#include <string>

namespace cp::web {

// Runs a transfer that the caller built on the shared network thread. `done` runs on that thread once the
// transfer ended and the handle left the multi handle (the caller then owns it again), with
// CURLE_ABORTED_BY_CALLBACK when the thread stops first.
void RunOnNetworkThread(CURL* easy, std::function<void(CURLcode)> done);

// Opens the transfer's sockets itself, so that a socket that cannot be opened (no descriptor left) is reported by
// its cause: the library's own text is only "Couldn't connect to server". `lastErrno` keeps the cause.
void OpenSocketsKeepingTheCause(CURL* easy, int* lastErrno);

// The text of a failed transfer: the library's, or the socket's cause when no socket could be opened.
std::string TransferError(CURLcode code, const char* errbuf, int socketErrno);

}  // namespace cp::web
