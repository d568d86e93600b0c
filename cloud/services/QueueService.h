/*
 * Declares the queue client, its interface and the records it exchanges with the native side. A
 * caller gets the interface from QueueService, subscribes to its two events, then calls Initialize
 * and JoinQueue; progress and the final outcome arrive as decoded records through the events. Each
 * record writes and reads its own fields in a fixed order.
 */
#pragma once
// The login queue: the managed client of the native queue service, one per process.

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/bridge/QuadrinObject.h"
#include "cloud/codec/Result.h"
#include "cloud/connector/ConnectorEvent.h"
#include "cloud/connector/ConnectorRecords.h"

namespace Nubrex {

enum class QueueStatusType : int32_t { Invalid = 0, JoinQueue = 1, ExitQueue = 2, Status = 3 };
// Some names share a number: Drovel and Lumio are both 1, Marrek and Zuno both 2. A stored value
// can't tell them apart, and a switch can't list both names of a pair.
enum class ChannelType : int32_t {
  None = 0, Drovel = 1, Lumio = 1, Marrek = 2, Zuno = 2, Guest = 3, Facebook = 4, GameCenter = 5, GooglePlay = 6,
  Twitter = 9, Garena = 10, Line = 14, Apple = 15,
};
enum class TokenType : int32_t { None = 0, Access = 1, Refresh = 2, Pay = 3, Pf = 4, PfKey = 5 };

// Carries the player's login token: never logged or journaled.
class QueueInitInfo : public QuadrinBufferBase {
public:
  std::string Url, AppId, OpenId, Token;
  ::Nubrex::AuthType AuthType = ::Nubrex::AuthType::None;
  ChannelType Channel = ChannelType::None;
  bool EnableManualUpdate = false;

  // Fields go out by position, without names, so this order must match ReadFrom and a new field
  // has to be added at the same place in both.
  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(Url);
    w.Write(AppId);
    w.Write(OpenId);
    w.Write(Token);
    w.Write(AuthType);
    w.Write(Channel);
    w.Write(EnableManualUpdate);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(Url);
    r.Read(AppId);
    r.Read(OpenId);
    r.Read(Token);
    r.Read(AuthType);
    r.Read(Channel);
    r.Read(EnableManualUpdate);
  }
};

class QueueStatusInfo : public QuadrinBufferBase {
public:
  // Stays Invalid if decoding stops before this first field. ErrCode can't show that, as it starts
  // as Success.
  QueueStatusType Type = QueueStatusType::Invalid;
  ::Nubrex::ErrorCode ErrCode = ::Nubrex::ErrorCode::Success;
  std::string ErrMsg;
  int32_t CurPosition = 0, TotalCount = 0, EstimatedTime = 0;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(Type);
    w.Write(ErrCode);
    w.Write(ErrMsg);
    w.Write(CurPosition);
    w.Write(TotalCount);
    w.Write(EstimatedTime);
  }
  // Reads straight into the members, so data that ends early can leave Type and ErrCode set while
  // the three counts are still 0.
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(Type);
    r.Read(ErrCode);
    r.Read(ErrMsg);
    r.Read(CurPosition);
    r.Read(TotalCount);
    r.Read(EstimatedTime);
  }
};

class QueueFinishedInfo : public QuadrinBufferBase {
public:
  ::Nubrex::ErrorCode ErrCode = ::Nubrex::ErrorCode::Success;
  // Both times are text, so comparing or subtracting them needs parsing first.
  std::string ErrMsg, Token, PassTime, JoinTime;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(ErrCode);
    w.Write(ErrMsg);
    w.Write(Token);
    w.Write(PassTime);
    w.Write(JoinTime);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(ErrCode);
    r.Read(ErrMsg);
    r.Read(Token);
    r.Read(PassTime);
    r.Read(JoinTime);
  }
};

class Token : public QuadrinBufferBase {
public:
  TokenType Type = TokenType::None;
  std::string Value;
  int64_t Expire = 0;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(Type);
    w.Write(Value);
    w.Write(Expire);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(Type);
    r.Read(Value);
    r.Read(Expire);
  }
};

class WaitingInfo : public QuadrinBufferBase {
public:
  // Unsigned, unlike the signed counts in QueueStatusInfo, so mind negative values when copying
  // between the two.
  uint32_t Position = 0, QueueLen = 0, EstimateTime = 0;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(Position);
    w.Write(QueueLen);
    w.Write(EstimateTime);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(Position);
    r.Read(QueueLen);
    r.Read(EstimateTime);
  }
};

using QueueStatusHandler = ConnectorEvent<std::shared_ptr<Result>, std::shared_ptr<QueueStatusInfo>>;
using QueueFinishedHandler = ConnectorEvent<std::shared_ptr<Result>, std::shared_ptr<QueueFinishedInfo>>;

class IQueueService {
public:
  virtual ~IQueueService() = default;
  // The events live in the interface itself, so a caller holding just the reference from Instance
  // subscribes to the same objects that QueueService raises.
  QueueStatusHandler QueueStatusEvent;
  QueueFinishedHandler QueueFinishedEvent;

  virtual bool Initialize(const QueueInitInfo* initInfo) = 0;
  virtual bool JoinQueue(const std::string& zoneId, const std::string& queflag) = 0;
  virtual bool ExitQueue() = 0;
  virtual void Update() = 0;
  virtual bool IsServiceEnabled() = 0;
};

class QueueService : public QuadrinObject, public IQueueService {
public:
  // The one client, created on first use (main thread).
  static IQueueService& Instance();

  bool Initialize(const QueueInitInfo* initInfo) override;
  bool JoinQueue(const std::string& zoneId, const std::string& queflag) override;
  bool ExitQueue() override;
  void Update() override;
  bool IsServiceEnabled() override;

  const QuadrinHandlerTable& Handlers() const override;

private:
  // Private, yet reachable by native answers, because Handlers registers their member pointers
  // from inside the class.
  void OnQueueStatusProc(int32_t error, const Bytes& data);
  void OnQueueFinishedProc(int32_t error, const Bytes& data);
};

struct QueueServiceFactory {
  // Creates nothing per call: it returns the shared client, which callers must not delete.
  static IQueueService& CreateInstance() { return QueueService::Instance(); }
};

}  // namespace Nubrex
