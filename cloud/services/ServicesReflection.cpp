// The login queue and the server directory as scripts reach them through the reflection path.
#include <memory>

#include "cloud/connector/ConnectorTypes.h"
#include "cloud/services/QueueService.h"
#include "cloud/services/Zonmap.h"
#include "core/binding/Binder.h"
#include "core/binding/HostListMembers.h"

// Each registration pairs a C++ type with the dotted name it has for scripts. A third argument
// gives the interface or base class it is registered with, as for QueueService, LeafNode and
// Zonmap. Members are listed apart from the names, in the JASPEL_REFLECT blocks further down.
JASPEL_ENUM(Nubrex::QueueStatusType, "Nubrex.QueueStatusType");
JASPEL_ENUM(Nubrex::ChannelType, "Nubrex.ChannelType");
JASPEL_ENUM(Nubrex::TokenType, "Nubrex.TokenType");
JASPEL_CLASS(Nubrex::QueueInitInfo, "Nubrex.QueueInitInfo");
JASPEL_CLASS(Nubrex::QueueStatusInfo, "Nubrex.QueueStatusInfo");
JASPEL_CLASS(Nubrex::QueueFinishedInfo, "Nubrex.QueueFinishedInfo");
JASPEL_CLASS(Nubrex::Token, "Nubrex.Token");
JASPEL_CLASS(Nubrex::WaitingInfo, "Nubrex.WaitingInfo");
JASPEL_INTERFACE(Nubrex::IQueueService, "Nubrex.IQueueService");
JASPEL_CLASS(Nubrex::QueueService, "Nubrex.QueueService", Nubrex::IQueueService);
JASPEL_CLASS(Nubrex::QueueServiceFactory, "Nubrex.QueueServiceFactory");
JASPEL_ENUM(Nubrex::TreeNodeType, "Nubrex.TreeNodeType");
JASPEL_ENUM(Nubrex::TreeNodeTag, "Nubrex.TreeNodeTag");
JASPEL_ENUM(Nubrex::TreeNodeFlag, "Nubrex.TreeNodeFlag");
JASPEL_CLASS(Nubrex::ZonmapType, "Nubrex.ZonmapType");
JASPEL_CLASS(Nubrex::ZonmapInitInfo, "Nubrex.ZonmapInitInfo");
JASPEL_CLASS(Nubrex::ZonmapCustomData, "Nubrex.ZonmapCustomData");
JASPEL_CLASS(Nubrex::ZonmapRoleInfo, "Nubrex.ZonmapRoleInfo");
// The name follows the .NET form for a closed generic: the backtick and 1 give the number of type
// arguments, and the brackets hold the element's name, spelled as in the element's own
// registration above.
JASPEL_HOST_LIST(Jaspel::HostList<std::shared_ptr<Nubrex::ZonmapRoleInfo>>,
                 "System.Collections.Generic.List`1[Nubrex.ZonmapRoleInfo]");
JASPEL_CLASS(Nubrex::ZonmapRoleCollection, "Nubrex.ZonmapRoleCollection");
JASPEL_CLASS(Nubrex::TreeNodeBase, "Nubrex.TreeNodeBase");
// The base has to be named here because the member list of CategoryNode below adds nothing but a
// constructor; Id, ParentId, Name and the rest are listed on TreeNodeBase alone.
JASPEL_CLASS(Nubrex::CategoryNode, "Nubrex.CategoryNode", Nubrex::TreeNodeBase);
JASPEL_CLASS(Nubrex::LeafNode, "Nubrex.LeafNode", Nubrex::TreeNodeBase);
JASPEL_CLASS(Nubrex::NodeWrapper, "Nubrex.NodeWrapper");
JASPEL_CLASS(Nubrex::TreeInfo, "Nubrex.TreeInfo");
// TreeInfo::List holds shared pointers to NodeWrapper, so the element in the brackets is
// NodeWrapper, not TreeInfo. The list of TreeInfo objects belongs to TreeCollection, two lines
// down.
JASPEL_HOST_LIST(Nubrex::TreeInfo::List, "System.Collections.Generic.List`1[Nubrex.NodeWrapper]");
JASPEL_CLASS(Nubrex::TreeCollection, "Nubrex.TreeCollection");
JASPEL_HOST_LIST(Nubrex::TreeCollection::List, "System.Collections.Generic.List`1[Nubrex.TreeInfo]");
JASPEL_CLASS(Nubrex::DirAccountInfo, "Nubrex.DirAccountInfo");
JASPEL_HOST_LIST(Jaspel::HostList<std::shared_ptr<Nubrex::DirAccountInfo>>,
                 "System.Collections.Generic.List`1[Nubrex.DirAccountInfo]");
