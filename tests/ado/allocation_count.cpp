/*
 * Keeps a set of the addresses that the COM task allocator has handed out and not yet taken back.
 * While an AllocationCount exists, COM passes allocations through one static spy, which adds an
 * address after an allocation and removes it before a free. The set is shared and cleared by the
 * constructor, so two counts must not overlap.
 */
#include "tests/ado/allocation_count.h"

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <set>

// Exported by oleaut32 but missing from the mingw-w64 headers; its import library names it
// without stdcall decoration, which for no arguments is the same call.
extern "C" void SetOaNoCache();

namespace fake_com {
namespace {

class Spy final : public IMallocSpy {
 public:
  std::set<void*> live;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IMallocSpy)) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The spy is a static object, so reference counts are fixed numbers and no release destroys it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
  void* STDMETHODCALLTYPE PostAlloc(void* actual) override {
    if (actual != nullptr) live.insert(actual);
    return actual;
  }
  void* STDMETHODCALLTYPE PreFree(void* request, BOOL) override {
    live.erase(request);
    return request;
  }
  void STDMETHODCALLTYPE PostFree(BOOL) override {}
  SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T size, void** newRequest,
                                      BOOL) override {
    // A block can move when resized: the old address leaves here and the new one enters in
    // PostRealloc.
    live.erase(request);
    *newRequest = request;
    return size;
  }
  void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override {
    if (actual != nullptr) live.insert(actual);
    return actual;
  }
  void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return request; }
  SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
  void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return request; }
  int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
  void STDMETHODCALLTYPE PreHeapMinimize() override {}
  void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

Spy spy;

}  // namespace

AllocationCount::AllocationCount() {
  // With the BSTR cache on, a freed string could keep its block and still count as live.
  SetOaNoCache();
  spy.live.clear();
  active_ = SUCCEEDED(CoRegisterMallocSpy(&spy));
}

AllocationCount::~AllocationCount() {
  if (active_) CoRevokeMallocSpy();
}

std::ptrdiff_t AllocationCount::live() const {
  return static_cast<std::ptrdiff_t>(spy.live.size());
}

}  // namespace fake_com
