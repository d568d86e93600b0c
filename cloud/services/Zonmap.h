/*
 * Defines the records exchanged with the directory service and the client interface that sends
 * queries and raises their answers as events. Requests carry a ZonmapInitInfo or an OpenIdList;
 * answers bring a TreeCollection, TreeInfo, NodeWrapper or DirAccountInfoList next to a Result. A
 * collection holds trees, a tree holds wrappers, and a wrapper holds a category or a leaf
 * according to its Type. Each record writes and reads its fields in the same order, so its two
 * methods have to change together.
 */
#pragma once
// The server directory: the managed client of the native directory service, one per process. Trees of
// categories and leaves (servers), each tree a flat node list linked through ParentId.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/bridge/QuadrinObject.h"
#include "cloud/codec/Result.h"
#include "cloud/connector/ConnectorEvent.h"
#include "core/binding/HostLists.h"

namespace Nubrex {

enum class TreeNodeType : int32_t { Category = 0, Leaf = 1 };
// Single bits that can be combined in TreeNodeBase::Tag: a node that is both Hot and New has Tag 1
// + 4 = 5.
enum class TreeNodeTag : int32_t { Hot = 1, Recommend = 2, New = 4, Limited = 8, Experience = 16 };
// Bits for LeafNode::Flag, starting at 16: a leaf that is Heavy and Unavailable has 16 + 128 =
// 144.
enum class TreeNodeFlag : int32_t { Heavy = 16, Crown = 32, Fine = 64, Unavailable = 128 };
struct ZonmapType {
  static constexpr int32_t None = 0, Gravon = 1, UA = 2;
};

class ZonmapInitInfo : public QuadrinBufferBase {
public:
  std::string OpenID, Url;
  bool EnableManualUpdate = false;
  int32_t MaxIdleTime = 3;
  std::string IPs;
  // Holds one of the constants of the struct ZonmapType. Inside this class the member hides the
  // struct, so code here has to write Nubrex::ZonmapType to reach those constants.
  int32_t ZonmapType = 0;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(OpenID);
    w.Write(Url);
    w.Write(EnableManualUpdate);
    w.Write(MaxIdleTime);
    w.Write(IPs);
    w.Write(ZonmapType);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(OpenID);
    r.Read(Url);
    r.Read(EnableManualUpdate);
    r.Read(MaxIdleTime);
    r.Read(IPs);
    r.Read(ZonmapType);
  }
};

class ZonmapCustomData : public QuadrinBufferBase {
public:
  int32_t Attr1 = 0, Attr2 = 0;
  std::string UserData;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(Attr1);
    w.Write(Attr2);
    w.Write(UserData);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(Attr1);
    r.Read(Attr2);
    r.Read(UserData);
  }
};

class ZonmapRoleInfo : public QuadrinBufferBase {
public:
  std::string OpenId;
  int32_t TreeId = 0, LeafId = 0;
  uint64_t LastLoginTime = 0, RoleId = 0;
  int32_t RoleLevel = 0;
  std::string RoleName, UserData;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(OpenId);
    w.Write(TreeId);
    w.Write(LeafId);
    w.Write(LastLoginTime);
    w.Write(RoleId);
    w.Write(RoleLevel);
    w.Write(RoleName);
    w.Write(UserData);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(OpenId);
    // The calls carry no field names, so position alone tells TreeId from LeafId. Both are
    // int32_t: swapping them in one method would still compile and would exchange their values.
    r.Read(TreeId);
    r.Read(LeafId);
    r.Read(LastLoginTime);
    r.Read(RoleId);
    r.Read(RoleLevel);
    r.Read(RoleName);
    r.Read(UserData);
  }
};

class ZonmapRoleCollection : public QuadrinBufferBase {
public:
  Jaspel::HostList<std::shared_ptr<ZonmapRoleInfo>> RoleInfos;  // scripts read and grow it in place

