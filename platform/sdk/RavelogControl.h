#pragma once
// Test controls of the data-reporting stand-in: the journal, the upload queue (every record, binary block and
// file handed over, with its bytes), upload results waiting for the host's poll, and device facts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/Journal.h"

namespace cp::sdk::ravelog {

struct Upload {
  std::string entry;  // the C entry that handed it over
  int32_t srcId = 0;
  std::string eventName;
  std::string fileName;       // uploads to cloud storage only
  std::vector<uint8_t> data;  // the encoded record, the binary block or the file's bytes
};

Journal& Calls();
void Reset();

// Takes everything handed over since the last call, in order.
std::vector<Upload> TakeUploads();

// The result of rvg_upload_file_by_blb and rvg_upload_binary_by_blb (0: started). A started upload queues its
// result JSON for the poll, unless automatic results are off.
void SetUploadStartResult(int32_t code);
void SetAutomaticResults(bool on);
// Queues a raw result text for rvg_get_upload_file_result (in order).
void QueueUploadResult(std::string text);
std::size_t PendingUploadResults();
std::size_t ResultPolls();  // calls of rvg_get_upload_file_result

void SetDeviceInfo(const std::string& key, const std::string& value);
void SetInitializeResult(bool ok);
// Result of the real-time entries and rvg_report_event_v2.
void SetReportResult(int32_t code);

}  // namespace cp::sdk::ravelog
