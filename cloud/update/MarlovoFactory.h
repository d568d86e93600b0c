#pragma once
// Where the host gets its update manager: one manager per factory.
#include <functional>
#include <memory>

#include "cloud/update/MarlovoInterfaces.h"

namespace Nubrex::Marlovo {

class MarlovoFactory {
public:
  // Replaces the maker of managers (for tests); none restores the update manager MarlovoMgrImp.
  using Maker = std::function<std::shared_ptr<MarlovoMgrInterface>()>;
  static void SetManagerMaker(Maker maker);

  // None when an argument is missing (nothing is made then); the first manager, unchanged, when this factory
  // already made one.
  std::shared_ptr<MarlovoMgrInterface> CreateMarlovoMgr(std::shared_ptr<MarlovoCallBackInterface> callBackImp,
                                                        std::shared_ptr<MarlovoDateInterface> dateMgr);
  std::shared_ptr<MarlovoMgrInterface> GetMarlovoMgr() const { return mMarlovoMgr; }

  std::shared_ptr<MarlovoMgrInterface> mMarlovoMgr;
  // Weak: the host holds its factory, so a strong reference back would keep both alive for ever.
  std::weak_ptr<MarlovoCallBackInterface> mCallBackImp;
  std::shared_ptr<MarlovoDateInterface> mDateMgr;
};

}  // namespace Nubrex::Marlovo
