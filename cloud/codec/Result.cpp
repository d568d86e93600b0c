/*
 * Gives the result record its byte layout, its text form and its shared constants. WriteTo and
 * ReadFrom are mirror images over the same four fields, so a change to one needs the same change
 * in the other. ToString turns the code into text through ErrorCodeName and falls back to the
 * number, so a code without a name can still be logged.
 */
#include "cloud/codec/Result.h"

#include <array>
#include <utility>

namespace Nubrex {

std::optional<std::string_view> ErrorCodeName(ErrorCode code) {
  using E = ErrorCode;
  // Kept in step with the enum by hand: a new enumerator left out here still compiles but prints
  // as a number. The names are string literals, so the returned views stay valid after the call.
  static constexpr std::pair<E, std::string_view> kNames[] = {
      {E::Success, "Success"},
      {E::InnerError, "InnerError"},
      {E::NetworkException, "NetworkException"},
      {E::Timeout, "Timeout"},
      {E::InvalidArgument, "InvalidArgument"},
      {E::LengthError, "LengthError"},
      {E::Unknown, "Unknown"},
      {E::Empty, "Empty"},
      {E::NotInitialized, "NotInitialized"},
      {E::NotSupported, "NotSupported"},
      {E::NotInstalled, "NotInstalled"},
      {E::SystemError, "SystemError"},
      {E::NoPermission, "NoPermission"},
      {E::InvalidGameId, "InvalidGameId"},
      {E::InvalidToken, "InvalidToken"},
      {E::NoToken, "NoToken"},
      {E::AccessTokenExpired, "AccessTokenExpired"},
      {E::RefreshTokenExpired, "RefreshTokenExpired"},
      {E::PayTokenExpired, "PayTokenExpired"},
      {E::LoginFailed, "LoginFailed"},
      {E::UserCancel, "UserCancel"},
      {E::UserDenied, "UserDenied"},
      {E::Checking, "Checking"},
      {E::NeedRealNameAuth, "NeedRealNameAuth"},
      {E::NoConnection, "NoConnection"},
      {E::ConnectFailed, "ConnectFailed"},
      {E::IsConnecting, "IsConnecting"},
      {E::GcpError, "GcpError"},
      {E::PeerCloseConnection, "PeerCloseConnection"},
      {E::PeerStopSession, "PeerStopSession"},
      {E::PkgNotCompleted, "PkgNotCompleted"},
      {E::SendError, "SendError"},
      {E::RecvError, "RecvError"},
      {E::StayInQueue, "StayInQueue"},
      {E::SvrIsFull, "SvrIsFull"},
      {E::TokenSvrError, "TokenSvrError"},
      {E::AuthFailed, "AuthFailed"},
      {E::Overflow, "Overflow"},
      {E::DNSError, "DNSError"},
      {E::WebviewClosed, "WebviewClosed"},
      {E::WebviewPageEvent, "WebviewPageEvent"},
      {E::LeafNotFound, "LeafNotFound"},
      {E::PlatformNotFound, "PlatformNotFound"},
      {E::AccDisabled, "AccDisabled"},
      {E::LbsNeedOpenLocation, "LbsNeedOpenLocation"},
      {E::LbsLocateFail, "LbsLocateFail"},
      {E::Others, "Others"},
  };
  for (const auto& [value, name] : kNames)
    if (value == code) return name;
  return std::nullopt;
}

// The calls pass values without field names, so a field is known only by its position: code,
// reason, then the two extension values.
void Result::WriteTo(QuadrinBufferWriter& writer) const {
  writer.Write(ErrorCode);
  writer.Write(Reason);
  writer.Write(Extend);
  writer.Write(Extend2);
}

void Result::ReadFrom(QuadrinBufferReader& reader) {
  reader.Read(ErrorCode);
  reader.Read(Reason);
  reader.Read(Extend);
  reader.Read(Extend2);
}

std::string Result::ToString() const {
  const auto name = ErrorCodeName(ErrorCode);
  // Inside the class, ErrorCode means the field, not the enum. A Timeout with Extend 5 gives
  // "Timeout, 5, 0", while the value 8, which no enumerator has, gives "8, 0, 0".
  std::string text = name ? std::string(*name) : std::to_string(static_cast<int32_t>(ErrorCode));
  text += ", " + std::to_string(Extend) + ", " + std::to_string(Extend2);
  text += Reason;
  return text;
}

// The code is fully qualified because the initializer is looked up in the scope of Result, where
// plain ErrorCode is the data member. The constants need a constructor run at start-up, so static
// objects in other source files can't count on them being ready.
#define CP_RESULT_CONSTANT(name) const Result Result::name{::Nubrex::ErrorCode::name};
CP_RESULT_CONSTANT(Success)
CP_RESULT_CONSTANT(InnerError)
CP_RESULT_CONSTANT(NetworkException)
CP_RESULT_CONSTANT(Timeout)
CP_RESULT_CONSTANT(InvalidArgument)
CP_RESULT_CONSTANT(LengthError)
CP_RESULT_CONSTANT(Unknown)
CP_RESULT_CONSTANT(Empty)
CP_RESULT_CONSTANT(NotInitialized)
CP_RESULT_CONSTANT(NotSupported)
CP_RESULT_CONSTANT(SystemError)
CP_RESULT_CONSTANT(NoPermission)
CP_RESULT_CONSTANT(InvalidGameId)
CP_RESULT_CONSTANT(InvalidToken)
CP_RESULT_CONSTANT(AccessTokenExpired)
CP_RESULT_CONSTANT(RefreshTokenExpired)
CP_RESULT_CONSTANT(LoginFailed)
CP_RESULT_CONSTANT(NoConnection)
CP_RESULT_CONSTANT(ConnectFailed)
CP_RESULT_CONSTANT(IsConnecting)
CP_RESULT_CONSTANT(GcpError)
CP_RESULT_CONSTANT(PeerCloseConnection)
CP_RESULT_CONSTANT(PeerStopSession)
CP_RESULT_CONSTANT(PkgNotCompleted)
CP_RESULT_CONSTANT(SendError)
CP_RESULT_CONSTANT(RecvError)
CP_RESULT_CONSTANT(StayInQueue)
CP_RESULT_CONSTANT(SvrIsFull)
CP_RESULT_CONSTANT(TokenSvrError)
CP_RESULT_CONSTANT(AuthFailed)
CP_RESULT_CONSTANT(WebviewClosed)
CP_RESULT_CONSTANT(WebviewPageEvent)
CP_RESULT_CONSTANT(LeafNotFound)
CP_RESULT_CONSTANT(Others)
#undef CP_RESULT_CONSTANT

}  // namespace Nubrex
