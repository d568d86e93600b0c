/*
 * Defines plain value records and the enumerations they use, then registers them under the names
 * scripts see. Parameter records carry a request and result records carry its outcome, usually a
 * status code with either inline text or a shared payload. The member initializers give a new
 * record defined numbers, flags and codes, so a caller sets only what differs.
 */
#pragma once
// The records the bridge facades exchange with scripts. They sit below the facades because the host
// registers the delegate shapes that carry them with every new environment.
#include <cstdint>
#include <memory>
#include <string>

#include "core/binding/HostType.h"

namespace VozIrarozari {

// Success is 0 and also the default of the result records below, so a failure must be written into
// retID explicitly; an untouched record reads as success.
enum class CommonResultID : int32_t { success = 0, fail = 1, complete = 2 };
// Not interchangeable with CommonResultID: 1 is onClose here but fail there, and an error is -1
// here, so a cast between the two changes the meaning.
enum class ResultID : int32_t { onError = -1, onLoad = 0, onClose = 1 };
enum class SendOrShare : int32_t { Send = 0, Share = 1 };
enum class RectCaculateMODE : int32_t { RectMode_MiniGame = 0, RectMode_App = 1 };

struct ShareParam {
    float reqType = 0;
    std::string title, desc, user, thumpath, imagepath, mediapath, url, query, extrajson;
    SendOrShare sendorshare = SendOrShare::Send;
    std::string appID;
};
struct ShareResult {
    CommonResultID retID = CommonResultID::success;
    std::string errMsg;
};
// The rectangle and the destination size start at zero, and the mode starts as RectMode_MiniGame.
struct ScreenShotParam {
    std::string title;
    float x = 0, y = 0, width = 0, height = 0;
    float destWidth = 0, destHeight = 0;
    std::string query;
    RectCaculateMODE rectCaculateMode = RectCaculateMODE::RectMode_MiniGame;
};
struct ScreenShotResult {
    CommonResultID retID = CommonResultID::success;
    std::string tempFilePath;
};
struct VoiceParam {
    std::string roomName;
};
struct VoiceSimpleParam {
    bool muteMicrophone = false;
    bool muteEarphone = false;
};
struct VoiceReportResultData {
    int64_t errCode = 0;
    std::string errMsg;
};
// retData starts null even though retID starts as success, so test the pointer before reading the
// error details.
struct VoiceReportResult {
    CommonResultID retID = CommonResultID::success;
    std::shared_ptr<VoiceReportResultData> retData;
};
struct VoiceReportCallBackParam {
    int64_t nCode = 0;
    std::string strInfo;
};
struct ADVParam {
    std::string posId;
};
struct ADVResultData {
    bool isEnded = false;
    int64_t errCode = 0;
    std::string errMsg;
};
// A new record reads as onLoad with no payload; isEnded and the error fields exist only once
// retData is set.
struct ADVResult {
    ResultID retID = ResultID::onLoad;
    std::shared_ptr<ADVResultData> retData;
};
struct UserParam {
    std::string uin;
};
struct MiscParam {
    int32_t op = 0;
};

}  // namespace VozIrarozari

// These lines use fully qualified names because they stand outside the namespace. The quoted name
// is separate text that the compiler does not compare with the type, so a rename has to be made in
// both.
JASPEL_ENUM(VozIrarozari::CommonResultID, "VozIrarozari.CommonResultID");
JASPEL_ENUM(VozIrarozari::ResultID, "VozIrarozari.ResultID");
JASPEL_ENUM(VozIrarozari::SendOrShare, "VozIrarozari.SendOrShare");
JASPEL_ENUM(VozIrarozari::RectCaculateMODE, "VozIrarozari.RectCaculateMODE");
JASPEL_CLASS(VozIrarozari::ShareParam, "VozIrarozari.ShareParam");
JASPEL_CLASS(VozIrarozari::ShareResult, "VozIrarozari.ShareResult");
JASPEL_CLASS(VozIrarozari::ScreenShotParam, "VozIrarozari.ScreenShotParam");
JASPEL_CLASS(VozIrarozari::ScreenShotResult, "VozIrarozari.ScreenShotResult");
JASPEL_CLASS(VozIrarozari::VoiceParam, "VozIrarozari.VoiceParam");
JASPEL_CLASS(VozIrarozari::VoiceSimpleParam, "VozIrarozari.VoiceSimpleParam");
JASPEL_CLASS(VozIrarozari::VoiceReportResultData, "VozIrarozari.VoiceReportResultData");
JASPEL_CLASS(VozIrarozari::VoiceReportResult, "VozIrarozari.VoiceReportResult");
JASPEL_CLASS(VozIrarozari::VoiceReportCallBackParam, "VozIrarozari.VoiceReportCallBackParam");
JASPEL_CLASS(VozIrarozari::ADVParam, "VozIrarozari.ADVParam");
JASPEL_CLASS(VozIrarozari::ADVResultData, "VozIrarozari.ADVResultData");
JASPEL_CLASS(VozIrarozari::ADVResult, "VozIrarozari.ADVResult");
JASPEL_CLASS(VozIrarozari::UserParam, "VozIrarozari.UserParam");
JASPEL_CLASS(VozIrarozari::MiscParam, "VozIrarozari.MiscParam");
