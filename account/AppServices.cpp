#include "account/AppServices.h"

#include "account/EnginexADV.h"
#include "account/EnginexShare.h"
#include "account/EnginexVoice.h"
#include "account/LoginWrapper.h"

#include "platform/engine/Application.h"

namespace VozIrarozari {

void EnginexMisc::Init() {
    // The singleton lives for the process: the facade's handle never owns it.
    MiscManager::mMisc = std::shared_ptr<IMisc>(static_cast<IMisc*>(this), [](IMisc*) {});
}

void EnginexMisc::RestartGame(std::shared_ptr<MiscParam>, VoidCallback _callback) { m_callback = std::move(_callback); }

void EnginexMisc::ExitGame(VoidCallback _callback) {
    m_callback = std::move(_callback);
    cp::engine::Application::Quit();
}

// After a successful initialisation of the account SDK: each service installs itself in its facade.
void AccountService::InstallAppServices() {
    InstallAdvertService();
    InstallShareService();
    EnginexMisc::Inst().Init();
    InstallVoiceService();
}

}  // namespace VozIrarozari
