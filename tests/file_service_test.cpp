// The file service: what a write leaves behind when it succeeds and when it
// fails, whatever was in its place, and what it refuses to touch.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/file_service.h"
#include "system/stop_signals.h"
#include "tests/program_runner.h"

namespace fracshow {
namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::ScratchDir;

void write_plain(const fs::path& p, const std::string& text, mode_t mode = 0644)
{
    std::string why;
    ASSERT_TRUE(write_whole_file(p.string(), text.data(), text.size(), why)) << why;
    ::chmod(p.c_str(), mode);
}

mode_t mode_of(const fs::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

std::vector<std::string> listing(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a child process, as an unprivileged user when the tests run as
// root (root may write any file in place, so permissions could not show).
// The child's failures come back as its exit status.
void in_child(const fs::path& dir, const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::getuid() == 0) {
            if (::chown(dir.c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FileService, ReplacingKeepsTheModeAndNeedsWritePermission)
{
    ScratchDir dir;
    const fs::path d = dir.path();
    in_child(d, [&] {
        std::string why;
        bool ok = true;
        const auto expect = [&](bool cond, const char* what) {
            if (!cond)
                std::fprintf(stderr, "failed: %s (%s)\n", what, why.c_str());
            ok = ok && cond;
        };
        // A new file gets the usual mode under the umask.
        ::umask(022);
        expect(write_whole_file((d / "new").string(), "a", 1, why), "a new file");
        expect(mode_of(d / "new") == 0644, "a new file is 0644 under umask 022");
        // A replaced file keeps its bits, even unusual ones.
        expect(write_whole_file((d / "kept").string(), "old", 3, why) && ::chmod((d / "kept").c_str(), 0604) == 0, "set up");
        expect(write_whole_file((d / "kept").string(), "new", 3, why), "replace a writable file");
        expect(mode_of(d / "kept") == 0604 && read_text(d / "kept") == "new", "the mode is kept");
        // A read-only file is not replaced, and says why.
        expect(write_whole_file((d / "ro").string(), "old", 3, why) && ::chmod((d / "ro").c_str(), 0444) == 0, "set up");
        expect(!write_whole_file((d / "ro").string(), "new", 3, why), "a read-only file is refused");
        expect(why.find("Permission denied") != std::string::npos, "the reason is given");
        expect(read_text(d / "ro") == "old" && mode_of(d / "ro") == 0444, "the read-only file is untouched");
        // A read-only folder takes no file.
        fs::create_directory(d / "closed");
        ::chmod((d / "closed").c_str(), 0555);
        expect(!write_whole_file((d / "closed" / "x").string(), "x", 1, why), "a read-only folder is refused");
        expect(listing(d / "closed").empty(), "nothing is left in it");
        ::chmod((d / "closed").c_str(), 0755);
        return ok;
    });
    EXPECT_EQ(listing(d), (std::vector<std::string>{"closed", "kept", "new", "ro"}));
}

TEST(FileService, NeverWritesThroughALinkAndTakesTheLongestNames)
{
    ScratchDir dir;
    const fs::path d = dir.path();
    write_plain(d / "victim", "precious");
    // Links at the names a writer of this process would try first, and at
    // the name beside the file that a naive writer would use.
    std::vector<std::string> links;
    for (int n = 0; n < 64; ++n)
        links.push_back(".fracshow-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part");
    links.push_back("shot.png.part");
    for (const auto& l : links)
        fs::create_symlink(d / "victim", d / l);

    std::string why;
    ASSERT_TRUE(write_whole_file((d / "shot.png").string(), "picture", 7, why)) << why;
    EXPECT_EQ(read_text(d / "shot.png"), "picture");
    EXPECT_EQ(read_text(d / "victim"), "precious");
    for (const auto& l : links)
        EXPECT_TRUE(fs::is_symlink(d / l)) << l;

    // A name of 255 bytes, the most a name may have, with no room for a suffix.
    const std::string longest = std::string(251, 'n') + ".png";
    ASSERT_TRUE(write_whole_file((d / longest).string(), "long", 4, why)) << why;
    EXPECT_EQ(read_text(d / longest), "long");
    EXPECT_EQ(listing(d).size(), links.size() + 3) << "no temporary file is left";
}

TEST(FileService, AnExceededFileSizeLimitIsAWriteError)
{
    ScratchDir dir;
    const fs::path d = dir.path();
    write_plain(d / "big.png", "an older picture");
    // In a child with the default action of SIGXFSZ, which would kill it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<char> bytes(1 << 20, 'x');
        std::string why;
        const bool ok = write_whole_file((d / "big.png").string(), bytes.data(), bytes.size(), why);
        ::_exit(!ok && why == "write failed: File too large" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_text(d / "big.png"), "an older picture");
    EXPECT_EQ(listing(d), std::vector<std::string>{"big.png"});
}

// A stop signal whose shutdown never ends (here a wait that outlasts the
// grace), in a child: it ends at once by that signal, and of the files it
// was writing only the whole ones are left.
TEST(FileService, AnEndAtOnceLeavesOnlyWholeFiles)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        ScratchDir dir;
        const fs::path d = dir.path();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            catch_stop_signals();
            bound_shutdown(200);
            std::string why;
            if (!write_whole_file((d / "whole.png").string(), "whole", 5, why))
                ::_exit(2);
            SafeFile half, empty;
            half.open((d / "half.png").string(), why);
            half.write("half", 4);
            empty.open((d / "empty.png").string(), why);
            std::raise(signal);
            for (int i = 0; i < 50; ++i)
                ::usleep(100'000);
            ::_exit(3); // long after the grace, and nothing ended it
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ": exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(listing(d), std::vector<std::string>{"whole.png"}) << "signal " << signal;
    }
}

TEST(FileService, PrepareFolderCreatesAFolderAndRefusesAFile)
{
    ScratchDir dir;
    const fs::path d = dir.path();
    std::string why;
    EXPECT_TRUE(prepare_folder((d / "a" / "b").string(), why)) << why;
    EXPECT_TRUE(fs::is_directory(d / "a" / "b"));
    write_plain(d / "plain", "x");
    EXPECT_FALSE(prepare_folder((d / "plain").string(), why));
    EXPECT_EQ(why, "not a folder");
    EXPECT_FALSE(prepare_folder((d / "plain" / "sub").string(), why));
    EXPECT_FALSE(why.empty());
}

} // namespace
} // namespace fracshow
