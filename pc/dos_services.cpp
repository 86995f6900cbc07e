#include "pc/dos_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/interrupt.h"

namespace tambrix {

bool dos_name_char(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x7F && c != '\\' && c != '/' && c != ':';
}

namespace {

// Far pointer table.
constexpr int loan_slots = 8;
constexpr uint16_t loan_segment_base = 0x9000;
constexpr uint16_t loan_segment_step = 0x0100;
constexpr std::size_t psp_bytes = 256;
constexpr uint16_t default_dta_offset = 0x0080;

struct Loan {
    uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// Searches in progress. A transfer area names its search by slot and serial, so a stale or
// foreign one is recognised and ends with "no more files".
constexpr int search_slots = 8;

struct Found {
    std::string name;
    uint8_t attribute = 0;
    uint32_t size = 0;
    uint16_t time = 0, date = 0;
};

struct Search {
    bool active = false;
    uint32_t serial = 0;
    std::vector<Found> entries;
};

struct DosState {
    std::array<Loan, loan_slots> loans{};
    std::array<uint8_t, psp_bytes> psp{};
    FarPointer dta{dos_psp_segment, default_dta_offset};
    std::array<Search, search_slots> searches{};
    uint32_t next_serial = 1;
};

DosState dos;

constexpr uint8_t dta_mark0 = 'T', dta_mark1 = 'X';

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

bool name_order(const Found& a, const Found& b) {
    const std::size_t n = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = upper(a.name[i]), y = upper(b.name[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

// A name DOS could hold: stem 1-8, optionally a dot and an extension of 1-3, of name
// characters, without a leading dot.
bool has_short_form(std::string_view name) {
    if (name.empty() || name.size() > 12 || name.front() == '.') return false;
    for (char c : name) {
        if (!dos_name_char(c)) return false;
    }
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return name.size() <= 8;
    if (name.find('.', dot + 1) != std::string_view::npos) return false;
    const std::size_t ext = name.size() - dot - 1;
    return dot >= 1 && dot <= 8 && ext >= 1 && ext <= 3;
}

// A character that an alias may keep: what dos_name_char allows, but the dot, which only ever
// separates the extension.
bool alias_char(char c) { return dos_name_char(c) && c != '.'; }

// The usable characters of a part of a long name, upper-cased, at most `room` of them: blanks and
// dots are dropped, any other character DOS cannot hold becomes '_'.
std::string alias_part(std::string_view part, std::size_t room) {
    std::string out;
    for (char c : part) {
        if (out.size() == room) break;
        if (c == ' ' || c == '.') continue;
        out += alias_char(c) ? upper(c) : '_';
    }
    return out;
}

// Every name of a directory listing (dot-files aside) with the name DOS shows for it: the name
// itself when it has an 8.3 form, else an alias as the long-name convention of DOS file systems
// makes it: the first six usable characters of the stem, '~' and a number, and the first three of
// the last extension (morley_k0.sav is MORLEY~1.SAV). The number is the lowest that no other name
// of the directory takes; the long names are numbered in name order, so the same directory
// always gives the same aliases.
std::vector<std::pair<std::string, std::string>> dos_names_of(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return name_order({a}, {b}); });
    auto upper_case = [](std::string n) {
        for (char& c : n) c = upper(c);
        return n;
    };
    std::set<std::string> taken;  // upper-cased DOS names
    for (const std::string& n : names) {
        if (has_short_form(n)) taken.insert(upper_case(n));
    }
    std::map<std::string, int> next_number;  // by basis
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& n : names) {
        if (has_short_form(n)) {
            out.emplace_back(n, n);
            continue;
        }
        // A long name ending in '~' is a backup (dos_fopen keeps one of every file it
        // replaces): no alias, or each results file would be offered twice.
        if (n.back() == '~') continue;
        const std::size_t dot = n.rfind('.');
        const std::string_view whole(n);
        const std::string_view stem = dot == std::string::npos ? whole : whole.substr(0, dot);
        std::string ext =
            dot == std::string::npos ? std::string{} : alias_part(whole.substr(dot + 1), 3);
        std::string basis = alias_part(stem, 6);
        if (basis.empty()) basis.assign(1, '_');
        // Built by appending: GCC 12 misreads literal concatenations here at -O3. Every number
        // below the last one a basis was given is taken, so the search goes on from there.
        std::string alias;
        int& next = next_number[basis];
        int number = std::max(next, 1);
        for (; number < 1000000; ++number) {
            char tail[12];
            const int tail_length = std::snprintf(tail, sizeof tail, "~%d", number);
            alias.assign(basis, 0, std::min<std::size_t>(basis.size(), 8 - tail_length));
            alias.append(tail);
            if (!ext.empty()) alias.append(1, '.').append(ext);
            if (taken.count(alias) == 0) break;
        }
        next = number + 1;
        taken.insert(alias);
        out.emplace_back(n, alias);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> dos_names_in(DIR* d) {
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    return dos_names_of(std::move(names));
}

// A name or mask part laid out in its fixed field, as DOS compares them: '*' fills the rest of
// the field with '?', short parts are padded with blanks.
template <std::size_t Width>
std::array<char, Width> field(std::string_view part) {
    std::array<char, Width> out{};
    std::size_t i = 0;
    for (char c : part) {
        if (i == Width) break;
        if (c == '*') {
            while (i < Width) out[i++] = '?';
            break;
        }
        out[i++] = c;
    }
    while (i < Width) out[i++] = ' ';
    return out;
}

template <std::size_t Width>
bool field_matches(const std::array<char, Width>& mask, const std::array<char, Width>& name) {
    for (std::size_t i = 0; i < Width; ++i) {
        if (mask[i] != '?' && upper(mask[i]) != upper(name[i])) return false;
    }
    return true;
}

void split_name(std::string_view name, std::string_view& stem, std::string_view& ext) {
    const std::size_t dot = name.find('.');
    stem = name.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

bool mask_matches(std::string_view mask, std::string_view name) {
    std::string_view mask_stem, mask_ext, stem, ext;
    split_name(mask, mask_stem, mask_ext);
    split_name(name, stem, ext);
    return field_matches(field<8>(mask_stem), field<8>(stem)) &&
           field_matches(field<3>(mask_ext), field<3>(ext));
}

std::string host_cwd() {
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The current directory as DOS reports it: below the root, '\' between components, at most 63
// characters (a longer path keeps its tail behind "...\").
std::string dos_cwd_text() {
    const std::string host = host_cwd();
    std::string path = host.size() > 1 ? host.substr(1) : std::string{};
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.size() <= static_cast<std::size_t>(dos_path_chars)) return path;
    const std::string marker = "...\\";
    std::string tail = path.substr(path.size() - (dos_path_chars - marker.size()));
    const std::size_t cut = tail.find('\\');
    if (cut != std::string::npos && cut + 1 < tail.size()) tail.erase(0, cut + 1);
    return marker + tail;
}

// The host directory a DOS directory part ("C:\dir\", "sub\", "") stands for; false for another
// drive. The current directory, as dos_get_cwd reports it, is the host's current directory
// itself, whatever its report had to shorten.
bool host_directory(std::string_view dir, std::string& out) {
    if (dir.size() >= 2 && dir[1] == ':') {
        if (upper(dir[0]) != 'C') return false;
        dir.remove_prefix(2);
    }
    std::string d(dir);
    std::replace(d.begin(), d.end(), '/', '\\');
    if (d.size() > 1 && d.back() == '\\') d.pop_back();
    const std::string cwd = dos_cwd_text();
    const bool is_cwd =
        d.size() == cwd.size() + 1 && d[0] == '\\' && d.compare(1, std::string::npos, cwd) == 0;
    if (d.empty() || is_cwd) {
        out.assign(1, '.');  // not = ".": GCC 12 warns falsely about that at -O3
        return true;
    }
    std::replace(d.begin(), d.end(), '\\', '/');
    out = d;
    return true;
}

void dos_time_date(time_t when, uint16_t& time, uint16_t& date) {
    struct tm t {};
    time = date = 0;
    if (localtime_r(&when, &t) == nullptr || t.tm_year < 80) return;
    time = static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    date = static_cast<uint16_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

void put16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void fill_dta(DiskTransferArea* dta, int slot, const Search& s, std::size_t next) {
    const Found& f = s.entries[next - 1];
    dta->reserved[0] = dta_mark0;
    dta->reserved[1] = dta_mark1;
    dta->reserved[2] = static_cast<uint8_t>(slot);
    put16(dta->reserved + 3, static_cast<uint16_t>(s.serial));
    put16(dta->reserved + 5, static_cast<uint16_t>(next));
    dta->attribute = f.attribute;
    put16(dta->time, f.time);
    put16(dta->date, f.date);
    put16(dta->size, static_cast<uint16_t>(f.size));
    put16(dta->size + 2, static_cast<uint16_t>(f.size >> 16));
    std::memset(dta->name, 0, sizeof dta->name);
    std::memcpy(dta->name, f.name.data(), std::min(f.name.size(), sizeof dta->name - 1));
}

int take_search_slot() {
    int oldest = 0;
    for (int i = 0; i < search_slots; ++i) {
        if (!dos.searches[i].active) return i;
        if (dos.searches[i].serial < dos.searches[oldest].serial) oldest = i;
    }
    return oldest;  // an abandoned search gives way to a new one
}

bool regular_file(const char* name, struct stat& st) {
    return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

// The regular file of the current directory that a DOS name means; empty when there is none.
std::string resolve(const char* name) {
    struct stat st {};
    if (regular_file(name, st)) return name;
    DIR* d = opendir(".");
    if (d == nullptr) return {};
    std::string best;
    int best_diff = 0;
    const std::string_view wanted(name);
    while (const dirent* e = readdir(d)) {
        const std::string_view candidate(e->d_name);
        if (!same_ignoring_case(candidate, wanted)) continue;
        struct stat cs {};
        if (fstatat(dirfd(d), e->d_name, &cs, 0) != 0 || !S_ISREG(cs.st_mode)) continue;
        int diff = 0;
        for (std::size_t i = 0; i < candidate.size(); ++i) diff += candidate[i] != wanted[i];
        if (best.empty() || diff < best_diff || (diff == best_diff && candidate < best)) {
            best = candidate;
            best_diff = diff;
        }
    }
    if (best.empty()) {
        // An alias stands for the long name it was made for.
        rewinddir(d);
        for (const auto& [host_name, dos_name] : dos_names_in(d)) {
            struct stat as {};
            if (host_name != dos_name && same_ignoring_case(dos_name, wanted) &&
                fstatat(dirfd(d), host_name.c_str(), &as, 0) == 0 && S_ISREG(as.st_mode)) {
                best = host_name;
                break;
            }
        }
    }
    closedir(d);
    return best;
}

bool plain_name(const char* name) {
    return name != nullptr && *name != '\0' && std::strpbrk(name, "/\\:") == nullptr;
}

// Opening never waits: O_NONBLOCK lets a FIFO or a device open at once (or fail), and only a
// regular file is kept, which then reads and writes as usual.
int keep_if_regular(int fd) {
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = error;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int open_existing(const char* host, int flags) {
    return keep_if_regular(open(host, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// O_EXCL: the name must be free, so nothing that appeared under it meanwhile (or a dangling
// link leading out of the directory) is ever written through.
int create_new(const char* host, int flags, mode_t permissions, bool exact_permissions) {
    const int fd = keep_if_regular(
        open(host, flags | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, permissions));
    if (fd >= 0 && exact_permissions) fchmod(fd, permissions);  // the umask had its say first
    return fd;
}

// The existing file gives way to a new one under its name, and is kept as that name with '~'
// appended (one generation: an older backup is replaced). A file that could not be written
// is left alone, as is one that cannot be kept.
int replace_keeping_backup(const std::string& host, int flags) {
    const int probe = open_existing(host.c_str(), flags & O_ACCMODE);
    if (probe < 0) return -1;
    struct stat st {};
    const bool known = fstat(probe, &st) == 0;
    close(probe);
    if (!known) return -1;
    const std::string backup = host + "~";
    if (rename(host.c_str(), backup.c_str()) != 0) return -1;
    return create_new(host.c_str(), flags, st.st_mode & 07777, true);
}

// Lent memory at segment:offset and how many bytes of the loan lie from there on.
uint8_t* far_span(uint16_t segment, uint16_t offset, std::size_t& available) {
    available = 0;
    if (segment == dos_psp_segment) {
        if (offset >= psp_bytes) return nullptr;
        available = psp_bytes - offset;
        return dos.psp.data() + offset;
    }
    if (segment < loan_segment_base || (segment - loan_segment_base) % loan_segment_step != 0)
        return nullptr;
    const int slot = (segment - loan_segment_base) / loan_segment_step;
    if (slot >= loan_slots) return nullptr;
    const Loan& loan = dos.loans[slot];
    if (loan.bytes == nullptr || offset >= loan.size) return nullptr;
    available = loan.size - offset;
    return loan.bytes + offset;
}

uint8_t* current_dta() {
    return dos_far_bytes(dos.dta.segment, dos.dta.offset, sizeof(DiskTransferArea));
}

void fail(CpuRegisters& r, uint16_t error) {
    r.ax = error;
    r.carry = true;
}

}  // namespace

FarPointer dos_lend(void* buffer, std::size_t bytes) {
    if (buffer == nullptr || bytes == 0) return {};
    for (int i = 0; i < loan_slots; ++i) {
        if (dos.loans[i].bytes == nullptr) {
            dos.loans[i] = {static_cast<uint8_t*>(buffer), std::min<std::size_t>(bytes, 0x10000)};
            return {static_cast<uint16_t>(loan_segment_base + i * loan_segment_step), 0};
        }
    }
    return {};
}

void dos_unlend(FarPointer pointer) {
    if (pointer.segment < loan_segment_base) return;
    const int slot = (pointer.segment - loan_segment_base) / loan_segment_step;
    if (slot < loan_slots) dos.loans[slot] = {};
}

uint8_t* dos_far_bytes(uint16_t segment, uint16_t offset, std::size_t bytes) {
    std::size_t available = 0;
    uint8_t* p = far_span(segment, offset, available);
    return p != nullptr && bytes <= available ? p : nullptr;
}

uint8_t dos_get_drive() { return dos_drive_c; }

int dos_get_cwd(uint8_t drive, char* out, std::size_t size) {
    if (drive != 0 && drive != dos_drive_c + 1) return dos_error_invalid_drive;
    if (out == nullptr || size == 0) return dos_error_bad_address;
    std::snprintf(out, size, "%s", dos_cwd_text().c_str());
    return 0;
}

void dos_set_dta(FarPointer dta) { dos.dta = dta; }
FarPointer dos_get_dta() { return dos.dta; }

int dos_find_first(const char* pattern, uint16_t attributes, DiskTransferArea* dta) {
    if (pattern == nullptr || dta == nullptr) return dos_error_bad_address;
    const std::string_view p(pattern);
    const std::size_t sep = p.find_last_of("\\/:");
    const std::string_view dir =
        sep == std::string_view::npos ? std::string_view{} : p.substr(0, sep + 1);
    const std::string_view mask = p.substr(dir.size());
    std::string host;
    if (!host_directory(dir, host)) return dos_error_path_not_found;
    DIR* d = opendir(host.c_str());
    if (d == nullptr) return dos_error_path_not_found;
    std::vector<Found> entries;
    for (const auto& [host_name, name] : dos_names_in(d)) {
        if (!mask_matches(mask, name)) continue;
        struct stat st {};
        if (fstatat(dirfd(d), host_name.c_str(), &st, 0) != 0) continue;
        Found f;
        if (S_ISREG(st.st_mode)) {
            f.attribute = dos_attr_archive;
            f.size = static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
        } else if (S_ISDIR(st.st_mode) && (attributes & dos_attr_directory) != 0) {
            f.attribute = dos_attr_directory;
        } else {
            continue;  // devices, pipes and sockets are no files to DOS
        }
        f.name = name;
        dos_time_date(st.st_mtime, f.time, f.date);
        entries.push_back(std::move(f));
    }
    closedir(d);
    std::memset(dta->reserved, 0, sizeof dta->reserved);
    if (entries.empty()) return dos_error_no_more_files;
    std::sort(entries.begin(), entries.end(), name_order);
    const int slot = take_search_slot();
    Search& s = dos.searches[slot];
    s = Search{true, dos.next_serial++, std::move(entries)};
    fill_dta(dta, slot, s, 1);
    if (s.entries.size() == 1) s = Search{};
    return 0;
}

int dos_find_next(DiskTransferArea* dta) {
    if (dta == nullptr) return dos_error_bad_address;
    const uint8_t* r = dta->reserved;
    if (r[0] != dta_mark0 || r[1] != dta_mark1 || r[2] >= search_slots)
        return dos_error_no_more_files;
    const int slot = r[2];
    Search& s = dos.searches[slot];
    const std::size_t next = get16(r + 5);
    if (!s.active || static_cast<uint16_t>(s.serial) != get16(r + 3) || next >= s.entries.size()) {
        return dos_error_no_more_files;
    }
    fill_dta(dta, slot, s, next + 1);
    if (next + 1 == s.entries.size()) s = Search{};  // the last entry: the slot is free again
    return 0;
}

void dos_service(CpuRegisters& r) {
    const auto ah = static_cast<uint8_t>(r.ax >> 8);
    switch (ah) {
        case 0x19: r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | dos_get_drive()); break;
        case 0x1A: dos_set_dta({r.ds, r.dx}); break;
        case 0x2F:
            r.es = dos.dta.segment;
            r.bx = dos.dta.offset;
            break;
        case 0x47: {
            auto* out = reinterpret_cast<char*>(dos_far_bytes(r.ds, r.si, dos_cwd_buffer_bytes));
            if (out == nullptr) return fail(r, dos_error_bad_address);
            const int error = dos_get_cwd(static_cast<uint8_t>(r.dx), out, dos_cwd_buffer_bytes);
            if (error != 0) return fail(r, static_cast<uint16_t>(error));
            break;
        }
        case 0x4E:
        case 0x4F: {
            // The transfer area is plain bytes in lent memory: worked on as a copy.
            uint8_t* memory = current_dta();
            if (memory == nullptr) return fail(r, dos_error_bad_address);
            DiskTransferArea dta;
            std::memcpy(&dta, memory, sizeof dta);
            int error = 0;
            if (ah == 0x4F) {
                error = dos_find_next(&dta);
            } else {
                std::size_t available = 0;
                const auto* p = reinterpret_cast<const char*>(far_span(r.ds, r.dx, available));
                // The pattern must end within its loan.
                if (p == nullptr || std::memchr(p, '\0', available) == nullptr) {
                    return fail(r, dos_error_path_not_found);
                }
                error = dos_find_first(p, r.cx, &dta);
            }
            std::memcpy(memory, &dta, sizeof dta);
            if (error != 0) return fail(r, static_cast<uint16_t>(error));
            break;
        }
        default: break;
    }
}

std::FILE* dos_fopen(const char* name, const char* mode) {
    if (!plain_name(name) || mode == nullptr || mode[0] == '\0' ||
        std::strchr("rwa", mode[0]) == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    const bool update = std::strchr(mode, '+') != nullptr;
    const int access_flags = update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    const std::string host = resolve(name);
    int fd = -1;
    if (mode[0] == 'r') {
        if (host.empty()) {
            errno = ENOENT;
            return nullptr;
        }
        fd = open_existing(host.c_str(), access_flags);
    } else if (host.empty()) {
        // Nothing regular by that name: a new file, never whatever else the name may stand for.
        fd = create_new(name, access_flags | (mode[0] == 'a' ? O_APPEND : 0), 0666, false);
    } else if (mode[0] == 'a') {
        fd = open_existing(host.c_str(), access_flags | O_APPEND);
    } else {
        fd = replace_keeping_backup(host, access_flags);
    }
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, mode);
    if (f == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return f;
}

int dos_resolve_name(const char* name, char* out, std::size_t size) {
    if (!plain_name(name)) return dos_error_file_not_found;
    const std::string host = resolve(name);
    if (host.empty() || out == nullptr || host.size() >= size) return dos_error_file_not_found;
    std::memcpy(out, host.c_str(), host.size() + 1);
    return 0;
}

void dos_reset() { dos = DosState{}; }

RegisterBlock dos_far_registers(uint8_t ah, FarPointer p) {
    RegisterBlock r{};
    r.ah = ah;
    r.ds = p.segment;
    r.dh = static_cast<uint8_t>(p.offset >> 8);
    r.dl = static_cast<uint8_t>(p.offset);
    return r;
}

int16_t dos_call(RegisterBlock in, RegisterBlock* out) {
    RegisterBlock scratch{};
    return sys_interrupt(0x21, &in, out != nullptr ? out : &scratch);
}

}  // namespace tambrix
