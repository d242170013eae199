// The one way the program writes a file: every picture, record, gallery page
// and capture goes through here.
//
// A file appears whole or not at all.  Its bytes go to a new temporary file
// in the same folder, created exclusively (O_EXCL, so never through a
// symbolic link or over another file) under a short unique name,
// .fracshow-PID-N.part.  The temporary file is synced to the disk and then
// renamed over its place.  Every step is taken relative to the folder, opened
// once, with the short names alone: a name as long as the file system allows,
// and a path as long as the system allows, still work.  The writer holds a
// lock on its temporary file while it writes it, so that the temporary file
// of a process that died (killed, or its machine gone) is told from the
// files of writers that still run, here or on another machine, and removed
// by the next run (remove_stale_temporaries).  Replacing a file keeps
// its permission bits (not set-user-id and the like, which a write in place
// would clear too), and needs the permission to write it: a read-only file
// stays as it is, except for root, who may write any file (as cp and a
// shell's redirection do).  A write error of any kind (a full disk, an exceeded
// file-size limit: SIGXFSZ is ignored) leaves the old file untouched and
// removes the temporary one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fracshow {

class SafeFile {
public:
    SafeFile() = default;
    // Removes the temporary file unless commit succeeded.
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Starts writing path.  False, with the reason in why, when it cannot be
    // written (a missing folder, no permission, a read-only file in place).
    bool open(const std::string& path, std::string& why);
    // Appends bytes; false after the first error, whose reason commit gives.
    bool write(const void* data, std::size_t size);
    // Syncs the bytes and puts the file in its place.  False, with the
    // reason, on any error met since open; the old file then stays.
    bool commit(std::string& why);

    const std::string& path() const { return path_; }

private:
    bool flush();
    void fail(const char* what, int error);
    void discard();

    std::string path_, name_, temp_; // name_ and temp_ in the folder dir_
    int fd_ = -1, dir_ = -1;
    bool failed_ = false;
    std::string why_;
    std::vector<std::uint8_t> buffer_;
};

// Commits files on a thread of its own, in order, so that the caller goes
// on with its next file while the disk syncs the last one.  At most a few
// files wait; give waits for room.
class BackgroundCommits {
public:
    BackgroundCommits();
    // Waits for the files given so far.
    ~BackgroundCommits();
    BackgroundCommits(const BackgroundCommits&) = delete;
    BackgroundCommits& operator=(const BackgroundCommits&) = delete;

    // Takes a file whose bytes are all written; false when a file given
    // earlier failed (nothing more is committed then), with its path and
    // the reason in why ("PATH: reason").
    bool give(std::unique_ptr<SafeFile> file, std::string& why);
    // Waits for every file given so far; false, as give, when one failed.
    bool finish(std::string& why);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<SafeFile>> waiting_;
    bool busy_ = false, failed_ = false, closing_ = false;
    std::string why_;
    std::thread thread_;
};

// Writes bytes as the file path, as SafeFile does.
bool write_whole_file(const std::string& path, const void* data, std::size_t size, std::string& why);

// Removes from dir the temporary files left by writers that died: those whose
// process no longer runs on this machine and that no process holds locked.
// The files of writers that run, here or elsewhere, stay.  Returns how many
// were removed.
std::size_t remove_stale_temporaries(const std::string& dir);

// The bytes of the regular file at path (not through a link) into out;
// false when it cannot be read, or when it holds more than most bytes (a
// file of the folder read back is bounded by what the program writes).
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out, std::size_t most = SIZE_MAX);

// The size of the regular file at path (not through a link); 0 for anything else.
std::size_t file_size(const std::string& path);

// The names in the folder dir (not . and ..), in no order; empty when it
// cannot be read.
std::vector<std::string> folder_names(const std::string& dir);

// Removes the file at path (not a folder).  True when it is gone, also when
// it was not there; false, with the reason, otherwise.
bool remove_file(const std::string& path, std::string& why);

// Checks that dir is a folder this process can create files in, creating it
// (with its parents) when it does not exist, and removes the temporary files
// that died writers left in it.  False, with the reason, otherwise.
bool prepare_folder(const std::string& dir, std::string& why);
// The same for a folder the program makes inside one it was given (a
// gallery's thumbs): refused, with the reason, when dir is a symbolic link,
// through which files would be written and removed somewhere else.
bool prepare_own_folder(const std::string& dir, std::string& why);

} // namespace fracshow
