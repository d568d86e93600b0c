#pragma once
// Engine-kind objects of an environment. Each forwards to the native entry of the same name; nothing in the
// host calls them. The engine this host runs on is none of the three kinds, so an environment's Backend
// stays null.
namespace Jaspel {

class JsEnv;

class Backend {
public:
    explicit Backend(JsEnv* env) : env(env) {}
    virtual ~Backend() = default;
    JsEnv* env;
};

class BackendV8 : public Backend {
public:
    using Backend::Backend;
    bool IdleNotificationDeadline(double seconds);
    void LowMemoryNotification();
    void RequestMinorGarbageCollectionForTesting();
    void RequestFullGarbageCollectionForTesting();
};

class BackendNodeJS : public BackendV8 {
public:
    using BackendV8::BackendV8;
};

class BackendQuickJS : public Backend {
public:
    using Backend::Backend;
    void LowMemoryNotification();
};

}  // namespace Jaspel
