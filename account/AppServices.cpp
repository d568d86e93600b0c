#include "account/AppServices.h"

#include "platform/engine/Application.h"

namespace VozIrarozari {

void EnginexMisc::Init() { MiscManager::mMisc = shared_from_this(); }

void EnginexMisc::RestartGame(std::shared_ptr<MiscParam>, VoidCallback _callback) { m_callback = std::move(_callback); }

void EnginexMisc::ExitGame(VoidCallback _callback) {
    m_callback = std::move(_callback);
    cp::engine::Application::Quit();
}

void AccountService::InstallAppServices() { std::make_shared<EnginexMisc>()->Init(); }

}  // namespace VozIrarozari
