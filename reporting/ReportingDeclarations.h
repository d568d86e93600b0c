/*
 * Gives the telemetry types their script names and collects what the reflection units have in
 * common: aliases, the VALUE macro, one callback wrapper and one template of overloads. The name
 * macros stand at global scope, while the helpers live in cp::reporting, which a unit can open
 * with a using directive. A script object given as an IKinesaCallback becomes a
 * ScriptKinesaCallback through the ScriptImplementation at the end, and notices run back through
 * that wrapper to the script.
 */
#pragma once
// What the reflection declarations of the telemetry clients share (the *Reflection.cpp units of this folder): the
// script names of their types, the script side of the device adaptation callback (the performance monitor agent
// takes one too), and the frame-indexed value overloads that the monitor agent and the bridge both declare.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/binding/Binder.h"
#include "core/binding/Delegate.h"
#include "core/binding/Errors.h"
#include "core/binding/HostListMembers.h"
#include "core/binding/HostLists.h"
#include "core/binding/TextMapMembers.h"
#include "core/binding/TextMaps.h"
#include "core/binding/Values.h"
#include "core/services/ScriptCallbacks.h"
#include "platform/engine/Log.h"
#include "reporting/Faultrey.h"
#include "reporting/Framon.h"
#include "reporting/Kinesa.h"
#include "reporting/Ostrel.h"
#include "reporting/Ravelog.h"
#include "reporting/RvgBufferScript.h"
#include "reporting/Tempova.h"

JASPEL_ENUM(Faultrey::ZQLogSeverity, "Faultrey.ZQLogSeverity");
JASPEL_ENUM(Faultrey::ZQReportType, "Faultrey.ZQReportType");
JASPEL_CLASS(Faultrey::FaultreyStackTrace, "Faultrey.FaultreyStackTrace");
JASPEL_SCRIPT_INTERFACE(Faultrey::FaultreyCallback, "Faultrey.FaultreyCallback");
JASPEL_SCRIPT_INTERFACE(Faultrey::FaultreyLogCallback, "Faultrey.FaultreyLogCallback");
JASPEL_CLASS(Faultrey::FaultreyAgent, "Faultrey.FaultreyAgent");

JASPEL_ENUM(RVG::RvgLogPriority, "RVG.RvgLogPriority");
JASPEL_ENUM(RVG::UserGender, "RVG.UserGender");
// The third argument names the base type, so the script class is tied to RvgBufferBase as the C++
// class is.
JASPEL_CLASS(RVG::CustomInfo, "RVG.CustomInfo", RVG::RvgBufferBase);
JASPEL_CLASS(RVG::UserInfo, "RVG.UserInfo", RVG::RvgBufferBase);
JASPEL_SCRIPT_INTERFACE(RVG::IRavelogObserver, "RVG.IRavelogObserver");
JASPEL_CLASS(RVG::IRavelog, "RVG.IRavelog");
JASPEL_CLASS(RVG::Ravelog, "RVG.Ravelog", RVG::IRavelog);
JASPEL_CLASS(RVG::RvgLog, "RVG.RvgLog");

JASPEL_ENUM(Nubrex::Kinesa::GameDataKey, "Nubrex.Kinesa.GameDataKey");
JASPEL_ENUM(Nubrex::Kinesa::HapticPlayerType, "Nubrex.Kinesa.HapticPlayerType");
JASPEL_ENUM(Nubrex::Kinesa::HapticSupportStatus, "Nubrex.Kinesa.HapticSupportStatus");
JASPEL_ENUM(Nubrex::Kinesa::NetProtocolType, "Nubrex.Kinesa.NetProtocolType");
JASPEL_ENUM(Nubrex::Kinesa::LocalIPType, "Nubrex.Kinesa.LocalIPType");
JASPEL_SCRIPT_INTERFACE(Nubrex::Kinesa::IKinesaCallback, "Nubrex.Kinesa.IKinesaCallback");
JASPEL_CLASS(Nubrex::Kinesa::RouterAccIpTuple, "Nubrex.Kinesa.RouterAccIpTuple");
// The backtick and the 2 are the .NET way to name a generic type with two arguments, here the key
// enum and the text.
JASPEL_TEXT_MAP(Nubrex::Kinesa::GameDataMap,
                "System.Collections.Generic.Dictionary`2[Nubrex.Kinesa.GameDataKey,System.String]");
namespace cp::reporting {
using TupleList = Jaspel::HostList<std::shared_ptr<Nubrex::Kinesa::RouterAccIpTuple>>;
}  // namespace cp::reporting
// The elements are shared pointers, so a slot in such a list can be empty; code that reads the
// tuples has to allow for that.
JASPEL_HOST_LIST(cp::reporting::TupleList, "System.Collections.Generic.List`1[Nubrex.Kinesa.RouterAccIpTuple]");
JASPEL_CLASS(Nubrex::Kinesa::KinesaHelper, "Nubrex.Kinesa.KinesaHelper");
JASPEL_CLASS(Nubrex::Kinesa::KinesaNetworkHelper, "Nubrex.Kinesa.KinesaNetworkHelper");

