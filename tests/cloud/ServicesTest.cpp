/*
 * Drives the queue and Zonmap services against a scripted SDK and checks both what they send and
 * what their events deliver. Each service test registers handlers that turn an event into a short
 * text, scripts a reply for one SDK entry, starts the operation, runs the update and compares the
 * newest text. The replies are real records encoded with the library's own code, so the same bytes
 * exercise the decoding. The services are reached through shared instances and the SDK call log is
 * shared too, so these tests begin with Up(). The record tests need neither and check encoding and
 * decoding directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cloud/core/Nubrex.h"
#include "cloud/services/QueueService.h"
#include "cloud/services/Zonmap.h"
#include "platform/sdk/ServicesControl.h"
#include "platform/sdk/nubrex.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_services_test {

using namespace Nubrex;
namespace ctl = cp::sdk::nubrex;

namespace {

// The expectation does not stop the test: a failed encode is reported and whatever was written to
// the buffer is still returned.
Bytes Encoded(const QuadrinBufferBase& r) {
  Bytes b;
  EXPECT_TRUE(r.Encode(b));
  return b;
}

// The log is cleared after Initialize, so that calls made during start-up cannot disturb the
// counts and positions the tests check later.
void Up() {
  INubrex::Instance().Initialize(std::make_shared<InitializeInfo>(42, "k"));
  ctl::Calls().Clear();
}

// Type 0 goes with the Category member, and a parent of -1 makes the node a root, as Category(7,
// -1) does for tree 7 below.
std::shared_ptr<NodeWrapper> Category(int32_t id, int32_t parent) {
  auto w = std::make_shared<NodeWrapper>();
  w->Type = 0;
  w->Category = std::make_shared<CategoryNode>();
  w->Category->Id = id;
  w->Category->ParentId = parent;
  w->Category->CustomData = std::make_shared<ZonmapCustomData>();
  return w;
}

// Type 1 goes with the Leaf member. The role name is deliberately outside ASCII, so a round trip
// also covers text whose byte length differs from its character count.
std::shared_ptr<NodeWrapper> Leaf(int32_t id, int32_t parent, const std::string& url) {
  auto w = std::make_shared<NodeWrapper>();
  w->Type = 1;
  w->Leaf = std::make_shared<LeafNode>();
  w->Leaf->Id = id;
  w->Leaf->ParentId = parent;
  w->Leaf->Url = url;
  w->Leaf->Flag = static_cast<int32_t>(TreeNodeFlag::Fine);
  w->Leaf->CustomData = std::make_shared<ZonmapCustomData>();
  w->Leaf->RoleCollection = std::make_shared<ZonmapRoleCollection>();
  auto role = std::make_shared<ZonmapRoleInfo>();
  role->RoleName = "角色";
  w->Leaf->RoleCollection->RoleInfos.push_back(role);
  return w;
}

}  // namespace

TEST(QueueService, OperationsAndReportsFromTheService) {
  Up();
  auto& q = QueueServiceFactory::CreateInstance();
  EXPECT_EQ(&q, &QueueService::Instance());
  // A null info is refused before the SDK is reached, which the zero count on the next line
  // proves.
  EXPECT_FALSE(q.Initialize(nullptr));
  EXPECT_EQ(ctl::Calls().Count("nubrex_queue_initialize"), 0u);
  QueueInitInfo info;
  info.Token = "login-SECRET";
  EXPECT_TRUE(q.Initialize(&info));
  EXPECT_TRUE(ctl::Calls().Calls("nubrex_queue_initialize").at(0).bytes.empty());  // the token stays out

  std::vector<std::string> seen;
  q.QueueStatusEvent.Add([&](std::shared_ptr<Result> r, std::shared_ptr<QueueStatusInfo> s) {
    seen.push_back("status " + std::to_string(int(r->ErrorCode)) + " at " + std::to_string(s->CurPosition) + "/" +
                   std::to_string(s->TotalCount));
  });
  q.QueueFinishedEvent.Add([&](std::shared_ptr<Result> r, std::shared_ptr<QueueFinishedInfo> f) {
    seen.push_back("finished " + std::to_string(int(r->ErrorCode)) + " " + f->Token);
  });
  QueueStatusInfo status;
  status.Type = QueueStatusType::Status;
  status.CurPosition = 5;
  status.TotalCount = 90;
  QueueFinishedInfo finished;
  finished.Token = "pass";
  // One scripted exchange: op triggers the SDK call named by entry, the reply is addressed to
  // function with code and data, and event is the text a handler must record.
  struct Case {
    std::function<bool()> op;
    std::string entry, function;
    int32_t code;
    Bytes data;
    std::string event;
  };
  const Case cases[] = {
      {[&] { return q.JoinQueue("zone-1", "f"); }, "nubrex_queue_join", "OnQueueStatusProc", 209, Encoded(status),
       "status 209 at 5/90"},  // a failed code still delivers the record
      {[&] { return q.ExitQueue(); }, "nubrex_queue_exit", "OnQueueFinishedProc", 0, Encoded(finished), "finished 0 pass"},
      {[&] { return q.IsServiceEnabled(); }, "nubrex_queue_is_service_enabled", "OnQueueStatusProc", 0, Bytes{0, 0},
       "status 0 at 0/0"},  // a short record keeps what was read
  };
  // The reply has to be scripted before op runs, and the update has to run before seen is read.
  // The ASSERT guards back() against an empty vector. Since seen is not cleared between cases, a
  // missing event shows only because neighbouring cases expect different texts.
  for (const auto& k : cases) {
    ctl::AnswerOn(k.entry, "Nubrex.QueueService", k.function, k.code, k.data);
    EXPECT_TRUE(k.op());
    nubrex_target_enginex_update();
    ASSERT_FALSE(seen.empty()) << k.entry;
    EXPECT_EQ(seen.back(), k.event);
  }
  // With an SDK result of 0 the operation returns false, yet the arguments are still logged, so
  // the refusal comes from the SDK and not from a check ahead of it.
  ctl::SetServiceResult("nubrex_queue_join", 0);
  EXPECT_FALSE(q.JoinQueue("z", "f"));
  EXPECT_EQ(ctl::Calls().Calls("nubrex_queue_join").back().args, (std::vector<std::string>{"z", "f"}));
}

// The 25 bytes are four text lengths of 4 bytes (16), two 4-byte integers (8) and one byte for the
// flag.
TEST(QueueRecords, DefaultInitRecordEncodesFourEmptyTextsTwoZerosAndFalse) {
  EXPECT_EQ(Encoded(QueueInitInfo()), Bytes(25, 0));
}

TEST(Zonmap, QueriesAnswerWithDecodedTreesOrAFailedResult) {
  Up();
  auto& z = ZonmapFactory::CreateInstance();
  EXPECT_EQ(&z, static_cast<IZonmap*>(&Zonmap::Instance()));
  EXPECT_FALSE(z.Initialize(nullptr));
  ZonmapInitInfo init;
  EXPECT_TRUE(z.Initialize(&init));
  // A null id list gives -1 without an SDK call; the accepted operations below return 1.
  EXPECT_EQ(z.GetAccountBatch(1, nullptr), -1);
  EXPECT_EQ(ctl::Calls().Count("nubrex_zonmap_get_account_batch"), 0u);

  std::vector<std::string> seen;
  // The tree pointer is null when the query failed, so the handler must test it before asking for
  // the id.
  z.QueryTreeEvent.Add([&](std::shared_ptr<Result> r, std::shared_ptr<TreeInfo> t) {
    seen.push_back("tree " + std::to_string(int(r->ErrorCode)) + " " + (t ? std::to_string(t->TreeId()) : "none"));
  });
  z.QueryLeafEvent.Add([&](std::shared_ptr<Result> r, std::shared_ptr<NodeWrapper> w) {
    seen.push_back("leaf " + std::to_string(int(r->ErrorCode)) + " " + (w && w->Leaf ? w->Leaf->Url : "none"));
  });
  z.QueryAllEvent.Add([&](std::shared_ptr<Result>, std::shared_ptr<TreeCollection> c) {
    seen.push_back("all " + std::to_string(c->TreeList()->size()));
  });
  z.GetAccountBatchEvent.Add([&](std::shared_ptr<Result>, std::shared_ptr<DirAccountInfoList> l) {
    seen.push_back("accounts " + l->AccountInfos.at(0)->openid);
  });
  TreeInfo tree;  // leaves before the root: the root still names the tree
  *tree.NodeList() = {Leaf(2, 7, "10.0.0.9:8000"), Category(7, -1)};
  // The second tree is empty on purpose: it must still be counted, giving "all 2".
  TreeCollection all;
  *all.TreeList() = {std::make_shared<TreeInfo>(tree), std::make_shared<TreeInfo>()};
  DirAccountInfoList accounts;
  accounts.AccountInfos.push_back(std::make_shared<DirAccountInfo>());
  accounts.AccountInfos[0]->openid = "p1";
  OpenIdList ids;
  ids.openIds = {"p1"};
  struct Case {
    std::function<int32_t()> op;
    std::string entry, function;
    int32_t code;
    Bytes data;
    std::string event;
  };
  // The first two cases send the same valid tree and differ in the code. With 500 the tree is
  // withheld and the handler sees "none", unlike the queue status above, which is delivered even
  // with code 209.
  const Case cases[] = {
      {[&] { return z.QueryTree(7); }, "nubrex_zonmap_querytree", "OnQueryTreeProc", 0, Encoded(tree), "tree 0 7"},
      {[&] { return z.QueryTree(8); }, "nubrex_zonmap_querytree", "OnQueryTreeProc", 500, Encoded(tree), "tree 500 none"},
      {[&] { return z.QueryLeaf(7, 2); }, "nubrex_zonmap_queryleaf", "OnQueryLeafProc", 0, Encoded(*tree.NodeList()->at(0)),
       "leaf 0 10.0.0.9:8000"},
      {[&] { return Zonmap::Instance().QueryAll(); }, "nubrex_zonmap_queryall", "OnQueryAllProc", 0, Encoded(all), "all 2"},
      {[&] { return z.GetAccountBatch(7, &ids); }, "nubrex_zonmap_get_account_batch", "OnGetAccountBatch", 0,
       Encoded(accounts), "accounts p1"},
  };
  for (const auto& k : cases) {
    ctl::AnswerOn(k.entry, "Nubrex.Zonmap", k.function, k.code, k.data);
    EXPECT_EQ(k.op(), 1);
    nubrex_target_enginex_update();
    ASSERT_FALSE(seen.empty()) << k.entry;
    EXPECT_EQ(seen.back(), k.event);
  }
}

// The wrapper's type decides which node is read: after decoding a leaf, Leaf is filled, Category
// stays null and GetNode() returns the leaf.
TEST(ZonmapRecords, NodesDecodeByTheirWrapperType) {
  const auto leaf = Leaf(3, 1, "u");
  NodeWrapper back;
  ASSERT_TRUE(back.Decode(Encoded(*leaf)));
  EXPECT_TRUE(back.IsLeaf());
  EXPECT_EQ(back.Category, nullptr);
  ASSERT_TRUE(back.Leaf && back.Leaf->RoleCollection);
  EXPECT_EQ(back.Leaf->RoleCollection->RoleInfos.at(0)->RoleName, "角色");
  EXPECT_EQ(back.GetNode()->Id, 3);

  // The four bytes hold the type 5, high byte first. Decoding succeeds and GetNode() returns null,
  // so callers must check the node even after a successful decode.
  NodeWrapper other;
  ASSERT_TRUE(other.Decode(Bytes{0, 0, 0, 5}));  // no node for another type
  EXPECT_EQ(other.GetNode(), nullptr);
  NodeWrapper bare;  // a category wrapper without its node is no root
  EXPECT_FALSE(bare.IsRoot());
  // A tree without nodes has no root to take its id from and answers -1.
  EXPECT_EQ(TreeInfo().TreeId(), -1);
  EXPECT_EQ(Encoded(ZonmapInitInfo()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace cloud_services_test
