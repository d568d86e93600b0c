/*
 * Implements the adapter's services by passing calls on to the bridge's static classes and turning
 * the bridge's results back into Velk records. A service with results to deliver subscribes to
 * bridge events in its constructor; a result then runs through its OnVelk handler, DataConverter
 * and Relay to the service's own event. Operations without a bridge call are logged, and many of
 * them also answer at once with a NOT_SUPPORT record. UnionAdapterAPI reaches the services through
 * the SdkService pointer, which its Init sets and SDKService::Close clears. Services are made on
 * first use and deleted by Close, so a reference taken before Close must not be used after it.
 */
#include "account/VelkServices.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "account/PravikMessageCenter.h"

namespace Velk::Pravik {

using bridge::PravikLog;

namespace {

// Log text shared by the unsupported operations. It does not say which one was called; where
// NotSupport raises a record, the operation's name is in RetMsg.
constexpr const char* kNotSupport = "Waring : function not support";
void LogNotSupport() { PravikLog::Log(kNotSupport); }

// The relay of a converted result: its dump logged; no subscriber is an error line; else each subscriber in
// order (see PravikEvent::Offer): a failing one is logged with its stack and the others still called.
template <class R>
void Relay(const std::shared_ptr<R>& record, const char* prefix, VelkEvent<R>& event, const char* noSubscriber) {
  // The level is tested before the text is built, so ToString does not run when the dump would not
  // be wanted. An absent record logs the prefix alone.
  if (PravikLog::GetLevel() <= PravikLog::Level::Log)
    PravikLog::Log(std::string(prefix) + (record ? record->ToString() : std::string()));
  // The dump above is written even when nobody listens, so the log still shows what arrived before
  // the error line says that it went nowhere.
  if (!event.HasSubscriber()) {
    PravikLog::LogError(noSubscriber);
    return;
  }
  (void)event.Offer("", record);
}

// The immediate answer of an operation the SDK does not offer: logged, and only with a subscriber a record with
// code 7 raised inside the call. A subscriber's failure reaches the caller once the others have run.
template <class R>
void NotSupport(VelkEvent<R>& event, VelkMethodID id, const char* what) {
  // Logged before the subscriber test, so the call leaves a trace even when no record is raised.
  LogNotSupport();
  // Without a subscriber this ends quietly, unlike Relay, which writes an error line for the same
  // case.
  if (!event.HasSubscriber()) return;
  // R needs a default constructor and the three fields MethodId, RetCode and RetMsg; that is all a
  // record type must have to be answered from here.
  auto record = std::make_shared<R>();
  record->MethodId = static_cast<int32_t>(id);
  record->RetCode = VelkErrorCode::NOT_SUPPORT;
  // For Unbind the text becomes "IAccountService.Unbind is not support". Where two operations
  // share a method id, this text is what tells their records apart.
  record->RetMsg = std::string(what) + " is not support";
  // Offer hands back a failure instead of throwing it, and here it is rethrown into the caller's
  // own call. Relay drops the same value, because its caller is the bridge raising an event and
  // not the code that asked for the operation.
  if (auto e = event.Offer("", record)) std::rethrow_exception(e);
}

// A member of a service as a bridge event handler.
template <class S, class R>
bridge::OnPravikRetEventHandler<R> Handler(S* self, void (S::*fn)(std::shared_ptr<R>)) {
  // The handler holds the service as a plain pointer and does not keep it alive. The subscription
  // must therefore be gone before the service is deleted, which is why SDKService::Close forgets
  // the bridge's subscribers before it deletes anything.
  return bridge::OnPravikRetEventHandler<R>([self, fn](std::shared_ptr<R> r) { (self->*fn)(std::move(r)); });
}

}  // namespace

// Tells an email account from any other by the presence of an '@' anywhere in the text: "a@b"
// gives 1, "5550100" gives 2, and so does an empty text. The form of the address is not checked.
// An absent text throws, so callers work this out before they call the bridge.
int32_t GetAccountType(const Text& account) {
  if (!account) throw std::invalid_argument("the account text is absent");
  return account->find('@') != std::string::npos ? 1 : 2;
}

// Reads a whole text as a decimal 32-bit integer, with white space allowed at both ends and one
// leading plus: " +42 " gives 42, "-7" gives -7, "0042" gives 42. An absent text or one that is
// not a number throws invalid_argument, a number that does not fit throws out_of_range, and what
// names the value in the message.
int32_t ParseInt32(const Text& text, const char* what) {
  if (!text) throw std::invalid_argument(std::string("the ") + what + " is absent");
  const std::string& s = *text;
  // The cast matters: isspace has undefined behaviour for a negative char, which a non-ASCII byte
  // can be where char is signed.
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  // first and last close in on the trimmed part without copying; the text itself stays as it was,
  // and the error message below quotes it untrimmed.
  const char* first = s.data();
  const char* last = s.data() + s.size();
  while (first < last && space(*first)) ++first;
  while (last > first && space(last[-1])) --last;
  // from_chars takes a minus but no plus, so one plus is stepped over here. It stays in place when
  // it stands alone or before a minus, so that "+" and "+-5" fail; without the test for the minus,
  // "+-5" would be read as -5.
  if (first < last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
  int32_t v = 0;
  auto r = std::from_chars(first, last, v);
  // Tested before the check for left-over characters, so a number that is too long is reported as
  // out of range even when other characters follow it. 2147483647 still passes and 2147483648 ends
  // here.
  if (r.ec == std::errc::result_out_of_range)
    throw std::out_of_range(std::string("the ") + what + " is too large or too small for a 32-bit integer");
  // The comparison with last refuses a partly read text: "12a" stops at the 'a' with 12 already in
  // v. A text that is empty after trimming is refused as well.
  if (r.ec != std::errc() || r.ptr != last || first == last)
    throw std::invalid_argument(std::string("the ") + what + " is not a decimal integer: " + s);
  return v;
}

// ---- made services -------------------------------------------------------------------------------------------

namespace {

// One lock for the making of all the services and for the list of forgets. It is allocated and
// never freed, so a thread that still runs during exit does not meet a destroyed mutex.
std::mutex& MadeLock() {
  static auto* m = new std::mutex;
  return *m;
}
// One entry for each service made since the last Close, in the order of making. It has no lock of
// its own: hold MadeLock while touching it.
std::vector<std::function<void()>>& MadeForgets() {
  static auto* f = new std::vector<std::function<void()>>;
  return *f;
}

// A service made by its first use, under a lock with a second check; SDKService::Close forgets it. Never
// destroyed at exit: native threads may reach the services then.
template <class S>
struct Made {
  // A static member of a template, so each service type has its own pointer. Null means not made
  // yet, or forgotten by Close.
  static inline std::atomic<S*> service{nullptr};
  template <class Make>
  static S& Get(Make make) {
    // The usual path once the service exists: one atomic load and no lock.
    if (S* s = service.load()) return *s;
    std::lock_guard lock(MadeLock());
    // Two threads can both find null above. The one that gets the lock second finds the first
    // one's service here; without this check it would make another and subscribe to the bridge's
    // events twice.
    if (S* s = service.load()) return *s;
    // Runs with MadeLock held, and the mutex is not recursive. A service's constructor must
    // therefore not ask for another service that is still to be made, or the thread would wait for
    // itself.
    S* made = make();
    // Stored once the constructor has returned, so the path without the lock cannot hand out a
    // half-built service. If the constructor throws, nothing is stored and the next call tries
    // again.
    service.store(made);
    // The pointer is emptied before the delete starts, so a later Get finds null and makes a new
    // service, which subscribes again. The lambda needs no capture because the pointer is static.
    MadeForgets().push_back([] { delete service.exchange(nullptr); });
    return *made;
  }
};

}  // namespace

// ---- root service and facade --------------------------------------------------------------------------------

void SDKService::Close() {
  // Their subscriptions to the bridge's events go first: a result raised meanwhile must not reach a gone service.
  Nubrex::Pravik::ForgetSubscribers();
  // The list is swapped out under the lock and run without it, so a destructor that came to need
  // MadeLock would not block. The swap also leaves the shared list empty: a second Close finds
  // nothing to delete twice.
  std::vector<std::function<void()>> forgets;
  {
    std::lock_guard lock(MadeLock());
    forgets.swap(MadeForgets());
  }
  for (auto& forget : forgets) forget();
  // From here on the facade's getters return null and its other forwards do nothing, until
  // UnionAdapterAPI::Init stores the pointer again.
  UnionAdapterAPI::SdkService.store(nullptr);
  // Lets a later Init do its work again after a Close.
  initialized.store(false);
}

// Kept apart from Made, so Close does not delete it: Close runs on this very object, and Init can
// be called on it again afterwards.
SDKService& SDKService::Instance() {
  static auto* s = new SDKService;  // never destroyed: native threads may reach the services during exit
  return *s;
}

// Does its work once between two Closes. The exchange both tests and sets the flag, so of several
// threads calling together one goes on and the others return at once.
void SDKService::Init() {
  if (initialized.exchange(true)) return;
  // The level is taken from the debug flag at this moment. SetDebug changes the flag and not the
  // level, so it has to be called before Init to have an effect on what is logged.
  PravikLog::SetLevel(bridge::Pravik::isDebug ? PravikLog::Level::Log : PravikLog::Level::Error);
  bridge::PravikMessageCenter::Instance()->Init();
  // Instance makes the crash service, whose constructor subscribes to the bridge's crash event, so
  // the handler is in place before InitCrash runs.
  PravikCrashService::Instance().InitCrash();
  PravikLog::Log("Pravik initialed !");
}
bool SDKService::IsDebug() { return bridge::Pravik::isDebug; }
void SDKService::SetDebug(bool isdebug) { bridge::Pravik::isDebug = isdebug; }
// This getter and those below make their service on first use and so do not return null, unlike
// the facade's getters of the same names. Calling one after Close makes a new service without the
// subscribers of the old one.
IAccountService* SDKService::GetAccountService() { return &PravikAccountService::Instance(); }
IFriendService* SDKService::GetFriendService() { return &PravikFriendService::Instance(); }
IExtendService* SDKService::GetExtendService() { return &PravikExtendService::Instance(); }
ICrashService* SDKService::GetCrashService() { return &PravikCrashService::Instance(); }
INoticeService* SDKService::GetNoticeService() { return &PravikNoticeService::Instance(); }
IPushService* SDKService::GetPushService() { return &PravikPushService::Instance(); }
IReportService* SDKService::GetReportService() { return &PravikReportService::Instance(); }
IToolsService* SDKService::GetToolsService() { return &PravikToolsService::Instance(); }
IWebViewService* SDKService::GetWebViewService() { return &PravikWebViewService::Instance(); }
void SDKService::UpdateSDK() { LogNotSupport(); }
void SDKService::SetDefaultUserStorage(const Text&) { LogNotSupport(); }
void SDKService::SetDefaultSharedStorage(const Text&) { LogNotSupport(); }

}  // namespace Velk::Pravik

namespace Velk {

using Pravik::SDKService;

// The pointer is stored before Init runs, so code called during Init can already reach the
// services through the facade.
void UnionAdapterAPI::Init() {
  SdkService = &SDKService::Instance();
  SdkService.load()->Init();
}
// Goes to the instance and not through SdkService, so it works before Init, which is when the log
// level still depends on it.
void UnionAdapterAPI::SetDebug(bool isdebug) { SDKService::Instance().SetDebug(isdebug); }
bool UnionAdapterAPI::IsDebug() { return Nubrex::Pravik::Pravik::isDebug; }

// The pointer is loaded once into a local, so a Close between the test and the call cannot turn it
// into null. Callers must be ready for a null service before Init and after Close.
#define VELK_FORWARD(TYPE, NAME)    \
  TYPE UnionAdapterAPI::NAME() {    \
    auto* s = SdkService.load();    \
    return s ? s->NAME() : nullptr; \
  }
VELK_FORWARD(IAccountService*, GetAccountService)
VELK_FORWARD(IFriendService*, GetFriendService)
VELK_FORWARD(IExtendService*, GetExtendService)
VELK_FORWARD(ICrashService*, GetCrashService)
VELK_FORWARD(INoticeService*, GetNoticeService)
VELK_FORWARD(IPushService*, GetPushService)
VELK_FORWARD(IReportService*, GetReportService)
VELK_FORWARD(IToolsService*, GetToolsService)
VELK_FORWARD(IWebViewService*, GetWebViewService)
#undef VELK_FORWARD
void UnionAdapterAPI::UnInstall() {
  // Does nothing before Init or after Close, as do the three forwards below.
  if (auto* s = SdkService.load()) s->UnInstall();
}
void UnionAdapterAPI::UpdateSDK() {
  if (auto* s = SdkService.load()) s->UpdateSDK();
}
void UnionAdapterAPI::SetDefaultUserStorage(const Text& dir) {
  if (auto* s = SdkService.load()) s->SetDefaultUserStorage(dir);
}
void UnionAdapterAPI::SetDefaultSharedStorage(const Text& dir) {
  if (auto* s = SdkService.load()) s->SetDefaultSharedStorage(dir);
}

}  // namespace Velk

namespace Velk::Pravik {

using bridge::PravikAccount;
using bridge::PravikLogin;
using V = VelkMethodID;

// ---- account ------------------------------------------------------------------------------------------------

PravikAccountService& PravikAccountService::Instance() {
  // The lambda runs when no service exists, that is on first use and on the first use after a
  // Close. The other services are made in the same way.
  return Made<PravikAccountService>::Get([] { return new PravikAccountService; });
}

// Ties four bridge events to the handlers below. Nothing here takes the subscriptions back one by
// one; Close drops them together. An event left out here would never reach the service's
// subscribers, whatever its handler does.
PravikAccountService::PravikAccountService() {
  PravikLogin::LoginBaseRetEvent().Add(Handler(this, &PravikAccountService::OnVelkLoginBaseRet));
  PravikLogin::LoginRetEvent().Add(Handler(this, &PravikAccountService::OnVelkLoginRet));
  PravikLogin::ConnectRetEvent().Add(Handler(this, &PravikAccountService::OnVelkConnectRet));
  PravikAccount::AccountEvent().Add(Handler(this, &PravikAccountService::OnVelkAccountRet));
}

// Pattern of the bridge handlers: convert the bridge's record, then let Relay log it and offer it
// to this service's event. The overload of ConvertToVelk is chosen by the type of ret, which also
// fixes the type of event that fits.
void PravikAccountService::OnVelkLoginRet(std::shared_ptr<bridge::PravikLoginRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkLoginRet json= ", LoginResultEvents,
        "No callback for VelkLoginRetEvent !");
}
void PravikAccountService::OnVelkLoginBaseRet(std::shared_ptr<bridge::PravikBaseRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkLoginBaseRet json= ", LoginBaseResultEvents,
        "No callback for VelkLoginBaseRetEvent !");
}
// Takes the same bridge type as OnVelkLoginRet but goes to ConnectRetEvents, so a subscriber of
// LoginResultEvents does not see the results of connecting.
void PravikAccountService::OnVelkConnectRet(std::shared_ptr<bridge::PravikLoginRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "nVelkConnectRet json= ", ConnectRetEvents,
        "No callback for VelkConnectRetEvent !");
}
void PravikAccountService::OnVelkAccountRet(std::shared_ptr<bridge::PravikAccountRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkAccountRet json = ", AccountEvents,
        "No callback for VelkAccountEvent!");
}

