/*
 * Lists the dispatch tables linked into the running program by reading its ELF symbol table.
 * dl_iterate_phdr supplies the load bias and the readable segments, and the mapped file behind
 * /proc/self/exe supplies the symbols. A symbol's value plus the bias is its run-time address,
 * which is read only once the segments show that it is mapped. Symbols that merely have a table's
 * size are dropped when their pointers do not lead to code and printable text.
 */
#include "primitives/tier_check/dispatch_census.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "primitives/dispatch/dispatch_table.h"

namespace tier_check {
namespace {

// Every table has this layout, whatever its signature.
using AnyTable = PrimitiveDispatchTable<void()>;
// ReadTable copies raw memory into an AnyTable, which needs the name pointer first and the slots
// directly behind it.
static_assert(offsetof(AnyTable, slots) == sizeof(const char*));

// Run-time addresses, with end one past the last byte.
struct Segment {
  uintptr_t start, end;
  bool executable;
};

struct Program {
  uintptr_t bias = 0;
  std::vector<Segment> segments;
  bool found = false;
};

int FirstObject(dl_phdr_info* info, size_t, void* data) {
  auto* program = static_cast<Program*>(data);
  program->bias = info->dlpi_addr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    // Unreadable segments are left out, because addresses found in the list are later
    // dereferenced.
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_R)) continue;
    // The size in memory is used rather than the size in the file, so zero-initialised data counts
    // as well.
    program->segments.push_back(
        {info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz, (ph.p_flags & PF_X) != 0});
  }
  program->found = true;
  return 1;  // the first object is the program itself
}

// The whole range must lie in one segment: 0x30 bytes at 0x1FE0 do not fit a segment that ends at
// 0x2000.
const Segment* SegmentOf(const Program& program, uintptr_t address, size_t size) {
  for (const Segment& s : program.segments) {
    if (address >= s.start && address + size <= s.end) return &s;
  }
  return nullptr;
}

// The table at the address when it looks like one; false otherwise.
bool ReadTable(const Program& program, uintptr_t address, LinkedTable* out) {
  const Segment* home = SegmentOf(program, address, sizeof(AnyTable));
  if (!home || home->executable) return false;
  AnyTable table;
  // Comes after the range check, since reading an unmapped address would crash the program.
  std::memcpy(&table, reinterpret_cast<const void*>(address), sizeof table);
  for (auto slot : table.slots) {
    const Segment* code = SegmentOf(program, reinterpret_cast<uintptr_t>(slot), 1);
    if (!code || !code->executable) return false;
  }
  const auto name = reinterpret_cast<uintptr_t>(table.name);
  const Segment* text = SegmentOf(program, name, 1);
  if (!text || text->executable) return false;
  std::string s;
  // Stops at the segment's end or at 128 characters, so a pointer to unterminated bytes cannot run
  // off the mapping.
  for (uintptr_t p = name; p < text->end && s.size() < 128; ++p) {
    const char c = *reinterpret_cast<const char*>(p);
    if (c == 0) break;
    if (c < 0x20 || c > 0x7E) return false;
    s += c;
  }
  out->name = s;
  out->address = reinterpret_cast<const void*>(address);
  out->hasRealSlot = false;
  for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) out->hasRealSlot |= table.IsRealSlot(tier);
  return true;
}

}  // namespace

std::vector<LinkedTable> LinkedDispatchTables(std::string* error) {
  std::vector<LinkedTable> tables;
  Program program;
  dl_iterate_phdr(FirstObject, &program);
  const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (!program.found || fd < 0 || ::fstat(fd, &st) != 0) {
    *error = "cannot read this program";
    if (fd >= 0) ::close(fd);
    return tables;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  // The mapping stays valid after its descriptor is closed, so the file can be closed before the
  // result is checked.
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) {
    *error = "cannot map this program";
    return tables;
  }
  const auto* base = static_cast<const uint8_t*>(map);
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(base);
  // The size test comes first: the other conditions read the header and are skipped when the file
  // is too short to hold one.
  const bool valid = size >= sizeof(Elf64_Ehdr) && std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 &&
                     header->e_shentsize == sizeof(Elf64_Shdr) &&
                     header->e_shoff + uint64_t(header->e_shnum) * sizeof(Elf64_Shdr) <= size;
  bool symbols = false;
  if (valid) {
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(base + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
      const Elf64_Shdr& symtab = sections[i];
      if (symtab.sh_type != SHT_SYMTAB || symtab.sh_link >= header->e_shnum) continue;
      // For a symbol table, sh_link is the index of the section with its names.
      const Elf64_Shdr& strtab = sections[symtab.sh_link];
      if (symtab.sh_offset + symtab.sh_size > size || strtab.sh_offset + strtab.sh_size > size) continue;
      symbols = true;
      const auto* syms = reinterpret_cast<const Elf64_Sym*>(base + symtab.sh_offset);
      const size_t count = symtab.sh_size / sizeof(Elf64_Sym);
      const char* names = reinterpret_cast<const char*>(base + strtab.sh_offset);
      for (size_t k = 0; k < count; ++k) {
        const Elf64_Sym& sym = syms[k];
        // Keeps defined, non-local data objects of exactly a table's size; the name offset must
        // lie inside the string section.
        if (ELF64_ST_TYPE(sym.st_info) != STT_OBJECT || ELF64_ST_BIND(sym.st_info) == STB_LOCAL ||
            sym.st_size != sizeof(AnyTable) || sym.st_shndx == SHN_UNDEF || sym.st_name >= strtab.sh_size)
          continue;
        LinkedTable table;
        if (!ReadTable(program, program.bias + sym.st_value, &table)) continue;
        // The name is copied, with its length bounded by the section, because the mapping is gone
        // before the caller sees it.
        table.symbol = std::string(names + sym.st_name, strnlen(names + sym.st_name, strtab.sh_size - sym.st_name));
        tables.push_back(std::move(table));
      }
    }
  }
  ::munmap(map, size);
  if (!symbols) *error = "this program has no symbol table (stripped?)";
  return tables;
}

}  // namespace tier_check
