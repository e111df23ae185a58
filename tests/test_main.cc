// The unit tests' main. With ROVANTA_TEST_LIMIT set to a number of seconds, a watchdog ends
// the run once a single test has run that long, naming it first: ctest runs each test in a
// process of its own with a limit of its own, but under Wine all of them run in one process,
// where a test that hangs would otherwise hang the whole run, named nowhere.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Told apart from a test that failed (1) and from the runner's own limit (124).
constexpr int kHungStatus = 3;

class Watchdog : public testing::EmptyTestEventListener {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : limit_(limit), last_event_(Clock::now()), thread_([this] { Watch(); }) {}
  ~Watchdog() override { Stop(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void OnTestStart(const testing::TestInfo& test) override {
    std::lock_guard<std::mutex> hold(mutex_);
    running_ = std::string(test.test_suite_name()) + "." + test.name();
    last_event_ = Clock::now();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard<std::mutex> hold(mutex_);
    finished_ = std::move(running_);
    running_.clear();
    last_event_ = Clock::now();
  }

  // Before main returns, while everything the thread uses is still there.
  void OnTestProgramEnd(const testing::UnitTest&) override { Stop(); }

 private:
  using Clock = std::chrono::steady_clock;

  void Stop() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stop_ = true;
    }
    stopped_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  void Watch() {
    // Woken only when the limit since the last test event is up, never in between: every
    // call this thread makes passes the import table the call-count tests count, and a wake
    // during a counted walk would be counted in it.
    std::unique_lock<std::mutex> hold(mutex_);
    while (!stopped_.wait_until(hold, last_event_ + limit_, [&] { return stop_; })) {
      if (Clock::now() - last_event_ < limit_) continue;
      std::fflush(stdout);
      if (!running_.empty()) {
        std::fprintf(stderr, "\nwatchdog: %s has run for %lld s without finishing; run ended\n",
                     running_.c_str(), static_cast<long long>(limit_.count()));
      } else {
        std::fprintf(stderr,
                     "\nwatchdog: no test has started for %lld s since %s finished; run ended\n",
                     static_cast<long long>(limit_.count()),
                     finished_.empty() ? "the start" : finished_.c_str());
      }
      std::fflush(stderr);
      // The hung test's threads hold what they hold: nothing is torn down behind them.
      std::_Exit(kHungStatus);
    }
  }

  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;             // Under mutex_, as the rest.
  std::string running_;           // The test running, empty between tests.
  std::string finished_;          // The last test that finished.
  Clock::time_point last_event_;  // When a test last started or finished.
  std::thread thread_;            // Last: it starts once the rest is made.
};

// The limit ROVANTA_TEST_LIMIT gives: none when unset, an error when it is no whole number of
// seconds above 0.
std::optional<std::chrono::seconds> TestLimit(bool* bad) {
  *bad = false;
  const char* text = std::getenv("ROVANTA_TEST_LIMIT");
  if (text == nullptr) return std::nullopt;
  const std::string_view digits(text);
  long long seconds = 0;
  bool ok = !digits.empty() && digits.size() <= 9;
  for (const char c : digits) {
    if (c < '0' || c > '9') ok = false;
    seconds = seconds * 10 + (c - '0');
  }
  if (!ok || seconds == 0) {
    *bad = true;
    return std::nullopt;
  }
  return std::chrono::seconds(seconds);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  bool bad = false;
  const std::optional<std::chrono::seconds> limit = TestLimit(&bad);
  if (bad) {
    std::fprintf(stderr,
                 "ROVANTA_TEST_LIMIT must be a whole number of seconds above 0, not \"%s\"\n",
                 std::getenv("ROVANTA_TEST_LIMIT"));
    return 2;
  }
  // GoogleTest owns the listeners it is given and deletes them at exit.
  if (limit) testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(*limit));
  return RUN_ALL_TESTS();
}
