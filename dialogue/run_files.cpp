#include "dialogue/run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/dos_services.h"
#include "pc/pc.h"
#include "textwin/window.h"

namespace tambrix {

ssize_t (*run_file_write)(int fd, const void* data, std::size_t bytes) = ::write;

namespace {

struct Record {
    bool used = false;
    std::FILE* stream = nullptr;
    std::string name;  // as the run names it
    std::string path;  // the host file written
    bool replaced = false;
    bool old_was_empty = false;  // the replaced file held nothing: no backup is made of it
    std::string kept;            // a second name of the backup from before the run, or ""
    bool failed = false;
    bool told = false;
    bool settled = false;
    int error = 0;
};

Record records[2];

Record& record_of(RunFile which) { return records[which == RunFile::history ? 0 : 1]; }

Record* record_of(std::FILE* stream) {
    if (stream == nullptr) return nullptr;
    for (Record& r : records) {
        if (r.used && r.stream == stream) return &r;
    }
    return nullptr;
}

bool regular_file(const std::string& path, off_t* size = nullptr) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size != nullptr) *size = st.st_size;
    return true;
}

// The stream's bytes go through run_file_write, so every failure of the disk is seen.
ssize_t cookie_write(void* cookie, const char* data, std::size_t bytes) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = run_file_write(fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        // A part written is no success: the stream must see the failure.
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int cookie_close(void* cookie) {
    return close(static_cast<int>(reinterpret_cast<intptr_t>(cookie)));
}

std::FILE* checked_stream(std::FILE* opened) {
    const int fd = dup(fileno(opened));
    // Where a descriptor cannot be doubled (the browser's file system), the stream itself serves:
    // its flushes and its close still report every failure.
    if (fd < 0) return opened;
    std::fclose(opened);
    cookie_io_functions_t io{};
    io.write = cookie_write;
    io.close = cookie_close;
    std::FILE* f = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), "w", io);
    if (f == nullptr) close(fd);
    return f;
}

void fail(Record& r, int error) {
    if (r.failed) return;
    r.failed = true;
    r.error = error != 0 ? error : EIO;
}

// On the text screen only: a graphics screen would hide it, so it waits for the next check.
void tell(Record& r) {
    if (!r.failed || r.told || top_window == nullptr || pc.video.mode != video_mode_text) return;
    r.told = true;
    const bool history = &r == &records[0];
    win_printf(top_window, "\n\n\t%s : %s\n\t...%s. It is NOT saved.\n",
               history ? "Cannot write to Keyboard save file" : "Cannot write to Save filename",
               r.name.c_str(), std::strerror(r.error));
}

bool flushed(Record& r) {
    if (r.stream == nullptr || r.failed) return !r.failed;
    errno = 0;
    if (std::fflush(r.stream) != 0 || std::ferror(r.stream)) fail(r, errno);
    return !r.failed;
}

// The file goes, and what was there before the run comes back.
void undo(Record& r) {
    const std::string backup = r.path + "~";
    if (r.replaced) {
        std::rename(backup.c_str(), r.path.c_str());
    } else {
        unlink(r.path.c_str());
    }
    if (!r.kept.empty()) std::rename(r.kept.c_str(), backup.c_str());
}

}  // namespace

std::FILE* create_run_file(RunFile which, const char* name) {
    Record fresh;
    fresh.name = name;
    char host[256];
    const bool existed = dos_resolve_name(name, host, sizeof host) == 0;
    fresh.path = existed ? host : name;
    off_t old_size = 0;
    fresh.replaced = existed && regular_file(fresh.path, &old_size);
    fresh.old_was_empty = fresh.replaced && old_size == 0;
    const std::string backup = fresh.path + "~";
    // The backup is about to give way to the file it backs up: a second name keeps it until the
    // new file has proved itself.
    if (fresh.replaced && regular_file(backup)) {
        const std::string kept = fresh.path + "~~";
        unlink(kept.c_str());  // left by a run that was killed: the backup now is newer
        if (link(backup.c_str(), kept.c_str()) == 0) fresh.kept = kept;
    }
    std::FILE* opened = dos_fopen(name, "w");
    const int error = errno;
    if (opened == nullptr) {
        // Moved to its backup but not made again: it goes back.
        if (fresh.replaced && !regular_file(fresh.path)) {
            std::rename(backup.c_str(), fresh.path.c_str());
            if (!fresh.kept.empty()) std::rename(fresh.kept.c_str(), backup.c_str());
        } else if (!fresh.kept.empty()) {
            unlink(fresh.kept.c_str());
        }
        errno = error;
        return nullptr;
    }
    std::FILE* f = checked_stream(opened);
    if (f == nullptr) {
        fresh.stream = nullptr;
        undo(fresh);
        errno = error != 0 ? error : ENOMEM;
        return nullptr;
    }
    fresh.used = true;
    fresh.stream = f;
    Record& r = record_of(which);
    if (r.used && r.stream != nullptr) close_run_file(r.stream);
    r = fresh;
    return f;
}

bool run_file_written(std::FILE* stream) {
    Record* r = record_of(stream);
    for (Record& each : records) tell(each);
    if (r == nullptr) return stream == nullptr || std::fflush(stream) == 0;
    const bool ok = flushed(*r);
    tell(*r);
    return ok;
}

bool run_file_failed(RunFile which) { return record_of(which).failed; }
bool run_file_replaced(RunFile which) { return record_of(which).replaced; }

std::string run_file_problem(RunFile which) {
    const Record& r = record_of(which);
    return r.failed ? std::strerror(r.error) : "";
}

void close_run_file(std::FILE* stream) {
    if (stream == nullptr) return;
    Record* r = record_of(stream);
    if (r == nullptr) {
        std::fclose(stream);
        return;
    }
    flushed(*r);
    errno = 0;
    if (std::fclose(stream) != 0) fail(*r, errno);
    r->stream = nullptr;
    tell(*r);
}

bool settle_run_files() {
    bool all_saved = true;
    for (Record& r : records) {
        if (!r.used) continue;
        if (r.stream != nullptr) close_run_file(r.stream);
        if (r.settled) {
            if (r.failed) all_saved = false;
            continue;
        }
        r.settled = true;
        off_t size = 0;
        const bool there = regular_file(r.path, &size);
        if (r.failed || !there || size == 0) {
            if (!there && !r.failed) fail(r, ENOENT);
            undo(r);
        } else if (!r.kept.empty()) {
            // The backup of an empty file would be worth nothing: the one before it stays.
            if (r.old_was_empty) {
                std::rename(r.kept.c_str(), (r.path + "~").c_str());
            } else {
                unlink(r.kept.c_str());
            }
        } else if (r.old_was_empty) {
            unlink((r.path + "~").c_str());
        }
        if (r.failed) all_saved = false;
        tell(r);
        r.kept.clear();
    }
    return all_saved;
}

void run_files_reset() {
    for (Record& r : records) {
        if (r.used && r.stream != nullptr) std::fclose(r.stream);
        r = Record{};
    }
    run_file_write = ::write;
}

}  // namespace tambrix
