// The interface registry behind CreateInterface.
#include "core/interface_registry.h"

#include <cstring>

#include "core/client_exports.h"
#include "core/entry_points.h"
#include "core/load_order.h"

// Nodes built at load push themselves onto one linked list, and CreateInterface walks it for an
// exact name and returns what that node's factory gives. The head needs no constructor, so it is
// null before the first node links in.
InterfaceRegNode* g_interfaceRegistry = nullptr;

InterfaceRegNode::InterfaceRegNode(InterfaceFactoryFn f, const char* n)
    : factory(f), name(n), next(g_interfaceRegistry) {
  g_interfaceRegistry = this;
}

namespace {
// The cast comes before the change to void*, so callers get the address of the interface part.
void* GetClientExports() { return static_cast<IGameClientExports*>(&g_clientExports); }
}  // namespace

static InterfaceRegNode g_clientExportsNode DM_LOAD_ORDER(DM_ORDER_INTERFACE_NODE){GetClientExports,
                                                                                   kClientExportsName};

DM_EXPORT void* CreateInterface(const char* name, int* status) {
  for (InterfaceRegNode* node = g_interfaceRegistry; node; node = node->next) {
    if (name && std::strcmp(node->name, name) == 0) {
      if (status) *status = 0;
      return node->factory();
    }
  }
  if (status) *status = 1;
  return nullptr;
}
