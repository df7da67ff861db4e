// The first use of the reflection facility from several threads at once. A program of its own, so
// that nothing has used the registry before the threads start; run it under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "CoolUnit.hpp"
#include "System.Rtti.hpp"
#include "TestProgram.hpp"
#include "TestUnit.hpp"

namespace {

using System::Integer;
using System::Rtti::TRttiContext;
using System::Rtti::TValue;

TEST(ThreadTest, FirstUseFromManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> waiting{kThreads};
  std::atomic<long long> total{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // start together, so that every thread asks before the index exists
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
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
  }
  for (std::thread& thread : threads) thread.join();
  // each thread: sum of i over 0..999, plus 1000 t, plus 4 legs
  long long expected = 0;
  for (int t = 0; t < kThreads; ++t) expected += 499'500 + 1000LL * t + 4;
  EXPECT_EQ(total.load(), expected);
}

}  // namespace

int main(int argc, char** argv) { return TestSupport::RunTestProgram(argc, argv); }