JASPEL_CLASS(Nubrex::Framon::FramonAgent, "Nubrex.Framon.FramonAgent");
JASPEL_NESTED_ENUM(Nubrex::Framon::FramonAgent::ApmInfoType, Nubrex::Framon::FramonAgent, "ApmInfoType");
JASPEL_NESTED_ENUM(Nubrex::Framon::FramonAgent::QualityType, Nubrex::Framon::FramonAgent, "QualityType");
// The bridge has an enum with this same short name. The outer class given with each keeps the two
// apart for scripts.
JASPEL_NESTED_ENUM(Nubrex::Framon::FramonAgent::PostValueType, Nubrex::Framon::FramonAgent, "PostValueType");
JASPEL_NESTED_ENUM(Nubrex::Framon::FramonAgent::DeviceInfoType, Nubrex::Framon::FramonAgent, "DeviceInfoType");

JASPEL_ENUM(Glimvar::Tempova::StrategyId, "Glimvar.Tempova.StrategyId");
JASPEL_STRUCT(Glimvar::Tempova::Strategy, "Glimvar.Tempova.Strategy");
JASPEL_CLASS(Glimvar::Tempova::TempovaBridge, "Glimvar.Tempova.TempovaBridge");
JASPEL_NESTED_ENUM(Glimvar::Tempova::TempovaBridge::PostValueType, Glimvar::Tempova::TempovaBridge, "PostValueType");

// Needs an alias E for the enum where it is used. With it, VALUE(Debug) becomes .constant("Debug",
// E::Debug), so the script name and the C++ spelling cannot drift apart.
#define VALUE(NAME) .constant(#NAME, E::NAME)

namespace cp::reporting {

using Str = std::string;
using ScriptObject = std::shared_ptr<Jaspel::JSObject>;
using VozIrarozari::MainThreadCall;
using VozIrarozari::ScriptMethod;
using GameMap = std::shared_ptr<Nubrex::Kinesa::GameDataMap>;
using NullableMap = std::shared_ptr<Jaspel::NullableTextMap>;

// A script's device adaptation callback.
class ScriptKinesaCallback final : public Nubrex::Kinesa::IKinesaCallback {
 public:
  using Notify = MainThreadCall<void(Str)>;
  explicit ScriptKinesaCallback(const ScriptObject& object)
      : notify_(Notify::Make(ScriptMethod<Notify::Fn>(object, "Nubrex.Kinesa.IKinesaCallback", "notifySystemInfo"))) {}
  void notifySystemInfo(const std::string& json) override {
    // A notice raised on the main thread reaches the script before this returns; one from another
    // thread waits in the queue, since scripts run on the main thread.
    if (VozIrarozari::detail::OnMainThread())
      notify_->CallNow(json);
    else
      notify_->Post(json);
  }

 private:
  std::shared_ptr<Notify> notify_;
};

// The frame-indexed value overloads of a type with static PostValueF/I/S members, in this order.
template <class B>
[[gnu::cold]] Jaspel::bind::Class<B> PostValueMembers(Jaspel::bind::Class<B>&& decl) {
  using Jaspel::bind::arg;
  using S = const std::string&;
  // The declaration is moved through so that calls can go on being chained on the result. The
  // lambdas pick the C++ overload, which the address of an overloaded name alone could not do. The
  // overloads of one name differ in argument count: PostValueF with category, key, 1.5, 2.5 and 7
  // has five arguments, so a is 1.5, b is 2.5 and frameIdx is 7. The third value is called d in
  // C++ because c is already the category; scripts know it as c.
  return std::move(decl)
      .method("PostValueF", +[](S c, S k, float a, uint32_t f) { B::PostValueF(c, k, a, f); },
              {arg("category"), arg("key"), arg("a"), arg("frameIdx")})
      .method("PostValueF", +[](S c, S k, float a, float b, uint32_t f) { B::PostValueF(c, k, a, b, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("frameIdx")})
      .method("PostValueF", +[](S c, S k, float a, float b, float d, uint32_t f) { B::PostValueF(c, k, a, b, d, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("c"), arg("frameIdx")})
      .method("PostValueI", +[](S c, S k, int32_t a, uint32_t f) { B::PostValueI(c, k, a, f); },
              {arg("category"), arg("key"), arg("a"), arg("frameIdx")})
      .method("PostValueI", +[](S c, S k, int32_t a, int32_t b, uint32_t f) { B::PostValueI(c, k, a, b, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("frameIdx")})
      .method("PostValueI",
              +[](S c, S k, int32_t a, int32_t b, int32_t d, uint32_t f) { B::PostValueI(c, k, a, b, d, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("c"), arg("frameIdx")})
      .method("PostValueS", &B::PostValueS, {arg("category"), arg("key"), arg("value"), arg("frameIdx")});
}

}  // namespace cp::reporting

// A script object given for the device adaptation callback.
template <>
struct Jaspel::ScriptImplementation<Nubrex::Kinesa::IKinesaCallback> {
  // The alias is written with its full name because this specialization stands outside
  // cp::reporting.
  static std::shared_ptr<Nubrex::Kinesa::IKinesaCallback> Make(const cp::reporting::ScriptObject& object) {
    // Makes a fresh wrapper on each conversion; the same script object converted twice gives two
    // callbacks.
    return std::make_shared<cp::reporting::ScriptKinesaCallback>(object);
  }
};
