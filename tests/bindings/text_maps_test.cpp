// Text maps and growable lists across the script boundary: script objects and Maps read into host maps (on the
// static wrappers and on the reflection path), host maps and lists handed to scripts by reference, and the
// refusal of values of another kind.
#include <map>
#include <optional>
#include <string>

#include "cloud/connector/NubrexFenrowConnector.h"
#include "cloud/update/KesmirResMgr.h"
#include "core/binding/StaticCallbacks.h"
#include "core/binding/TypeLookup.h"
#include "core/host/JsBehaviour.h"
#include "tests/bindings/wrapped_env.h"

// A map keyed by an enumeration with nullable texts, read as a static wrapper's parameter would be.
namespace maptest {
enum class Seat : int32_t { North = 0, South = 2 };
using SeatMap = std::map<Seat, std::optional<std::string>>;
}  // namespace maptest
JASPEL_ENUM(maptest::Seat, "MapTest.Seat");
JASPEL_TEXT_MAP(maptest::SeatMap, "System.Collections.Generic.Dictionary`2[MapTest.Seat,System.String]");

namespace Jaspel::testing {
namespace {

using VozIrarozari::ResourceManager;

class TextMapTest : public WrappedEnvTest {
public:
    void SetUp() override {
        WrappedEnvTest::SetUp();
        if (!isolate) return;
        int64_t data = env->AddCallback([this](JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t n) {
            TypeLookup::LoadType(*env, iso, info, self, n);
        });
        SetGlobalFunction(isolate, "__kwjsLoadType", &StaticCallbacks::JsEnvCallbackWrap, data);
        Global("rm", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, &ResourceManager::Instance()); });
        // The static wrappers' reader of a seat map, the map written back as "key=value;..." (null as <null>).
        Global("seats", [this](JaspelCallInfo* info, int32_t) {
            auto m = Translate<maptest::SeatMap>::Read<ArgumentReader>(*env, GetArgumentValue(info, 0), false, "seats");
            std::string out;
            for (const auto& [k, v] : m) out += std::to_string(static_cast<int32_t>(k)) + "=" + v.value_or("<null>") + ";";
            ResultHelper::Set(*env, info, out);
        });
        Run("globalThis.T = (n) => __kwjsLoadType(n);"
            "globalThis.fails = (f) => { try { f(); return 'no error'; } catch (e) { return e.message.split(',stack:')[0].split('\\n')[0]; } };");
    }
};

// The static wrappers: a field of the resource service.
TEST_F(TextMapTest, ScriptObjectsAndMapsBecomeTheServicesMapAndItReadsBack) {
    auto& host = ResourceManager::Instance();
    EXPECT_EQ(Block("rm().JSTextAssetsDic = {a: 'x', 'b c': '', 7: 'seven'}; rm().JSTextAssetsDic.Count"), "3");
    EXPECT_EQ(*host.JSTextAssetsDic, (TextStringMap{{"a", "x"}, {"b c", ""}, {"7", "seven"}}));
    EXPECT_EQ(Block("rm().JSTextAssetsDic = new Map([['main', 'code'], ['日志', '记录']]); rm().JSTextAssetsDic.get_Item('日志')"),
              "记录");
    EXPECT_EQ(*host.JSTextAssetsDic, (TextStringMap{{"main", "code"}, {"日志", "记录"}}));
    // The map scripts read is the host's own: a change either side is seen on the other.
    host.JSTextAssetsDic->emplace("late", "1");
    EXPECT_EQ(Block("const d = rm().JSTextAssetsDic; d.set_Item('from', 'script'); d.Add('x', 'y');"
                    "[d.get_Item('late'), d.ContainsKey('x'), d.Remove('x'), d.ContainsKey('x'), d === rm().JSTextAssetsDic].join()"),
              "1,true,true,false,true");
    EXPECT_EQ(host.JSTextAssetsDic->at("from"), "script");
    EXPECT_EQ(Block("fails(() => rm().JSTextAssetsDic.Add('from', 'again'))"),
              "hostside exception:An item with the same key has already been added. Key: from");
    // A host map given back is taken as itself; null is no map.
    EXPECT_EQ(Block("const d = rm().JSTextAssetsDic; rm().JSTextAssetsDic = d; String(rm().JSTextAssetsDic === d)"), "true");
    EXPECT_EQ(Block("rm().JSTextAssetsDic = null; String(rm().JSTextAssetsDic)"), "null");
    EXPECT_EQ(host.JSTextAssetsDic, nullptr);
}

