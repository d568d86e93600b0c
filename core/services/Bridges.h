/*
 * Pairs each abstract interface with a facade class made up of static members. Host code
 * implements an interface and hands it to the facade's setter; callers then use the static
 * methods, which forward through the stored pointer. The slots are shared by the whole process and
 * start out null. They have no lock, so installing an implementation and calling through it must
 * not overlap on different threads.
 */
#pragma once
// The bridge facades through which scripts ask for platform services (share and screenshot, voice, adverts,
// user information, restart, exit and the clipboard). Each holds at most one implementation of its interface;
// the account and app services install theirs once the account SDK is up. Until then a facade logs that its
// bridge is missing, and Share and showADV answer at once with a fixed failure result.
#include <cstdint>
#include <memory>
#include <string>

#include "core/binding/Delegate.h"
#include "core/binding/HostType.h"
#include "core/host/BridgeRecords.h"

namespace VozIrarozari {

using VoidCallback = Jaspel::Action<>;
using ShareCallback = Jaspel::Action<std::shared_ptr<ShareResult>>;
using ScreenShotCallback = Jaspel::Action<std::shared_ptr<ScreenShotResult>>;
using ADVCallback = Jaspel::Action<std::shared_ptr<ADVResult>>;
using VoiceReportCallback = Jaspel::Action<std::shared_ptr<VoiceReportResult>>;
using VoiceReportInfoCallback = Jaspel::Action<std::shared_ptr<VoiceReportCallBackParam>>;
using BoolCallback = Jaspel::Action<bool>;

// Once an implementation is installed, the facade passes the callback on and does not call it
// itself, so answering is the implementation's job.
class IShare {
public:
    virtual ~IShare() = default;
    virtual void Share(std::shared_ptr<ShareParam> _param, ShareCallback _callback) = 0;
    virtual void ScreenShot(std::shared_ptr<ScreenShotParam> _param, ScreenShotCallback _callback) = 0;
};

// Voice requests are handed over with nothing done afterwards: unlike with IUser and IMisc, the
// facade does not read GetCallBack here, and running a callback is left to the implementation.
class IVoice {
public:
    virtual ~IVoice() = default;
    virtual VoidCallback GetCallBack() = 0;
    virtual void createChat(std::shared_ptr<VoiceParam> _param, VoidCallback _callback) = 0;
    virtual void joinChat(std::shared_ptr<VoiceParam> _param, VoidCallback _callback) = 0;
    virtual void exitChat(VoidCallback _callback) = 0;
    virtual void updateChatMuteConfig(std::shared_ptr<VoiceSimpleParam> _param, BoolCallback _callback) = 0;
    virtual void ReportPlayer(VoiceReportCallback _callback0, VoiceReportInfoCallback _callback1) = 0;
    virtual void TestMic(BoolCallback _callback) = 0;
    virtual void TestVoice(BoolCallback _callback) = 0;
};

// showADV reports through its callback, while destroyADV has none, so its caller gets no answer
// either way.
class IADV {
public:
    virtual ~IADV() = default;
    virtual void showADV(std::shared_ptr<ADVParam> _param, ADVCallback _callback) = 0;
    virtual void destroyADV(std::shared_ptr<ADVParam> _param) = 0;
};

class IUser {
public:
    virtual ~IUser() = default;
    // Read by the facade straight after GetUserInfo returns, and called if not empty. An
    // implementation that already ran the callback it was given should return an empty one here,
    // or the same callback runs twice.
    virtual VoidCallback GetCallBack() = 0;
    virtual void GetUserInfo(std::shared_ptr<UserParam> _param, VoidCallback _callback) = 0;
};

class IMisc {
public:
    virtual ~IMisc() = default;
    // RestartGame and ExitGame share this getter. After either call the facade runs whatever is
    // held at that moment, even a callback kept from an earlier request.
    virtual VoidCallback GetCallBack() = 0;
    virtual void RestartGame(std::shared_ptr<MiscParam> _param, VoidCallback _callback) = 0;
    virtual void ExitGame(VoidCallback _callback) = 0;
    // The facade's method of the same name does not come through here; it sets the clipboard
    // directly.
    virtual void Save2Clipboard(const std::string& context) = 0;
};

class ShareManager {
public:
    // Being inline, this static member has one definition across all sources that include the
    // header, so they all see the same slot.
    static inline std::shared_ptr<IShare> mShare;
    // Replaces the earlier implementation, and null empties the slot. A request already running
    // keeps its own reference to the old one.
    static void SetShare(std::shared_ptr<IShare> share) { mShare = std::move(share); }
    // Returns null while nothing is installed, so test the result before use.
    static std::shared_ptr<IShare> GetShare() { return mShare; }
    static void Share(std::shared_ptr<ShareParam> _param, ShareCallback _callback);
    static void ScreenShot(std::shared_ptr<ScreenShotParam> _param, ScreenShotCallback _callback);
};

class VoiceManager {
public:
    static inline std::shared_ptr<IVoice> mVoice;
    static void SetVoice(std::shared_ptr<IVoice> voice) { mVoice = std::move(voice); }
    static std::shared_ptr<IVoice> GetVoice() { return mVoice; }
    static void createChat(std::shared_ptr<VoiceParam> _param, VoidCallback _callback);
    static void joinChat(std::shared_ptr<VoiceParam> _param, VoidCallback _callback);
    static void exitChat(VoidCallback _callback);
    static void updateChatMuteConfig(std::shared_ptr<VoiceSimpleParam> _param, BoolCallback _callback);
    static void ReportPlayer(VoiceReportCallback _callback0, VoiceReportInfoCallback _callback1);
    static void TestMic(BoolCallback _callback);
    static void TestVoice(BoolCallback _callback);
};

class ADVManager {
public:
    static inline std::shared_ptr<IADV> mADV;
    static void SetADV(std::shared_ptr<IADV> adv) { mADV = std::move(adv); }
    static std::shared_ptr<IADV> GetADV() { return mADV; }
    static void showADV(std::shared_ptr<ADVParam> _param, ADVCallback _callback);
    static void destroyADV(std::shared_ptr<ADVParam> _param);
};

class UserManager {
public:
    static inline std::shared_ptr<IUser> mUser;
    static void SetUser(std::shared_ptr<IUser> user) { mUser = std::move(user); }
    static std::shared_ptr<IUser> GetUser() { return mUser; }
    static void GetUserInfo(std::shared_ptr<UserParam> _param, VoidCallback _callback);
};

class MiscManager {
public:
    static inline std::shared_ptr<IMisc> mMisc;
    static void SetMisc(std::shared_ptr<IMisc> misc) { mMisc = std::move(misc); }
    static std::shared_ptr<IMisc> GetMisc() { return mMisc; }
    static void RestartGame(std::shared_ptr<MiscParam> _param, VoidCallback _callback);
    static void ExitGame(VoidCallback _callback);
    // Straight to the system clipboard, installed implementation or not.
    static void Save2Clipboard(const std::string& context);
};

}  // namespace VozIrarozari


// These lines stand outside the namespace, so each type is written with its full name; the quoted
// text is the same name in dotted form and has to be kept in step when a type is renamed.
JASPEL_INTERFACE(VozIrarozari::IShare, "VozIrarozari.IShare");
JASPEL_INTERFACE(VozIrarozari::IVoice, "VozIrarozari.IVoice");
JASPEL_INTERFACE(VozIrarozari::IADV, "VozIrarozari.IADV");
JASPEL_INTERFACE(VozIrarozari::IUser, "VozIrarozari.IUser");
JASPEL_INTERFACE(VozIrarozari::IMisc, "VozIrarozari.IMisc");
JASPEL_CLASS(VozIrarozari::ShareManager, "VozIrarozari.ShareManager");
JASPEL_CLASS(VozIrarozari::VoiceManager, "VozIrarozari.VoiceManager");
JASPEL_CLASS(VozIrarozari::ADVManager, "VozIrarozari.ADVManager");
JASPEL_CLASS(VozIrarozari::UserManager, "VozIrarozari.UserManager");
JASPEL_CLASS(VozIrarozari::MiscManager, "VozIrarozari.MiscManager");
