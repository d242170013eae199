#include "files/file_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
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

std::string folder_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A fresh file in dir under a short name no other file has: the process id
// and a counter tell apart the writers of one folder, even forked ones.  It
// is a scratch file (system/stop_signals.h) from before it exists until it is
// renamed or removed.
int create_temp(const std::string& dir, std::string& temp)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        temp = dir + "/.fracshow-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
        note_scratch_file(AT_FDCWD, temp);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        const int error = errno;
        forget_scratch_file(AT_FDCWD, temp);
        errno = error;
        if (error != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

SafeFile::~SafeFile() { discard(); }

void SafeFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        forget_scratch_file(AT_FDCWD, temp_);
    }
    fd_ = -1;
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

    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Replacing takes the permission that writing in place would take.
    if (replacing && ::access(path.c_str(), W_OK) != 0) {
        why = std::string("cannot replace it: ") + std::strerror(errno);
        return false;
    }
    fd_ = create_temp(folder_of(path), temp_);
    if (fd_ < 0) {
        why = std::string("cannot create the file: ") + std::strerror(errno);
        temp_.clear();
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
    if (!failed_ && ::rename(temp_.c_str(), path_.c_str()) != 0)
        fail("cannot put the file in place: ", errno);
    if (failed_) {
        why = why_;
        discard();
        return false;
    }
    forget_scratch_file(AT_FDCWD, temp_);
    temp_.clear();
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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

bool regular_file_exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
    return true;
}

} // namespace fracshow
