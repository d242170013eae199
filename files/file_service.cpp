#include "files/file_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "system/stop_signals.h"

namespace fracshow {

namespace {

// Bytes are collected up to this much before each write call.
constexpr std::size_t buffer_size = 1 << 16;
// Files that may wait for a background commit.
constexpr std::size_t max_waiting = 4;

// With SIGXFSZ ignored, a write beyond the file-size limit fails with EFBIG
// instead of killing the process.  Set at every open: one system call per
// file, and nothing else in the program may undo it.
void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

// path split at its last slash: the folder ("." when none, "/" for the
// root) and the name in it.
void split_path(const std::string& path, std::string& folder, std::string& name)
{
    const auto slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr char temp_prefix[] = ".fracshow-";
constexpr char temp_suffix[] = ".part";

// A fresh file in the folder dir under a short name no other file has: the
// process id and a counter tell apart the writers of one folder, even forked
// ones.  It is locked for as long as it is open, which tells a live writer's
// file from one left by a process that died (remove_stale_temporaries), and
// it is a scratch file (system/stop_signals.h) from before it exists until it
// is renamed or removed.
int create_temp(int dir, std::string& temp)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        temp = temp_prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + temp_suffix;
        note_scratch_file(dir, temp);
        const int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB); // a fresh file: nobody else holds it
            return fd;
        }
        const int error = errno;
        forget_scratch_file(dir, temp);
        errno = error;
        if (error != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The writer's process id in a temporary file's name; 0 for any other name.
pid_t temp_owner(const char* name)
{
    const std::size_t prefix = sizeof temp_prefix - 1, suffix = sizeof temp_suffix - 1;
    const std::size_t n = std::strlen(name);
    if (n <= prefix + suffix || std::strncmp(name, temp_prefix, prefix) != 0 ||
        std::strcmp(name + n - suffix, temp_suffix) != 0)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(name + prefix, &end, 10);
    if (end == name + prefix || *end != '-' || pid <= 0)
        return 0;
    for (const char* c = end + 1; c < name + n - suffix; ++c)
        if (*c < '0' || *c > '9')
            return 0;
    return static_cast<pid_t>(pid);
}

// Whether process pid runs on this machine: it exists and has not ended (a
// process killed is a zombie until its parent, or init, collects it, and
// holds no file open then).
bool process_runs(pid_t pid)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    char path[32], stat[512];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true; // no /proc: it exists
    const ssize_t n = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    // "pid (command) state ...": the command may hold any character.
    stat[n > 0 ? n : 0] = '\0';
    const char* end = std::strrchr(stat, ')');
    return end == nullptr || end[1] != ' ' || end[2] != 'Z';
}

} // namespace

SafeFile::~SafeFile() { discard(); }

void SafeFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty()) {
        ::unlinkat(dir_, temp_.c_str(), 0);
        forget_scratch_file(dir_, temp_);
    }
    if (dir_ >= 0)
        ::close(dir_);
    fd_ = dir_ = -1;
    temp_.clear();
}

void SafeFile::fail(const char* what, int error)
{
    if (!failed_)
        why_ = std::string(what) + std::strerror(error);
    failed_ = true;
}

bool SafeFile::open(const std::string& path, std::string& why)
{
    ignore_file_size_signal();
    discard();
    path_ = path;
    failed_ = false;
    why_.clear();
    buffer_.clear();
    buffer_.reserve(buffer_size);

    // Everything is done relative to the folder, so that no path longer than
    // the file's own is ever used; a path the system would not take for the
    // file itself is refused as open(2) would refuse it.
    if (path.size() >= PATH_MAX) {
        why = std::string("cannot create the file: ") + std::strerror(ENAMETOOLONG);
        return false;
    }
    std::string folder;
    split_path(path, folder, name_);
    dir_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
        why = std::string("cannot create the file: ") + std::strerror(errno);
        return false;
    }
    struct stat old {};
    const bool replacing = ::fstatat(dir_, name_.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode);
    // Replacing takes the permission that writing in place would take.
    if (replacing && ::faccessat(dir_, name_.c_str(), W_OK, 0) != 0) {
        why = std::string("cannot replace it: ") + std::strerror(errno);
        discard();
        return false;
    }
    fd_ = create_temp(dir_, temp_);
    if (fd_ < 0) {
        why = std::string("cannot create the file: ") + std::strerror(errno);
        temp_.clear();
        discard();
        return false;
    }
    if (replacing && ::fchmod(fd_, old.st_mode & 0777) != 0) {
        why = std::string("cannot keep its mode: ") + std::strerror(errno);
        discard();
        return false;
    }
    return true;
}

