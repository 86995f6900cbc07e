#pragma once
// DOS directory services (interrupt 21h) over the host's file system: the current drive and
// directory, find first / find next, and opening a file by its DOS name.
//
// The emulated disk is drive C:, and the host's current directory is its current directory: the
// host path with '/' shown as '\' ("/home/ann/qa" is C:\home\ann\qa). A path longer than DOS's 63
// characters is reported shortened to its tail ("...\deep\dir"); a search in the directory so
// reported still searches the real current directory.
//
// A search sees the host directory as DOS would: names with an 8.3 form (a stem of 1-8
// characters, at most one dot, an extension of 1-3 characters, of dos_name_char's characters) as
// they are, every other name (but dot-files) as its alias, as the long-name convention of DOS file
// systems makes it: "morley_k0.sav" is MORLEY~1.SAV, the next such name from "morley_" MORLEY~2,
// numbered in name order. Everything a search returns can be cut to 8 characters, given an
// extension and opened again with dos_fopen. Names keep their host case (DOS would upper-case them)
// because host names differing only in case are different files. Entries come back in name order,
// ignoring case.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pc/register_block.h"

namespace tambrix {

// A character a name the search returns may hold: printable ASCII but the blank and the path
// separators '\\', '/' and ':'.
bool dos_name_char(char c);

constexpr uint8_t dos_drive_c = 2;  // 0 = A:, 1 = B:, 2 = C:
constexpr int dos_path_chars = 63;  // a DOS directory path, without drive and leading '\'
constexpr int dos_cwd_buffer_bytes = 64;

// DOS error codes as AX carries them back with carry set.
constexpr uint16_t dos_error_file_not_found = 2;
constexpr uint16_t dos_error_path_not_found = 3;
constexpr uint16_t dos_error_bad_address = 9;
constexpr uint16_t dos_error_invalid_drive = 15;
constexpr uint16_t dos_error_no_more_files = 18;

constexpr uint8_t dos_attr_read_only = 0x01;
constexpr uint8_t dos_attr_directory = 0x10;
constexpr uint8_t dos_attr_archive = 0x20;

// The disk transfer area as find first / find next fill it: 43 bytes, DOS's layout.
struct DiskTransferArea {
    uint8_t reserved[21];  // the search's own state
    uint8_t attribute;
    uint8_t time[2];  // DOS time and date of the last write, low byte first
    uint8_t date[2];
    uint8_t size[4];
    char name[13];  // NUL-terminated
};
static_assert(sizeof(DiskTransferArea) == 43);

// Far pointers. The emulated PC has no conventional memory for DS:SI or DS:DX to point into, so a
// caller lends a host buffer for the length of a request and passes the segment:offset it gets
// back; the DOS services reach memory only through this table, and only within the lent size.
// Eight buffers can be lent at once; a loan that finds the table full gets segment 0, which no
// service accepts. The default disk transfer area lives at dos_psp_segment:0080h, as in a
// program's PSP.
struct FarPointer {
    uint16_t segment = 0;
    uint16_t offset = 0;
};
constexpr uint16_t dos_psp_segment = 0x0800;

// A register image for DOS service `ah` with DS:DX pointing at `p`.
RegisterBlock dos_far_registers(uint8_t ah, FarPointer p);
// Issues interrupt 21h; `out` may be null when the caller needs only the status.
int16_t dos_call(RegisterBlock in, RegisterBlock* out = nullptr);

FarPointer dos_lend(void* buffer, std::size_t bytes);
void dos_unlend(FarPointer pointer);
// The lent memory at segment:offset when `bytes` of it lie within a loan, else null.
uint8_t* dos_far_bytes(uint16_t segment, uint16_t offset, std::size_t bytes);

// A loan for one scope.
class DosLoan {
public:
    DosLoan(void* buffer, std::size_t bytes) : pointer_(dos_lend(buffer, bytes)) {}
    ~DosLoan() { dos_unlend(pointer_); }
    DosLoan(const DosLoan&) = delete;
    DosLoan& operator=(const DosLoan&) = delete;
    FarPointer far() const { return pointer_; }

private:
    FarPointer pointer_;
};

// Typed services; 0 or a DOS error code. sys_interrupt's 21h unpacks registers into these.
uint8_t dos_get_drive();                                      // 19h
int dos_get_cwd(uint8_t drive, char* out, std::size_t size);  // 47h; drive 0 current, 3 C:
void dos_set_dta(FarPointer dta);                             // 1Ah
FarPointer dos_get_dta();                                     // 2Fh
// 4Eh: attributes 0 finds ordinary files; bit 4 adds directories. Dot-files are the host's hidden
// files and are never found.
int dos_find_first(const char* pattern, uint16_t attributes, DiskTransferArea* dta);
int dos_find_next(DiskTransferArea* dta);  // 4Fh

// Interrupt 21h over registers: 19h, 1Ah (DS:DX), 2Fh (ES:BX), 47h (DL, DS:SI), 4Eh (CX, DS:DX),
// 4Fh. Other services return with carry clear and change nothing.
struct CpuRegisters;
void dos_service(CpuRegisters& regs);

// Opens a file of the current directory by its DOS name: for reading, the file of that name, else
// the one whose name differs only in case (the closest in case when there are several), else the
// one the name is the alias of; for
// appending, that same file when there is one, else a new file named as given. For writing ("w"),
// that same file is replaced by a new one under its name and with its permissions, but kept
// first: renamed to its name with '~' appended, replacing an older backup; when there is none, a
// new file named as given. Only regular files are opened, and opening never blocks: a name that
// stands for a FIFO, a directory or a device (or a link to one) is refused, as is an existing
// file that cannot be written or kept. A name with a drive or a directory in it is refused (null,
// errno EINVAL), so a typed name cannot reach beyond the current directory.
std::FILE* dos_fopen(const char* name, const char* mode);
// The host name dos_fopen would open for reading; 0, or dos_error_file_not_found.
int dos_resolve_name(const char* name, char* out, std::size_t size);

// Program-start state: no loans, no searches, the default transfer area.
void dos_reset();

}  // namespace tambrix