// Passes its arguments on as they are, like the calls below that only forward. Nothing is tested
// here, so an absent text reaches the bridge as absent.
void PravikAccountService::Login(const Text& channel, const Text& permissions, const Text& subChannel,
                                 const Text& extraJson) {
  PravikLogin::Login(channel, permissions, subChannel, extraJson);
}
void PravikAccountService::Logout(const Text& channel, const Text& subChannel, bool channelOnly) {
  PravikLogin::Logout(channel, subChannel, channelOnly);
}
void PravikAccountService::Bind(const Text& channel, const Text& permissions, const Text& subChannel,
                                const Text& extraJson) {
  PravikLogin::Bind(channel, permissions, subChannel, extraJson);
}
// Asks the bridge anew at each call and converts the answer. Nothing is kept in the service and no
// event is raised here.
std::shared_ptr<VelkLoginResult> PravikAccountService::GetAccountResult() {
  return DataConverter::ConvertToVelk(PravikLogin::GetLoginRet());
}
void PravikAccountService::AutoLogin() { PravikLogin::AutoLogin(); }
bool PravikAccountService::SwitchUser(bool useLaunchUser) { return PravikLogin::SwitchUser(useLaunchUser); }
void PravikAccountService::QueryUserInfo() { PravikLogin::QueryUserInfo(); }
void PravikAccountService::LoginWithConfirmCode(int32_t actionType, const Text& confirmcode, const Text& extraJson) {
  PravikLogin::LoginWithConfirmCode(actionType, confirmcode, extraJson);
}
void PravikAccountService::ResetGuest() { PravikLogin::ResetGuest(); }
// The first argument has no counterpart in the bridge's call and is dropped: whatever number is
// passed, the same LoginUI call is made.
void PravikAccountService::LaunchAccountUI(int32_t, const Text& extraJson) { PravikLogin::LoginUI(extraJson); }
void PravikAccountService::CanBind(const Text& channel, const Text& channelInfo, const Text& extraJson) {
  PravikLogin::CanBind(channel, channelInfo, extraJson);
}
void PravikAccountService::Connect(const Text& channel, const Text& permissions, const Text& subChannel,
                                   const Text& extraJson) {
  PravikLogin::Connect(channel, permissions, subChannel, extraJson);
}
void PravikAccountService::Unconnect(const Text& channel) { PravikLogin::Unconnect(channel); }
std::shared_ptr<VelkLoginResult> PravikAccountService::GetConnectRet() {
  return DataConverter::ConvertToVelk(PravikLogin::GetConnectRet());
}
void PravikAccountService::BindUI(const Text& extraJson) { PravikLogin::BindUI(extraJson); }
// Reading leaves the bridge's record in place as far as this service goes; dropping it is a call
// of its own, ClearWakeUpAccountRet.
std::shared_ptr<VelkLoginResult> PravikAccountService::GetWakeUpAccountRet() {
  return DataConverter::ConvertToVelk(PravikLogin::GetWakeUpLoginRet());
}
void PravikAccountService::ClearWakeUpAccountRet() { PravikLogin::ClearWakeUpLoginRet(); }
void PravikAccountService::Check(const Text& channel, const Text& permissions, const Text& subChannel,
                                 const Text& extraJson) {
  PravikLogin::Check(channel, permissions, subChannel, extraJson);
}
void PravikAccountService::CheckLogin(const Text& channel, const Text& permissions, const Text& subChannel,
                                      const Text& extraJson) {
  PravikLogin::CheckLogin(channel, permissions, subChannel, extraJson);
}
// The text comes before the number here, while LoginWithConfirmCode takes the number first.
void PravikAccountService::BindWithConfirmCode(const Text& confirmCode, int32_t channelID, const Text& extraJson) {
  PravikLogin::BindWithConfirmCode(confirmCode, channelID, extraJson);
}
void PravikAccountService::CheckUniversalLink(const Text& channel, const Text& subChannel, const Text& extraJson) {
  PravikLogin::CheckUniversalLink(channel, subChannel, extraJson);
}
void PravikAccountService::ChannelPermissionAuth(const Text& channel, const Text& permissions, const Text& subChannel,
                                                 const Text& extraJson) {
  PravikLogin::ChannelPermissionAuth(channel, permissions, subChannel, extraJson);
}

