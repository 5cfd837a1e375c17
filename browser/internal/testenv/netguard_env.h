// What the browser's test environment knows about the network it runs in.
#pragma once

namespace testenv {

// Whether this process's network namespace has no interface up but
// loopback, so that nothing it sends can leave the machine.
bool LoopbackOnlyNamespace();

}  // namespace testenv
