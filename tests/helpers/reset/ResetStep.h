#pragma once
// A library's part of ResetProcessState(): each is compiled once (tests/helpers/CMakeLists.txt), a test program
// links the parts of the libraries it has, and each part registers its steps when the program starts.
namespace cp::testing {

// The order of the steps: upper layers first, their objects stand on the lower ones. The engine's scene objects
// go before all (their destructors may still reach the services), the engine's own state after all.
enum class ResetRank { Scenes, Account, Reporting, Startup, Core, Assets, Sdk, Android, Engine };

// A namespace-scope constant of a part: `const ResetStep step{ResetRank::Core, ResetCore};`.
struct ResetStep {
  ResetStep(ResetRank rank, void (*step)());
};

// The cloud part's: the program keeps the persistent scene across tests (the engine part asks at each reset).
struct KeepPersistentScene {
  KeepPersistentScene();
};
bool PersistentSceneKept();

}  // namespace cp::testing