// The account module: account types and verify codes are worked out first, so a bad one sends nothing.
namespace {
// kByVerifyCode and kByPassword tell the bridge's ResetPassword and Modify which proof comes with
// the call. kNoCode fills the code's place when the proof is a password.
constexpr int32_t kByVerifyCode = 1, kByPassword = 2, kNoCode = -1;
// Fills the password's place when the proof is a verify code.
const Text kNoPassword = std::string();
}  // namespace

// The argument order differs from the bridge's: the channel comes last but one here and first
// there. The type is worked out before the code, so when both are bad the account's error is the
// one thrown.
void PravikAccountService::QueryVerifyCodeStatus(const Text& account, const Text& verifyCode, int32_t codeType,
                                                 const Text& areaCode, const Text& extraJson, const Text& channel,
                                                 const Text& langType) {
  const int32_t type = GetAccountType(account);
  const int32_t code = ParseInt32(verifyCode, "verify code");
  // type, code and codeType are three neighbouring 32-bit integers, so the compiler would not
  // notice if two of them changed places. Keep the order: kind of account, parsed code, the
  // caller's codeType.
  PravikAccount::GetVerifyCodeStatus(channel, account, type, code, codeType, langType, areaCode, extraJson);
}
void PravikAccountService::QueryRegisterStatus(const Text& account, const Text& areaCode, const Text& extraJson,
                                               const Text& channel, const Text& langType) {
  const int32_t type = GetAccountType(account);
  PravikAccount::GetRegisterStatus(channel, account, type, langType, areaCode, extraJson);
}
void PravikAccountService::QueryReceiveEmail(const Text& account, const Text& areaCode, const Text& extraJson,
                                             const Text& channel, const Text& langType) {
  const int32_t type = GetAccountType(account);
  PravikAccount::GetReceiveEmail(channel, account, type, langType, areaCode, extraJson);
}
void PravikAccountService::RequestVerifyCode(const Text& account, int32_t codeType, const Text& areaCode,
                                             const Text& extraJson, const Text& channel, const Text& langType) {
  const int32_t type = GetAccountType(account);
  // Here codeType stands before the account type, the reverse of GetVerifyCodeStatus. For account
  // "a@b" and codeType 3 the two integers passed are 3, 1.
  PravikAccount::RequestVerifyCode(channel, account, codeType, type, langType, areaCode, extraJson);
}
// The proof is the old password, so no code is parsed and the one local check is that the account
// is present.
void PravikAccountService::ResetPasswordWithOldPassword(const Text& account, const Text& oldPassword,
                                                        const Text& phoneAreaCode, const Text& newPassword,
                                                        const Text& channel, const Text& langType,
                                                        const Text& extraJson) {
  const int32_t type = GetAccountType(account);
  // The new password goes before the old one, the reverse of this method's own parameters. Both
  // are texts, so a swap would compile. With an email account the integers passed are 2 for the
  // proof, 1 for the type and -1 for the code.
  PravikAccount::ResetPassword(channel, kByPassword, account, newPassword, oldPassword, type, kNoCode, langType,
                               phoneAreaCode, extraJson);
}
void PravikAccountService::ResetPasswordWithVerifyCode(const Text& account, const Text& verifyCode,
                                                       const Text& phoneAreaCode, const Text& newPassword,
                                                       const Text& channel, const Text& langType,
                                                       const Text& extraJson) {
  const int32_t type = GetAccountType(account);
  // Parsed before the call, so a code such as "12a" throws here and no reset is sent.
  const int32_t code = ParseInt32(verifyCode, "verify code");
  // Same bridge call as in ResetPasswordWithOldPassword, with the roles turned round: the proof is
  // 1, the real code is passed and the old password's place gets the filler.
  PravikAccount::ResetPassword(channel, kByVerifyCode, account, newPassword, kNoPassword, type, code, langType,
                               phoneAreaCode, extraJson);
}
void PravikAccountService::ModifyAccountWithPassword(const Text& oldAccount, const Text& oldPhoneAreaCode,
                                                     const Text& password, const Text& newAccount,
                                                     const Text& newAccountVerifyCode, const Text& newPhoneAreaCode,
                                                     const Text& channel, const Text& langType, const Text& extraJson) {
  // Separate statements fix which error wins: old account, then the new account's code, then the
  // new account. Written as arguments of one call, their order of evaluation would be unspecified.
  const int32_t oldType = GetAccountType(oldAccount);
  const int32_t newCode = ParseInt32(newAccountVerifyCode, "new account's verify code");
  const int32_t newType = GetAccountType(newAccount);
  // A code is still needed for the new account even though the password proves the old one, so the
  // two code places get -1 and the parsed newCode. Mind the area codes: the new account's goes
  // before langType and the old account's after it.
  PravikAccount::Modify(channel, kByPassword, oldAccount, oldType, kNoCode, newCode, password, newAccount, newType,
                        newPhoneAreaCode, langType, oldPhoneAreaCode, extraJson);
}
void PravikAccountService::ModifyAccountWithVerifyCode(const Text& oldAccount, const Text& oldAccountVerifyCode,
                                                       const Text& oldPhoneAreaCode, const Text& newAccount,
                                                       const Text& newAccountVerifyCode, const Text& newPhoneAreaCode,
                                                       const Text& channel, const Text& langType,
                                                       const Text& extraJson) {
  // Four checks come before anything is sent, in the order old account, old code, new code, new
  // account. The text given to ParseInt32 lets the message say which of the two codes was bad.
  const int32_t oldType = GetAccountType(oldAccount);
  const int32_t oldCode = ParseInt32(oldAccountVerifyCode, "old account's verify code");
  const int32_t newCode = ParseInt32(newAccountVerifyCode, "new account's verify code");
  const int32_t newType = GetAccountType(newAccount);
  // Both code places are filled with parsed values, the old account's first. With codes "111" and
  // "222" the bridge gets 111, 222; swapped, each code would be held against the wrong account.
  PravikAccount::Modify(channel, kByVerifyCode, oldAccount, oldType, oldCode, newCode, kNoPassword, newAccount, newType,
                        newPhoneAreaCode, langType, oldPhoneAreaCode, extraJson);
}

