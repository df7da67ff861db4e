// The first use of the reflection facility from several threads at once. A program of its own, so
// that nothing has used the registry before the threads start; run it under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CoolUnit.hpp"
#include "TestProgram.hpp"
#include "TestUnit.hpp"
#include "invokebench/System.Rtti.hpp"
#include "invokebench/detail/RttiPool.hpp"

namespace {

using System::Integer;
using System::Rtti::TRttiContext;
using System::Rtti::TValue;

constexpr int kThreads = 8;

// Runs body(0) to body(kThreads - 1), each on a thread of its own, all started together so that
// they ask at once; returns when all are done.
void RunTogether(const std::function<void(int)>& body) {
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      body(t);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

TEST(ThreadTest, FirstUseFromManyThreadsAtOnce) {
  std::atomic<long long> total{0};
  // every thread asks before the index exists
  RunTogether([&](int t) {
    const TRttiContext context = TRttiContext::Create();
    const auto* cool = context.FindType("CoolUnit.TCoolClass")->AsInstance();
    System::TObject* instance =
        cool->GetMethod("Create")->Invoke(cool->MetaclassType(), {}).AsObject();
    const auto& foo = *cool->GetMethod("foo");
    long long sum = 0;
    for (Integer i = 0; i < 1000; ++i) {
      sum += foo.Invoke(instance, {TValue::From(i), TValue::From(t)}).AsInteger();
    }
    TestUnit::TPuppy* puppy = System::New<TestUnit::TPuppy>();
    sum += context.FindType("TestUnit.TPuppy")->GetMethod("Legs")->Invoke(puppy, {}).AsInteger();
    puppy->Free();
    instance->Free();
    total += sum;
  });
  // each thread: sum of i over 0..999, plus 1000 t, plus 4 legs
  long long expected = 0;
  for (int t = 0; t < kThreads; ++t) expected += 499'500 + 1000LL * t + 4;
  EXPECT_EQ(total.load(), expected);
}

// Each class's methods are built at the first look at them: threads that look at the same
// classes at once, each in an order of its own, all find what one thread alone finds.
TEST(ThreadTest, FirstLookAtAClassMethodsFromManyThreadsAtOnce) {
  const System::TModuleInfo* const modules[] = {&TestUnit::Module, &CoolUnit::Module};
  const System::Rtti::TRttiPool expected(modules);
  const System::Rtti::TRttiPool pool(modules);
  // what each class answers to each name of its methods, by name, read from the first index
  std::vector<std::pair<const System::Rtti::TRttiType*, std::vector<std::string>>> classes;
  for (const System::Rtti::TRttiType* type : expected.Types()) {
    if (!type->IsInstance()) continue;
    std::vector<std::string> answers;
    for (const System::Rtti::TRttiMethod* method : type->GetMethods()) {
      const auto found = type->GetMethod(method->Name());
      answers.push_back(std::string(found->Parent()->Name()) + "." + std::string(found->Name()));
    }
    classes.emplace_back(pool.Find(type->QualifiedName()), std::move(answers));
  }
  ASSERT_GE(classes.size(), 6U);

  std::atomic<int> wrong{0};
  RunTogether([&](int t) {
    for (std::size_t k = 0; k < classes.size(); ++k) {
      // even threads from the first class on, odd ones from the last
      const auto& [type, answers] = classes[t % 2 == 0 ? k : classes.size() - 1 - k];
      const std::vector<const System::Rtti::TRttiMethod*> methods = type->GetMethods();
      if (methods.size() != answers.size()) {
        ++wrong;
        continue;
      }
      for (std::size_t m = 0; m < methods.size(); ++m) {
        const auto found = type->GetMethod(methods[m]->Name());
        if (!found ||
            std::string(found->Parent()->Name()) + "." + std::string(found->Name()) != answers[m])
          ++wrong;
      }
    }
  });
  EXPECT_EQ(wrong.load(), 0);
}

// What an index holds may be asked while another thread asks for its first list of types, which
// is sorted then: each count is one of the two, before the list or after it, and ThreadSanitizer
// sees no race between the count and the sorting.
TEST(ThreadTest, HeapBytesWhileTheFirstListOfTypesIsSorted) {
  const System::TModuleInfo* const modules[] = {&TestUnit::Module, &CoolUnit::Module};
  const System::Rtti::TRttiPool pool(modules);
  // the index's bytes (even threads) and those it has filled (odd ones), before the list
  const std::size_t before[2] = {pool.HeapBytes(), pool.FilledBytes()};
  const std::size_t list = pool.TypeCount() * sizeof(const System::Rtti::TRttiType*);
  std::atomic<bool> sorted{false};
  std::atomic<int> wrong{0};
  RunTogether([&](int t) {
    if (t == 0) {
      if (pool.Types().size() != pool.TypeCount()) ++wrong;
      sorted = true;
      return;
    }
    // until the list is there, and a while after
    for (int after = 0; after < 100; after += sorted ? 1 : 0) {
      const std::size_t bytes = t % 2 == 0 ? pool.HeapBytes() : pool.FilledBytes();
      const std::size_t was = before[t % 2];
      if (bytes != was && bytes < was + list) ++wrong;
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(pool.HeapBytes(), before[0] + list);
}

// A String's block is shared by the copies of its TValue: copies made and dropped on many threads
// at once count it right, so that the last drop frees it and none before (under ThreadSanitizer,
// and LeakSanitizer or valgrind for the free).
TEST(ThreadTest, StringCopiesFromManyThreadsAtOnce) {
  const std::string text(100, 's');
  TValue shared = TValue::From(text);
  std::vector<std::vector<TValue>> kept(kThreads);
  std::atomic<int> wrong{0};
  RunTogether([&](int t) {
    for (int i = 0; i < 10'000; ++i) {
      TValue copy = shared;  // NOLINT(performance-unnecessary-copy-initialization)
      TValue moved = std::move(copy);
      if (moved.AsType<std::string_view>().size() != text.size()) ++wrong;
      if (i % 100 == 0) kept[static_cast<std::size_t>(t)].push_back(moved);
    }
  });
  shared = TValue::From(0);  // the threads' kept copies hold the block now
  for (const auto& copies : kept) {
    for (const TValue& copy : copies) {
      if (copy.AsType<std::string_view>() != text) ++wrong;
    }
  }
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

int main(int argc, char** argv) { return TestSupport::RunTestProgram(argc, argv); }
