#pragma once
// Downloads one file into the persistent folder, stepping once per frame: progress samples go to the
// progress callback, the end to the result callback (success, full path). The file appears under its
// name only when complete.
#include <functional>
#include <string>

#include "platform/engine/Component.h"

namespace VozIrarozari {

class FileDownloader : public cp::engine::Component {
 public:
  using ResultCallback = std::function<void(bool success, const std::string& fullPath)>;
  using ProgressCallback = std::function<void(float progress, float downloadedBytes, float bytesPerSecond)>;

  float lastBytesReceived = 0;
  float lastTime = 0;
  ResultCallback OnDownloadResult;
  ProgressCallback OnDownloadProgress;

  // A download still running is abandoned (its callbacks never run). `httpsOnly` refuses plain http,
  // redirects included.
  void StartDownloadFile(const std::string& downloadUrl, const std::string& savePath, ResultCallback onResult,
                         ProgressCallback onProgress, bool httpsOnly = false);
  static std::string GetSaveFullPath(const std::string& savePath);

 private:
  cp::engine::Routine Download(std::string url, std::string fullPath, bool httpsOnly, unsigned generation);
  unsigned generation_ = 0;
};

}  // namespace VozIrarozari