// Not offered by the SDK: answered at once.
void PravikAccountService::QueryCanBind(int32_t, int32_t, const Text&, const Text&, const Text&) {
  // The arguments are ignored, so even absent texts get the same answer. The event named here
  // decides which subscribers hear of it, and the method id is how they recognise the operation.
  NotSupport(AccountEvents, V::VELK_ACCOUNT_QUERY_CAN_BIND, "IAccountService.QueryCanBind");
}
void PravikAccountService::QueryBindInfo() {
  NotSupport(AccountEvents, V::VELK_ACCOUNT_QUERY_BIND_INFO, "IAccountService.QueryBindInfo");
}
void PravikAccountService::QueryAccountProfile() {
  NotSupport(AccountEvents, V::VELK_ACCOUNT_QUERY_ACCOUNT_PROFILE, "IAccountService.QueryAccountProfile");
}
void PravikAccountService::Register(const Text&, const Text&, const Text&, const Text&,
                                    const std::shared_ptr<VelkAccountProfile>&, const Text&) {
  // Answers on LoginResultEvents and not on AccountEvents as its neighbours do, so a caller that
  // waits for the answer must subscribe there.
  NotSupport(LoginResultEvents, V::VELK_ACCOUNT_REGISTER, "IAccountService.Register");
}
void PravikAccountService::ModifyProfile(const std::shared_ptr<VelkAccountProfile>&) {
  NotSupport(AccountEvents, V::VELK_ACCOUNT_MODIFY_PROFILE, "IAccountService.ModifyProfile");
}
void PravikAccountService::QueryDataProtectionAcceptance() {
  NotSupport(AccountEvents, V::VELK_ACCOUNT_QUERY_DATA_PROTECTION_ACCEPTANCE,
             "IAccountService.QueryDataProtectionAcceptance");
}
void PravikAccountService::ModifyDataProtectionAcceptance(const Text&, const Text&) {
  NotSupport(AccountEvents, V::VELK_ACCOUNT_MODIFY_DATA_PROTECTION_ACCEPTANCE,
             "IAccountService.ModifyDataProtectionAcceptance");
}
void PravikAccountService::QueryIDToken() {
  // IDTokenEvents gets this refusal as a record. GetIDTokenResult, the direct getter, logs and
  // returns null instead.
  NotSupport(IDTokenEvents, V::VELK_ACCOUNT_QUERY_TOKEN_ID, "IAccountService.QueryIDToken");
}
void PravikAccountService::QueryUserNameStatus(const Text&) {
  NotSupport(AccountEvents, V::VELK_ACCOUNT_QUERY_USER_NAME_STATUS, "IAccountService.QueryUserNameStatus");
}
void PravikAccountService::LoginWithMappedChannel(const Text&, const Text&, const Text&) {
  NotSupport(LoginResultEvents, V::VELK_ACCOUNT_LOGIN_WITH_MAPPED_CHANNEL, "IAccountService.LoginWithMappedChannel");
}
void PravikAccountService::BuildMapWithLoggedinChannel() {
  NotSupport(LoginResultEvents, V::VELK_ACCOUNT_BUILD_MAP_WITH_LOGIN_CHANNEL,
             "IAccountService.BuildMapWithLoggedinChannel");
}
void PravikAccountService::QueryLegalDocumentsAcceptedVersion() {
  // The query answers on LoginResultEvents, while the matching modify call below answers on
  // LoginBaseResultEvents. A caller using both needs a subscription to each.
  NotSupport(LoginResultEvents, V::VELK_ACCOUNT_QUERY_LEGAL_DOCUMENTS,
             "IAccountService.QueryLegalDocumentsAcceptedVersion");
}
void PravikAccountService::ModifyLegalDocumentsAcceptedVersion(const Text&) {
  NotSupport(LoginBaseResultEvents, V::VELK_ACCOUNT_MODIFY_LEGAL_DOCUMENTS,
             "IAccountService.ModifyLegalDocumentsAcceptedVersion");
}
void PravikAccountService::Unbind(int32_t, const Text&, const Text&) {
  NotSupport(LoginBaseResultEvents, V::VELK_ACCOUNT_UNBIND, "IAccountService.Unbind");
}
void PravikAccountService::LoginWithPassword(const Text&, const Text&, const Text&, const Text&, const Text&, int32_t,
                                             int32_t, const Text&, const Text&) {
  // Carries the same method id as LoginWithVerifyCode, so a subscriber can tell the two refusals
  // apart by RetMsg and not by MethodId.
  NotSupport(LoginResultEvents, V::VELK_ACCOUNT_LOGIN, "IAccountService.LoginWithPassword");
}
void PravikAccountService::LoginWithVerifyCode(const Text&, const Text&, const Text&, const Text&, const Text&,
                                               const Text&) {
  NotSupport(LoginResultEvents, V::VELK_ACCOUNT_LOGIN, "IAccountService.LoginWithVerifyCode");
}
void PravikAccountService::CancelAccountDeletion() {
  NotSupport(LoginBaseResultEvents, V::VELK_ACCOUNT_CANCEL_ACCOUNT_DELETION, "IAccountService.CancelAccountDeletion");
}
void PravikAccountService::ModifyAccountWithLoginState(const Text&, const Text&, const Text&, const Text&,
                                                       const Text&) {
  NotSupport(AccountEvents, V::VELK_ACCOUNT_MODIFY_ACCOUNT, "IAccountService.ModifyAccountWithLoginState");
}
void PravikAccountService::GenerateTransferCode(const Text&) {
  NotSupport(LoginResultEvents, V::VELK_ACCOUNT_GENERATE_TRANSFER_CODE, "IAccountService.GenerateTransferCode");
}
void PravikAccountService::QueryTransferCode() {
  NotSupport(LoginResultEvents, V::VELK_ACCOUNT_QUERY_TRANSFER_CODE, "IAccountService.QueryTransferCode");
}
void PravikAccountService::TransferAccount(const Text&, const Text&) {
  NotSupport(LoginBaseResultEvents, V::VELK_ACCOUNT_TRANSFER_ACCOUNT, "IAccountService.TransferAccount");
}

