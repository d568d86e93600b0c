#pragma once
// The miscellaneous service behind its facade. Once the account SDK has reported a successful initialisation,
// AccountService::InstallAppServices installs the four app services in their facades in the order advert, share,
// miscellaneous, voice (the other three live in EnginexADV.h, EnginexShare.h and EnginexVoice.h).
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