JASPEL_CLASS(Nubrex::DirAccountInfoList, "Nubrex.DirAccountInfoList");
JASPEL_CLASS(Nubrex::OpenIdList, "Nubrex.OpenIdList");
JASPEL_INTERFACE(Nubrex::IZonmap, "Nubrex.IZonmap");
JASPEL_CLASS(Nubrex::Zonmap, "Nubrex.Zonmap", Nubrex::IZonmap);
JASPEL_CLASS(Nubrex::ZonmapFactory, "Nubrex.ZonmapFactory");

using namespace Jaspel::bind;
using namespace Nubrex;

// Builds the script name and the value from one token, so they cannot drift apart: VALUE(Hot)
// becomes .constant("Hot", E::Hot). It begins with a dot to continue the Class chain, and it needs
// a local alias E in the block that uses it.
#define VALUE(NAME) .constant(#NAME, E::NAME)
JASPEL_REFLECT(QueueStatusType) {
    using E = QueueStatusType;
    return Class<E>() VALUE(Invalid) VALUE(JoinQueue) VALUE(ExitQueue) VALUE(Status);
}
JASPEL_REFLECT(ChannelType) {
    using E = ChannelType;
    return Class<E>() VALUE(None) VALUE(Drovel) VALUE(Lumio) VALUE(Marrek) VALUE(Zuno) VALUE(Guest) VALUE(Facebook)
        VALUE(GameCenter) VALUE(GooglePlay) VALUE(Twitter) VALUE(Garena) VALUE(Line) VALUE(Apple);
}
JASPEL_REFLECT(TokenType) {
    using E = TokenType;
    return Class<E>() VALUE(None) VALUE(Access) VALUE(Refresh) VALUE(Pay) VALUE(Pf) VALUE(PfKey);
}
JASPEL_REFLECT(TreeNodeType) {
    using E = TreeNodeType;
    return Class<E>() VALUE(Category) VALUE(Leaf);
}
JASPEL_REFLECT(TreeNodeTag) {
    using E = TreeNodeTag;
    // These are single bits, while a node's Tag is a plain int32_t that may hold several of them
    // at once. Test a Tag bit by bit instead of comparing it with one constant.
    return Class<E>() VALUE(Hot) VALUE(Recommend) VALUE(New) VALUE(Limited) VALUE(Experience);
}
JASPEL_REFLECT(TreeNodeFlag) {
    using E = TreeNodeFlag;
    // Flag bits belong to LeafNode::Flag and not to Tag. The ranges meet at 16, which is Heavy
    // here but Experience in TreeNodeTag, so the two sets of constants cannot be swapped.
    return Class<E>() VALUE(Heavy) VALUE(Crown) VALUE(Fine) VALUE(Unavailable);
}
JASPEL_REFLECT(ZonmapType) {
    using E = ZonmapType;
    // ZonmapType is a struct of int32_t constants and not an enum, hence noConstructor: there is
    // nothing in an instance to use. The values fit the int32_t field of the same name in
    // ZonmapInitInfo.
    return Class<E>().noConstructor() VALUE(None) VALUE(Gravon) VALUE(UA);
}
#undef VALUE


