// Device facts as scripts read them.
#include "core/services/DeviceInfoManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/SystemInfo.h"
#include "services_fixture.h"

using cp::engine::Application;
using cp::engine::NetworkReachability;
using VozIrarozari::DeviceInfoManager;

namespace {

class DeviceTest : public servicetest::ServiceTest {};

TEST_F(DeviceTest, SmokeFromScript) {
    EXPECT_EQ(Text("V.DeviceInfoManagerWrapper.GetOS()"), "Android");
    EXPECT_EQ(Text("V.DeviceInfoManagerWrapper.GetCPUInfo()"), "x");
}

}  // namespace
