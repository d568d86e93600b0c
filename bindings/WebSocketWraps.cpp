// The event records of the scripts' WebSocket client that scripts read through static wrappers.
#include "core/binding/Binder.h"
#include "core/host/WebSocketEvents.h"

using namespace Jaspel;
using namespace Jaspel::bind;
using namespace VozIrarozari;

JASPEL_WRAP(VozIrarozari_MessageEventArgs_Wrap, MessageEventArgs) {
    return Class<MessageEventArgs>()
        .ctor<Opcode, std::shared_ptr<std::vector<std::uint8_t>>>({arg("opcode"), arg("rawData")})
        .method("GetRawData", &MessageEventArgs::GetRawData)
        .property("Data", &MessageEventArgs::Data)
        .property("RawData", &MessageEventArgs::RawData)
        .property("IsBinary", &MessageEventArgs::IsBinary)
        .property("IsText", &MessageEventArgs::IsText);
}

// Only the client makes open records.
JASPEL_WRAP(VozIrarozari_OpenEventArgs_Wrap, OpenEventArgs) { return Class<OpenEventArgs>().noConstructor(); }
