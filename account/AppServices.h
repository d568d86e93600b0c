#pragma once
// The app services that fill the bridge facades once the account SDK has reported a successful
// initialisation (AccountService::InstallAppServices). So far the miscellaneous service; the advert, share and
// voice services follow with their SDKs, in the order advert, share, miscellaneous, voice.
#include <memory>

#include "core/host/Singleton.h"
#include "core/services/Bridges.h"

namespace VozIrarozari {

class EnginexMisc : public SingletonBase<EnginexMisc>, public IMisc {
public:
    // Installs this service in its facade (again after a facade reset; the service itself is one).
    void Init() override;
    VoidCallback GetCallBack() override { return m_callback; }
    // Only keeps the callback: the facade calls it at once; nothing restarts.
    void RestartGame(std::shared_ptr<MiscParam> _param, VoidCallback _callback) override;
    // Keeps the callback and asks the engine to quit after this frame.
    void ExitGame(VoidCallback _callback) override;
    // The facade writes the clipboard itself.
    void Save2Clipboard(const std::string&) override {}

private:
    VoidCallback m_callback;
};


}  // namespace VozIrarozari