  void WriteTo(QuadrinBufferWriter& w) const override { w.Write(RoleInfos); }
  void ReadFrom(QuadrinBufferReader& r) override { r.ReadList(RoleInfos); }
};

// Common part of both node kinds. The protected constructor makes each subclass state its kind, so
// a node cannot be created without one.
class TreeNodeBase : public QuadrinBufferBase {
public:
  int32_t Id = 0, ParentId = 0;
  std::string Name;
  int32_t Tag = 0;  // TreeNodeTag flags
  // Null in a new node until someone sets it, but always present after ReadFrom, which creates it
  // when needed. WriteTo hands the writer the pointer as it stands.
  std::shared_ptr<ZonmapCustomData> CustomData;

  TreeNodeType Type() const { return type_; }
  bool IsCategory() const { return type_ == TreeNodeType::Category; }
  bool IsLeaf() const { return type_ == TreeNodeType::Leaf; }
  // A root is a category whose ParentId is -1. The default ParentId is 0, so a newly built
  // category is not a root until -1 is set, and a leaf with ParentId -1 is not one either.
  bool IsRoot() const { return IsCategory() && ParentId == -1; }

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(type_);
    w.Write(Id);
    w.Write(ParentId);
    w.Write(Name);
    w.Write(Tag);
    w.Write(CustomData);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    // The kind is part of the data, so decoding replaces the value that the constructor set.
    r.Read(type_);
    r.Read(Id);
    r.Read(ParentId);
    r.Read(Name);
    r.Read(Tag);
    // The reader fills an object by reference, so one must exist first. An object already there is
    // reused, and other holders of that pointer see the new values.
    if (!CustomData) CustomData = std::make_shared<ZonmapCustomData>();
    r.Read(*CustomData);
  }

protected:
  explicit TreeNodeBase(TreeNodeType type) : type_(type) {}
  TreeNodeType type_;
};

class CategoryNode : public TreeNodeBase {
public:
  CategoryNode() : TreeNodeBase(TreeNodeType::Category) {}
};

class LeafNode : public TreeNodeBase {
public:
  int32_t Flag = 0;  // TreeNodeFlag flags
  std::string Url;
  std::shared_ptr<ZonmapRoleCollection> RoleCollection;

  LeafNode() : TreeNodeBase(TreeNodeType::Leaf) {}

  void WriteTo(QuadrinBufferWriter& w) const override {
    // The base fields go first, and ReadFrom below relies on that by calling the base before it
    // reads Flag.
    TreeNodeBase::WriteTo(w);
    w.Write(Flag);
    w.Write(Url);
    w.Write(RoleCollection);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    TreeNodeBase::ReadFrom(r);
    r.Read(Flag);
    r.Read(Url);
    // Same pattern as CustomData: create when absent, otherwise refill the existing collection.
    if (!RoleCollection) RoleCollection = std::make_shared<ZonmapRoleCollection>();
    r.Read(*RoleCollection);
  }
};

// A tagged choice between two node kinds, which lets one list hold both. Type decides which
// pointer counts; the other one is ignored by GetNode and by WriteTo.
class NodeWrapper : public QuadrinBufferBase {
public:
  int32_t Type = 0;  // a TreeNodeType value; other values carry no node
  std::shared_ptr<CategoryNode> Category;
  std::shared_ptr<LeafNode> Leaf;

  std::shared_ptr<TreeNodeBase> GetNode() const {
    // Can return null even for a valid Type, when the matching pointer was never set, so callers
    // have to check the result.
    if (Type == 0) return Category;
    if (Type == 1) return Leaf;
    return nullptr;
  }
  bool IsCategory() const { return Type == 0; }
  bool IsLeaf() const { return Type == 1; }
  // A wrapper without its category node is no root.
  bool IsRoot() const { return Type == 0 && Category && Category->IsRoot(); }

