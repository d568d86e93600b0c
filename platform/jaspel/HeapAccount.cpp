/*
 * Counts the C heap memory that the loaded libmozjs takes, by replacing the allocator pointers in
 * that library's import slots with wrappers. Install finds the library among the loaded objects,
 * reads its relocation tables, saves the old pointers in gReal and only then writes the wrappers
 * into the slots. From then on a wrapper that can be refused asks Admit first, calls the saved
 * function, and adjusts gBytes by the block's usable size. SetLimit supplies the limit, context
 * and thread that Admit reads. An overrun that is let through sets gOver and requests an
 * interrupt, and TakeOverLimit reads and clears that flag.
 */
#include "platform/jaspel/HeapAccount.h"

#include <js/HeapAPI.h>
#include <jsapi.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) && defined(__linux__)
#include <elf.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define JASPEL_HEAP_ACCOUNT 1
#endif

namespace cp::jaspel::heap {
namespace {

// Signed because the sum can drop below zero: a block allocated before the slots were switched was
// never added, yet its later free is subtracted. Readers clamp a negative value to 0.
std::atomic<std::int64_t> gBytes{0};
// Zero means no limit, and Admit then returns before it looks at anything else.
std::atomic<std::uint64_t> gLimit{0};
std::atomic<JSContext*> gCx{nullptr};
// Stays set from the first overrun until TakeOverLimit clears it, so a burst of allocations over
// the limit requests one interrupt, not one per allocation.
std::atomic<bool> gOver{false};
// A default-constructed id matches no running thread, so until SetLimit is called no thread counts
// as the engine's.
std::atomic<std::thread::id> gEngineThread{};

#ifdef JASPEL_HEAP_ACCOUNT

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);
using PosixMemalignFn = int (*)(void**, size_t, size_t);
using MemalignFn = void* (*)(size_t, size_t);
using StrdupFn = char* (*)(const char*);
using StrndupFn = char* (*)(const char*, size_t);

// What the library's imports pointed at before: the C library's allocator (or a sanitizer's).
struct Real {
  // PatchImports fills every member before it writes the first slot, because a wrapper can be
  // called as soon as its slot is switched and calls through these pointers without a null check.
  MallocFn malloc = nullptr;
  CallocFn calloc = nullptr;
  ReallocFn realloc = nullptr;
  FreeFn free = nullptr;
  PosixMemalignFn posixMemalign = nullptr;
  MemalignFn memalign = nullptr;
  StrdupFn strdup = nullptr;
  StrndupFn strndup = nullptr;
} gReal;

// Counts the usable size of the block, not the size asked for. Sub can read the same figure from
// the pointer alone, so the two cancel out without a size header in front of each block. A null
// pointer, as from a failed allocation, adds nothing.
void Add(void* p) {
  if (p) gBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}
// Needs a block that is still allocated, since the size is read from the allocator's own data.
// Null is ignored, as free ignores it.
void Sub(void* p) {
  if (p) gBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

// Whether `more` bytes may be taken now. Over the limit, a large allocation on the engine thread outside a
// collection fails; anything else is let through and marks the overrun for the next interrupt check.
bool Admit(size_t more) {
  const std::uint64_t limit = gLimit.load(std::memory_order_relaxed);
  if (!limit) return true;
  JSContext* cx = gCx.load(std::memory_order_relaxed);
  const std::int64_t counted = gBytes.load(std::memory_order_relaxed);
  // Clamped before the conversion: a count of -4096 turned straight into an unsigned number would
  // be huge and put every request over the limit.
  const std::uint64_t held = counted > 0 ? static_cast<std::uint64_t>(counted) : 0;
  if (held + more <= limit) return true;  // the GC heap is checked only near the limit
  // The heap state is asked for only once the thread is known to be the engine's. Without a
  // context this is false, so nothing is refused.
  const bool engineThread =
      cx && std::this_thread::get_id() == gEngineThread.load(std::memory_order_relaxed) && !JS::RuntimeHeapIsBusy();
  const std::uint64_t total = held + more + (engineThread ? JS_GetGCParameter(cx, JSGC_BYTES) : 0);
  if (total <= limit) return true;
  // The size limit is inclusive: 16384 bytes are refused here, 16383 go on to the overrun mark.
  // Requests from helper threads or from inside a collection never fail here, whatever their size.
  if (engineThread && more >= kFailAtOnceBytes) return false;
  // exchange returns the previous value, so only the thread that turns the flag from false to true
  // requests the interrupt. Without a context the flag is still set, for TakeOverLimit to find.
  if (!gOver.exchange(true) && cx) JS_RequestInterruptCallback(cx);
  return true;
}

void* CountedMalloc(size_t n) {
  if (!Admit(n)) {
    // The C library's malloc sets errno on failure, so a refusal has to look the same to the
    // caller.
    errno = ENOMEM;
    return nullptr;
  }
  void* p = gReal.malloc(n);
  Add(p);
  return p;
}

void* CountedCalloc(size_t count, size_t size) {
  size_t n = 0;
  // The product is checked before Admit sees it. With 2^33 items of 2^31 bytes it wraps to 0,
  // which would pass as an empty request.
  if (__builtin_mul_overflow(count, size, &n) || !Admit(n)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = gReal.calloc(count, size);
  Add(p);
  return p;
}

// Asks Admit only for the growth: a block of 24 usable bytes resized to 100 asks for 76, and
// shrinking asks for nothing. After a refusal the old block is untouched, still owned by the
// caller and still counted.
void* CountedRealloc(void* p, size_t n) {
  // Read before the call, because a successful realloc may have freed the old block and its size
  // could no longer be asked for.
  const size_t old = p ? malloc_usable_size(p) : 0;
  if (n > old && !Admit(n - old)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* q = gReal.realloc(p, n);
  // A null result for a nonzero size means failure with the old block left alive, so its bytes
  // must stay counted. For size 0 a null result means the block was released, so they are taken
  // off; Add then ignores the null.
  if (q || n == 0) {
    gBytes.fetch_sub(static_cast<std::int64_t>(old), std::memory_order_relaxed);
    Add(q);
  }
  return q;
}

void CountedFree(void* p) {
  // Must come before the real free: afterwards the block's size can no longer be read.
  Sub(p);
  gReal.free(p);
}

int CountedPosixMemalign(void** out, size_t alignment, size_t n) {
  // posix_memalign reports failure through its return value, not through errno, and a refusal
  // leaves *out unwritten.
  if (!Admit(n)) return ENOMEM;
  const int rc = gReal.posixMemalign(out, alignment, n);
  // *out holds a block only when the call returned 0, so it is not read otherwise.
  if (rc == 0) Add(*out);
  return rc;
}

void* CountedMemalign(size_t alignment, size_t n) {
  if (!Admit(n)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = gReal.memalign(alignment, n);
  Add(p);
  return p;
}

// Does not ask Admit, so a string copy is never refused here. Its bytes still count and weigh on
// the next request that does ask. The C library's own malloc call inside strdup does not pass
// through the library's slots, so the block is counted once.
char* CountedStrdup(const char* s) {
  char* p = gReal.strdup(s);
  Add(p);
  return p;
}

// Counted without asking Admit, as in CountedStrdup.
char* CountedStrndup(const char* s, size_t n) {
  char* p = gReal.strndup(s, n);
  Add(p);
  return p;
}

// One import of the library to point elsewhere: its name, where the original goes, the wrapper.
struct Import {
  // Compared with the symbol name in the library's string table, so it must be spelled exactly as
  // the C function is.
  std::string_view name;
  // Address of the matching gReal member, with its function type cast away so that one table can
  // hold them all. PatchImports writes the old pointer through it.
  void** real;
  void* wrapper;
};

// Filled in by FindLibrary. The base is what must be added to the addresses in the library's
// headers to get addresses in this process; the program headers are pointed at where they are
// loaded, not copied.
struct Library {
  ElfW(Addr) base = 0;
  const ElfW(Phdr) * phdr = nullptr;
  ElfW(Half) phnum = 0;
  bool found = false;
};

// Callback of dl_iterate_phdr, called for one loaded object at a time. Returning 0 goes on to the
// next object and 1 ends the walk, so the first object with "libmozjs" in its path is used.
int FindLibrary(dl_phdr_info* info, size_t, void* data) {
  auto* lib = static_cast<Library*>(data);
  if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libmozjs")) return 0;
  lib->base = info->dlpi_addr;
  lib->phdr = info->dlpi_phdr;
  lib->phnum = info->dlpi_phnum;
  lib->found = true;
  return 1;
}

// A dynamic-section address: the loader has usually made it absolute already.
template <class T>
T* At(const Library& lib, ElfW(Addr) a) {
  // An address below the base can only be an offset that has not been relocated. With a base of
  // 0x7f0000000000, 0x3c8 becomes 0x7f00000003c8, while 0x7f00000003c8 is returned as it is.
  return reinterpret_cast<T*>(a < lib.base ? a + lib.base : a);
}

// Writes one import slot. A slot in the relocation-protected part is opened for the write and closed again;
// one elsewhere (lazily bound) stays writable, as the loader needs it.
bool Patch(void** slot, void* value, std::uintptr_t relroStart, std::uintptr_t relroEnd) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto at = reinterpret_cast<std::uintptr_t>(slot);
  // mprotect needs a page-aligned address. With 4096-byte pages the mask clears the low twelve
  // bits, so a slot at 0x5e18 opens the page at 0x5000.
  auto* start = reinterpret_cast<void*>(at & ~(page - 1));
  const bool relro = at >= relroStart && at < relroEnd;
  if (mprotect(start, page, PROT_READ | PROT_WRITE) != 0) return false;
  // Other threads may be calling through this slot at the same moment. The atomic store lets them
  // see either the old pointer or the new one, never a mixture.
  __atomic_store_n(slot, value, __ATOMIC_SEQ_CST);
  if (relro) mprotect(start, page, PROT_READ);
  return true;
}

// Works in the order locate, collect, save, switch. Every check for a missing library, table or
// required import comes before the first write, so a false from one of those leaves the library's
// slots as they were.
bool PatchImports() {
  Library lib;
  dl_iterate_phdr(FindLibrary, &lib);
  if (!lib.found) return false;
  const ElfW(Dyn)* dyn = nullptr;
  std::uintptr_t relroStart = 0, relroEnd = 0;
  for (ElfW(Half) i = 0; i < lib.phnum; ++i) {
    const ElfW(Phdr)& ph = lib.phdr[i];
    // Addresses in the program headers are relative to the load base, so the base is added to
    // reach the mapped segment.
    if (ph.p_type == PT_DYNAMIC) dyn = reinterpret_cast<const ElfW(Dyn)*>(lib.base + ph.p_vaddr);
    if (ph.p_type == PT_GNU_RELRO) {
      relroStart = lib.base + ph.p_vaddr;
      relroEnd = relroStart + ph.p_memsz;
    }
  }
  if (!dyn) return false;
  const ElfW(Sym)* symtab = nullptr;
  const char* strtab = nullptr;
  const ElfW(Rela)* rela = nullptr;
  const ElfW(Rela)* jmprel = nullptr;
  size_t relaSize = 0, jmprelSize = 0;
  // The dynamic section has no stored length; its end is the DT_NULL entry. Tags come in no fixed
  // order, so a table's address and its size are collected separately and paired up afterwards.
  for (const ElfW(Dyn)* d = dyn; d->d_tag != DT_NULL; ++d) {
    switch (d->d_tag) {
      case DT_SYMTAB:
        symtab = At<const ElfW(Sym)>(lib, d->d_un.d_ptr);
        break;
      case DT_STRTAB:
        strtab = At<const char>(lib, d->d_un.d_ptr);
        break;
      case DT_RELA:
        rela = At<const ElfW(Rela)>(lib, d->d_un.d_ptr);
        break;
      case DT_RELASZ:
        // A size in bytes, divided by the entry size later to get the number of relocations.
        relaSize = d->d_un.d_val;
        break;
      case DT_JMPREL:
        jmprel = At<const ElfW(Rela)>(lib, d->d_un.d_ptr);
        break;
      case DT_PLTRELSZ:
        jmprelSize = d->d_un.d_val;
        break;
      default:
        break;
    }
  }
  if (!symtab || !strtab) return false;
  const Import imports[] = {
      {"malloc", reinterpret_cast<void**>(&gReal.malloc), reinterpret_cast<void*>(&CountedMalloc)},
      {"calloc", reinterpret_cast<void**>(&gReal.calloc), reinterpret_cast<void*>(&CountedCalloc)},
      {"realloc", reinterpret_cast<void**>(&gReal.realloc), reinterpret_cast<void*>(&CountedRealloc)},
      {"free", reinterpret_cast<void**>(&gReal.free), reinterpret_cast<void*>(&CountedFree)},
      {"posix_memalign", reinterpret_cast<void**>(&gReal.posixMemalign),
       reinterpret_cast<void*>(&CountedPosixMemalign)},
      {"memalign", reinterpret_cast<void**>(&gReal.memalign), reinterpret_cast<void*>(&CountedMemalign)},
      {"strdup", reinterpret_cast<void**>(&gReal.strdup), reinterpret_cast<void*>(&CountedStrdup)},
      {"strndup", reinterpret_cast<void**>(&gReal.strndup), reinterpret_cast<void*>(&CountedStrndup)},
  };
  // First pass: where each import's slots are and what they point at, so nothing is half switched.
  struct Slot {
    // An import can have more than one slot, for example one for direct calls and one for taking
    // the function's address, so slots are listed separately from imports.
    void** at;
    const Import* import;
  };
  Slot slots[64];
  size_t count = 0;
  // Imports are spread over two tables: the general relocations and those of the procedure linkage
  // table. A library may lack either one, and a null table is skipped.
  for (auto [table, size] : {std::pair{rela, relaSize}, std::pair{jmprel, jmprelSize}}) {
    if (!table) continue;
    for (size_t i = 0; i < size / sizeof(ElfW(Rela)); ++i) {
      const auto type = ELF64_R_TYPE(table[i].r_info);
      // Slots of these two types hold the plain address of the function, so replacing that one
      // word redirects the import. Other relocation types are left alone.
      if (type != R_X86_64_GLOB_DAT && type != R_X86_64_JUMP_SLOT) continue;
      // The upper half of r_info is the symbol's index and the lower half the relocation type:
      // 0x0000000500000007 is symbol 5 with type 7, a jump slot. The symbol then gives the name's
      // offset in the string table.
      const std::string_view name = strtab + symtab[ELF64_R_SYM(table[i].r_info)].st_name;
      for (const Import& imp : imports)
        if (name == imp.name && count < std::size(slots))
          slots[count++] = {reinterpret_cast<void**>(lib.base + table[i].r_offset), &imp};
    }
  }
  // Without its free and every allocator, counting would drift: all or nothing.
  for (const Import& imp : imports) {
    // The same loop that looks for the import saves its old pointer into gReal. This has to happen
    // while the slots still hold the originals; read after patching, gReal would point at the
    // wrapper, which would then call itself without end.
    bool seen = false;
    for (size_t i = 0; i < count; ++i)
      if (slots[i].import == &imp) {
        seen = true;
        *imp.real = *slots[i].at;
      }
    const bool needed = imp.name == "malloc" || imp.name == "calloc" || imp.name == "realloc" || imp.name == "free";
    if (needed && !seen) return false;
  }
  // The wrappers of imports the library lacks are never reached; the rest fall back to the C library's.
  if (!gReal.posixMemalign) gReal.posixMemalign = &posix_memalign;
  if (!gReal.memalign) gReal.memalign = &memalign;
  if (!gReal.strdup) gReal.strdup = &::strdup;
  if (!gReal.strndup) gReal.strndup = &::strndup;
  // From the first write on, wrappers can run on any thread that allocates through the library, so
  // this loop has to stay after all of gReal is filled.
  for (size_t i = 0; i < count; ++i)
    if (!Patch(slots[i].at, slots[i].import->wrapper, relroStart, relroEnd)) return false;
  return true;
}

#endif  // JASPEL_HEAP_ACCOUNT

}  // namespace

bool Install() {
#ifdef JASPEL_HEAP_ACCOUNT
  // A function-local static is initialized once, even when several threads arrive together, and
  // later calls return the stored result. A second run of PatchImports would save the wrappers as
  // the originals. A failed first attempt is not repeated either.
  static const bool installed = PatchImports();
  return installed;
#else
  return false;
#endif
}

// Blocks freed without ever having been added can make the sum negative; -4096 is reported as 0.
std::uint64_t MallocBytes() {
  const std::int64_t n = gBytes.load(std::memory_order_relaxed);
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

// Records the calling thread as the engine's, so it has to be called on the thread that runs `cx`.
// There is one limit for the whole process: a later call replaces the limit, context and thread of
// an earlier one.
void SetLimit(std::uint64_t bytes, JSContext* cx) {
  gEngineThread.store(std::this_thread::get_id());
  gCx.store(cx);
  gLimit.store(bytes);
}

std::uint64_t Limit() { return gLimit.load(); }

// Reading and clearing are one atomic step, so an overrun marked by another thread at the same
// time is not lost. Clearing also lets the next overrun request an interrupt again.
bool TakeOverLimit() { return gOver.exchange(false); }

}  // namespace cp::jaspel::heap
