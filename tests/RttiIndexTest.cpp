// The index behind FindType and GetMethod, built from records made at run time: programs of
// many types whose names differ only in the middle, deep hierarchies, many methods. Each lookup is
// checked against the plain search that the lookups are defined by, and its probes are counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AllocationCounter.hpp"
#include "TestUnit.hpp"
#include "invokebench/System.Rtti.Define.hpp"
#include "invokebench/System.Rtti.hpp"
#include "invokebench/detail/RttiPool.hpp"
#include "invokebench/platform/Platform.hpp"

namespace {

using System::PTypeInfo;
using System::TClassRecord;
using System::TModuleInfo;
using System::TTypeInfo;
using System::TTypeKind;
using System::Rtti::TRttiContext;
using System::Rtti::TRttiInstanceType;
using System::Rtti::TRttiMethod;
using System::Rtti::TRttiPool;
using System::Rtti::TRttiType;
using System::TypInfo::TMethodRecord;

// The definition of a name match: equal but for the case of the letters A to Z.
bool SameTextAscii(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return upper(x) == upper(y); });
}

// The first method of the search order (own records, then each ancestor's, nearest first) that
// answers to `name`: what GetMethod is defined to find.
const TRttiMethod* FirstInSearchOrder(const TRttiType& type, std::string_view name) {
  for (const TRttiMethod* method : type.GetMethods()) {
    if (SameTextAscii(method->Name(), name)) return method;
  }
  return nullptr;
}

// Names near `name`: its case variants, a byte of it changed in each place, and longer and
// shorter forms; most answer to nothing, some to other methods.
std::vector<std::string> NamesNear(std::string_view name) {
  std::vector<std::string> near{std::string(name), std::string(name) + "x", ""};
  std::string upper(name);
  std::string lower(name);
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  near.push_back(upper);
  near.push_back(lower);
  if (!name.empty()) near.emplace_back(name.substr(0, name.size() - 1));
  for (std::size_t i = 0; i < name.size(); ++i) {
    std::string flipped(name);
    flipped[i] = static_cast<char>(flipped[i] ^ 0x20);  // the case bit, on letters or not
    near.push_back(flipped);
  }
  return near;
}

// Checks GetMethod against the plain search for every name each class answers to, and names
// near them.
void ExpectLookupsMatchTheSearchOrder(const TRttiType& type) {
  for (const TRttiMethod* method : type.GetMethods()) {
    for (const std::string& name : NamesNear(method->Name())) {
      SCOPED_TRACE(std::string(type.QualifiedName()) + " " + name);
      EXPECT_EQ(type.GetMethod(name).Get(), FirstInSearchOrder(type, name));
    }
  }
}

TEST(IndexTest, GetMethodOfEveryRecordedClassIsTheFirstMatchOfTheSearchOrder) {
  for (const TRttiType* type : TRttiContext::Create().GetTypes()) {
    if (type->IsInstance()) ExpectLookupsMatchTheSearchOrder(*type);
  }
}

// Records made at run time: types with no class (cheap in numbers) and classes with methods
// copied from a real record, renamed.
class TRecords {
 public:
  explicit TRecords(std::size_t capacity) {
    // addresses must stay put: the records point at each other
    names_.reserve(capacity);
    types_.reserve(capacity);
    classes_.reserve(capacity);
    methods_.reserve(capacity);
  }

  PTypeInfo AddType(std::string name, TTypeKind kind = TTypeKind::tkInteger) {
    names_.push_back(std::move(name));
    types_.push_back(TTypeInfo{kind, names_.back(), "Gen.Orders", nullptr});
    handles_.push_back(&types_.back());
    return &types_.back();
  }

  // A class named `name` deriving from `parent`, with methods of the given names.
  TTypeInfo* AddClass(std::string name, System::TClass parent,
                      const std::vector<std::string>& methodNames) {
    const TMethodRecord& model =
        *TRttiContext::Create().FindType("TestUnit.TAnimal")->GetMethod("Speak")->Handle();
    methods_.emplace_back();
    std::vector<TMethodRecord>& methods = methods_.back();
    for (const std::string& methodName : methodNames) {
      names_.push_back(methodName);
      methods.push_back(model);
      methods.back().Name = names_.back();
    }
    auto* type = const_cast<TTypeInfo*>(AddType(std::move(name), TTypeKind::tkClass));
    classes_.push_back(TClassRecord{type, parent, 0, nullptr, nullptr, methods});
    type->ClassType = &classes_.back();
    return type;
  }

  TModuleInfo Module() const { return TModuleInfo{"Gen.Orders", nullptr, nullptr, handles_}; }