  void WriteTo(QuadrinBufferWriter& w) const override {
    // Type goes first because the reader needs it to know which node follows. For a leaf the
    // writer gets 1 here and then the Leaf, whose own fields begin with its type_. For any other
    // Type, such as 2, nothing follows.
    w.Write(Type);
    if (Type == 0) w.Write(Category);
    else if (Type == 1) w.Write(Leaf);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(Type);
    // Fills just the node that Type selects. When a wrapper is read into again with a different
    // Type, the earlier node stays in its own pointer, but GetNode no longer returns it.
    if (Type == 0) {
      if (!Category) Category = std::make_shared<CategoryNode>();
      r.Read(*Category);
    } else if (Type == 1) {
      if (!Leaf) Leaf = std::make_shared<LeafNode>();
      r.Read(*Leaf);
    }
  }
};

// The tree's and the collection's lists cross to scripts as the records' own lists, so what a script adds is
// what is written; a copied record gets a list of its own.
class TreeInfo : public QuadrinBufferBase {
public:
 using List = Jaspel::HostList<std::shared_ptr<NodeWrapper>>;
 // Has to be spelled out because declaring the copy constructor suppresses the implicit one. The
 // same declarations suppress the implicit moves, so moving a TreeInfo copies it and nodes_ never
 // becomes null in the source.
 TreeInfo() = default;
 // The new list holds the same shared pointers, so both records refer to the same NodeWrapper
 // objects: adding a node to one leaves the other alone, but changing a wrapper shows in both.
 TreeInfo(const TreeInfo& o) : QuadrinBufferBase(o), nodes_(std::make_shared<List>(*o.nodes_)) {}
 TreeInfo& operator=(const TreeInfo& o) {
   // Assigns the contents and keeps the list object, so a script that already holds this tree's
   // list sees the new nodes.
   if (this != &o) *nodes_ = *o.nodes_;
   return *this;
 }
 // Callers can change the list but cannot replace it, because the pointer itself is const.
 const std::shared_ptr<List>& NodeList() { return nodes_; }
 // The Id of the first wrapper that holds a root category; -1 when there is none.
 int32_t TreeId() const {
   // Null wrappers are skipped, and IsRoot has already checked Category, so reading its Id needs
   // no further test. With a leaf first and then a category with Id 7 and ParentId -1, the result
   // is 7.
   for (const auto& n : *nodes_)
     if (n && n->IsRoot()) return n->Category->Id;
   return -1;
  }
  void WriteTo(QuadrinBufferWriter& w) const override { w.Write(*nodes_); }
  void ReadFrom(QuadrinBufferReader& r) override { r.ReadList(*nodes_); }

 private:
  // Created with the record and not reset anywhere in the class, which is why the methods above
  // dereference it without a check.
  std::shared_ptr<List> nodes_ = std::make_shared<List>();
};

class TreeCollection : public QuadrinBufferBase {
public:
 using List = Jaspel::HostList<std::shared_ptr<TreeInfo>>;
 TreeCollection() = default;
 TreeCollection(const TreeCollection& o) : QuadrinBufferBase(o), trees_(std::make_shared<List>(*o.trees_)) {}
 // Copying and assignment follow TreeInfo: a copy gets its own list of the same TreeInfo objects,
 // and assignment refills the existing list.
 TreeCollection& operator=(const TreeCollection& o) {
   if (this != &o) *trees_ = *o.trees_;
   return *this;
 }
 const std::shared_ptr<List>& TreeList() { return trees_; }
 void WriteTo(QuadrinBufferWriter& w) const override { w.Write(*trees_); }
 void ReadFrom(QuadrinBufferReader& r) override { r.ReadList(*trees_); }

private:
 std::shared_ptr<List> trees_ = std::make_shared<List>();
};

