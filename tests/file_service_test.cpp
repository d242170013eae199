// The file service: what a write leaves behind when it succeeds and when it
// fails, whatever was in its place, and what it refuses to touch.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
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
using testing_support::listing;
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
        // A folder that may be written but not listed still takes one.
        fs::create_directory(d / "unlisted");
        ::chmod((d / "unlisted").c_str(), 0300);
        expect(write_whole_file((d / "unlisted" / "x").string(), "x", 1, why), "a folder without read permission");
        ::chmod((d / "unlisted").c_str(), 0755);
        expect(listing(d / "unlisted") == std::vector<std::string>{"x"}, "only the file is in it");
        return ok;
    });
    EXPECT_EQ(listing(d), (std::vector<std::string>{"closed", "kept", "new", "ro", "unlisted"}));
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

TEST(FileService, APathAsLongAsTheSystemAllowsWorks)
{
    ScratchDir dir;
    // A folder whose path is 4080 bytes long, in names of 200 bytes: the file
    // a.png in it has a path of 4086 bytes, 9 short of PATH_MAX (4096, with
    // the final zero), no room for a temporary name beside it.
    fs::path folder = dir.path();
    while (folder.string().size() < 4080) {
        const std::size_t left = 4080 - folder.string().size() - 1;
        folder /= std::string(std::min<std::size_t>(left, 200), 'd');
    }
    ASSERT_EQ(folder.string().size(), 4080u);
    fs::create_directories(folder);
    const std::string path = (folder / "a.png").string();
    std::string why;
    ASSERT_TRUE(write_whole_file(path, "new", 3, why)) << why;
    ASSERT_TRUE(write_whole_file(path, "again", 5, why)) << why;
    EXPECT_EQ(read_text(path), "again");
    // A path of 4095 bytes is the longest; one byte more is refused.
    ASSERT_TRUE(write_whole_file((folder / std::string(14, 'n')).string(), "x", 1, why)) << why;
    EXPECT_FALSE(write_whole_file((folder / std::string(15, 'n')).string(), "x", 1, why));
    EXPECT_NE(why.find("File name too long"), std::string::npos) << why;
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"a.png", std::string(14, 'n')}));
}

// A process id that no process has: a child's, once it has ended.
pid_t dead_pid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Whether the child pid has ended and waits to be collected.
bool zombie_yet(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

TEST(FileService, ARunRemovesOnlyTheTemporaryFilesOfWritersThatDied)
{
    ScratchDir dir;
    const fs::path d = dir.path();
    write_plain(d / "victim", "precious");
    const auto temp = [](pid_t pid, int n) {
        return ".fracshow-" + std::to_string(pid) + "-" + std::to_string(n) + ".part";
    };
    const pid_t dead = dead_pid();
    // A writer that was killed, not yet collected by its parent (a zombie).
    const pid_t zombie = ::fork();
    if (zombie == 0)
        ::_exit(0);
    // Left by writers that died.
    write_plain(d / temp(dead, 0), "half a picture");
    write_plain(d / temp(dead, 1), "another half");
    write_plain(d / temp(zombie, 0), "a third half");
    // Held by a writer whose process is not here: on another machine that
    // shares the folder, say.  The lock tells.
    write_plain(d / temp(dead, 2), "being written elsewhere");
    const int held = ::open((d / temp(dead, 2)).c_str(), O_RDWR);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Of a writer that runs here, not yet locked (it has just created it).
    write_plain(d / temp(::getpid(), 999), "just created");
    // Not a temporary file of ours: a link, a folder, other names.
    fs::create_symlink(d / "victim", d / temp(dead, 3));
    fs::create_directory(d / temp(dead, 4));
    for (const char* other : {".fracshow-1x-0.part", ".fracshow--0.part", "other.part", ".fracshow-1-0.partial"})
        write_plain(d / other, "someone else's");
    // A file being written by this process now.
    SafeFile writing;
    std::string why;
    ASSERT_TRUE(writing.open((d / "shot.png").string(), why)) << why;
    writing.write("picture", 7);

    const std::vector<std::string> before = listing(d);
    for (int i = 0; i < 500 && !zombie_yet(zombie); ++i)
        ::usleep(10'000);
    ASSERT_TRUE(prepare_folder(d.string(), why)) << why;
    ::waitpid(zombie, nullptr, 0);
    std::vector<std::string> expected = before;
    std::erase(expected, temp(dead, 0));
    std::erase(expected, temp(dead, 1));
    std::erase(expected, temp(zombie, 0));
    EXPECT_EQ(listing(d), expected);
    EXPECT_EQ(read_text(d / "victim"), "precious");
    ASSERT_TRUE(writing.commit(why)) << why;
    EXPECT_EQ(read_text(d / "shot.png"), "picture");
    ::close(held);
    // Once the other machine's writer is gone too, its file goes.
    ASSERT_TRUE(prepare_folder(d.string(), why)) << why;
    EXPECT_FALSE(fs::exists(d / temp(dead, 2)));
}

TEST(FileService, AnExceededFileSizeLimitIsAWriteError)
{
    ScratchDir dir;
    const fs::path d = dir.path();
    write_plain(d / "big.png", "an older picture");
    EXPECT_TRUE(testing_support::under_file_size_limit(4096, [&] {
        const std::vector<char> bytes(1 << 20, 'x');
        std::string why;
        return !write_whole_file((d / "big.png").string(), bytes.data(), bytes.size(), why) &&
               why == "write failed: File too large";
    }));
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