// What is not a map of texts is refused with the member, the key and the kind, on both paths, and nothing of it
// is kept.
TEST_F(TextMapTest, ValuesOfAnotherKindAreRefusedOnBothPaths) {
    auto& host = ResourceManager::Instance();
    host.JSTextAssetsDic = std::make_shared<TextStringMap>(TextStringMap{{"kept", "1"}});
    auto games = std::make_shared<ResourceManager::GameList>();
    host.games = games;
    const std::pair<const char*, const char*> cases[] = {
        {"rm().JSTextAssetsDic = {a: 'x', b: 5}",
         "hostside exception:invalid cast from script number to string at key 'b' of JSTextAssetsDic"},
        {"rm().JSTextAssetsDic = {a: null}", "hostside exception:invalid cast from script null to string at key 'a' of JSTextAssetsDic"},
        {"rm().JSTextAssetsDic = {a: {}}", "hostside exception:invalid cast from script object to string at key 'a' of JSTextAssetsDic"},
        {"rm().JSTextAssetsDic = {a: true}", "hostside exception:invalid cast from script boolean to string at key 'a' of JSTextAssetsDic"},
        {"rm().JSTextAssetsDic = new Map([[1, 'x']])", "hostside exception:invalid cast from script number key '1' to string in JSTextAssetsDic"},
        {"rm().JSTextAssetsDic = ['x']",
         "hostside exception:invalid cast from script array to System.Collections.Generic.Dictionary`2[System.String,System.String] for JSTextAssetsDic"},
        {"rm().JSTextAssetsDic = 'a=b'",
         "hostside exception:invalid cast from script string to System.Collections.Generic.Dictionary`2[System.String,System.String] for JSTextAssetsDic"},
        {"rm().JSTextAssetsDic = {get a() { throw new Error('boom') }}", "hostside exception:reading JSTextAssetsDic failed: Error: boom"},
        // Enumeration keys: a Map's integral number or an object's integer name, nothing else; values may be null
        // where the value type takes null, and are otherwise checked as texts are.
        {"seats({North: 'n'})", "hostside exception:invalid cast from script string key 'North' to MapTest.Seat in seats"},
        {"seats(new Map([['2', 'n']]))", "no error"},
        {"seats(new Map([[2.5, 'n']]))", "hostside exception:invalid cast from script number key '2.5' to MapTest.Seat in seats"},
        {"seats(new Map([[2 ** 40, 'n']]))",
         "hostside exception:invalid cast from script number key '1099511627776' to MapTest.Seat in seats"},
        {"seats(new Map([[null, 'n']]))", "hostside exception:invalid cast from script null key to MapTest.Seat in seats"},
        {"seats({'-0': 'n'})", "hostside exception:invalid cast from script string key '-0' to MapTest.Seat in seats"},
        {"seats({0: 1})", "hostside exception:invalid cast from script number to string at key '0' of seats"},
        // Lists: a script array's elements are checked as parameters of the element type are.
        {"rm().games = [5]", "hostside exception:invalid cast from script number to VozIrarozari.ResourceManager+Game at index 0 of games"},
        {"rm().games = [new (type('VozIrarozari.ResourceManager+Game'))(), rm()]",
         "hostside exception:invalid cast from host object to VozIrarozari.ResourceManager+Game at index 1 of games"},
        {"rm().games = {0: null}",
         "hostside exception:invalid cast from script object to System.Collections.Generic.List`1[VozIrarozari.ResourceManager+Game] for games"},
        {"rm().games = [{get x() { return 1 }}]", "hostside exception:invalid cast from script object to VozIrarozari.ResourceManager+Game at index 0 of games"},
        {"const l = [1]; Object.defineProperty(l, 0, {get() { throw new Error('bang') }}); rm().games = l",
         "hostside exception:reading games failed: Error: bang"},
        // The reflection path: the kind test refuses what is not an object; the entries are checked as above.
        {"const i = new (T('Nubrex.FenrowConnectorInitInfo'))(); i.ClientMD = {a: 1}",
         "JsEnvCallbackWrap hostside exception:invalid cast from script number to string at key 'a' of ClientMD"},
        {"const i = new (T('Nubrex.FenrowConnectorInitInfo'))(); i.ClientMD = 5", "expect NullOrUndefined, NativeObject, JsObject but got Number"},
        {"const c = new (T('Nubrex.Kesmir.KesmirConfig'))(); c.downloadConfigDic = {a: '1'}",
         "JsEnvCallbackWrap hostside exception:invalid cast from script string to uint at key 'a' of downloadConfigDic"},
        {"const c = new (T('Nubrex.Kesmir.KesmirConfig'))(); c.downloadConfigDic = {a: -1}",
         "JsEnvCallbackWrap hostside exception:invalid cast from script number -1 to uint at key 'a' of downloadConfigDic"},
        {"const c = new (T('Nubrex.Kesmir.KesmirConfig'))(); c.downloadConfigDic = {a: 1.5}",
         "JsEnvCallbackWrap hostside exception:invalid cast from script number 1.5 to uint at key 'a' of downloadConfigDic"},
        {"const o = new (T('Nubrex.OpenIdList'))(); o.openIds = ['p1', 2]",
         "JsEnvCallbackWrap hostside exception:invalid cast from script number to string at index 1 of openIds"},
        {"const f = new (T('Velk.VelkFriendResult'))(); f.FriendInfoList = [new (T('Velk.VelkNoticeInfo'))()]",
         "JsEnvCallbackWrap hostside exception:invalid cast from host object to Velk.VelkPersonInfo at index 0 of FriendInfoList"},
        {"const c = new (T('Nubrex.Kesmir.KesmirConfig'))(); c.funDic = rm().JSTextAssetsDic",
         "expect NullOrUndefined, NativeObject, JsObject but got NativeObject"},
    };
    for (auto [expr, want] : cases) EXPECT_EQ(Block("fails(() => { " + std::string(expr) + " })"), want) << expr;
    EXPECT_EQ(*host.JSTextAssetsDic, (TextStringMap{{"kept", "1"}}));
    EXPECT_EQ(host.games, games) << "a refused array leaves the service's list";
    EXPECT_EQ(Block("seats(new Map([[2, null], [0, 'n']]))"), "0=n;2=<null>;");
    EXPECT_EQ(Block("seats({2: 's', 0: undefined})"), "0=<null>;2=s;");
}