bool SafeFile::flush()
{
    const std::uint8_t* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0 && !failed_) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno != EINTR)
                fail("write failed: ", errno);
            continue;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return !failed_;
}

bool SafeFile::write(const void* data, std::size_t size)
{
    if (failed_ || fd_ < 0)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::size_t room = buffer_size - buffer_.size();
        const std::size_t n = size < room ? size : room;
        buffer_.insert(buffer_.end(), bytes, bytes + n);
        bytes += n;
        size -= n;
        if (buffer_.size() == buffer_size && !flush())
            return false;
    }
    return true;
}

bool SafeFile::commit(std::string& why)
{
    if (fd_ < 0) {
        why = "the file is not open";
        return false;
    }
    flush();
    if (!failed_ && ::fsync(fd_) != 0)
        fail("write failed: ", errno);
    if (::close(fd_) != 0)
        fail("write failed: ", errno);
    fd_ = -1;
    if (!failed_ && ::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0)
        fail("cannot put the file in place: ", errno);
    if (failed_) {
        why = why_;
        discard();
        return false;
    }
    forget_scratch_file(dir_, temp_);
    temp_.clear();
    // The rename itself reaches the disk with the folder.
    const int dir = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    discard();
    return true;
}

BackgroundCommits::BackgroundCommits() : thread_([this] { run(); }) {}

BackgroundCommits::~BackgroundCommits()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundCommits::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
        if (waiting_.empty())
            return;
        std::unique_ptr<SafeFile> file = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
        const bool skip = failed_;
        lock.unlock();
        std::string why;
        const bool ok = !skip && file->commit(why);
        lock.lock();
        busy_ = false;
        if (!ok && !failed_) {
            failed_ = true;
            why_ = file->path() + ": " + why;
        }
        file.reset(); // a file not committed leaves no temporary file
        changed_.notify_all();
    }
}

bool BackgroundCommits::give(std::unique_ptr<SafeFile> file, std::string& why)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || waiting_.size() < max_waiting; });
    if (failed_) {
        why = why_;
        return false;
    }
    waiting_.push_back(std::move(file));
    changed_.notify_all();
    return true;
}

bool BackgroundCommits::finish(std::string& why)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
    if (failed_)
        why = why_;
    return !failed_;
}

bool write_whole_file(const std::string& path, const void* data, std::size_t size, std::string& why)
{
    SafeFile file;
    if (!file.open(path, why))
        return false;
    file.write(data, size);
    return file.commit(why);
}

std::size_t remove_stale_temporaries(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (folder == nullptr) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* e = ::readdir(folder)) {
        // A writer that runs here may not have locked its new file yet; one
        // that runs elsewhere (another machine sharing the folder, another
        // process id namespace) holds its lock.  A file nobody holds, whose
        // writer is gone from here, is left over from a process that died.
        const pid_t owner = temp_owner(e->d_name);
        if (owner == 0 || process_runs(owner))
            continue;
        const int f = ::openat(fd, e->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (f < 0)
            continue;
        // The name must still be the file locked: a second cleaner may have
        // removed it, and a new writer taken the name, meanwhile.
        struct stat held {}, named {};
        if (::fstat(f, &held) == 0 && S_ISREG(held.st_mode) && ::flock(f, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(fd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev && ::unlinkat(fd, e->d_name, 0) == 0)
            ++removed;
        ::close(f);
    }
    ::closedir(folder);
    return removed;
}

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out, std::size_t most)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= most;
    std::uint8_t block[1 << 16];
    while (ok) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (static_cast<std::size_t>(got) > most - out.size()) { // grown since
            ok = false;
            break;
        }
        out.insert(out.end(), block, block + got);
    }
    if (!ok)
        out.clear();
    ::close(fd);
    return ok;
}

std::vector<std::string> folder_names(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr)
        return names;
    while (const dirent* e = ::readdir(folder))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(folder);
    return names;
}

bool remove_file(const std::string& path, std::string& why)
{
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    why = std::strerror(errno);
    return false;
}

std::size_t file_size(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
}

bool prepare_own_folder(const std::string& dir, std::string& why)
{
    std::string name = dir;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        why = "a symbolic link, not a folder of its own";
        return false;
    }
    return prepare_folder(dir, why);
}

bool prepare_folder(const std::string& dir, std::string& why)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        why = ec ? ec.message() : std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = "not a folder";
        return false;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        why = std::strerror(errno);
        return false;
    }
    remove_stale_temporaries(dir);
    return true;
}

} // namespace fracshow
