// The main of every unit-test program: GoogleTest with a listener that gives
// each test the settings, environment and working folder of a fresh process,
// so a test passes alone, in any order, and with the rest in one process.
#include "tests/support/fresh_state.h"
#include "tests/support/test_child.h"

#include "app/program_calls.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

class FreshStateListener : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override { RecordFreshProcessState(); }
    void OnTestStart(const ::testing::TestInfo&) override { RestoreFreshProcessState(); }
};

// Named mutexes and mappings are shared by the programs of one runtime
// folder. Test programs run side by side, so each gets a folder of its own
// (its children inherit it) and never meets another's named objects.
std::string OwnRuntimeFolder()
{
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/tvl-test-run-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::string();
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    return pattern;
}

} // namespace

int main(int argc, char** argv)
{
    PrepareTestChild();
    // A test's child meets the named objects of the test that started it.
    std::string runtime = TestChildRole().empty() ? OwnRuntimeFolder() : std::string();
    // The display calls the program through what it registers at start-up.
    RegisterProgramCalls();
    // A shuffled run replays one order unless GTEST_RANDOM_SEED asks for
    // another (0: a new one each run); the order's seed is printed.
    if (!std::getenv("GTEST_RANDOM_SEED"))
        GTEST_FLAG_SET(random_seed, 34);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStateListener);
    int result = RUN_ALL_TESTS();
    if (!runtime.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return result;
}
