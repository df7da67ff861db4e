#include "invokebench/System.Rtti.Define.hpp"

namespace System::Rtti {

namespace {

// The code of TObject's methods on record, in the register convention of code entries.
RTL_REGISTER TObject* Create(TClass classRef) { return classRef->Create(); }
RTL_REGISTER TClass ClassType(TObject* self) { return self->ClassType(); }
RTL_REGISTER Boolean InheritsFrom(TObject* self, TClass ancestor) {
  return self->InheritsFrom(ancestor);
}

constexpr detail::TMemberList kRootList{
    Constructor<&Create>("Create"),
    MethodFunction<&ClassType>("ClassType"),
    MethodFunction<&InheritsFrom>("InheritsFrom", "AClass"),
};
constinit const detail::TMembersFor<std::remove_const_t<decltype(kRootList)>>::TType kRootMembers =
    detail::BuildMembers<TObject>(kRootList, kRootMembers);

}  // namespace

std::span<const TMethodRecord> RootMethods() noexcept { return kRootMembers.Methods; }

}  // namespace System::Rtti