// Logged only.
void PravikAccountService::SetAccountInfo(const Text&, int32_t, const Text&, int32_t, const Text&) { LogNotSupport(); }
// The calls of this group raise no record, so code that waits for an event after one of them gets
// none from here.
void PravikAccountService::RevokeChannelToken() { LogNotSupport(); }
void PravikAccountService::LoginWithConfirmCodeForMail(const Text&, const Text&, const Text&) { LogNotSupport(); }
void PravikAccountService::RequestAccountInfo(const Text&) { LogNotSupport(); }
void PravikAccountService::RequestBindDataForAccount(const Text&, const Text&, const Text&) { LogNotSupport(); }
void PravikAccountService::RequestGetRecentLoginDays(const Text&, const Text&) { LogNotSupport(); }
// The result is null at each call, so a caller must test it before use.
std::shared_ptr<VelkIDTokenResult> PravikAccountService::GetIDTokenResult() {
  LogNotSupport();
  return nullptr;
}

// ---- friend -------------------------------------------------------------------------------------------------

PravikFriendService& PravikFriendService::Instance() {
  return Made<PravikFriendService>::Get([] { return new PravikFriendService; });
}
// Results of sending, sharing and the like arrive as base records and go to FriendBaseEvents;
// friend lists have a richer record and go to QuereyFriendEvents.
PravikFriendService::PravikFriendService() {
  bridge::PravikFriend::FriendRetEvent().Add(Handler(this, &PravikFriendService::OnVelkFriendMessage));
  bridge::PravikFriend::QuereyFriendEvent().Add(Handler(this, &PravikFriendService::OnVelkFriendQueryFriend));
}
void PravikFriendService::SendMessage(const std::shared_ptr<VelkFriendReqInfo>& info, const Text& channel) {
  // Requests are converted the other way from results, Velk to bridge. Share and AddFriend use the
  // same conversion and differ in the bridge call they end in.
  bridge::PravikFriend::SendMessage(DataConverter::ConvertToPravik(info), channel);
}
void PravikFriendService::Share(const std::shared_ptr<VelkFriendReqInfo>& info, const Text& channel) {
  bridge::PravikFriend::Share(DataConverter::ConvertToPravik(info), channel);
}
void PravikFriendService::QueryFriends(int32_t page, int32_t count, bool isInGame, const Text& channel,
                                       const Text& subChannel, const Text& extraJson) {
  // page and count are passed on without a check of their range.
  bridge::PravikFriend::QueryFriends(page, count, isInGame, channel, subChannel, extraJson);
}
void PravikFriendService::AddFriend(const std::shared_ptr<VelkFriendReqInfo>& info, const Text& channel) {
  bridge::PravikFriend::AddFriend(DataConverter::ConvertToPravik(info), channel);
}
void PravikFriendService::OnVelkFriendMessage(std::shared_ptr<bridge::PravikBaseRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkFriendMessage json= ", FriendBaseEvents,
        "No callback for VelkFriendRetEvent !");
}
void PravikFriendService::OnVelkFriendQueryFriend(std::shared_ptr<bridge::PravikFriendRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkFriendQueryFriend json= ", QuereyFriendEvents,
        "No callback for VelkQuereyFriendEvent !");
}

