#include "textwin/file_chooser.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pc/dos_services.h"
#include "pc/interrupt.h"
#include "textwin/pick_list.h"
#include "textwin/popup.h"
#include "textwin/screen.h"

namespace tambrix {
namespace {

constexpr int name_chars = 8;
constexpr const char* no_memory_message = "Not enough memory to return 20 files !!!";

// The name as the user will type it back: cut at the first '.' or blank within the first eight
// characters, otherwise after eight.
std::size_t trimmed_length(const char* name) {
    std::size_t n = 0;
    while (n < name_chars && name[n] != '\0' && name[n] != '.' && name[n] != ' ') ++n;
    return n;
}

// Whether the trimmed name, given the extension back, opens the file the search found.
bool reopens(const char* dos_name, std::size_t trimmed, const char* ext) {
    char typed[name_chars + 5];
    std::snprintf(typed, sizeof typed, *ext != '\0' ? "%.*s.%s" : "%.*s", static_cast<int>(trimmed),
                  dos_name, ext);
    // An alias typed back in any case is that alias, and no host name is like it: it opens its
    // own file. Knowing that without resolving it keeps a long list quick to show.
    struct stat st {};
    if (strcasecmp(typed, dos_name) == 0 && stat(dos_name, &st) != 0) return true;
    char opened[dir_scan_entry_bytes], found[dir_scan_entry_bytes];
    return dos_resolve_name(typed, opened, sizeof opened) == 0 &&
           dos_resolve_name(dos_name, found, sizeof found) == 0 && std::strcmp(opened, found) == 0;
}

void tell_none_found(const char* pattern) {
    PopupRecord* box = popup_open(4, 23, 8, 67, -2, 7, 4, 7, 4);
    if (box == nullptr) return;
    popup_set_cursor(box, 1, 1);
    // The message stays inside the box: a long pattern loses its head.
    static constexpr char lead[] = "No Files Found with .EXT = ";
    const std::size_t room =
        static_cast<std::size_t>(box->right - box->cursor_col) - (sizeof lead - 1);
    char shown[choose_file_buffer_bytes];
    fit_tail(pattern, room, shown, sizeof shown);
    scr_printf(7, 4, "No Files Found with .EXT = %s", shown);
    kbd_read_key();
    popup_close(box);
}

}  // namespace

void fit_tail(const char* text, std::size_t room, char* out, std::size_t out_size) {
    const std::size_t n = std::strlen(text);
    if (n <= room || room < 4) {
        std::snprintf(out, out_size, "%.*s", static_cast<int>(room < n ? room : n), text);
        return;
    }
    std::snprintf(out, out_size, "...%s", text + (n - (room - 3)));
}

int16_t sys_get_drive() {
    RegisterBlock in{}, out{};
    in.ah = 0x19;
    dos_call(in, &out);
    return out.al;
}

int16_t sys_get_cwd(int16_t drive, char* buffer) {
    if (buffer == nullptr) return dos_error_bad_address;
    const DosLoan loan(buffer, dos_cwd_buffer_bytes);
    RegisterBlock in{};
    in.ah = 0x47;
    in.dl = static_cast<uint8_t>(drive);
    in.ds = loan.far().segment;
    in.si = loan.far().offset;
    return dos_call(in);
}

namespace {

// Runs a DOS search for the ordinary files matching `pattern` (no directories, no dot-files),
// calling take(name) for each until it returns false; the caller's transfer area is kept.
template <typename Take>
void search_files(const char* pattern, Take take) {
    RegisterBlock in{}, out{};
    in.ah = 0x2F;
    dos_call(in, &out);
    const FarPointer caller_dta{out.es, static_cast<uint16_t>(out.bh << 8 | out.bl)};

    DiskTransferArea dta{};
    const DosLoan dta_loan(&dta, sizeof dta);
    // The service only reads the pattern.
    const DosLoan pattern_loan(const_cast<char*>(pattern), std::strlen(pattern) + 1);
    dos_call(dos_far_registers(0x1A, dta_loan.far()));
    for (int16_t status = dos_call(dos_far_registers(0x4E, pattern_loan.far())); status == 0;
         status = dos_call(dos_far_registers(0x4F, {}))) {
        if (dta.attribute == dos_attr_directory || dta.name[0] == '.') continue;
        if (!take(dta.name, strnlen(dta.name, sizeof dta.name))) break;
    }
    dos_call(dos_far_registers(0x1A, caller_dta));
}

// How many files the search finds, at most what a pick list can hold.
int16_t count_files(const char* pattern) {
    int16_t count = 0;
    search_files(pattern, [&](const char*, std::size_t) { return ++count < INT16_MAX; });
    return count;
}

}  // namespace

int16_t dir_scan(const char* pattern, int16_t limit, char** names, char* store,
                 std::size_t store_bytes) {
    if (pattern == nullptr || names == nullptr || store == nullptr || limit < 1) return 0;
    const char* last_backslash = std::strrchr(pattern, '\\');
    const std::size_t dir_length =
        last_backslash != nullptr ? static_cast<std::size_t>(last_backslash - pattern + 1) : 0;
    int16_t count = 0;
    std::size_t used = 0;
    search_files(pattern, [&](const char* name, std::size_t name_length) {
        if (count == limit) return false;
        const std::size_t need = dir_length + name_length + 1;
        if (used + need > store_bytes) return false;
        char* entry = store + used;
        std::memcpy(entry, pattern, dir_length);
        std::memcpy(entry + dir_length, name, name_length);
        entry[need - 1] = '\0';
        names[count++] = entry;
        used += need;
        return true;
    });
    return count;
}

void choose_file(char* buffer) {
    if (buffer == nullptr) return;
    char ext[4];
    std::snprintf(ext, sizeof ext, "%s", buffer);

    const int16_t drive = sys_get_drive();
    if (sys_get_cwd(0, buffer) != 0) buffer[0] = '\0';
    char directory[dos_cwd_buffer_bytes];
    std::snprintf(directory, sizeof directory, "%s", buffer);
    const char letter = static_cast<char>('A' + drive);
    char prefix[choose_file_buffer_bytes];
    char pattern[choose_file_buffer_bytes];
    // "%.3s": at most three extension characters, so the pattern always fits the buffer.
    if (directory[0] != '\0') {
        std::snprintf(prefix, sizeof prefix, "%c:\\%s\\", letter, directory);
        std::snprintf(pattern, sizeof pattern, "%c:\\%s\\*.%.3s", letter, directory, ext);
    } else {
        std::snprintf(prefix, sizeof prefix, "%c:\\", letter);
        std::snprintf(pattern, sizeof pattern, "%c:\\*.%.3s", letter, ext);
    }
    const std::size_t prefix_length = std::strlen(prefix);
    std::snprintf(buffer, choose_file_buffer_bytes, "%s", pattern);

    // Every matching file is offered, however many there are.
    const int16_t limit = std::max<int16_t>(count_files(pattern), 1);
    const auto store_bytes = static_cast<std::size_t>(limit) * dir_scan_entry_bytes;
    char* store = static_cast<char*>(tw_alloc(store_bytes));
    auto** names =
        store == nullptr ? nullptr : static_cast<char**>(tw_alloc(limit * sizeof(char*)));
    if (names == nullptr) {
        tw_free(store);
        // The message goes again with the key, like every other box of the chooser; its cells
        // are kept on the stack, since there is no memory to be had.
        constexpr int16_t row = 10, col = 10;
        const auto last = static_cast<int16_t>(col + std::strlen(no_memory_message) - 1);
        uint8_t beneath[2 * 80];
        const bool saved = scr_save_rect(row, col, row, last, beneath) == 0;
        scr_put_string_at(row, col, 7, 4, no_memory_message);
        kbd_read_key();
        if (saved) scr_restore_rect(row, col, row, last, beneath);
        return;
    }

    const int16_t found = dir_scan(pattern, limit, names, store, store_bytes);
    // Offer only the names that open the file they stand for once the caller adds the extension
    // back (of two names differing only in case, the one that would not is left out).
    int16_t offered = 0;
    for (int16_t i = 0; i < found; ++i) {
        if (std::strncmp(names[i], prefix, prefix_length) != 0) continue;
        char* name = names[i] + prefix_length;
        const std::size_t cut = trimmed_length(name);
        if (!reopens(name, cut, ext)) continue;
        name[cut] = '\0';
        names[offered++] = name;
    }

    if (offered < 1) {
        tell_none_found(pattern);
        std::snprintf(buffer, choose_file_buffer_bytes, "notfound");
    } else {
        const int16_t visible =
            offered < choose_file_visible ? offered : static_cast<int16_t>(choose_file_visible);
        const int16_t choice = pick_list(7, 8, names, offered, visible, 0, 7, -2, "FileNames", 0);
        // -2 (a rejected control key) chooses nothing, like Escape.
        std::snprintf(buffer, choose_file_buffer_bytes, "%s",
                      choice >= 0 && choice < offered ? names[choice] : "ESCKEY");
    }
    tw_free(names);
    tw_free(store);
}

}  // namespace tambrix
