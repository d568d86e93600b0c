/*
 * Makes one update manager per factory through a replaceable, process-wide maker, attaches the
 * host's callbacks and date object to it, and hands back that same manager on later calls.
 */
#include "cloud/update/MarlovoFactory.h"

#include <mutex>

#include "cloud/core/ADebug.h"
#include "cloud/update/MarlovoMgrImp.h"

namespace Nubrex::Marlovo {

namespace {
std::mutex g_makerMutex;
std::shared_ptr<MarlovoMgrInterface> MakeMgrImp() { return std::make_shared<MarlovoMgrImp>(); }
MarlovoFactory::Maker g_maker = MakeMgrImp;
}  // namespace

void MarlovoFactory::SetManagerMaker(Maker maker) {
  std::lock_guard lock(g_makerMutex);
  g_maker = maker ? std::move(maker) : Maker(MakeMgrImp);
}

std::shared_ptr<MarlovoMgrInterface> MarlovoFactory::CreateMarlovoMgr(
    std::shared_ptr<MarlovoCallBackInterface> callBackImp, std::shared_ptr<MarlovoDateInterface> dateMgr) {
  if (!callBackImp || !dateMgr) return nullptr;
  if (mMarlovoMgr) return mMarlovoMgr;
  Maker maker;
  {
    // The maker is copied under the lock and called after it is released, so a maker may itself
    // call SetManagerMaker without a deadlock.
    std::lock_guard lock(g_makerMutex);
    maker = g_maker;
  }
  if (!maker) {
    ADebug::LogError("MarlovoFactory: no update manager is installed");
    return nullptr;
  }
  mMarlovoMgr = maker();
  if (!mMarlovoMgr) return nullptr;
  mCallBackImp = callBackImp;
  mDateMgr = std::move(dateMgr);
  mMarlovoMgr->SetCallBack(std::move(callBackImp));
  mMarlovoMgr->SetDateMgr(mDateMgr);
  return mMarlovoMgr;
}

}  // namespace Nubrex::Marlovo
