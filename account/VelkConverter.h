#pragma once
// Translation between the account SDK bridge's records and ids and the adapter's. Every conversion makes a new
// record and leaves its source alone; an absent source gives an absent result. Result conversions write the base
// fields last, from the bridge's base part.
#include <memory>

#include "account/PravikCrash.h"
#include "account/PravikModules.h"
#include "account/PravikTools.h"
#include "account/Velk.h"

namespace Velk::Pravik {

namespace bridge = ::Nubrex::Pravik;

class DataConverter {
 public:
  DataConverter() = default;

  // The adapter id of an SDK operation id; an id without a counterpart gives METHODID_UNDEFINE.
  static VelkMethodID ConvertToVelk(bridge::PravikMethodNameID id);
  // Fills `baseResult` (a new record when absent) from the bridge's base part and returns it.
  static std::shared_ptr<VelkBaseResult> ConvertToVelk(const std::shared_ptr<bridge::PravikBaseRet>& ret,
                                                       const std::shared_ptr<VelkBaseResult>& baseResult = nullptr);
  static std::shared_ptr<VelkLoginResult> ConvertToVelk(const std::shared_ptr<bridge::PravikLoginRet>& ret);
  // An expiry time that is not a decimal number is logged and read as 0, so the rest of the result still arrives.
  static std::shared_ptr<VelkAccountResult> ConvertToVelk(const std::shared_ptr<bridge::PravikAccountRet>& ret);
  static std::shared_ptr<VelkExtendResult> ConvertToVelk(const std::shared_ptr<bridge::PravikExtendRet>& ret);
  static std::shared_ptr<VelkFriendResult> ConvertToVelk(const std::shared_ptr<bridge::PravikFriendRet>& ret);
  static std::shared_ptr<bridge::PravikFriendReqInfo> ConvertToPravik(const std::shared_ptr<VelkFriendReqInfo>& info);
  static std::shared_ptr<VelkFriendReqInfo> ConvertToVelk(const std::shared_ptr<bridge::PravikFriendReqInfo>& info);
  static std::shared_ptr<VelkNoticeRet> ConvertToVelk(const std::shared_ptr<bridge::PravikNoticeRet>& ret);
  static std::shared_ptr<VelkNoticeInfo> ConvertToVelk(const std::shared_ptr<bridge::PravikNoticeInfo>& info);
  static std::shared_ptr<VelkNoticeTextInfo> ConvertToVelk(const std::shared_ptr<bridge::PravikNoticeTextInfo>& info);
  static std::shared_ptr<VelkNoticePictureInfo> ConvertToVelk(
      const std::shared_ptr<bridge::PravikNoticePictureInfo>& info);
  static std::shared_ptr<VelkPushResult> ConvertToVelk(const std::shared_ptr<bridge::PravikPushRet>& ret);
  static std::shared_ptr<bridge::PravikLocalNotification> ConvertToPravik(
      const std::shared_ptr<VelkLocalNotification>& notification);
  static std::shared_ptr<VelkLocalNotification> ConvertToVelk(
      const std::shared_ptr<bridge::PravikLocalNotification>& notification);
  static std::shared_ptr<VelkToolsResult> ConvertToVelk(const std::shared_ptr<bridge::PravikToolsRet>& ret);
  static std::shared_ptr<VelkToolsFreeFlowInfo> ConvertToVelk(
      const std::shared_ptr<bridge::PravikToolsFreeFlowInfo>& info);
  static std::shared_ptr<VelkToolsFreeFlowResult> ConvertToVelk(
      const std::shared_ptr<bridge::PravikToolsFreeFlowRet>& ret);
  static std::shared_ptr<VelkWebViewRet> ConvertToVelk(const std::shared_ptr<bridge::PravikWebViewRet>& ret);
  // Screen orientation: 3 landscape, 2 portrait, anything else automatic.
  static bridge::PravikWebViewOrientation ConvertToPravik(int32_t type);
  // Crash log level: 1 to 5 kept, anything else silent.
  static bridge::PravikCrashLevel getLevel(int32_t level);
};

}  // namespace Velk::Pravik