JASPEL_REFLECT(QueueInitInfo) {
    using I = QueueInitInfo;
    // Constructible because a script fills one in and passes it to Initialize. The quoted names
    // are typed by hand here, unlike the enum constants, so renaming a C++ member does not rename
    // what scripts see.
    return Class<I>().ctor<>().field("Url", &I::Url).field("AppId", &I::AppId).field("OpenId", &I::OpenId)
        .field("Token", &I::Token).field("AuthType", &I::AuthType).field("Channel", &I::Channel)
        .field("EnableManualUpdate", &I::EnableManualUpdate);
}
JASPEL_REFLECT(QueueStatusInfo) {
    using I = QueueStatusInfo;
    return Class<I>().ctor<>().field("Type", &I::Type).field("ErrCode", &I::ErrCode).field("ErrMsg", &I::ErrMsg)
        .field("CurPosition", &I::CurPosition).field("TotalCount", &I::TotalCount).field("EstimatedTime", &I::EstimatedTime);
}
JASPEL_REFLECT(QueueFinishedInfo) {
    using I = QueueFinishedInfo;
    // I::Token names this record's own member; the qualifier keeps it apart from the class
    // Nubrex::Token, which is reflected just below.
    return Class<I>().ctor<>().field("ErrCode", &I::ErrCode).field("ErrMsg", &I::ErrMsg).field("Token", &I::Token)
        .field("PassTime", &I::PassTime).field("JoinTime", &I::JoinTime);
}
JASPEL_REFLECT(Token) {
    return Class<Token>().ctor<>().field("Type", &Token::Type).field("Value", &Token::Value).field("Expire", &Token::Expire);
}
JASPEL_REFLECT(WaitingInfo) {
    using I = WaitingInfo;
    return Class<I>().ctor<>().field("Position", &I::Position).field("QueueLen", &I::QueueLen).field("EstimateTime", &I::EstimateTime);
}

// Lists the members that the interface and the concrete service have in common, so both offer
// scripts the same names and argument names. The builder is taken and returned by value category,
// which lets the caller append members of its own to the result.
template <class C>
Class<C> QueueMembers(Class<C>&& k) {
    // k is an lvalue once it has a name, so std::move is needed to go on chaining from it. The
    // event macros follow with no dot of their own. Unary plus turns each captureless lambda into
    // a plain function pointer. In Initialize the shared_ptr parameter keeps the script's record
    // alive until the call returns, while the service sees a raw pointer that owns nothing.
    return std::move(k) NUBREX_EVENT(QueueStatusEvent) NUBREX_EVENT(QueueFinishedEvent)
        .method("Initialize", member(+[](C* c, std::shared_ptr<QueueInitInfo> i) { return c->Initialize(i.get()); }), {arg("initInfo")})
        .method("JoinQueue", member(+[](C* c, std::string zone, std::string flag) { return c->JoinQueue(zone, flag); }),
                {arg("zoneId"), arg("queflag")})
        .method("ExitQueue", member(+[](C* c) { return c->ExitQueue(); }))
        .method("Update", member(+[](C* c) { c->Update(); }))
        .method("IsServiceEnabled", member(+[](C* c) { return c->IsServiceEnabled(); }));
}
JASPEL_REFLECT(IQueueService) { return QueueMembers(Class<IQueueService>().noConstructor()); }
JASPEL_REFLECT(QueueService) {
    // Instance takes no receiver, so it is a bare function pointer and not wrapped in member(). It
    // yields the address of the service that the C++ accessor returns by reference.
    return QueueMembers(Class<QueueService>().noConstructor())
        .property("Instance", +[] { return &QueueService::Instance(); });
}
JASPEL_REFLECT(QueueServiceFactory) {
    // The C++ factory returns a reference; taking its address hands scripts the service itself and
    // not a copy.
    return Class<QueueServiceFactory>().noConstructor().method("CreateInstance", +[] { return &QueueServiceFactory::CreateInstance(); });
}