class DirAccountInfo : public QuadrinBufferBase {
public:
  std::string openid;
  int32_t tree_id = 0, leaf_id = 0;
  // Signed, whereas the matching fields of ZonmapRoleInfo are uint64_t.
  int64_t login_time = 0, role_id = 0;
  int32_t role_level = 0;
  std::string role_name, user_data;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(openid);
    w.Write(tree_id);
    w.Write(leaf_id);
    w.Write(login_time);
    w.Write(role_id);
    w.Write(role_level);
    w.Write(role_name);
    w.Write(user_data);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(openid);
    r.Read(tree_id);
    r.Read(leaf_id);
    r.Read(login_time);
    r.Read(role_id);
    r.Read(role_level);
    r.Read(role_name);
    r.Read(user_data);
  }
};

class DirAccountInfoList : public QuadrinBufferBase {
public:
  Jaspel::HostList<std::shared_ptr<DirAccountInfo>> AccountInfos;  // scripts read and grow it in place
  void WriteTo(QuadrinBufferWriter& w) const override { w.Write(AccountInfos); }
  void ReadFrom(QuadrinBufferReader& r) override { r.ReadList(AccountInfos); }
};

class OpenIdList : public QuadrinBufferBase {
public:
  Jaspel::TextList openIds;
  void WriteTo(QuadrinBufferWriter& w) const override { w.Write(openIds); }
  void ReadFrom(QuadrinBufferReader& r) override { r.ReadList(openIds); }
};

using QueryAllHandler = ConnectorEvent<std::shared_ptr<Result>, std::shared_ptr<TreeCollection>>;
using QueryTreeHandler = ConnectorEvent<std::shared_ptr<Result>, std::shared_ptr<TreeInfo>>;
using QueryLeafHandler = ConnectorEvent<std::shared_ptr<Result>, std::shared_ptr<NodeWrapper>>;
using GetAccountBatchHandler = ConnectorEvent<std::shared_ptr<Result>, std::shared_ptr<DirAccountInfoList>>;

class IZonmap {
public:
  virtual ~IZonmap() = default;
  // The events are public members of the interface, so code that holds just an IZonmap can
  // subscribe. For a failed query the second argument is null.
  QueryAllHandler QueryAllEvent;
  QueryTreeHandler QueryTreeEvent;
  QueryLeafHandler QueryLeafEvent;
  GetAccountBatchHandler GetAccountBatchEvent;

  virtual bool Initialize(const ZonmapInitInfo* initInfo) = 0;
  // The returned number is what the native call reports about the request; the tree itself comes
  // through QueryTreeEvent.
  virtual int32_t QueryTree(int32_t treeId) = 0;
  virtual int32_t QueryLeaf(int32_t treeId, int32_t leafId) = 0;
  virtual int32_t GetAccountBatch(int32_t treeId, const OpenIdList* openIds) = 0;
  virtual void Update() = 0;
  virtual bool IsConnected() = 0;
  virtual void Close() = 0;
};

class Zonmap : public QuadrinObject, public IZonmap {
public:
  // The one client, created on first use (main thread).
  static Zonmap& Instance();

  bool Initialize(const ZonmapInitInfo* initInfo) override;
  int32_t QueryAll();
  int32_t QueryTree(int32_t treeId) override;
  int32_t QueryLeaf(int32_t treeId, int32_t leafId) override;
  int32_t GetAccountBatch(int32_t treeId, const OpenIdList* openIds) override;
  void Update() override;
  bool IsConnected() override;
  void Close() override;

  // Joins this class's answer handlers to those of QuadrinObject. The handlers below can stay
  // private because the table is built inside a member function.
  const QuadrinHandlerTable& Handlers() const override;

private:
  void OnQueryAllProc(int32_t error, const Bytes& data);
  void OnQueryTreeProc(int32_t error, const Bytes& data);
  void OnQueryLeafProc(int32_t error, const Bytes& data);
  void OnGetAccountBatch(int32_t error, const Bytes& data);
};

struct ZonmapFactory {
  // Returns the process-wide client on each call, so events subscribed through one reference are
  // shared with those who got theirs elsewhere.
  static IZonmap& CreateInstance() { return Zonmap::Instance(); }
};

}  // namespace Nubrex
