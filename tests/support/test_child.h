// Part of a test that must run in a process of its own. A fork of the test
// process would copy the locks its other threads held at that moment (a
// loader left busy by an earlier test, say) and could wait on them for ever,
// so the test program is started again instead, with only the running test
// selected and a role in its environment: the test sees its role and plays
// that part.
#pragma once

#include <string>
#include <sys/types.h>

// The part this process plays for the test that started it; empty in a
// test's own run.
std::string TestChildRole();
// What the starting test handed its child.
std::string TestChildValue();
// Sends text to the starting test, which reads it with TestChild::Read.
void TellTestParent(const std::string& text);

// Called first in main, while the process has one thread: a child keeps
// its pipe to the parent from the programs it starts, and one that is to
// mount a file system of its own enters a mount namespace of its own.
void PrepareTestChild();
// Whether that worked, and why not when it did not.
bool TestChildHasNamespace(std::string* failure);

class TestChild {
public:
    TestChild() = default;
    ~TestChild();
    TestChild(const TestChild&) = delete;
    TestChild& operator=(const TestChild&) = delete;

    // Starts the running test again as role, handing it value; with
    // ownNamespace it starts in a mount namespace of its own.
    bool Start(const std::string& role, const std::string& value = "", bool ownNamespace = false);
    // Up to count bytes the child told, waiting for them or for its end.
    std::string Read(size_t count);
    // Everything the child tells until it ends.
    std::string ReadAll();
    // Whether the child has ended (and so closed its pipe), without waiting.
    bool HasEnded() const;
    // The exit code (128 + signal when killed); -1 when it did not end
    // within seconds, a safety net for a hung child and not a measure: it
    // is killed then.
    int Wait(int seconds = 120);
    void Kill();
    // What the child printed, for a failure message.
    std::string Output() const;

private:
    pid_t pid_ = -1;
    int told_ = -1;
    std::string output_;
};
