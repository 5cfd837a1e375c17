// Stack lines from the loader's view of each address and, where the dynamic
// symbols name nothing, the ELF symbol table of the file itself (read from
// the file at the time of the failure, so nothing is kept in memory).
#include "internal/utils/stack_names.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace utils {
namespace {

// An object file mapped for reading while the lines are made.
class MappedFile {
 public:
  explicit MappedFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<const unsigned char*>(p);
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The function symbol whose range holds the link-time address, or none.
  const char* FunctionAt(uint64_t address, uint64_t* start) const {
    if (size_ < sizeof(Elf64_Ehdr) || std::memcmp(data_, ELFMAG, SELFMAG) != 0 || data_[EI_CLASS] != ELFCLASS64)
      return nullptr;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(data_);
    if (eh->e_shentsize != sizeof(Elf64_Shdr) || !within(eh->e_shoff, uint64_t{eh->e_shnum} * sizeof(Elf64_Shdr)))
      return nullptr;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(data_ + eh->e_shoff);
    for (unsigned i = 0; i < eh->e_shnum; ++i) {
      const Elf64_Shdr& symtab = sections[i];
      if (symtab.sh_type != SHT_SYMTAB || symtab.sh_entsize != sizeof(Elf64_Sym) || symtab.sh_link >= eh->e_shnum)
        continue;
      const Elf64_Shdr& strtab = sections[symtab.sh_link];
      if (!within(symtab.sh_offset, symtab.sh_size) || !within(strtab.sh_offset, strtab.sh_size)) return nullptr;
      const auto* syms = reinterpret_cast<const Elf64_Sym*>(data_ + symtab.sh_offset);
      const size_t count = symtab.sh_size / sizeof(Elf64_Sym);
      for (size_t k = 0; k < count; ++k) {
        const Elf64_Sym& s = syms[k];
        if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_shndx == SHN_UNDEF || s.st_size == 0) continue;
        if (address < s.st_value || address - s.st_value >= s.st_size || s.st_name >= strtab.sh_size) continue;
        const char* name = reinterpret_cast<const char*>(data_ + strtab.sh_offset + s.st_name);
        if (!std::memchr(name, '\0', strtab.sh_size - s.st_name)) return nullptr;
        *start = s.st_value;
        return name;
      }
    }
    return nullptr;
  }

 private:
  bool within(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && d ? std::string(d.get()) : std::string(name);
}

std::string StackLines(void* const* pc, int n) {
  std::map<std::string, std::unique_ptr<MappedFile>> files;
  std::string out;
  char buf[64];
  for (int i = 0; i < n; ++i) {
    if (i > 0) out.push_back('\n');
    const auto at = reinterpret_cast<uintptr_t>(pc[i]);
    // A return address: the call before it is what the frame is in, and a
    // call that never returns may be a function's last instruction.
    void* const inside = reinterpret_cast<void*>(at - 1);
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(inside, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
      std::snprintf(buf, sizeof buf, "[%#" PRIxPTR "]", at);
      out += buf;
      continue;
    }
    out += info.dli_fname && *info.dli_fname ? info.dli_fname : "?";
    out.push_back('(');
    uintptr_t offset = at - map->l_addr;
    if (info.dli_sname && info.dli_saddr) {
      out += Demangle(info.dli_sname);
      offset = at - reinterpret_cast<uintptr_t>(info.dli_saddr);
    } else {
      const std::string path = *map->l_name ? map->l_name : "/proc/self/exe";
      std::unique_ptr<MappedFile>& file = files[path];
      if (!file) file = std::make_unique<MappedFile>(path.c_str());
      uint64_t start = 0;
      if (const char* name = file->FunctionAt(at - 1 - map->l_addr, &start)) {
        out += Demangle(name);
        offset = at - map->l_addr - start;
      }
    }
    std::snprintf(buf, sizeof buf, "+%#" PRIxPTR ") [%#" PRIxPTR "]", offset, at);
    out += buf;
  }
  return out;
}

}  // namespace utils
