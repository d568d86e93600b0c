/*
 * Declares the status codes and the record that carries one of them with a reason text and two
 * extension numbers. The code alone decides success, equality and hash, while the other fields are
 * only detail for the caller. Records are filled by a constructor or by ReadFrom, and sent through
 * WriteTo.
 */
#pragma once
// The game-cloud services' result record and codes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/codec/QuadrinBuffer.h"

namespace Nubrex {

// The numbers are explicit because records carry these codes, so renumbering one changes its
// meaning for the other side. They are not contiguous (8 is unused, and blocks start at 100, 200,
// 400, 500 and 600), so they don't suit an array index.
enum class ErrorCode : int32_t {
  Success = 0,
  InnerError = 1,
  NetworkException = 2,
  Timeout = 3,
  InvalidArgument = 4,
  LengthError = 5,
  Unknown = 6,
  Empty = 7,
  NotInitialized = 9,
  NotSupported = 10,
  NotInstalled = 11,
  SystemError = 12,
  NoPermission = 13,
  InvalidGameId = 14,
  InvalidToken = 100,
  NoToken = 101,
  AccessTokenExpired = 102,
  RefreshTokenExpired = 103,
  PayTokenExpired = 104,
  LoginFailed = 105,
  UserCancel = 106,
  UserDenied = 107,
  Checking = 108,
  NeedRealNameAuth = 109,
  NoConnection = 200,
  ConnectFailed = 201,
  IsConnecting = 202,
  GcpError = 203,
  PeerCloseConnection = 204,
  PeerStopSession = 205,
  PkgNotCompleted = 206,
  SendError = 207,
  RecvError = 208,
  StayInQueue = 209,
  SvrIsFull = 210,
  TokenSvrError = 211,
  AuthFailed = 212,
  Overflow = 213,
  DNSError = 214,
  WebviewClosed = 400,
  WebviewPageEvent = 401,
  LeafNotFound = 500,
  PlatformNotFound = 501,
  AccDisabled = 502,
  LbsNeedOpenLocation = 600,
  LbsLocateFail = 601,
  Others = 10000,
};

// The code's name, or nothing for a value without one.
std::optional<std::string_view> ErrorCodeName(ErrorCode code);

// The code field shares its name with the enum, which is why the type is written as
// ::Nubrex::ErrorCode throughout the class.
class Result : public QuadrinBufferBase {
public:
  ::Nubrex::ErrorCode ErrorCode = ::Nubrex::ErrorCode::Success;
  std::string Reason;
  int32_t Extend = 0;
  int32_t Extend2 = 0;

  // A default record already counts as success, so IsSuccess tells nothing until a code has been
  // set or read.
  Result() = default;
  // Explicit, so a bare code doesn't turn into a record unnoticed.
  explicit Result(::Nubrex::ErrorCode code) : ErrorCode(code) {}
  Result(::Nubrex::ErrorCode code, std::string reason) : ErrorCode(code), Reason(std::move(reason)) {}
  Result(::Nubrex::ErrorCode code, int32_t ext, std::string reason)
      : ErrorCode(code), Reason(std::move(reason)), Extend(ext) {}
  Result(::Nubrex::ErrorCode code, int32_t ext, int32_t ext2, std::string reason)
      : ErrorCode(code), Reason(std::move(reason)), Extend(ext), Extend2(ext2) {}

  bool IsSuccess() const noexcept { return ErrorCode == ::Nubrex::ErrorCode::Success; }

  void WriteTo(QuadrinBufferWriter& writer) const override;
  void ReadFrom(QuadrinBufferReader& reader) override;

  // "<code name>, <Extend>, <Extend2>" followed directly by the reason when there is one.
  std::string ToString() const;

  // Equality looks at the code only.
  friend bool operator==(const Result& a, const Result& b) noexcept { return a.ErrorCode == b.ErrorCode; }
  friend bool operator==(const Result& a, ::Nubrex::ErrorCode code) noexcept { return a.ErrorCode == code; }

  // Shared constants, one per common code. Callback results are decoded into fresh records, never these.
  static const Result Success, InnerError, NetworkException, Timeout, InvalidArgument, LengthError, Unknown,
      Empty, NotInitialized, NotSupported, SystemError, NoPermission, InvalidGameId, InvalidToken,
      AccessTokenExpired, RefreshTokenExpired, LoginFailed, NoConnection, ConnectFailed, IsConnecting, GcpError,
      PeerCloseConnection, PeerStopSession, PkgNotCompleted, SendError, RecvError, StayInQueue, SvrIsFull,
      TokenSvrError, AuthFailed, WebviewClosed, WebviewPageEvent, LeafNotFound, Others;
};

}  // namespace Nubrex

template <>
struct std::hash<::Nubrex::Result> {
  // Hashes the code only, to agree with operator==. In an unordered container, two Timeout results
  // with different reasons are therefore the same key.
  std::size_t operator()(const ::Nubrex::Result& r) const noexcept { return std::hash<int32_t>()(int32_t(r.ErrorCode)); }
};