 private:
  std::vector<std::string> names_;
  std::vector<TTypeInfo> types_;
  std::vector<TClassRecord> classes_;
  std::vector<std::vector<TMethodRecord>> methods_;
  std::vector<PTypeInfo> handles_;
};

std::string Numbered(const char* format, std::size_t n) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}

TEST(IndexTest, FindTypeProbesFewSlotsWhereNamesDifferOnlyInTheMiddle) {
  constexpr std::size_t kTypes = 20000;
  // the number sits more than sixteen bytes from either end of the qualified name
  constexpr const char* kShape = "TMessaging%05zuOrderReplyToSender";
  constexpr const char* kCaseTwin = "TMessaging%05zuORDERReplyToSender";
  TRecords records(kTypes + 2);
  for (std::size_t i = 0; i < kTypes; ++i) records.AddType(Numbered(kShape, i));
  const TModuleInfo module = records.Module();
  const TModuleInfo* const modules[] = {&module};

  const std::size_t allocationsBefore = TestSupport::AllocationCount();
  const TRttiPool pool(modules);
  const std::size_t allocations = TestSupport::AllocationCount() - allocationsBefore;
  if (TestSupport::CountsAllocations()) {
    // a few blocks and the growth of the lists it builds them from, not one or two per type
    EXPECT_LT(allocations, 80U);
  }

  ASSERT_EQ(pool.TypeCount(), kTypes);
  std::size_t hitProbes = 0;
  std::size_t missProbes = 0;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < kTypes; ++i) {
    const std::string name = "Gen.Orders." + Numbered(kShape, i);
    const TRttiType* type = pool.Find(name);
    ASSERT_NE(type, nullptr) << name;
    EXPECT_EQ(type->QualifiedName(), name);
    const std::string missing = "Gen.Orders." + Numbered(kShape, i + kTypes);
    EXPECT_EQ(pool.Find(missing), nullptr);
    const std::string twin = "Gen.Orders." + Numbered(kCaseTwin, i);
    EXPECT_EQ(pool.Find(twin), nullptr);  // the letter case of a qualified name counts
    hitProbes += pool.FindProbes(name);
    missProbes += pool.FindProbes(missing);
    longest = std::max({longest, pool.FindProbes(name), pool.FindProbes(missing)});
  }
  // at most half full: 1.5 probes for a hit and 2.5 for a miss on average, a few dozen at worst
  EXPECT_LT(hitProbes, 2 * kTypes);
  EXPECT_LT(missProbes, 3 * kTypes);
  EXPECT_LE(longest, 40U);
  // the room of a class's object for each type listed (136 bytes on a 64-bit target, with its
  // tables of methods, fields and properties), its name (44, in blocks that grow twofold), its
  // place in the list (8) and in the two tables (8 bytes a slot, 2 to 4 slots a type in each):
  // 280 bytes a type at the most here
  EXPECT_LT(pool.HeapBytes(), 280 * kTypes);
}

// An index of a large program takes its large blocks from the system's pages and gives them
// all back when it goes; what it counts as its own memory is what it holds.
TEST(IndexTest, ALargeIndexGivesBackThePagesItTakes) {
  constexpr std::size_t kTypes = 30000;
  TRecords records(kTypes);
  for (std::size_t i = 0; i < kTypes; ++i) records.AddType(Numbered("TMessage%05zuReply", i));
  const TModuleInfo module = records.Module();
  const TModuleInfo* const modules[] = {&module};
  const std::size_t before = System::Platform::PagesInUse();
  {
    const TRttiPool pool(modules);
    const std::size_t pages = System::Platform::PagesInUse() - before;
    EXPECT_GE(pages, System::Rtti::detail::kPagesFrom);  // its block of objects, at least
    EXPECT_LE(pages, pool.HeapBytes() + 65536);          // whole pages of what it counts
    EXPECT_EQ(pool.Find("Gen.Orders.TMessage29999Reply")->QualifiedName(),
              "Gen.Orders.TMessage29999Reply");
  }
  EXPECT_EQ(System::Platform::PagesInUse(), before);
}

