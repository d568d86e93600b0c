#pragma once
// Downloads one of the host's own files into the host folder (Application::HostDataPath), stepping once per frame:
// progress samples go to the progress callback, the end to the result callback (success, full path). The file appears
// under its name only when complete.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/Component.h"

namespace VozIrarozari {

// What a download may do: plain http refused (redirects included), the body's size, the whole time.
struct DownloadLimits {
  bool httpsOnly = false;
  std::uint64_t maxBytes = 0;  // 0: no limit
  long totalTimeoutMs = 0;     // 0: no limit
};

class FileDownloader : public cp::engine::Component {
 public:
  using ResultCallback = std::function<void(bool success, const std::string& fullPath)>;
  using ProgressCallback = std::function<void(float progress, float downloadedBytes, float bytesPerSecond)>;

  float lastBytesReceived = 0;
  float lastTime = 0;
  ResultCallback OnDownloadResult;
  ProgressCallback OnDownloadProgress;

  // A download still running is abandoned (its callbacks never run). `savePath` may name a subfolder,
  // which is created.
  void StartDownloadFile(const std::string& downloadUrl, const std::string& savePath, ResultCallback onResult,
                         ProgressCallback onProgress, DownloadLimits limits = {});
  static std::string GetSaveFullPath(const std::string& savePath);

 private:
  cp::engine::Routine Download(std::string url, std::string fullPath, DownloadLimits limits, unsigned generation);
  unsigned generation_ = 0;
};

}  // namespace VozIrarozari
