// Runs the fracshow program for a test: in a directory of its own, with its
// standard output and error caught, and optionally without a display.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fracshow::testing_support {

struct ProgramResult {
    int status = -1; // the exit status, or -1 when it did not exit normally
    std::string out, err;
};

// A fresh directory, removed again with its contents.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = ::testing::TempDir() + "fracshow-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The names of the files in it, other than the program's captured output.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            if (e.path().filename() != ".out" && e.path().filename() != ".err")
                names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

inline std::string read_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in dir, sorted.
inline std::vector<std::string> listing(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a child process whose files may grow to `bytes`, with the
// default action of SIGXFSZ, which kills it: what the file service must
// ignore.  Success when the child ended normally and body returned true.
inline ::testing::AssertionResult under_file_size_limit(rlim_t bytes, const std::function<bool()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return ::testing::AssertionFailure() << "killed by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "failed in the child";
    return ::testing::AssertionSuccess();
}

// Where the program's standard output and error go when they are not
// caught: a path (/dev/full), or "-" for a closed descriptor.
struct Streams {
    std::string out, err; // empty: caught, in ProgramResult
};

// Runs the program with args in dir.  without_display removes what would let
// it open a window (and the runtime directory a Wayland client looks for);
// display, if given, is then the DISPLAY it sees.
inline ProgramResult run_program(const std::vector<std::string>& args, const ScratchDir& dir, const Streams& streams,
                                 bool without_display = false, const char* display = nullptr)
{
    const std::string out = (dir.path() / ".out").string(), err = (dir.path() / ".err").string();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0)
            _exit(126);
        if (without_display) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("XDG_RUNTIME_DIR");
            if (display != nullptr)
                setenv("DISPLAY", display, 1);
        }
        const auto stream = [](const std::string& given, const std::string& caught, int fd) {
            if (given == "-")
                return close(fd) == 0 || errno == EBADF;
            const int f = given.empty() ? open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                        : open(given.c_str(), O_WRONLY);
            return f >= 0 && dup2(f, fd) == fd;
        };
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, 0) != 0 || !stream(streams.out, out, 1) || !stream(streams.err, err, 2))
            _exit(126);
        std::vector<char*> argv;
        std::string program = FRACSHOW_BINARY;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ProgramResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    r.out = read_text(out);
    r.err = read_text(err);
    return r;
}

inline ProgramResult run_program(const std::vector<std::string>& args, const ScratchDir& dir,
                                 bool without_display = false, const char* display = nullptr)
{
    return run_program(args, dir, Streams{}, without_display, display);
}

inline std::string joined(const std::vector<std::string>& args)
{
    std::string s;
    for (const std::string& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

} // namespace fracshow::testing_support
