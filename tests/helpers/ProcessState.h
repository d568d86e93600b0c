#pragma once
// The process-wide state a test may change (the engine's objects and clock, the script host, the services'
// singletons, the stand-ins' answers and journals) goes back to what a new process has after every test, so the
// tests of a program pass together in one process and in any order. Every test program runs it after each test
// (ProcessState.cpp, with the parts under reset/ of the libraries it links); a fixture that must start clean before
// its own set-up calls it too.
namespace cp::testing {

void ResetProcessState();

}  // namespace cp::testing