// ---- notice -------------------------------------------------------------------------------------------------

PravikNoticeService& PravikNoticeService::Instance() {
  return Made<PravikNoticeService>::Get([] { return new PravikNoticeService; });
}
PravikNoticeService::PravikNoticeService() {
  bridge::PravikNotice::NoticeRetEvent().Add(Handler(this, &PravikNoticeService::OnVelkNoticeRet));
}
Text PravikNoticeService::LoadNoticeData(const Text& noticeGroup, const Text& language, const Text& region,
                                         const Text& partition, const Text& extraJson) {
  // The bridge wants the region as a number, so the text is parsed first: "86" becomes 86, while
  // an absent region or one such as "EU" throws and no notice is requested.
  const int32_t regionCode = ParseInt32(region, "region");
  return bridge::PravikNotice::LoadNoticeData(noticeGroup, language, regionCode, partition, extraJson);
}
void PravikNoticeService::OnVelkNoticeRet(std::shared_ptr<bridge::PravikNoticeRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkNoticeRet  json= ", NoticeResultEvents,
        "No callback for VelkNoticeRetEvent !");
}

// ---- push ---------------------------------------------------------------------------------------------------

PravikPushService& PravikPushService::Instance() {
  return Made<PravikPushService>::Get([] { return new PravikPushService; });
}
// Two separate paths: plain results of push calls go to PushBaseResultEvents, and notifications go
// to PushNotificationEvents. A subscriber to one does not hear the other.
PravikPushService::PravikPushService() {
  bridge::PravikPush::PushBaseRetEvent().Add(Handler(this, &PravikPushService::OnVelkPushBaseRet));
  bridge::PravikPush::PushNotificationEvent().Add(Handler(this, &PravikPushService::OnVelkPushRet));
}
void PravikPushService::RegisterPush(const Text& channel, const Text& account) {
  bridge::PravikPush::RegisterPush(channel, account);
}
void PravikPushService::UnregisterPush(const Text& channel) { bridge::PravikPush::UnregisterPush(channel); }
void PravikPushService::SetTag(const Text& channel, const Text& tag) { bridge::PravikPush::SetTag(channel, tag); }
void PravikPushService::DeleteTag(const Text& channel, const Text& tag) { bridge::PravikPush::DeleteTag(channel, tag); }
void PravikPushService::AddLocalNotification(const Text& channel,
                                             const std::shared_ptr<VelkLocalNotification>& localNotification) {
  // The notification is converted before the bridge is called, so the bridge works with its own
  // record type and not with the Velk one.
  bridge::PravikPush::AddLocalNotification(channel, DataConverter::ConvertToPravik(localNotification));
}
void PravikPushService::ClearLocalNotifications(const Text& channel) {
  bridge::PravikPush::ClearLocalNotifications(channel);
}
void PravikPushService::SetAccount(const Text& channel, const Text& account) {
  bridge::PravikPush::SetAccount(channel, account);
}
void PravikPushService::DeleteAccount(const Text& channel, const Text& account) {
  bridge::PravikPush::DeleteAccount(channel, account);
}
void PravikPushService::OnVelkPushBaseRet(std::shared_ptr<bridge::PravikBaseRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkPushBaseRet json= ", PushBaseResultEvents,
        "No callback for VelkPushBaseRetEvent !");
}
void PravikPushService::OnVelkPushRet(std::shared_ptr<bridge::PravikPushRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkPushRet json= ", PushNotificationEvents,
        "No callback for VelkPushNotificationEvent !");
}

// ---- web view -----------------------------------------------------------------------------------------------

PravikWebViewService& PravikWebViewService::Instance() {
  return Made<PravikWebViewService>::Get([] { return new PravikWebViewService; });
}
PravikWebViewService::PravikWebViewService() {
  bridge::PravikWebView::WebViewRetEvent().Add(Handler(this, &PravikWebViewService::OnVelkWebViewRet));
}
void PravikWebViewService::OpenUrl(const Text& url, int32_t screenOrientation, bool fullScreenEnable,
                                   bool encryptEnable, bool systemBrowserEnable, const Text& extraJson) {
  // The bridge takes systemBrowserEnable last, after extraJson, while here it comes before it. The
  // three flags are all bool, so a mix-up between them would compile. The orientation number is
  // turned into the bridge's own value on the way.
  bridge::PravikWebView::OpenUrl(url, DataConverter::ConvertToPravik(screenOrientation), fullScreenEnable,
                                 encryptEnable, extraJson, systemBrowserEnable);
}
Text PravikWebViewService::GetEncodeUrl(const Text& url) { return bridge::PravikWebView::GetEncodeUrl(url); }
void PravikWebViewService::CallJS(const Text& jsonJsParam) { bridge::PravikWebView::CallJS(jsonJsParam); }
void PravikWebViewService::OpenOktraCenter(const Text& gameName, const Text& actChannelId, const Text& zoneId,
                                           const Text& platformId, const Text& partitionId, const Text& roleId,
                                           int32_t screenType, const Text& extraJson) {
  // As in OpenUrl, the screen type goes through ConvertToPravik; the six texts before it keep
  // their order and are easy to swap unnoticed.
  bridge::PravikWebView::OpenOktraCenter(gameName, actChannelId, zoneId, platformId, partitionId, roleId,
                                         DataConverter::ConvertToPravik(screenType), extraJson);
}
void PravikWebViewService::OpenGameDataAuthCenter(const Text& url, int32_t screenType, bool isFullScreen,
                                                  const Text& extraJson) {
  bridge::PravikWebView::OpenGameDataAuthCenter(url, DataConverter::ConvertToPravik(screenType), isFullScreen,
                                                extraJson);
}
// Closes the web view in the bridge. The service and its subscription stay, unlike with
// SDKService::Close.
void PravikWebViewService::Close() { bridge::PravikWebView::Close(); }
void PravikWebViewService::OpenDeleteAccountUrl(const Text& url, int32_t screenType, bool isFullScreen,
                                                const Text& extraJson) {
  bridge::PravikWebView::OpenDeleteAccountUrl(url, DataConverter::ConvertToPravik(screenType), isFullScreen, extraJson);
}
void PravikWebViewService::SetPosition(int32_t x, int32_t y, int32_t width, int32_t height) {
  bridge::PravikWebView::SetPosition(x, y, width, height);
}
void PravikWebViewService::OnVelkWebViewRet(std::shared_ptr<bridge::PravikWebViewRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkWebViewRet json= ", WebViewRetEvents,
        "No callback for VelkWebViewRetEvent !");
}

// ---- tools --------------------------------------------------------------------------------------------------

