/*
 * Runs one file download as a routine that polls its web request once per frame. Starting a
 * download stores the callbacks, raises a generation number and launches the routine, which
 * compares its own number with the current one at each step and leaves when they differ. The last
 * byte count and time are kept between frames to work out the speed. The outcome, including a
 * failure to start, reaches the caller through the result callback.
 */
#include "startup/FileDownloader.h"

#include <filesystem>

#include "core/host/Log.h"
#include "core/host/TextFormat.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/text/Utf8.h"
#include "platform/web/WebRequest.h"

namespace VozIrarozari {

// savePath has to be relative: joining an absolute path with operator/ discards the host folder.
std::string FileDownloader::GetSaveFullPath(const std::string& savePath) {
  return (std::filesystem::path(cp::engine::Application::HostDataPath()) / savePath).string();
}

void FileDownloader::StartDownloadFile(const std::string& downloadUrl, const std::string& savePath,
                                       ResultCallback onResult, ProgressCallback onProgress, DownloadLimits limits) {
  const std::string fullPath = GetSaveFullPath(savePath);
  LogSink::WriteLog("FileDownloader Download file url " + cp::text::ForLog(downloadUrl) + " save path " +
                    cp::text::ForLog(fullPath));
  lastBytesReceived = 0;
  lastTime = 0;
  OnDownloadResult = std::move(onResult);
  OnDownloadProgress = std::move(onProgress);
  // Raised before the new routine starts, so an older one sees a foreign number at its next step
  // and ends without calling back.
  const unsigned generation = ++generation_;
  if (!StartRoutine(Download(downloadUrl, fullPath, limits, generation))) {
    // The object is inactive: report the failure rather than leave the caller waiting.
    LogSink::WriteLog("FileDownloader File downloaded error inactive downloader");
    // This call happens inside StartDownloadFile, before it returns, so the caller must be ready
    // for its callback by then.
    if (auto cb = OnDownloadResult) cb(false, fullPath);
  }
}

// Strings and limits are taken by value because the routine outlives the call that started it;
// references would dangle after the first wait.
cp::engine::Routine FileDownloader::Download(std::string url, std::string fullPath, DownloadLimits limits,
                                             unsigned generation) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(fullPath).parent_path(), ec);
  auto request = cp::web::WebRequest::Get(url);
  // The target and the limits are set before Send, so they hold from the start of the transfer.
  request->SetDownloadToFile(fullPath);
  request->SetHttpsOnly(limits.httpsOnly);
  request->SetMaxBodyBytes(limits.maxBytes);
  request->SetTotalTimeoutMs(limits.totalTimeoutMs);
  request->Send();
  for (;;) {
    if (generation != generation_) co_return;  // replaced by a newer download; the request is aborted
    // The frame that finds the request finished reports the result alone, so a last progress
    // sample of 100 percent is not promised.
    if (request->IsDone()) {
      const bool ok = request->GetResult() == cp::web::Result::Success;
      if (ok)
        LogSink::WriteLog("FileDownloader File downloaded successfully");
      else
        LogSink::WriteLog("FileDownloader File downloaded error " + cp::text::ForLog(request->GetError()));
      // A copy: the callback may start the next download, which replaces the stored one.
      if (auto cb = OnDownloadResult) cb(ok, fullPath);
      co_return;
    }
    const auto t = static_cast<float>(cp::engine::Engine::Get().GetClock().Time());
    const auto b = static_cast<float>(request->GetDownloadedBytes());
    const float dt = t - lastTime;
    float speed = 0;
    // Two samples at the same clock time would divide by zero; the speed is then reported as 0 and
    // not logged. With 524288 more bytes after 0.5 s the speed is 1048576 bytes per second, logged
    // as 1024 KB/s.
    if (dt > 0) {
      speed = (b - lastBytesReceived) / dt;
      std::string line = "FileDownloader Download speed: ";
      text::AppendFloat(line, speed / 1024);
      LogSink::WriteLog(line + " KB/s");
    }
    if (auto cb = OnDownloadProgress) cb(request->GetDownloadProgress(), b, speed);
    lastBytesReceived = b;
    lastTime = t;
    co_await cp::engine::NextFrame{};
  }
}

}  // namespace VozIrarozari