// The reflection path: the gateway records and the download client's configuration.
TEST_F(TextMapTest, RecordsTakeAndGiveTheirMaps) {
    EXPECT_EQ(Block("const i = new (T('Nubrex.FenrowConnectorInitInfo'))(); const before = i.ClientMD.Count;"
                    "i.ClientMD = new Map([['ver', '1.0'], ['os', 'desk']]); [before, i.ClientMD.Count, i.ClientMD.get_Item('os')].join()"),
              "0,2,desk");
    EXPECT_EQ(Block("const m = new (T('Nubrex.FenrowConnMessage'))(); m.MD = {trace: 't1'}; m.MD.get_Item('trace')"), "t1");
    // A record's map is its own: changed in place, it stays changed.
    EXPECT_EQ(Block("const i = new (T('Nubrex.FenrowConnectorInitInfo'))(); i.ClientMD.set_Item('k', 'v'); i.ClientMD.Add('j', 'w');"
                    "[i.ClientMD.Count, i.ClientMD.get_Item('k'), i.ClientMD === i.ClientMD].join()"),
              "2,v,true");
    // The configuration's dictionaries keep the script's order in the configuration JSON.
    Global("configJson", [this](JaspelCallInfo* info, int32_t) {
        auto c = Translate<std::shared_ptr<Nubrex::Kesmir::KesmirConfig>>::Get<ArgumentReader>(*env, GetArgumentValue(info, 0), false);
        ResultHelper::Set(*env, info, c ? Nubrex::Kesmir::BuildKesmirConfigJson(*c) : std::string());
    });
    const std::string json = Block(
        "const C = T('Nubrex.Kesmir.KesmirConfig'), c = new C(); c.kesmirType = T('Nubrex.Kesmir.KesmirImpType').CustomizeKesmir_QTCVFS;"
        "c.funDic = {open: 12, close: -3}; c.downloadConfigDic = new Map([['b', 4294967295], ['a', 1]]);"
        "[c.funDic.Count, c.funDic.get_Item('close'), c.downloadConfigDic.get_Item('b'), configJson(c)].join('|')");
    EXPECT_EQ(json.substr(0, json.find('|', json.find('|', json.find('|') + 1) + 1)), "2|-3|4294967295");
    EXPECT_NE(json.find(R"("func_dic":"{\"open\":12,\"close\":-3}")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("download_config_dic":"{\"b\":4294967295,\"a\":1}")"), std::string::npos) << json;
}

// The records' lists are the records' own, grown in place, and take script arrays.
TEST_F(TextMapTest, RecordListsAreTheRecordsOwn) {
    EXPECT_EQ(Block("const o = new (T('Nubrex.OpenIdList'))(); const l = o.openIds; l.Add('p1'); l.Add('p2'); l.Remove('p1');"
                    "const grown = [o.openIds.Count, o.openIds.get_Item(0)].join(); o.openIds = ['p3', 'p4', 'p5'];"
                    "[grown, o.openIds.Count, o.openIds.get_Item(2)].join()"),
              "1,p2,3,p5");
    EXPECT_EQ(Block("const s = new (T('Nubrex.StringList'))(['10.0.0.1:80', '10.0.0.2:80']); s.Slist.set_Item(1, 'x');"
                    "[s.Slist.Count, s.Slist.get_Item(1)].join()"),
              "2,x");
    EXPECT_EQ(Block("const d = new (T('Nubrex.DirAccountInfoList'))(), a = new (T('Nubrex.DirAccountInfo'))(); a.openid = 'o1';"
                    "d.AccountInfos.Add(a); [d.AccountInfos.Count, d.AccountInfos.get_Item(0).openid].join()"),
              "1,o1");
    EXPECT_EQ(Block("const f = new (T('Velk.VelkFriendResult'))(), P = T('Velk.VelkPersonInfo'), p = new P(); p.Openid = 'x';"
                    "f.FriendInfoList = [p]; f.FriendInfoList.Add(new P()); const l = f.FriendInfoList; l.Clear(); l.Add(p);"
                    "[f.FriendInfoList.Count, f.FriendInfoList.get_Item(0).Openid, l === f.FriendInfoList].join()"),
              "1,x,true");
    // The gateway tree's lists: what a script adds is what the tree reads.
    EXPECT_EQ(Block("const t = new (T('Nubrex.TreeInfo'))(), w = new (T('Nubrex.NodeWrapper'))();"
                    "w.Type = 0; w.Category = new (T('Nubrex.CategoryNode'))(); w.Category.Id = 9; w.Category.ParentId = -1;"
                    "const before = t.TreeId; t.NodeList.Add(w); const c = new (T('Nubrex.TreeCollection'))(); c.TreeList.Add(t);"
                    "[before, t.TreeId, t.NodeList.Count, c.TreeList.Count, c.TreeList.get_Item(0).TreeId].join()"),
              "-1,9,1,1,9");
    // A script makes a host list of its own by the list type's name.
    EXPECT_EQ(Block("const l = new (T('System.Collections.Generic.List`1[cp.engine.Scenode]'))(); l.Add(null); String(l.Count)"),
              "1");
    EXPECT_EQ(Block("const r = new (T('Nubrex.Pravik.PravikNoticeRet'))(), N = T('Nubrex.Pravik.PravikNoticeInfo');"
                    "r.NoticeInfoList = [new N()]; r.NoticeInfoList.Add(new N());"
                    "const c = new (T('Nubrex.ZonmapRoleCollection'))(); c.RoleInfos.Add(new (T('Nubrex.ZonmapRoleInfo'))());"
                    "[r.NoticeInfoList.Count, c.RoleInfos.Count].join()"),
              "2,1");
}

// Lists: the sub-game list is the service's own, grown by scripts.
TEST_F(TextMapTest, ScriptsGrowTheServicesGameList) {
    auto& host = ResourceManager::Instance();
    host.games = std::make_shared<ResourceManager::GameList>();
    EXPECT_EQ(Block("const G = type('VozIrarozari.ResourceManager+Game'), g = new G(); g.name = '牌局'; g.gameid = '7';"
                    "const l = rm().games; l.Add(g); l.Add(new G()); l.Remove(l.get_Item(1));"
                    "[l.Count, rm().games.get_Item(0).gameid, l === rm().games].join()"),
              "1,7,true");
    ASSERT_EQ(host.games->size(), 1u);
    EXPECT_EQ((*host.games)[0]->name, "牌局");
    EXPECT_EQ(Block("fails(() => rm().games.Add(5))"), "invalid arguments to Add");
    // A script array given for the list is a new host list of its elements.
    EXPECT_EQ(Block("const G = type('VozIrarozari.ResourceManager+Game'), a = new G(), b = new G(); a.gameid = 'a';"
                    "const before = rm().games; rm().games = [a, b, null];"
                    "[rm().games.Count, rm().games.get_Item(0).gameid, rm().games === before, String(rm().games.get_Item(2))].join()"),
              "3,a,false,null");
    ASSERT_EQ(host.games->size(), 3u);
    EXPECT_EQ((*host.games)[0]->gameid, "a");
}

}  // namespace
}  // namespace Jaspel::testing
