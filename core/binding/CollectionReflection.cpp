// The host's own collection types that any program's scripts may be handed: the text maps and the lists of
// texts and numbers, declared here so a program has their members whichever libraries it links.
#include "core/binding/HostListMembers.h"
#include "core/binding/TextMapMembers.h"

using namespace Jaspel::bind;

JASPEL_REFLECT(Jaspel::TextStringMap) { return TextMapClass<Jaspel::TextStringMap>(); }
JASPEL_REFLECT(Jaspel::NullableTextMap) { return TextMapClass<Jaspel::NullableTextMap>(); }
JASPEL_REFLECT(Jaspel::TextList) { return ListClass<Jaspel::TextList>(); }
JASPEL_REFLECT(Jaspel::FloatList) { return ListClass<Jaspel::FloatList>(); }
JASPEL_REFLECT(Jaspel::IntList) { return ListClass<Jaspel::IntList>(); }
