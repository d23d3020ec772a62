// The shared objects a host loads keep their thread-local variables in the
// process's static TLS block: none of them calls __tls_get_addr, so no
// dynamic TLS block is made per thread (a leak checker walking such blocks
// of a loaded module has crashed the host's test runs). Read from the ELF
// files themselves.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct TlsFacts {
  bool read = false;
  uint64_t tlsSize = 0;  // PT_TLS memory size, 0 without one
  uint64_t tlsAlign = 0;
  bool staticTlsFlag = false;    // DF_STATIC_TLS in DT_FLAGS
  bool callsTlsGetAddr = false;  // an undefined dynamic symbol __tls_get_addr
  int moduleIdRelocations = 0;   // R_X86_64_DTPMOD64: a dynamic TLS module index
};

template <class T>
bool At(const std::vector<char>& file, uint64_t offset, T* out) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(out, file.data() + offset, sizeof(T));
  return true;
}

TlsFacts ReadTlsFacts(const std::string& path) {
  TlsFacts facts;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Elf64_Ehdr eh{};
  if (!At(file, 0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
    return facts;
  for (int i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph{};
    if (!At(file, eh.e_phoff + uint64_t(i) * eh.e_phentsize, &ph)) return facts;
    if (ph.p_type == PT_TLS) {
      facts.tlsSize = ph.p_memsz;
      facts.tlsAlign = ph.p_align;
    }
    if (ph.p_type == PT_DYNAMIC)
      for (uint64_t off = ph.p_offset; off + sizeof(Elf64_Dyn) <= ph.p_offset + ph.p_filesz; off += sizeof(Elf64_Dyn)) {
        Elf64_Dyn d{};
        if (!At(file, off, &d) || d.d_tag == DT_NULL) break;
        if (d.d_tag == DT_FLAGS && (d.d_un.d_val & DF_STATIC_TLS)) facts.staticTlsFlag = true;
      }
  }
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  for (int i = 0; i < eh.e_shnum; ++i)
    if (!At(file, eh.e_shoff + uint64_t(i) * eh.e_shentsize, &sections[size_t(i)])) return facts;
  for (const Elf64_Shdr& sh : sections) {
    if (sh.sh_type == SHT_DYNSYM && sh.sh_link < sections.size()) {
      const Elf64_Shdr& names = sections[sh.sh_link];
      for (uint64_t off = sh.sh_offset; off + sizeof(Elf64_Sym) <= sh.sh_offset + sh.sh_size;
           off += sizeof(Elf64_Sym)) {
        Elf64_Sym sym{};
        if (!At(file, off, &sym) || sym.st_name >= names.sh_size) return facts;
        const char* name = file.data() + names.sh_offset + sym.st_name;
        if (sym.st_shndx == SHN_UNDEF && std::strcmp(name, "__tls_get_addr") == 0) facts.callsTlsGetAddr = true;
      }
    }
    if (sh.sh_type == SHT_RELA)
      for (uint64_t off = sh.sh_offset; off + sizeof(Elf64_Rela) <= sh.sh_offset + sh.sh_size;
           off += sizeof(Elf64_Rela)) {
        Elf64_Rela r{};
        if (!At(file, off, &r)) return facts;
        if (ELF64_R_TYPE(r.r_info) == R_X86_64_DTPMOD64) ++facts.moduleIdRelocations;
      }
  }
  facts.read = true;
  return facts;
}

TEST(ModuleThreadLocals, LoadedModulesUseStaticTlsOnly) {
  // glibc keeps 512 bytes of static TLS for modules loaded later; the three
  // together stay well inside that, so a host that already uses some of it
  // can still load them.
  uint64_t total = 0;
  for (const char* name : {"ZTCore.so", "ZTMedia.so", "ZTDevice_I.so"}) {
    SCOPED_TRACE(name);
    const TlsFacts f = ReadTlsFacts(std::string(ZT_MODULE_DIR "/") + name);
    ASSERT_TRUE(f.read);
    EXPECT_FALSE(f.callsTlsGetAddr);
    EXPECT_EQ(f.moduleIdRelocations, 0);
    if (f.tlsSize > 0) {
      EXPECT_TRUE(f.staticTlsFlag);
    }
    total += f.tlsSize + f.tlsAlign;
  }
  EXPECT_LE(total, 256u);
}

}  // namespace