// A chain of classes that each override the same methods answers to those names alone at every
// depth: each class's table is sized, and its room set aside, for them, not for every method of
// its ancestors (which would grow with the square of the depth).
TEST(IndexTest, TablesOfAChainOfOverridesStaySmallAtEveryDepth) {
  constexpr std::size_t kDepth = 40;
  constexpr std::size_t kMethods = 10;
  const auto build = [](std::size_t methods) {
    auto records = std::make_unique<TRecords>(kDepth * (kMethods + 1));  // names and types
    System::TClass parent = System::ClassRef<System::TObject>;
    const TTypeInfo* leaf = nullptr;
    for (std::size_t level = 0; level < kDepth; ++level) {
      std::vector<std::string> names;
      for (std::size_t j = 0; j < methods; ++j) names.push_back(Numbered("Handle%03zu", j));
      leaf = records->AddClass(Numbered("TOverride%03zu", level), parent, names);
      parent = leaf->ClassType;
    }
    return std::make_pair(std::move(records), leaf);
  };
  auto [records, leaf] = build(kMethods);
  auto [bare, bareLeaf] = build(0);
  const TModuleInfo module = records->Module();
  const TModuleInfo bareModule = bare->Module();
  const TModuleInfo* const modules[] = {&module};
  const TModuleInfo* const bareModules[] = {&bareModule};
  const TRttiPool pool(modules);
  const TRttiPool barePool(bareModules);
  // each class: its method objects and their names' tags, and a table of 32 slots for 10 names
  const std::size_t perClass = kMethods * (sizeof(TRttiMethod) + sizeof(std::uint32_t)) +
                               System::Rtti::detail::SlotsFor(kMethods) * sizeof(std::uint32_t);
  EXPECT_LE(pool.HeapBytes() - barePool.HeapBytes(), kDepth * perClass);
  const std::size_t before = pool.FilledBytes();
  ASSERT_NE(pool.Get(leaf)->GetMethod("handle009").Get(), nullptr);
  EXPECT_EQ(pool.Get(leaf)->GetMethod("handle009")->Parent()->Handle(), leaf);
  EXPECT_LE(pool.FilledBytes() - before, (kDepth + 1) * perClass);    // TObject's methods too
  EXPECT_EQ(pool.Get(leaf)->GetMethods("Handle000").size(), kDepth);  // one of each class
}

TEST(IndexTest, GetMethodProbesFewSlotsAtAnyDepthAndWidth) {
  constexpr std::size_t kDepth = 16;
  constexpr std::size_t kWide = 100;
  TRecords records(kDepth + 4 + 8 * kWide);
  // a chain of 17 classes; every level repeats a name of its ancestors' in another case
  System::TClass parent = System::ClassRef<System::TObject>;
  std::vector<const TTypeInfo*> chain;
  for (std::size_t level = 0; level <= kDepth; ++level) {
    std::vector<std::string> names;
    for (std::size_t j = 0; j < 10; ++j)
      names.push_back(Numbered("HandleLevel%02zu", level) + Numbered("Order%03zuReply", j));
    names.push_back(level % 2 == 0 ? "HandleShared" : "HANDLESHARED");
    const TTypeInfo* type = records.AddClass(Numbered("TChain%02zu", level), parent, names);
    chain.push_back(type);
    parent = type->ClassType;
  }
  // one class of 100 methods, every tenth a case twin of the one before
  std::vector<std::string> wide;
  for (std::size_t j = 0; j < kWide; ++j) {
    wide.push_back(j % 10 == 1 ? Numbered("HANDLEORDER%03zuREPLY", j - 1)
                               : Numbered("HandleOrder%03zuReply", j));
  }
  const TTypeInfo* wideType = records.AddClass("TWide", System::ClassRef<System::TObject>, wide);
  const TModuleInfo module = records.Module();
  const TModuleInfo* const modules[] = {&module};
  const TRttiPool pool(modules);

  const TRttiType* leaf = pool.Get(chain.back());
  const TRttiType* root = pool.Get(chain.front());
  ASSERT_NE(leaf, nullptr);
  ExpectLookupsMatchTheSearchOrder(*leaf);
  ExpectLookupsMatchTheSearchOrder(*pool.Get(chain[kDepth / 2]));
  ExpectLookupsMatchTheSearchOrder(*pool.Get(wideType));

  // the nearest of the repeated names wins; the root-most method is found from the leaf
  EXPECT_EQ(leaf->GetMethod("handleshared")->Parent(), leaf);
  EXPECT_EQ(leaf->GetMethod("HandleLevel00Order009Reply")->Parent(), root);
  EXPECT_EQ(pool.Get(wideType)->GetMethod("handleorder000reply")->Name(), "HandleOrder000Reply");

  // a lookup reads a few slots, however deep the method or wide the class
  for (const TRttiType* type : {leaf, pool.Get(wideType)}) {
    for (const TRttiMethod* method : type->GetMethods()) {
      EXPECT_LE(TRttiPool::MemberProbes(*type, method->Name()), 16U) << method->Name();
    }
    EXPECT_LE(TRttiPool::MemberProbes(*type, "HandleOrder100Reply"), 16U);
  }
  EXPECT_EQ(TRttiPool::MemberProbes(*pool.Get(&System::TypInfo::IntegerType), "Create"), 0U);
}

