/*
 * Ties the bridge's C++ types to the dotted names by which scripts find them, one macro line per
 * type. Records also pass their C++ base, so the binding follows the same inheritance as the
 * classes, with JsonSerializable at the root. Lists of records, enumerations and the module
 * classes each go through a macro of their own. The helper macros are undefined after use, so they
 * do not reach the files that include this header.
 */
#pragma once
// The account SDK bridge's types as scripts name them.
#include "account/PravikCrash.h"
#include "account/PravikMessageCenter.h"
#include "account/PravikModules.h"
#include "account/PravikTools.h"
#include "core/binding/HostType.h"

// The hash turns the argument into text and the two literals join, so PravikLog gives the class
// Nubrex::Pravik::PravikLog and the name Nubrex.Pravik.PravikLog. Renaming the C++ class therefore
// also renames it for scripts.
#define PRAVIK_SCRIPT_NAME(T) JASPEL_CLASS(Nubrex::Pravik::T, "Nubrex.Pravik." #T)
// T and BASE are written without a namespace because the macro adds Nubrex::Pravik to both; a type
// from another namespace cannot be passed.
#define PRAVIK_SCRIPT_RECORD(T, BASE) JASPEL_CLASS(Nubrex::Pravik::T, "Nubrex.Pravik." #T, Nubrex::Pravik::BASE)

// Spelled out by hand because the root has no base to hand to the record macro.
JASPEL_CLASS(Nubrex::Pravik::JsonSerializable, "Nubrex.Pravik.JsonSerializable");
PRAVIK_SCRIPT_RECORD(PravikBaseRet, JsonSerializable);
PRAVIK_SCRIPT_RECORD(PravikLoginRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikToolsRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikToolsFreeFlowInfo, JsonSerializable);
PRAVIK_SCRIPT_RECORD(PravikToolsFreeFlowRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikAccountRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikFriendReqInfo, JsonSerializable);
PRAVIK_SCRIPT_RECORD(PravikPersonInfo, JsonSerializable);
PRAVIK_SCRIPT_RECORD(PravikFriendRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikGroupInfo, JsonSerializable);
PRAVIK_SCRIPT_RECORD(PravikGroupMessage, JsonSerializable);
PRAVIK_SCRIPT_RECORD(PravikGroupRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikNoticeTextInfo, JsonSerializable);
PRAVIK_SCRIPT_RECORD(PravikNoticePictureInfo, JsonSerializable);
PRAVIK_SCRIPT_RECORD(PravikNoticeInfo, JsonSerializable);
PRAVIK_SCRIPT_RECORD(PravikNoticeRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikLocalNotification, JsonSerializable);
PRAVIK_SCRIPT_RECORD(PravikPushRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikWebViewRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikQvViewRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikQvVMRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikLBSLocationRet, PravikBaseRet);
// The one record here that extends another plain record, so its fields come on top of those of
// PravikPersonInfo.
PRAVIK_SCRIPT_RECORD(PravikLBSPersonInfo, PravikPersonInfo);
PRAVIK_SCRIPT_RECORD(PravikLBSRelationRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikLBSIPInfoRet, PravikBaseRet);
PRAVIK_SCRIPT_RECORD(PravikExtendRet, PravikBaseRet);
// RecordList is a pointer type, and element_type reaches the list it points to, which is what gets
// the name. The name follows the .NET form for a generic with one parameter, with the record's own
// script name in the brackets.
#define PRAVIK_SCRIPT_LIST(R)                                                   \
  JASPEL_HOST_LIST(Nubrex::Pravik::RecordList<Nubrex::Pravik::R>::element_type, \
                   "System.Collections.Generic.List`1[Nubrex.Pravik." #R "]")
PRAVIK_SCRIPT_LIST(PravikPersonInfo);
PRAVIK_SCRIPT_LIST(PravikGroupInfo);
PRAVIK_SCRIPT_LIST(PravikNoticePictureInfo);
PRAVIK_SCRIPT_LIST(PravikNoticeInfo);
PRAVIK_SCRIPT_LIST(PravikLBSPersonInfo);
#undef PRAVIK_SCRIPT_LIST
PRAVIK_SCRIPT_NAME(PravikLog);
// A nested enumeration passes its outer class and the short name Level instead of a full dotted
// name.
JASPEL_NESTED_ENUM(Nubrex::Pravik::PravikLog::Level, Nubrex::Pravik::PravikLog, "Level");
// Enumerations need JASPEL_ENUM, which neither helper macro expands to, so their full names are
// typed out and must be kept in step with the C++ names by hand.
JASPEL_ENUM(Nubrex::Pravik::PravikMethodNameID, "Nubrex.Pravik.PravikMethodNameID");
JASPEL_ENUM(Nubrex::Pravik::PravikCrashLevel, "Nubrex.Pravik.PravikCrashLevel");
JASPEL_ENUM(Nubrex::Pravik::FriendReqType, "Nubrex.Pravik.FriendReqType");
JASPEL_ENUM(Nubrex::Pravik::PravikWebViewOrientation, "Nubrex.Pravik.PravikWebViewOrientation");
PRAVIK_SCRIPT_NAME(PravikError);
PRAVIK_SCRIPT_NAME(PravikChannel);
PRAVIK_SCRIPT_NAME(Pravik);
PRAVIK_SCRIPT_NAME(PravikTools);
PRAVIK_SCRIPT_NAME(PravikLogin);
PRAVIK_SCRIPT_NAME(PravikAccount);
PRAVIK_SCRIPT_NAME(PravikFriend);
PRAVIK_SCRIPT_NAME(PravikGroup);
PRAVIK_SCRIPT_NAME(PravikNotice);
PRAVIK_SCRIPT_NAME(PravikPush);
PRAVIK_SCRIPT_NAME(PravikWebView);
PRAVIK_SCRIPT_NAME(PravikQvView);
PRAVIK_SCRIPT_NAME(PravikQvVM);
PRAVIK_SCRIPT_NAME(PravikReport);
PRAVIK_SCRIPT_NAME(PravikSensitive);
PRAVIK_SCRIPT_NAME(PravikLBS);
PRAVIK_SCRIPT_NAME(PravikGame);
PRAVIK_SCRIPT_NAME(PravikExtend);
PRAVIK_SCRIPT_NAME(PravikCrash);

#undef PRAVIK_SCRIPT_NAME
#undef PRAVIK_SCRIPT_RECORD

namespace Nubrex::Pravik {
// Registers, in each new script environment, the shapes in which scripts subscribe to the bridge's events.
void InstallScriptShapes();
}  // namespace Nubrex::Pravik