PravikToolsService& PravikToolsService::Instance() {
  return Made<PravikToolsService>::Get([] { return new PravikToolsService; });
}
// Free-flow results have a record type and an event of their own, so they do not show up among the
// ToolsResultEvents.
PravikToolsService::PravikToolsService() {
  bridge::PravikTools::ToolsRetEvent().Add(Handler(this, &PravikToolsService::OnVelkToolsRet));
  bridge::PravikTools::ToolsFreeFlowRetEvent().Add(Handler(this, &PravikToolsService::OnVelkToolsFreeFlowRet));
}
bool PravikToolsService::IsAppInstalled(const Text& channel, const Text& extra) {
  return bridge::PravikTools::IsAppInstalled(channel, extra);
}
void PravikToolsService::OpenDeepLink(const Text& link) { bridge::PravikTools::OpenDeepLink(link); }
bool PravikToolsService::ConvertShortUrl(const Text& url, const Text& typeMark) {
  return bridge::PravikTools::ConvertShortUrl(url, typeMark);
}
// The project is not passed: the SDK keeps one configuration.
bool PravikToolsService::UpdateConfig(const TextMap& configsDic, const Text&) {
  return bridge::PravikTools::UpdateConfig(configsDic);
}
// The type of the default picks the overload and with it the type read: false reads a bool, 0 an
// int32_t, 0.5 a double. Pass a text default as a std::string; a bare literal would pick this bool
// overload, since pointer to bool is a built-in conversion and beats the one to std::string. The
// project argument is ignored, as in UpdateConfig.
bool PravikToolsService::GetConfigValue(const std::string& key, bool defValue, const Text&) {
  return bridge::PravikTools::GetConfig<bool>(key, defValue);
}
int32_t PravikToolsService::GetConfigValue(const std::string& key, int32_t defValue, const Text&) {
  return bridge::PravikTools::GetConfig<int32_t>(key, defValue);
}
int64_t PravikToolsService::GetConfigValue(const std::string& key, int64_t defValue, const Text&) {
  return bridge::PravikTools::GetConfig<int64_t>(key, defValue);
}
double PravikToolsService::GetConfigValue(const std::string& key, double defValue, const Text&) {
  return bridge::PravikTools::GetConfig<double>(key, defValue);
}
// The default is taken by value and moved on, so a long text is not copied a second time.
std::string PravikToolsService::GetConfigValue(const std::string& key, std::string defValue, const Text&) {
  return bridge::PravikTools::GetConfig<std::string>(key, std::move(defValue));
}
bool PravikToolsService::GetFreeFlowInfo(const Text& key, const Text& extra) {
  return bridge::PravikTools::GetFreeFlowInfo(key, extra);
}
void PravikToolsService::OpenSevrinWebView(const Text& jsonStr) { bridge::PravikTools::OpenSevrinWebView(jsonStr); }
void PravikToolsService::ReportSevrin(const Text& serialNumber) { bridge::PravikTools::ReportSevrin(serialNumber); }
void PravikToolsService::ShowRatingAlert() { bridge::PravikTools::ShowRatingAlert(); }
std::string PravikToolsService::GetConfigChannel() { return bridge::PravikTools::GetConfigChannel(); }
// Returns an empty text at once and raises nothing. QueryIpByHost is the variant that answers with
// a record on DNSResultEvents.
std::string PravikToolsService::GetIpByHost(const Text&) {
  LogNotSupport();
  return "";
}
std::string PravikToolsService::GetSDKVersion() {
  LogNotSupport();
  return "";
}
void PravikToolsService::RemoveHostCache(const Text&) { LogNotSupport(); }
void PravikToolsService::SetDNSRegion(const Text&) { LogNotSupport(); }
void PravikToolsService::QueryIpByHost(const Text&) {
  // DNS, cutout and network detection each have an event of their own, so each refusal here
  // reaches just the subscribers of that feature.
  NotSupport(DNSResultEvents, V::VELK_TOOLS_DNS_QUERY_IP_BY_HOST, "IToolsService.QueryIpByHost");
}
void PravikToolsService::LoadCutoutData() {
  NotSupport(CutoutResultEvents, V::VELK_TOOLS_CUTOUT_INFO, "IToolsService.LoadCutoutData");
}
void PravikToolsService::StartDetectNetwork(const Text&) {
  NotSupport(DetectNetWortResultEvents, V::VELK_TOOLS_DETECT_NETWORK, "IToolsService.StartDetectNetwork");
}
void PravikToolsService::OnVelkToolsRet(std::shared_ptr<bridge::PravikToolsRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkToolsRet  json= ", ToolsResultEvents,
        "No callback for OnVelkToolsRet !");
}
void PravikToolsService::OnVelkToolsFreeFlowRet(std::shared_ptr<bridge::PravikToolsFreeFlowRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkToolsFreeFlowRet  json= ", ToolsFreeFlowResultEvents,
        "No callback for OnVelkToolsFreeFlowRet !");
}

// ---- report -------------------------------------------------------------------------------------------------

PravikReportService& PravikReportService::Instance() {
  return Made<PravikReportService>::Get([] { return new PravikReportService; });
}
// Returns the bridge's own answer; it is not kept, so ReportEvent does not look at whether this
// succeeded.
bool PravikReportService::InitReport(const Text& channel) { return bridge::PravikReport::Init(channel); }
void PravikReportService::ReportEvent(const Text& eventName, const TextMap& paramsDic, const Text& spChannels,
                                      bool isRealTime) {
  bridge::PravikReport::ReportEvent(eventName, paramsDic, spChannels, isRealTime);
}
void PravikReportService::SetPushToken(const Text& pushToken) { bridge::PravikReport::SetPushToken(pushToken); }
std::string PravikReportService::GetInstanceID(const Text& channel) {
  return bridge::PravikReport::GetInstanceID(channel);
}
void PravikReportService::QueryDeviceLevel() {
  // The refusal comes as a record on DeviceLevelResultEvents, with the reason in it.
  // GetDeviceLevel gives no such reason: it logs and returns 0.
  NotSupport(DeviceLevelResultEvents, V::VELK_ANALYTICS_QUERY_DEVICE_LEVEL, "IReportService.QueryDeviceLevel");
}
int32_t PravikReportService::GetDeviceLevel() {
  LogNotSupport();
  return 0;
}
std::string PravikReportService::StopTraceRoute() {
  LogNotSupport();
  return "";
}
std::string PravikReportService::GetDeviceInfo(const Text&) {
  LogNotSupport();
  return "";
}
// From here to the end of the report service the calls write the log line and drop their
// arguments. They raise no event and return nothing, so the caller cannot learn from them that
// nothing was reported.
void PravikReportService::ReportRevenue(const Text&, const TextMap&, const Text&, const Text&, const Text&,
                                        const Text&) {
  LogNotSupport();
}
void PravikReportService::ReportBinary(const Text&, const Text&, int32_t, const Text&) { LogNotSupport(); }
void PravikReportService::FlushOVERSAEvents() { LogNotSupport(); }
void PravikReportService::StartTraceRoute(const Text&) { LogNotSupport(); }
void PravikReportService::MarkSessionLoad(const Text&, const Text&) { LogNotSupport(); }
void PravikReportService::SetSessionExtraParam(const Text&) { LogNotSupport(); }
void PravikReportService::MarkSessionClosed() { LogNotSupport(); }
void PravikReportService::PostNetworkLatencyInSession(int32_t) { LogNotSupport(); }
void PravikReportService::ReportCustomEventStep(const Text&, uint32_t, const Text&, bool, int32_t, const Text&) {
  LogNotSupport();
}
void PravikReportService::ReportLoginStep(uint32_t, const Text&, bool, int32_t, const Text&) { LogNotSupport(); }
void PravikReportService::ReportPayStep(uint32_t, const Text&, bool, int32_t, const Text&) { LogNotSupport(); }
void PravikReportService::SetDeviceLevel(int32_t) { LogNotSupport(); }
void PravikReportService::RequestTrackingAuthorization() { LogNotSupport(); }
void PravikReportService::CollectionStop() { LogNotSupport(); }
void PravikReportService::CollectionResume() { LogNotSupport(); }
void PravikReportService::RestartAnalytics() { LogNotSupport(); }
void PravikReportService::StopAnalytics() { LogNotSupport(); }
void PravikReportService::ReportFunnel(VelkFunnelStep, int32_t) { LogNotSupport(); }
void PravikReportService::ReportFunnelCustomEvent(const Text&, const Text&, int32_t) { LogNotSupport(); }

