// The crash monitor stores its reports on disk: what it writes is masked, and stays JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/sdk/FaultreyControl.h"
#include "platform/sdk/faultrey.h"
#include "platform/secrets/Json.h"
#include "platform/secrets/Secrets.h"

namespace fs = std::filesystem;
namespace faultrey = cp::sdk::faultrey;

TEST(CrashFile, EveryTextIsMaskedAndTheFileStaysJson) {
  // The process id in the name keeps test processes that run side by side out of each other's
  // reports, and the removal clears what an aborted run with the same id left, so that the count
  // of one report below holds.
  const fs::path folder = fs::temp_directory_path() / ("cp_crash_file_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  faultrey::SetReportFolder(folder);
  // Must come before the report: the stack trace shows this text with no key beside it, so only
  // registration gets it masked.
  cp::secrets::Register("known-7731ab");
  // An unclosed quote must not swallow the fields after it.
  zq_reportExceptionAdapter(4, "LoginError", "refused password=\"p4ss open", "at known-7731ab\n", "{\"pfKey\":\"k9\"}",
                            nullptr, 0, 0, "");
  const auto files = faultrey::ReportFiles();
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0], std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const auto report = cp::secrets::ParseJsonOrDiscarded(text);
  ASSERT_FALSE(report.is_discarded()) << text;
  EXPECT_EQ(report["name"], "LoginError");
  // The open quote has no end, so the mask runs to the end of the message and takes the word
  // "open" along with p4ss.
  EXPECT_EQ(report["message"], "refused password=\"***");
  EXPECT_EQ(report["stackTrace"], "at ***\n");
  EXPECT_EQ(report["extras"], "{\"pfKey\":\"***\"}");
  // Searches the raw text instead of the parsed fields, so a copy in a field not compared above
  // fails too.
  for (const char* secret : {"p4ss", "known-7731ab", "k9"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  fs::remove_all(folder);
}
