#pragma once
// What the declarations of the unified account adapter's services share (VelkReflection.cpp and the service
// units beside it): the script types and the macros of an event's subscription and of a service's two types.
#include "account/VelkScriptTypes.h"
#include "core/binding/Binder.h"

// A script's subscription goes to the main thread and is dropped once its environment is gone; remove takes
// either kind.
#define EVENT(IMPL, R, N)                                               \
  .method("add_" #N, member(+[](I* self, const OnResultHandler<R>& h) { \
            if (auto* impl = dynamic_cast<Velk::Pravik::IMPL*>(self))   \
              impl->N.AddScript(h);                                     \
            else                                                        \
              self->add_##N(h);                                         \
          }),                                                           \
          {arg("value")})                                               \
      .method("remove_" #N, &I::remove_##N, {arg("value")})

// Each service's members on its interface and on its implementation (what a getter hands a script).
#define SERVICE(FACE, S)                                                              \
  JASPEL_REFLECT(I##FACE) { return FACE##Members(Class<I##FACE>().noConstructor()); } \
  JASPEL_REFLECT(S) {                                                                 \
    return FACE##Members(Class<S>().noConstructor())                                  \
        .property(                                                                    \
            "Instance", +[] { return &S::Instance(); });                              \
  }