JASPEL_REFLECT(ZonmapInitInfo) {
    using I = ZonmapInitInfo;
    // A new object starts with the C++ defaults, such as MaxIdleTime 3 and ZonmapType 0, so a
    // script sets just the fields it wants to differ.
    return Class<I>().ctor<>().field("OpenID", &I::OpenID).field("Url", &I::Url)
        .field("EnableManualUpdate", &I::EnableManualUpdate).field("MaxIdleTime", &I::MaxIdleTime).field("IPs", &I::IPs)
        .field("ZonmapType", &I::ZonmapType);
}
JASPEL_REFLECT(ZonmapCustomData) {
    using D = ZonmapCustomData;
    return Class<D>().ctor<>().field("Attr1", &D::Attr1).field("Attr2", &D::Attr2).field("UserData", &D::UserData);
}
JASPEL_REFLECT(Jaspel::HostList<std::shared_ptr<ZonmapRoleInfo>>) {
    return ListClass<Jaspel::HostList<std::shared_ptr<ZonmapRoleInfo>>>();
}
JASPEL_REFLECT(ZonmapRoleInfo) {
    using R = ZonmapRoleInfo;
    // LastLoginTime and RoleId are unsigned 64-bit here, while login_time and role_id of
    // DirAccountInfo are signed. Code that moves values between the two records has to allow for
    // that.
    return Class<R>().ctor<>().field("OpenId", &R::OpenId).field("TreeId", &R::TreeId).field("LeafId", &R::LeafId)
        .field("LastLoginTime", &R::LastLoginTime).field("RoleId", &R::RoleId).field("RoleLevel", &R::RoleLevel)
        .field("RoleName", &R::RoleName).field("UserData", &R::UserData);
}
JASPEL_REFLECT(ZonmapRoleCollection) {
    return Class<ZonmapRoleCollection>().ctor<>().field("RoleInfos", &ZonmapRoleCollection::RoleInfos);
}
JASPEL_REFLECT(TreeNodeBase) {
    using N = TreeNodeBase;
    // TreeNodeBase has a protected constructor, so scripts create CategoryNode or LeafNode
    // instead. Type is a property over the getter alone, because the node's kind is set by its
    // class or by decoding and not by assignment.
    return Class<N>().noConstructor().field("Id", &N::Id).field("ParentId", &N::ParentId).field("Name", &N::Name)
        .field("Tag", &N::Tag).field("CustomData", &N::CustomData).property("Type", &N::Type)
        .method("IsCategory", &N::IsCategory).method("IsLeaf", &N::IsLeaf).method("IsRoot", &N::IsRoot);
}
JASPEL_REFLECT(CategoryNode) { return Class<CategoryNode>().ctor<>(); }
JASPEL_REFLECT(LeafNode) {
    // Lists what a leaf adds; its Id, ParentId, Name, Tag and CustomData come through the base
    // class named in its registration.
    return Class<LeafNode>().ctor<>().field("Flag", &LeafNode::Flag).field("Url", &LeafNode::Url)
        .field("RoleCollection", &LeafNode::RoleCollection);
}
JASPEL_REFLECT(NodeWrapper) {
    using W = NodeWrapper;
    // Unlike a node's Type, the wrapper's Type is a plain field that selects which node counts. A
    // script that builds a wrapper for a leaf must set Type to 1 as well as Leaf: with Type left
    // at 0, GetNode returns the empty Category and IsLeaf is false.
    return Class<W>().ctor<>().field("Type", &W::Type).field("Category", &W::Category).field("Leaf", &W::Leaf)
        .method("GetNode", &W::GetNode).method("IsCategory", &W::IsCategory).method("IsLeaf", &W::IsLeaf)
        .method("IsRoot", &W::IsRoot);
}
JASPEL_REFLECT(TreeInfo) {
    // TreeId is computed from the nodes on each read, so it has no field. The NodeList lambda
    // returns a copy of the shared pointer, not of the list: the script works on the tree's own
    // list, and that list outlives the TreeInfo for as long as the script holds it.
    return Class<TreeInfo>().ctor<>()
        .property("TreeId", &TreeInfo::TreeId)
        .property("NodeList", member(+[](TreeInfo* t) { return t->NodeList(); }));
}
JASPEL_REFLECT(TreeInfo::List) { return ListClass<TreeInfo::List>(); }
JASPEL_REFLECT(TreeCollection::List) { return ListClass<TreeCollection::List>(); }
JASPEL_REFLECT(TreeCollection) {
    // As with NodeList, the lambda's return type drops the reference, so the script gets a shared
    // owner of the collection's own list.
    return Class<TreeCollection>().ctor<>().property("TreeList", member(+[](TreeCollection* t) { return t->TreeList(); }));
}
JASPEL_REFLECT(DirAccountInfo) {
    using A = DirAccountInfo;
    // These script names keep the lower-case spelling of the C++ members. ZonmapRoleInfo carries
    // similar data as OpenId, TreeId and so on, so a script cannot read both records with the same
    // field names.
    return Class<A>().ctor<>().field("openid", &A::openid).field("tree_id", &A::tree_id).field("leaf_id", &A::leaf_id)
        .field("login_time", &A::login_time).field("role_id", &A::role_id).field("role_level", &A::role_level)
        .field("role_name", &A::role_name).field("user_data", &A::user_data);
}
JASPEL_REFLECT(Jaspel::HostList<std::shared_ptr<DirAccountInfo>>) {
    return ListClass<Jaspel::HostList<std::shared_ptr<DirAccountInfo>>>();
}
JASPEL_REFLECT(DirAccountInfoList) {
    return Class<DirAccountInfoList>().ctor<>().field("AccountInfos", &DirAccountInfoList::AccountInfos);
}
// Constructible because a script builds this list itself and passes it to GetAccountBatch.
JASPEL_REFLECT(OpenIdList) { return Class<OpenIdList>().ctor<>().field("openIds", &OpenIdList::openIds); }

