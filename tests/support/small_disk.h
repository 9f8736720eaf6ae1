// Test helper: a real small file system, filled to its limit, for the code
// that must keep a user's file whole when the disk is full. The body runs in
// a child process with a tmpfs of its own mounted over a folder: the test
// program started again, which runs the test up to the call and then the
// body. It needs the right to make a mount namespace (root, or unprivileged
// user namespaces), else the test is skipped.
#pragma once

#include <functional>
#include <string>

enum class SmallDiskRun { Passed, Failed, Unavailable };

// Mounts a tmpfs of size bytes over folder (which must exist) in a child
// process and runs body there; body returns what it found wrong (empty:
// nothing). *failure holds that text, or why the file system could not be
// made.
SmallDiskRun RunOnSmallDisk(const std::string& folder, long size, const std::function<std::string()>& body,
                            std::string* failure);

// Fills the file system holding folder until exactly free bytes (rounded
// down to pages) stay free; false when it could not.
bool FillDiskLeaving(const std::string& folder, long free);