// A class's method objects and table of names are built at the first look at its methods (a
// lookup, GetDeclaredMethods, GetMethods), with its ancestors' and nobody else's, into room set
// aside when the index was built: the first look allocates nothing and finds what any later one
// does.
TEST(IndexTest, AClassMethodsAreBuiltAtTheFirstLookAtThem) {
  TRecords records(16);
  const TTypeInfo* root =
      records.AddClass("TRoot", System::ClassRef<System::TObject>, {"Handle", "Reply", "Close"});
  const TTypeInfo* middle = records.AddClass("TMiddle", root->ClassType, {});
  const TTypeInfo* leaf = records.AddClass("TLeaf", middle->ClassType, {"HANDLE", "Open"});
  const TTypeInfo* other =
      records.AddClass("TOther", System::ClassRef<System::TObject>, {"Handle", "Send"});
  const TModuleInfo module = records.Module();
  const TModuleInfo* const modules[] = {&module};
  const TRttiPool pool(modules);
  const std::size_t heap = pool.HeapBytes();
  const std::size_t filled = pool.FilledBytes();
  EXPECT_LT(filled, heap);  // room set aside for every class's methods, none filled

  const std::size_t allocationsBefore = TestSupport::AllocationCount();
  const TRttiMethod* close = pool.Get(leaf)->GetMethod("close").Get();
  const TRttiMethod* handle = pool.Get(leaf)->GetMethod("handle").Get();
  if (TestSupport::CountsAllocations()) {
    EXPECT_EQ(TestSupport::AllocationCount(), allocationsBefore);
  }
  ASSERT_NE(close, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(close->Parent()->Handle(), root);
  EXPECT_EQ(handle->Parent()->Handle(), leaf);  // the nearest of the two
  EXPECT_EQ(handle->Name(), "HANDLE");
  const std::size_t leafFilled = pool.FilledBytes();
  EXPECT_GT(leafFilled, filled);
  // the same objects at every later look, from the class or from its ancestors
  EXPECT_EQ(pool.Get(leaf)->GetMethod("CLOSE").Get(), close);
  EXPECT_EQ(pool.Get(root)->GetMethod("Close").Get(), close);
  EXPECT_EQ(pool.Get(middle)->GetMethod("handle").Get(), pool.Get(root)->GetMethod("Handle").Get());
  EXPECT_EQ(&pool.Get(root)->AsInstance()->GetDeclaredMethods()[2], close);
  EXPECT_EQ(pool.FilledBytes(), leafFilled);  // the chain was built whole at the first look

  // a class not in the chain is built at its own first look, the last to be; then every byte
  // set aside is filled, and no more than that was set aside
  EXPECT_EQ(pool.Get(other)->AsInstance()->GetDeclaredMethods().size(), 2U);
  EXPECT_EQ(pool.FilledBytes(), heap);
  EXPECT_EQ(pool.HeapBytes(), heap);
  for (const TRttiType* type : pool.Types()) ExpectLookupsMatchTheSearchOrder(*type);
}

// Two names of the shape `format` (a number in it) of one key: the first pair that a search over
// the numbers finds, or none.
template <class TKey>
std::pair<std::string, std::string> PairSharing(const char* format, TKey key) {
  std::unordered_map<std::uint32_t, std::size_t> seen;
  for (std::size_t n = 0; n < (std::size_t{1} << 22); ++n) {
    const auto [it, added] = seen.emplace(key(Numbered(format, n)), n);
    if (!added) return {Numbered(format, it->second), Numbered(format, n)};
  }
  return {};
}

// A probe rules slots out by the tag they keep, then compares the name: two names that share a
// tag are told apart by the name alone. FindType's table keeps a name's whole tag, so the pair is
// two qualified names of one tag, found by search; one on record, the other must miss.
TEST(IndexTest, FindTypeTellsApartTwoNamesOfOneTag) {
  using System::Rtti::detail::NameTag;
  const auto [recorded, other] = PairSharing("Gen.Orders.TCollision%07zu",
                                             [](const std::string& name) { return NameTag(name); });
  ASSERT_FALSE(recorded.empty()) << "no two names share a tag among the 4 million tried";
  ASSERT_NE(recorded, other);
  ASSERT_EQ(NameTag(recorded), NameTag(other));
  TRecords records(4);
  records.AddType(recorded.substr(std::string_view("Gen.Orders.").size()));
  const TModuleInfo module = records.Module();
  const TModuleInfo* const modules[] = {&module};
  const TRttiPool pool(modules);
  ASSERT_NE(pool.Find(recorded), nullptr);
  EXPECT_EQ(pool.Find(recorded)->QualifiedName(), recorded);
  EXPECT_EQ(pool.Find(other), nullptr) << other << " answered for " << recorded;
}

// The same for a class's table of method names, whose slot keeps only the high byte of a name's
// tag (TMemberSlot) and whose home slot is the tag's low bits: the other name shares both with
// the method on record, so that its probe reads the method's slot and must compare the names.
TEST(IndexTest, GetMethodTellsApartTwoNamesOfOneSlotAndTagByte) {
  using System::Rtti::detail::FoldedNameTag;
  using System::Rtti::detail::SlotsFor;
  using System::Rtti::detail::TMemberSlot;
  // the class answers to its one method and TObject's
  const std::size_t mask = SlotsFor(1 + System::Rtti::RootMethods().size()) - 1;
  const auto slotAndByte = [mask](const std::string& name) {
    const std::uint32_t tag = FoldedNameTag(name);
    return (tag >> TMemberSlot::kMemberBits << TMemberSlot::kMemberBits) |
           static_cast<std::uint32_t>(tag & mask);
  };
  const auto [recorded, other] = PairSharing("HandleOrder%05zuReply", slotAndByte);
  ASSERT_FALSE(recorded.empty());
  ASSERT_FALSE(SameTextAscii(recorded, other));
  TRecords records(4);
  const TTypeInfo* type =
      records.AddClass("TCollisions", System::ClassRef<System::TObject>, {recorded});
  const TModuleInfo module = records.Module();
  const TModuleInfo* const modules[] = {&module};
  const TRttiPool pool(modules);
  const TRttiType& cls = *pool.Get(type);
  ASSERT_NE(cls.GetMethod(recorded).Get(), nullptr);
  EXPECT_EQ(cls.GetMethod(recorded)->Name(), recorded);
  // the other's probe reads the slot of the method on record, then an empty one at the least
  EXPECT_GE(TRttiPool::MemberProbes(cls, other), 2U) << "the pair does not share a slot";
  EXPECT_EQ(cls.GetMethod(other).Get(), nullptr) << other << " answered for " << recorded;
  ExpectLookupsMatchTheSearchOrder(cls);
}

TEST(IndexTest, EveryTypeOfAnIndexIsFoundByNameAndHandle) {
  TRecords records(64);
  records.AddType("TMessage00001Reply");
  records.AddType("TMessage00001REPLY");  // a case twin is a type of its own
  records.AddType("TMassage00001Reply");
  records.AddClass("TOrder", System::ClassRef<TestUnit::TDog>, {"Speak"});
  const TModuleInfo module = records.Module();
  const TModuleInfo* const modules[] = {&module};
  const TRttiPool pool(modules);
  // the three, the class, and what it reaches: ancestors, parameter and result types
  std::vector<std::string_view> names;
  for (const TRttiType* type : pool.Types()) names.push_back(type->QualifiedName());
  const std::vector<std::string_view> expected = {"Gen.Orders.TMassage00001Reply",
                                                  "Gen.Orders.TMessage00001REPLY",
                                                  "Gen.Orders.TMessage00001Reply",
                                                  "Gen.Orders.TOrder",
                                                  "System.Boolean",
                                                  "System.Double",
                                                  "System.Int64",
                                                  "System.Integer",
                                                  "System.TClass",
                                                  "System.TObject",
                                                  "TestUnit.TAnimal",
                                                  "TestUnit.TDog"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(pool.TypeCount(), expected.size());
  for (const TRttiType* type : pool.Types()) {
    EXPECT_EQ(pool.Find(type->QualifiedName()), type);
    EXPECT_EQ(pool.Get(type->Handle()), type);
  }
  const TRttiType* order = pool.Find("Gen.Orders.TOrder");
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->GetMethod("speak")->Parent(), order);
  EXPECT_EQ(order->GetMethod("fetch")->Parent()->Name(), "TDog");
  EXPECT_EQ(order->AsInstance()->BaseType()->QualifiedName(), "TestUnit.TDog");
  EXPECT_EQ(pool.Get(&TestUnit::TStone::ClassDefinition.Type), nullptr);  // not reached
  // a record that holds its qualified name is named by it; one that does not by the two joined
  const std::string_view dog = TestUnit::TDog::ClassDefinition.Type.QualifiedName;
  EXPECT_EQ(pool.Find("TestUnit.TDog")->QualifiedName().data(), dog.data());
  EXPECT_EQ(order->Handle()->QualifiedName, "");
  EXPECT_EQ(order->Name(), "TOrder");
}

}  // namespace