// Lists the members shared by IZonmap and Zonmap. QueryAllEvent is among them although the
// QueryAll call is not: the event is declared on the interface, the call on the concrete class.
template <class C>
Class<C> ZonmapMembers(Class<C>&& k) {
    // Record arguments arrive as shared pointers and go on as raw ones, valid for the length of
    // the call. An empty pointer passes through as null, which Zonmap answers with false from
    // Initialize and -1 from GetAccountBatch.
    return std::move(k) NUBREX_EVENT(QueryAllEvent) NUBREX_EVENT(QueryTreeEvent) NUBREX_EVENT(QueryLeafEvent) NUBREX_EVENT(GetAccountBatchEvent)
        .method("Initialize", member(+[](C* c, std::shared_ptr<ZonmapInitInfo> i) { return c->Initialize(i.get()); }), {arg("initInfo")})
        .method("QueryTree", member(+[](C* c, int32_t tree) { return c->QueryTree(tree); }), {arg("treeId")})
        .method("QueryLeaf", member(+[](C* c, int32_t tree, int32_t leaf) { return c->QueryLeaf(tree, leaf); }),
                {arg("treeId"), arg("leafId")})
        .method("GetAccountBatch",
                member(+[](C* c, int32_t tree, std::shared_ptr<OpenIdList> ids) { return c->GetAccountBatch(tree, ids.get()); }),
                {arg("treeId"), arg("openIds")})
        .method("Update", member(+[](C* c) { c->Update(); }))
        .method("IsConnected", member(+[](C* c) { return c->IsConnected(); }))
        .method("Close", member(+[](C* c) { c->Close(); }));
}
JASPEL_REFLECT(IZonmap) { return ZonmapMembers(Class<IZonmap>().noConstructor()); }
JASPEL_REFLECT(Zonmap) {
    // QueryAll is not part of IZonmap, so it cannot go into ZonmapMembers, whose lambdas must
    // compile for the interface too.
    return ZonmapMembers(Class<Zonmap>().noConstructor())
        .property("Instance", +[] { return &Zonmap::Instance(); })
        .method("QueryAll", &Zonmap::QueryAll);
}
JASPEL_REFLECT(ZonmapFactory) {
    // Despite its name this creates no second client: the factory returns Zonmap::Instance() as an
    // IZonmap, the same object the Instance property gives.
    return Class<ZonmapFactory>().noConstructor().method("CreateInstance", +[] { return &ZonmapFactory::CreateInstance(); });
}