// ---- crash --------------------------------------------------------------------------------------------------

PravikCrashService& PravikCrashService::Instance() {
  return Made<PravikCrashService>::Get([] { return new PravikCrashService; });
}

// The bridge raises one crash event for both callbacks; each is answered by its own relay, once, so the native
// SDK gets the text meant for that callback. The record's id tells them apart (1012 the extra message; the
// extra data otherwise).
PravikCrashService::PravikCrashService() {
  // This event takes a handler that returns a string, so the generic Handler, whose member returns
  // nothing, does not fit. The lambda holds the service as a plain pointer, under the same rule:
  // Close drops the subscription before it deletes the service.
  bridge::PravikCrash::CrashBaseRetEvent().Add(
      bridge::OnPravikStringRetEventHandler([this](std::shared_ptr<bridge::PravikBaseRet> ret) {
        // The null test comes first because the id is read from the record. An absent record takes
        // the path of the extra data below.
        if (ret &&
            ret->MethodNameId == static_cast<int32_t>(bridge::PravikMethodNameID::PRAVIK_CRASH_CALLBACK_EXTRA_MESSAGE))
          return OnVelkCrashCallbackMessage(ret);
        return OnVelkCrashCallbackData(ret);
      }));
}

namespace {
// The counterpart of Relay for an event that needs an answer. It calls the handlers itself, since
// the text they return must go back to the bridge, and it differs on failure: the first one ends
// the round.
std::string CrashRelay(const std::shared_ptr<VelkBaseResult>& record, const char* prefix,
                       VelkStringEvent<VelkBaseResult>& event, const char* noSubscriber) {
  if (PravikLog::GetLevel() <= PravikLog::Level::Log)
    PravikLog::Log(std::string(prefix) + (record ? record->ToString() : std::string()));
  if (!event.HasSubscriber()) {
    PravikLog::LogError(noSubscriber);
    // Without a subscriber the bridge still gets an answer, an empty text, after the error line.
    return "";
  }
  std::string answer;
  try {
    // Each handler runs in turn and overwrites the answer of the one before, so the last one
    // counts: if the first returns "a" and the second "b", the bridge gets "b".
    for (const auto& s : *event.Snapshot()) answer = event.HandlerOf(s)(record);
  } catch (const std::exception& e) {
    // Answers already collected are given up and the remaining handlers are not called. The
    // failure is logged here and does not travel into the bridge's callback.
    bridge::LogSubscriberFailure("", e.what());
    return "";
  } catch (...) {
    // Catches what is not derived from std::exception, so that nothing a handler throws gets out
    // of this function.
    bridge::LogSubscriberFailure("", "unknown error");
    return "";
  }
  return answer;
}
}  // namespace

// Both crash handlers offer their record on the same CrashBaseRetEvents and differ in the log
// texts alone. A subscriber has to look at the record's method id to know which text is wanted.
std::string PravikCrashService::OnVelkCrashCallbackMessage(const std::shared_ptr<bridge::PravikBaseRet>& ret) {
  return CrashRelay(DataConverter::ConvertToVelk(ret), "OnVelkCrashCallbackMessage  json= ", CrashBaseRetEvents,
                    "No callback for OnVelkCrashCallbackMessage !");
}
std::string PravikCrashService::OnVelkCrashCallbackData(const std::shared_ptr<bridge::PravikBaseRet>& ret) {
  return CrashRelay(DataConverter::ConvertToVelk(ret), "OnVelkCrashCallbackData  json= ", CrashBaseRetEvents,
                    "No callback for OnVelkCrashCallbackData !");
}
void PravikCrashService::LogInfo(int32_t level, const Text& tag, const Text& log) {
  // The level goes through getLevel first, because the bridge takes its own level type here.
  // SetAutoReportLogLevel below passes its number on unconverted.
  bridge::PravikCrash::LogInfo(DataConverter::getLevel(level), tag, log);
}
void PravikCrashService::SetUserValue(const Text& k, const Text& v) { bridge::PravikCrash::SetUserValue(k, v); }
void PravikCrashService::SetUserId(const Text& userId) { bridge::PravikCrash::SetUserId(userId); }
void PravikCrashService::SetCrashCallback() { bridge::PravikCrash::SetCrashCallback(); }
// SDKService::Init calls this, so a program that starts through Init need not.
void PravikCrashService::InitCrash() { bridge::PravikCrash::InitCrash(); }
void PravikCrashService::SetAutoReportLogLevel(int32_t level) { bridge::PravikCrash::SetAutoReportLogLevel(level); }
void PravikCrashService::ReportException(int32_t type, const Text& exceptionName, const Text& exceptionMsg,
                                         const Text& exceptionStack, const TextMap& extInfo) {
  bridge::PravikCrash::ReportException(type, exceptionName, exceptionMsg, exceptionStack, extInfo);
}
void PravikCrashService::CloseCrashReport() { bridge::PravikCrash::CloseCrashReport(); }

// ---- extension ----------------------------------------------------------------------------------------------

PravikExtendService& PravikExtendService::Instance() {
  return Made<PravikExtendService>::Get([] { return new PravikExtendService; });
}
PravikExtendService::PravikExtendService() {
  bridge::PravikExtend::ExtendRetEvent().Add(Handler(this, &PravikExtendService::OnVelkExtendRet));
}
// The bridge's text comes back directly from the call, while records raised on ExtendRetEvent take
// the other way, through OnVelkExtendRet to this service's subscribers.
std::string PravikExtendService::Invoke(const Text& channel, const Text& extendMethodName, const Text& paramsJson) {
  return bridge::PravikExtend::Invoke(channel, extendMethodName, paramsJson);
}
void PravikExtendService::OnVelkExtendRet(std::shared_ptr<bridge::PravikExtendRet> ret) {
  Relay(DataConverter::ConvertToVelk(ret), "OnVelkExtendRet json= ", ExtendRetEvents,
        "No callback for VelkExtendRetEvent !");
}

}  // namespace Velk::Pravik
